/*
 * Answers lookups on one constant table of preference rows: which sections exist, which cabinets a
 * section has, and what default a key carries. The two listing functions share one helper that
 * walks the table, takes a field from each row and drops repeats, so the order of the rows is the
 * order of the answers. The default lookup scans the same rows for an exact match. Nothing is
 * cached or changed, so a new row is enough to make its section, cabinet and default known.
 */
#include "KnownPrefs.h"

#include <algorithm>

namespace tarvix::prefs {
namespace {

struct Known {
    // Section and cabinet must be set in each row, since DefaultOf compares both without a null
    // check; only key and fallback may be null.
    const char* section;
    const char* cabinet;
    const char* key;      // null: the cabinet alone
    const char* fallback; // the product's default as printed; null: none of its own
};

// Keys are split as the plug-in splits its names: the cabinet before the first ":", the key
// after it; a name without ":" lives in "Main".
constexpr Known kKnown[] = {
    {"Security", "Main", "LastSearchPath", nullptr},
    {"Security", "Main", "LastEnvelope", nullptr},
    {"Security", "Main", "RizOreHandlerName", nullptr},
    {"Security", "RizOre", "AllowOtherInfoWhenSigning", "false"},
    {"Security", "RizOre", "AllowReasonWhenSigning", "false"},
    {"Security", "RizOre", "AnyPolicyInhibit", "false"},
    {"Security", "RizOre", "EnforceSecureChannel", "false"},
    {"Security", "RizOre", "ExplicitPolicy", "false"},
    {"Security", "RizOre", "FDFExportSign", "false"},
    {"Security", "RizOre", "FDFRequestExcludeCert", "false"},
    {"Security", "RizOre", "FDFRequestSave", "false"},
    {"Security", "RizOre", "IgnorePreRelease", "false"},
    {"Security", "RizOre", "PolicyMappingInhibit", "false"},
    {"Security", "RizOre", "SetAttrCertsForNonCreds", "false"},
    {"Security", "RizOre", "FDFExportSave", "true"},
    {"Security", "RizOre", "SelfSignCertGen", "true"},
    {"Security", "RizOre", "ShowWarningForChanges", "true"},
    {"Security", "RizOre", "APIndex", "-1"},
    {"Security", "RizOre", "DisplayValidIcon", "2"},
    {"Security", "RizOre", "MaxClockSkew", "65"},
    {"Security", "RizOre", "MaxRevokeInfoCacheLifetime", "1440"},
    {"Security", "RizOre", "RandomSeed", "0"},
    {"Security", "RizOre", "RequireReviewWarnings", "0"},
    {"Security", "RizOre", "ShowDocumentWarnings", "0"},
    {"Security", "QvkHandler", "CustomPrefsCreated", "false"},
    {"Security", "QvkHandler", "IgnoreDocValidationInfo", "false"},
    {"Security", "QvkHandler", "ReturnRevInfoToUser", "false"},
    {"Security", "QvkHandler", "ShowAllChains", "false"},
    {"Security", "QvkHandler", "ShowSignerWarnings", "false"},
    {"Security", "QvkHandler", "SigVerificationTime", "2"},
    {"Security", "Qvkline", nullptr, nullptr},
    {"Security", "qvkline", "TSSFav", "true"},
    {"Security", "HxPKI", "HxPKI:Verify:ReqRevCheck", "2"},
    {"Security", "Rmx", "AllowConnectViaHTTP", "false"},
    {"Security", "Rmx", "OnePageWatermark", "false"},
    {"Security", "Telvor", "EnNonEmbFontLegPDFWarn", "false"},
    {"Security", "SecurityConsole", "SHS", "170"},
    {"Security", "SecurityConsole", "SVS", "170"},
    {"Security", "Handlers", nullptr, nullptr},
    {"FeatureLockdown", "HostedServices", "ProtectPDF:ShowMeets", "true"},
    {"FeatureLockdown", "Security", "Rmx:AllowKvtConfig", "true"},
    {"HostedServices", "ProtectPDF", "UseEnvelope", "true"},
    {"HostedServices", "Meeting", nullptr, nullptr},
    // The host's own: the answers of alerts the user asked not to see again.
    {"Viewer", "DoNotShow", nullptr, nullptr},
};

// The distinct values of one field, in the table's order.
template <class Pick>
std::vector<std::string> Distinct(Pick pick) {
    std::vector<std::string> out;
    // A linear search per row keeps first-seen order, which a sorted set would lose: the sections
    // come out as Security, FeatureLockdown, HostedServices, Viewer.
    for (const Known& k : kKnown) {
        // A null from pick means the row does not count. The search compares text, not pointers,
        // and is case-sensitive, so "Qvkline" and "qvkline" are both listed.
        if (const char* v = pick(k); v && std::find(out.begin(), out.end(), v) == out.end())
            out.emplace_back(v);
    }
    return out;
}

} // namespace

std::vector<std::string> KnownSections() {
    return Distinct([](const Known& k) { return k.section; });
}

std::vector<std::string> KnownCabinets(std::string_view section) {
    // Rows of other sections yield null and are skipped, so "HostedServices" gives ProtectPDF and
    // Meeting, and an unknown section gives an empty list.
    return Distinct([&](const Known& k) { return section == k.section ? k.cabinet : nullptr; });
}

std::optional<std::string> DefaultOf(std::string_view section, std::string_view cabinet,
                                     std::string_view key) {
    for (const Known& k : kKnown) {
        // The key is tested for null before it is compared, because a string_view cannot be built
        // from a null pointer. "Security", "RizOre", "MaxClockSkew" gives "65"; "LastEnvelope" in
        // "Main" matches but has no fallback, so the scan runs on to the end.
        if (section == k.section && cabinet == k.cabinet && k.key && key == k.key && k.fallback)
            return k.fallback;
    }
    return std::nullopt;
}

} // namespace tarvix::prefs

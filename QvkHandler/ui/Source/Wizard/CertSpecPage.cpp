// The identity of a new self-signed digital ID: name, organisation, unit (each also in a
// Unicode form), e-mail address, country, key size and key use, written into the step's
// certificate specification.
#include "WorkflowPageKit.h"

#include "AlertRecord.h"
#include "CaughtFailure.h"
#include "CUtil.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <HxPKI/Discovery.h>
#include <HxUtil/Cab.h>

#include <TarvViewLanguageHFT.h>

#include <array>
#include <cstring>
#include <optional>
#include <sstream>
#include <vector>

using namespace qvkui;
using namespace wizardpages;

namespace {

constexpr const char* kSource = "CDW_CertSpecDlg";
constexpr int32_t kName = TarvFourCC("Name"), kOrg = TarvFourCC("Org "),
                  kUnit = TarvFourCC("OrgU"), kMail = TarvFourCC("Emal"),
                  kCountry = TarvFourCC("Ctry"), kKeySize = TarvFourCC("KeyA"),
                  kKeyUse = TarvFourCC("KeyU"), kUnicode = TarvFourCC("asci"),
                  kPlainHeader = TarvFourCC("Ahdr"), kUnicodeHeader = TarvFourCC("Uhdr"),
                  kAltName = TarvFourCC("ascN"), kAltOrg = TarvFourCC("ascO"),
                  kAltUnit = TarvFourCC("ascU"), kNote = TarvFourCC("note"),
                  kPanel = TarvFourCC("wzPN");

// The country codes: each group is a first letter and the second letters of its codes.
constexpr const char* kCountryCodes =
    "A:DEFGILMNOQRSTUWZ B:ABDEFGHIJMNORSTVWYZ C:ACDFGHIKLMNORUVXYZ D:EJKMOZ E:CEGHRST "
    "F:IJKMOR G:ABDEFHILMNPQRSTUWY H:KMNRTU I:DELNOQRST J:MOP K:EGHIMNPRWYZ "
    "L:ABCIKRSTUVY M:ACDGHKLMNOPQRSTUVWXYZ N:ACEFGILOPRUZ O:M P:AEFGHKLMNRSTWY Q:A R:EOUW "
    "S:ABCDEGHIJKLMNORTVYZ T:CDFGHJKMNOPRTVWZ U:AGMSYZ V:ACEGINU W:FS Y:ETU Z:AMW";

std::vector<std::string> CountryCodes() {
    std::vector<std::string> codes;
    std::istringstream groups(kCountryCodes);
    for (std::string g; groups >> g;)
        for (size_t i = 2; i < g.size(); ++i)
            codes.push_back(std::string{g[0], g[i]});
    return codes;
}

// The country the host's interface language suggests; empty for none.
std::string DefaultCountry() {
    char code[TarvViewLanguage::kLanguageCodeSize] = {};
    HX_HOST_CALL(kSource, (HostEntry<TarvViewLanguage::GetLanguageCodeProc>(
                               gTarvViewHFT, TarvViewLanguage::kGetLanguageCode)(code),
                           0));
    static const std::pair<const char*, const char*> kByLanguage[] = {
        {"JPN", "JP"}, {"ENU", "US"}, {"DEU", "DE"}, {"ITA", "IT"}, {"NLD", "NL"},
        {"SVE", "SE"}, {"FRA", "FR"}, {"DAN", "DK"}, {"FIN", "FI"}, {"NOR", "NO"}};
    for (auto [language, country] : kByLanguage)
        if (std::strcmp(code, language) == 0) return country;
    return "";
}

bool InClass(const std::string& utf8, const char* extra) {
    for (unsigned char c : utf8)
        if (!std::isalnum(c) || c >= 0x80)
            if (c >= 0x80 || !std::strchr(extra, c)) return false;
    return true;
}
// The PrintableString repertoire; and the characters of e-mail addresses.
bool Printable(const std::string& s) {
    return InClass(s, " '()+,-./:=?");
}
bool MailChars(const std::string& s) {
    return InClass(s, "-._@");
}

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

std::string Text(const HxUtil::CCab& cab, const char* key) {
    if (!cab.KnownKey(key)) return "";
    if (cab.GetType(key) == HxUtil::CCab::kString) return cab.GetString(key);
    if (cab.GetType(key) == HxUtil::CCab::kText) return HxUtil::ToString(cab.GetText(key)).c_str();
    return "";
}

class UICertSpecStep : public UIWorkflowPage<UICertSpecStep, HxPKI::CollectSelfSignedAttributesStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kSource;
    int32_t getResourceID() override { return 20135; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            headerRoom_.reset(); // the items are new, the headers shown
            Bind(kUnicode, &UICertSpecStep::Toggle);
            FillLists();
            SetItemOn(Item(kUnicode), false);
            Toggle();
            Prefill();
            Fit(kNote, "IDS_CertCreator_Note");
            FocusItem(Item(kName));
            // The container lays the filled page out again.
            TarvRtkItem panel = Item(kPanel);
            const TarvRtkRect r = GetRtkItemBounds(panel);
            TarvRtkRect nudged = r;
            ++nudged.bottom;
            SetRtkItemBounds(panel, nudged);
            SetRtkItemBounds(panel, r);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    // Shows the Unicode fields with "asci"; turning it off arms the question again.
    void Toggle() {
        try {
            const bool on = ItemOn(Item(kUnicode));
            offerUnicode_ = !on;
            // The headers have a row of their own; the Unicode fields stand beside the others.
            const std::vector<TarvRtkItem> headers{Item(kPlainHeader), Item(kUnicodeHeader)};
            if (on && headerRoom_) {
                ShowItemsAndFit(headers, *headerRoom_);
                headerRoom_.reset();
            } else if (!on && !headerRoom_) {
                headerRoom_ = HideItemsAndFit(headers);
            }
            for (int32_t id : {kPlainHeader, kUnicodeHeader, kAltName, kAltOrg, kAltUnit}) {
                ShowRtkItem(Item(id), on);
                EnableRtkItem(Item(id), on);
            }
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            HxUtil::CCab* spec = TheStep().GetCertSpec();
            if (spec) *spec = HxUtil::CCab(); // a refused page leaves it empty
            const bool unicode = ItemOn(Item(kUnicode));
            if (ItemUtf8(Item(kName)).empty() || (unicode && ItemUtf8(Item(kAltName)).empty())) {
                Alert("IDS_CertCreator_SelfSignNameReqd");
                return false;
            }
            if (!CheckField(kName, "IDS_CertCreator_CN") || !CheckField(kOrg, "IDS_CertCreator_O") ||
                !CheckField(kUnit, "IDS_CertCreator_OU") || !CheckMail())
                return false;
            if (!spec) return StepReady();
            HxUtil::CCab rdn;
            auto put = [&](const char* key, int32_t id) {
                rdn.PutText(key, HxUtil::CText(Trimmed(ItemUtf8(Item(id))).c_str()));
            };
            put("cn", kName);
            put("o", kOrg);
            put("ou", kUnit);
            if (unicode) {
                put("certspec:altcn", kAltName);
                put("certspec:alto", kAltOrg);
                put("certspec:altou", kAltUnit);
            }
            put("e", kMail);
            // The "[None]" entry names no country.
            if (SelectedEntryData(Item(kCountry), 0) != 0) {
                const std::u16string country = GetRtkEntryUnits(GetSelectedRtkEntry(Item(kCountry)));
                std::string code;
                for (size_t i = 0; i < 2 && i < country.size(); ++i)
                    code += static_cast<char>(country[i]);
                rdn.PutText("c", HxUtil::CText(code.c_str()));
            }
            spec->PutCab("oRDN", rdn);
            spec->PutInt("certspec:keysize", SelectedEntryData(Item(kKeySize), 1024));
            const int32_t use = SelectedEntryData(Item(kKeyUse), 3);
            spec->PutBool("certspec:signing", (use & 1) != 0);
            spec->PutBool("certspec:encrypt", (use & 2) != 0);
            return StepReady();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override {
        try {
            DropHandlers();
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "dropping the page's handlers");
        }
    }

private:
    void FillLists() {
        TarvRtkItem country = Item(kCountry);
        ClearRtkListItem(country);
        const std::string preferred = DefaultCountry();
        SetEntryData(AppendRtkListEntryFromResource(country, StringTableNumber("IDS_BRACKET_NONE"),
                                                    false, 0),
                     0);
        int32_t n = 1, shown = 0;
        for (const std::string& code : CountryCodes()) {
            const std::string key = "IDS_COUNTRY_" + code;
            SetEntryData(
                AppendRtkListEntryFromResource(country, StringTableNumber(key.c_str()), false, n), n);
            if (code == preferred) shown = n;
            ++n;
        }
        SelectRtkListEntryByIndex(country, shown);
        TarvRtkItem size = Item(kKeySize);
        ClearRtkListItem(size);
        CHxText rsa = BundleText("IDS_KEYALG_RSA");
        rsa.ReplaceToken("%dNUM%", CHxText("1024", TextEncoding::PDFText));
        SetEntryData(AppendRtkListEntry(size, rsa.Text(), false, 1024), 1024);
        rsa.ReplaceToken("1024", CHxText("2048", TextEncoding::PDFText));
        SetEntryData(AppendRtkListEntry(size, rsa.Text(), false, 2048), 2048);
        SelectRtkListEntryByIndex(size, 0);
        TarvRtkItem use = Item(kKeyUse);
        ClearRtkListItem(use);
        int32_t bits = 1;
        for (const char* key : {"IDS_CertCreator_UseForSignatures", "IDS_CertCreator_UseForEncryption",
                                "IDS_CertCreator_UseForBoth"}) {
            SetEntryData(AppendRtkListEntryFromResource(use, StringTableNumber(key), false, bits),
                         bits);
            ++bits;
        }
        // Each is chosen as it comes: the last stays.
        SelectRtkListEntryByIndex(use, 2);
    }

    void Prefill() {
        std::string cn, o, ou, e, c, altcn, alto, altou;
        bool unicode = false;
        if (HxUtil::CCab* spec = TheStep().GetCertSpec(); spec && spec->KnownKey("oRDN")) {
            const HxUtil::CCab rdn = spec->GetCab("oRDN");
            cn = Text(rdn, "cn");
            o = Text(rdn, "o");
            ou = Text(rdn, "ou");
            e = Text(rdn, "e");
            c = Text(rdn, "c");
            altcn = Text(rdn, "certspec:altcn");
            alto = Text(rdn, "certspec:alto");
            altou = Text(rdn, "certspec:altou");
            unicode = rdn.KnownKey("certspec:altcn");
        }
        auto identity = [](std::string& value, int32_t item) {
            if (value.empty()) value = Utf8Of(CUtil::GetIdentity(item));
        };
        identity(cn, 1);
        identity(o, 2);
        identity(e, 3);
        identity(ou, 4);
        if ((!cn.empty() && !Printable(cn)) || (!o.empty() && !Printable(o)) ||
            (!ou.empty() && !Printable(ou))) {
            altcn = std::exchange(cn, "");
            alto = std::exchange(o, "");
            altou = std::exchange(ou, "");
            unicode = true;
        }
        for (auto [id, value] : {std::pair{kName, &cn}, {kOrg, &o}, {kUnit, &ou}, {kMail, &e}})
            if (!value->empty()) SetItemUtf8(Item(id), *value);
        if (unicode) {
            SetItemOn(Item(kUnicode), true);
            Toggle();
            for (auto [id, value] : {std::pair{kAltName, &altcn}, {kAltOrg, &alto}, {kAltUnit, &altou}})
                if (!value->empty()) SetItemUtf8(Item(id), *value);
        }
        // Each country's text begins with its code: the entry of the code is the one.
        if (!c.empty()) {
            const std::vector<std::string> codes = CountryCodes();
            for (size_t i = 0; i < codes.size(); ++i)
                if (codes[i] == c.substr(0, 2))
                    SelectRtkListEntryByIndex(Item(kCountry), static_cast<int32_t>(i + 1));
        }
    }

    // Name, organisation and unit: printable, or (once) the offer of the Unicode fields.
    bool CheckField(int32_t id, const char* label) {
        if (Printable(ItemUtf8(Item(id)))) return true;
        if (!ItemOn(Item(kUnicode)) && offerUnicode_) {
            offerUnicode_ = false;
            if (Ask("IDS_CertCreator_NonASCIIWarningTitle",
                    {"IDS_CertCreator_NonASCIIWarning2", "IDS_CertCreator_NonASCIIWarning3",
                     "IDS_CertCreator_NonASCIIWarning4"},
                    2) == 1) {
                SetItemOn(Item(kUnicode), true);
                Toggle();
                Move(kName, kAltName);
                Move(kOrg, kAltOrg);
                Move(kUnit, kAltUnit);
                return false;
            }
        }
        return Refuse(id, "IDS_CertCreator_IllegalASCIIChar", label, "IDS_CertCreator_AllowedASCIIChars");
    }

    bool CheckMail() {
        const std::string m = ItemUtf8(Item(kMail));
        const size_t at = m.rfind('@');
        auto alnum = [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; };
        const bool formed = m.size() >= 3 && alnum(m.front()) && alnum(m.back()) &&
                            at != std::string::npos && at > 0 && m[at - 1] != '.' &&
                            at + 1 < m.size() && m[at + 1] != '.';
        if (!formed) {
            Alert("IDS_CertCreator_EmailFormAlert");
            FocusItem(Item(kMail));
            return false;
        }
        if (MailChars(m)) return true;
        return Refuse(kMail, "IDS_CertCreator_IllegalChar", "IDS_CertCreator_E",
                      "IDS_CertCreator_AllowedEmailChars");
    }

    bool Refuse(int32_t id, const char* message, const char* label, const char* allowed) {
        CHxText text = BundleText(message);
        text.ReplaceToken("%FIELD%", BundleText(label));
        text.Append(BundleText(allowed).Text());
        AlertText(text);
        FocusItem(Item(id));
        return false;
    }

    void Move(int32_t plain, int32_t unicode) {
        const std::string value = ItemUtf8(Item(plain));
        if (value.empty() || !ItemUtf8(Item(unicode)).empty()) return;
        EmptyField(Item(plain));
        ShowRtkItem(Item(unicode), false);
        SetItemUtf8(Item(unicode), value);
        ShowRtkItem(Item(unicode), true);
    }

    bool offerUnicode_ = true;
    std::optional<int32_t> headerRoom_; // while the headers are hidden: the room they gave up
};

} // namespace

WorkflowPagePtr MakeCertSpecPage(HxUtil::Workflow& w,
                                 std::unique_ptr<HxPKI::CollectSelfSignedAttributesStep> s) {
    return std::make_unique<UICertSpecStep>(w, std::move(s));
}

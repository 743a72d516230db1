// The engine's small routines: request kinds, the settings layers of time-stamp requests,
// offline verification and the root lifetime, the validation time, the stored time-stamp
// servers and index-keyed cabinets.
#include "EngineTestSupport.h"
#include "EngineInternal.h"
#include "EngineValidation.h"
#include "QvkHandler/IndexedCabs.h"
#include "RequestKinds.h"
#include "SettingsLayers.h"

#include "CSubPluginPrefs.h"

#include <HxPKI/Library.h>
#include <HxPKI/PropAttributes.h>
#include <HxPKI/Sessions.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/PrefContext.h>
#include <HxUtil/ConstMem.h>
#include <RizOre/State/CRizOreGlobal.h>

#include <QvkHandler/Workflows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace QvkHandler;

namespace {

class EngineUtils : public enginetest::EngineTest {};

CHxCab Entry(const char* name) {
    CHxCab e;
    e.PutText("Name", CHxText(name, TextEncoding::PDFText).Text());
    return e;
}

std::string Names(const CHxCab& list) {
    std::string out;
    for (int32_t i = 0; list.HasKey(i); ++i) {
        CHxCab e = list.GetCab(i);
        out += TextEntry(e, "Name") + " ";
    }
    return out;
}

TEST_F(EngineUtils, RequestKindsAndDigestCodes) {
    struct Case {
        int32_t kind;
        bool accepted;
        int32_t mapped;
    } cases[] = {{0, false, 99}, {1, true, 0}, {2, true, 2}, {3, true, 3}, {4, false, 99}};
    for (const Case& c : cases) {
        int32_t out = 99;
        EXPECT_EQ(QvkHandlerUtils_MapRequestKind(c.kind, out), c.accepted) << c.kind;
        EXPECT_EQ(out, c.mapped) << c.kind;
    }
    // A digest code is accepted when it names an algorithm; another leaves the identifier.
    const struct {
        int32_t code;
        const char* dotted;
    } digests[] = {{0, nullptr},
                   {1, "1.2.840.113549.2.5"},
                   {2, "1.3.14.3.2.26"},
                   {3, "2.16.840.1.101.3.4.2.1"},
                   {4, "2.16.840.1.101.3.4.2.2"},
                   {5, "2.16.840.1.101.3.4.2.3"},
                   {6, "1.3.36.3.2.1"},
                   {7, nullptr},
                   {-1, nullptr}};
    for (const auto& d : digests) {
        HxCrypt::COID out = HxCrypt::COID::fromDotted("1.2.3");
        EXPECT_EQ(QvkHandlerUtils_DigestAlgorithmOID(d.code, out), d.dotted ? 1 : 0) << d.code;
        EXPECT_EQ(out.toDotted(), d.dotted ? d.dotted : "1.2.3") << d.code;
        EXPECT_EQ(QvkHandlerUtils_IsDigestCodeAccepted(d.code), d.dotted != nullptr) << d.code;
    }
}

// Whether a signature's property results lack the plug-in's own property: a record of that
// type anywhere in the range is enough, one of another type is not.
TEST_F(EngineUtils, LacksPropertyOIDLooksAtEveryRecord) {
    const std::string own = HxCrypt::COID(HxCrypt::OIDRow::kPrivateArc_1_2_4).toDotted();
    const std::string timeStamp = HxCrypt::COID(HxCrypt::OIDRow::kIdAaTimeStampToken).toDotted();
    struct Case {
        std::vector<std::string> types;
        bool lacks;
    } cases[] = {{{}, true},
                 {{timeStamp}, true},
                 {{own}, false},
                 {{timeStamp, own}, false},
                 {{own + ".1"}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.types.size());
        HxPKI::CDocSigSession session("Doc", nullptr);
        for (const std::string& type : c.types) {
            HxPKI::CPropAttributes record;
            HxPKI::CPropAttributes::SetID(
                record.GetCab(),
                HxCrypt::attributeKey(HxCrypt::COID::fromDotted(type)));
            session.AddSignedPropResult(record);
        }
        EXPECT_EQ(QvkHandlerUtils_LacksPropertyOID(session.SignedPropResultsBegin(),
                                                   session.SignedPropResultsEnd()),
                  c.lacks);
    }
}

TEST_F(EngineUtils, TimeStampLayers) {
    // A stored server with a lockbox id gives it to the layer.
    CQvkHandlerPrefs prefs;
    {
        CHxCab servers, server;
        server.PutText("Server", CHxText("http://tsa.example/", TextEncoding::PDFText).Text());
        server.PutText("LockboxId", CHxText("box-1", TextEncoding::PDFText).Text());
        servers.PutCab("0", server.Handover());
        TarvCab given = servers.Handover();
        prefs.PutCab("QvkHandler:TimeStampServers", given);
    }
    EXPECT_EQ(QvkHandlerUtils_GetTimeStampLockboxId("http://tsa.example/"), "box-1");
    EXPECT_EQ(QvkHandlerUtils_GetTimeStampLockboxId("http://other.example/"), "");

    CHxCab text;
    text.PutText("timeStamp", CHxText("http://tsa.example/", TextEncoding::PDFText).Text());
    HxPKI::CabPrefContext fromText(QvkHandlerUtils_TimeStampContextFromText(text));
    EXPECT_EQ(std::string(fromText.GetText("Orvane_TSPProvider", "URL").c_str()),
              "http://tsa.example/");
    EXPECT_EQ(std::string(fromText.GetText("Orvane_TSPProvider", "LockboxId").c_str()), "box-1");

    // A specification with flags 0 and no revocation request: retrieval not required (a flag
    // the signing reads as a boolean).
    CHxCab seeds, spec;
    spec.PutText("url", CHxText("http://other.example/", TextEncoding::PDFText).Text());
    spec.PutInt("flags", 0);
    seeds.PutCab("timeStampspec", spec.Handover());
    HxPKI::CabPrefContext fromSpec(QvkHandlerUtils_TimeStampContextFromSpec(seeds));
    EXPECT_TRUE(fromSpec.HasPref("HxPKI", "Sign:ReqSigPropRetrieval"));
    EXPECT_FALSE(HxPKI::GetReqSigProp(HxPKI::kSign, fromSpec));
    // Another server than the default gets no stored login: the default's user, password and
    // lockbox entry are shadowed by empty values.
    for (const char* key : {"LockboxId", "User", "Password"}) {
        EXPECT_TRUE(fromSpec.HasPref("Orvane_TSPProvider", key)) << key;
        EXPECT_EQ(std::string(fromSpec.GetText("Orvane_TSPProvider", key).c_str()), "") << key;
    }
    // Revocation information asked with the required bit.
    seeds.PutBool("shouldAddRevInfo", true);
    seeds.PutInt("flags", 0x20);
    HxPKI::CabPrefContext withRev(QvkHandlerUtils_TimeStampContextFromSpec(seeds));
    EXPECT_EQ(withRev.GetInt("HxPKI", "Sign:ReqRevCheck", -1), 2);
    EXPECT_TRUE(withRev.GetBool("Orvane_LTVProvider", "IsEnabled", false));
    EXPECT_TRUE(HxPKI::GetReqSigProp(HxPKI::kSign, withRev));
    // A required time-stamp of the specification alone.
    CHxCab required, strict;
    strict.PutText("url", CHxText("http://other.example/", TextEncoding::PDFText).Text());
    strict.PutInt("flags", 1);
    required.PutCab("timeStampspec", strict.Handover());
    const HxPKI::CabPrefContext strictSpec(QvkHandlerUtils_TimeStampContextFromSpec(required));
    EXPECT_TRUE(HxPKI::GetReqSigProp(HxPKI::kSign, strictSpec));
    // Nothing named: an empty layer.
    EXPECT_FALSE(HxPKI::CabPrefContext(QvkHandlerUtils_TimeStampContextFromSpec(CHxCab()))
                     .HasPref("HxPKI", "Sign:ReqSigPropRetrieval"));

    HxPKI::CabPrefContext offline(QvkHandlerUtils_OfflineRevocationContext());
    EXPECT_EQ(offline.GetInt("HxPKI", "Verify:ReqRevCheck", -1), 1);
    EXPECT_FALSE(offline.GetBool("Orvane_OCSPRevChecker", "GoOnline", true));
    EXPECT_TRUE(offline.GetBool("Orvane_CRLRevChecker", "IgnoreValidityDates", false));
    EXPECT_TRUE(HxPKI::CabPrefContext(QvkHandlerUtils_NoTimeStampContext())
                    .HasPref("Orvane_TSPProvider", "URL"));
}

TEST_F(EngineUtils, IndexKeyedLists) {
    CHxCab list;
    for (int32_t i = 0; i < 5; ++i) {
        CHxCab e = Entry(std::to_string(i).c_str());
        list.PutCab(i, e.Handover());
    }
    struct Odd : HxUtil::CBase, EntryMatcher {
        bool operator()(const CHxCab& l, long n) const override {
            return std::stoi(TextEntry(l.GetCab(static_cast<int32_t>(n)), "Name")) % 2 == 1;
        }
    } odd;
    EXPECT_EQ(QvkHandlerUtils_FindNextMatch(list, odd, 0), 1);
    EXPECT_EQ(QvkHandlerUtils_FindNextMatch(list, odd, 4), 5)
        << "no match: the first missing index";
    EXPECT_EQ(QvkHandlerUtils_RemoveMatching(list, odd, 0), 2);
    EXPECT_EQ(Names(list), "0 2 4 ");
    EXPECT_FALSE(list.HasKey(3));
}

// The root lifetime context takes the built-in root as the maker's root when none was set, and
// answers the cap for the certificate that follows it; a root set before stays.
TEST_F(EngineUtils, RootLifetimeContextUsesTheBuiltInRoot) {
    SetMakerRootKeyIdentifier(HxUtil::CMemBlob());
    const HxCrypt::CCert root(BuiltInRoot(0));
    OrvaneRootRevInfoMaxCacheLifetimePrefContext context = QvkHandlerUtils_RootLifetimeContext(42);
    EXPECT_EQ(MakerRootKeyIdentifier().Size(), 20u);
    context.PushCertificate(root);
    EXPECT_EQ(context.GetInt("HxPKI", "RevokeInfoCacheLifeTime", -1), -1);
    context.PushCertificate(root);
    EXPECT_EQ(context.GetInt("HxPKI", "RevokeInfoCacheLifeTime", -1), 42);

    const uint8_t other[20] = {1};
    SetMakerRootKeyIdentifier(HxUtil::CConstMem(other, sizeof other));
    OrvaneRootRevInfoMaxCacheLifetimePrefContext kept = QvkHandlerUtils_RootLifetimeContext(7);
    EXPECT_EQ(MakerRootKeyIdentifier().Size(), 20u);
    EXPECT_EQ(MakerRootKeyIdentifier().Data()[0], 1);
    kept.PushCertificate(root);
    kept.PushCertificate(root);
    EXPECT_EQ(kept.GetInt("HxPKI", "RevokeInfoCacheLifeTime", -1), -1);
    SetMakerRootKeyIdentifier(HxUtil::CMemBlob());
}

// The validation time each "QvkHandler:SigVerificationTime" gives: now for 0, the signing time
// for 2 when the signature states one, else none (the verification chooses).
TEST_F(EngineUtils, VerificationTimeSource) {
    const TarvDateRec signed2026{2026, 1, 2, 3, 4, 5, 0, 0, 0};
    const TarvDateRec unstated{1904, 1, 1, 0, 0, 0, 0, 0, 0};
    struct Case {
        int32_t setting;
        const TarvDateRec* signingTime;
        bool hasTime;
    } cases[] = {
        {0, nullptr, true},  {0, &signed2026, true}, {2, &signed2026, true},
        {2, &unstated, false}, {2, nullptr, false}, {1, &signed2026, false},
        {3, &signed2026, false},
    };
    for (const Case& c : cases) {
        const auto time =
            QvkHandlerUtils_VerificationTimeSource(c.signingTime, ValidationTimePolicy(c.setting));
        EXPECT_EQ(time != nullptr, c.hasTime) << c.setting;
    }
    const auto at =
        QvkHandlerUtils_VerificationTimeSource(&signed2026, ValidationTimePolicy(2));
    ASSERT_NE(at, nullptr);
    const auto now = QvkHandlerUtils_VerificationTimeSource(nullptr, ValidationTimePolicy(0));
    EXPECT_TRUE(*at < *now);
}

} // namespace

namespace {

// A host picture from the bytes of a PNG image; none from bytes that do not decode.
TEST_F(EngineUtils, PicturesFromImageData) {
    std::ifstream in(std::filesystem::path(ENGINE_TESTDATA).parent_path().parent_path().parent_path().parent_path() /
                         "bundle" / "Resources" / "PNGI" / "2.png",
                     std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(png.empty());
    EXPECT_NE(QvkHandlerUtils_ImageFromPNG(HxUtil::CConstMem(png.data(), png.size())), nullptr);
    const std::string half = png.substr(0, png.size() / 2);
    EXPECT_EQ(QvkHandlerUtils_ImageFromPNG(HxUtil::CConstMem(half.data(), half.size())), nullptr);
    EXPECT_EQ(QvkHandlerUtils_ImageFromPNG(HxUtil::CConstMem("GIF89a", 6)), nullptr);
    EXPECT_EQ(QvkHandlerUtils_ImageFromPNG(HxUtil::CConstMem(nullptr, 0)), nullptr);
}

} // namespace

// The signature sections: an imported file lands key by key where the layout puts it, in the
// host type the readers ask for, beside keys of other owners; the PKI services' own getters
// read it back; the keys two members share, and the export of what is stored.
#include "SectionTestSupport.h"

#include "RizOre/Settings/SignatureSettings.h"

#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/ProviderPrefs.h>

#include "LockboxEntries.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>

namespace {

using namespace settingstest;

// The category bits for signature creation and validation. Import, export and loading take the
// same mask, so a test touches its own category and leaves the others alone.
constexpr uint32_t kCreat = 0x04, kVal = 0x08;

std::string Fixture(const std::string& name) {
    const std::string here = __FILE__;
    return tarv::testing::ReadFile(here.substr(0, here.rfind('/')) + "/testdata/" + name);
}

// One expected key. The path leads through nested cabinets by slashes, with numbers for the
// entries of a list. The value is the type word and the content as Describe writes them, "bool 1"
// or "cab 3" for a cabinet of three entries, and "none" for a key that is not there.
struct Placed {
    const char* pref;
    const char* path;
    const char* value;
};

class SignatureSettings : public SectionTest {
protected:
    // Puts keys of another owner into each preference the sections write to, at the top and inside
    // a cabinet named like the OCSP checker's. In HxPKI the validation import writes into that
    // very cabinet, so the inner key shows whether cabinets are merged or replaced.
    void PutForeign() {
        // The cabinets are made anew for each preference, because the inner one is handed over to
        // the outer.
        for (const char* pref : {"RizOre", "Telvor", "HxPKI", "Handlers", "QvkHandler"}) {
            CHxCab cab, inner;
            inner.PutString("Foreign", "kept");
            cab.PutCab("Orvane_OCSPRevChecker", inner.Handover());
            cab.PutString("Foreign", "kept");
            PutSecurityPref(pref, cab);
        }
    }
    // Goes through all rows even after a mismatch, and names the key in the message, so one run
    // shows everything that landed in the wrong place.
    void ExpectPlaced(std::initializer_list<Placed> rows) {
        for (const Placed& p : rows)
            EXPECT_EQ(Describe(p.pref, p.path), p.value) << p.pref << " / " << p.path;
    }
};

TEST_F(SignatureSettings, CreationKeysLandInTheirPreferences) {
    PutForeign();
    ASSERT_TRUE(Import(Fixture("creation.xml"), kCreat));
    // One section spreads over four preferences, and the type is part of each row: the reasons are
    // texts, the hash and the handler names are atoms, and foreign keys stay strings. HxPKI
    // appears twice in some rows because the preference contains a cabinet of the same name. The
    // last row makes sure the revocation choice for signing went there and not into RizOre.
    ExpectPlaced({
        {"RizOre", "AllowReasonWhenSigning", "bool 1"},
        {"RizOre", "AllowOtherInfoWhenSigning", "bool 0"},
        {"RizOre", "SelfSignCertGen", "bool 1"},
        {"RizOre", "EnforceSecureChannel", "bool 1"},
        {"RizOre", "Reasons", "cab 3"},
        {"RizOre", "Reasons/0", "text I approve"},
        {"RizOre", "Reasons/1", "text Reviewed & <ok>"},
        {"RizOre", "Reasons/2", "text Dritte Begr\xC3\xBC" "ndung"},
        {"RizOre", "ShowDocumentWarnings", "int 1"},
        {"RizOre", "SignHash", "atom SHA256"},
        {"RizOre", "SignFormat", "atom orvq.pkcs7.detached"},
        {"RizOre", "RequireReviewWarnings", "int 2"},
        {"Telvor", "AllowCertNonGreen", "bool 1"},
        {"Telvor", "AllowSigCertGreenOnly", "bool 0"},
        {"Telvor", "AllowSigCertOnly", "bool 0"},
        {"Telvor", "AllowInvisibleSig", "bool 1"},
        {"Telvor", "TrueTypeFontPDFSigQWarn", "bool 0"},
        {"Telvor", "EnNonEmbFontLegPDFWarn", "bool 1"},
        {"Telvor", "PreviewModeBeforeSigning", "bool 1"},
        {"HxPKI", "HxPKI/Sign/ReqSigPropRetrieval", "bool 1"},
        {"HxPKI", "HxPKI/Sign/ReqRevCheck", "int 0"},
        {"HxPKI", "Orvane_LTVProvider/IsEnabled", "bool 1"},
        {"HxPKI", "Orvane_LTVProvider/MaxRevInfoArchiveSize", "int 2048"},
        {"Handlers", "VerifyUseAlways", "bool 1"},
        {"Handlers", "Verify", "atom Orvane.Qvkline"},
        {"Handlers", "AddressBook", "atom Orvane.RizOre"},
        {"Handlers", "Directory", "atom Orvane.RizOre"},
        {"Handlers", "PrivKey", "atom Orvane.Qvkline"},
        {"RizOre", "Foreign", "string kept"},
        {"Handlers", "Foreign", "string kept"},
        {"HxPKI", "Orvane_OCSPRevChecker/Foreign", "string kept"},
        {"RizOre", "ReqRevCheck", "none"},
    });
}

TEST_F(SignatureSettings, ValidationKeysLandInTheirPreferences) {
    PutForeign();
    ASSERT_TRUE(Import(Fixture("validation.xml"), kVal));
    // Keys with the same name get different values, so a mix-up cannot pass: ReqRevCheck is 3 for
    // verifying, 1 for OCSP and 2 for CRL, and MaxClockSkew is 30 in RizOre but 9 in the OCSP
    // checker. The rows for AcceptablePolicyOIDs follow a list of cabinets, each of which holds a
    // list of its own.
    ExpectPlaced({
        {"Telvor", "ValidateOnOpen", "bool 1"},
        {"QvkHandler", "SigVerificationTime", "int 2"},
        {"QvkHandler", "ShowAllChains", "bool 1"},
        {"QvkHandler", "ReturnRevInfoToUser", "bool 1"},
        {"RizOre", "MaxClockSkew", "int 30"},
        {"HxPKI", "HxPKI/Verify/ReqRevCheck", "int 3"},
        {"HxPKI", "HxPKI/Verify/ReqSigPropVerification", "bool 0"},
        {"HxPKI", "HxPKI/Verify/MaxVerifySession", "int 7"},
        {"HxPKI", "Orvane_LTVProvider/UseArchivedRevInfo", "int 1"},
        {"HxPKI", "SPIs/RevocationChecker", "int 2"},
        {"HxPKI", "Orvane_OCSPRevChecker/ReqRevCheck", "int 1"},
        {"HxPKI", "Orvane_OCSPRevChecker/URLToConsult", "int 2"},
        {"HxPKI", "Orvane_OCSPRevChecker/GoOnline", "bool 1"},
        {"HxPKI", "Orvane_OCSPRevChecker/SendNonce", "bool 0"},
        {"HxPKI", "Orvane_OCSPRevChecker/SignRequest", "bool 1"},
        {"HxPKI", "Orvane_OCSPRevChecker/SignCertOID", "string 1.2.3.4"},
        {"HxPKI", "Orvane_OCSPRevChecker/RequireOCSPCertHash", "bool 1"},
        {"HxPKI", "Orvane_OCSPRevChecker/AllowOCSPNoCheck", "bool 0"},
        {"HxPKI", "Orvane_OCSPRevChecker/IgnoreValidityDates", "bool 1"},
        {"HxPKI", "Orvane_OCSPRevChecker/URL", "string http://127.0.0.1:9/ocsp"},
        {"HxPKI", "Orvane_OCSPRevChecker/ResponseFreshness", "int 600"},
        {"HxPKI", "Orvane_OCSPRevChecker/MaxClockSkew", "int 9"},
        {"HxPKI", "Orvane_OCSPRevChecker/Foreign", "string kept"},
        {"HxPKI", "Orvane_CRLRevChecker/ReqRevCheck", "int 2"},
        {"HxPKI", "Orvane_CRLRevChecker/GoOnline", "bool 1"},
        {"HxPKI", "Orvane_CRLRevChecker/RequireAKI", "bool 1"},
        {"HxPKI", "Orvane_CRLRevChecker/IgnoreValidityDates", "bool 0"},
        {"HxPKI", "Orvane_CRLRevChecker/LDAP", "string ldap://127.0.0.1:9/"},
        {"HxPKI", "Orvane_CRLRevChecker/URLDP/URL", "string http://127.0.0.1:9/crl"},
        {"HxPKI", "Orvane_CRLRevChecker/URLDP/AlwaysConsult", "bool 1"},
        {"RizOre", "MaxRevokeInfoCacheLifetime", "int 86400"},
        {"HxPKI", "Orvane_ChainBuilder/RequireValidSigForChaining", "bool 1"},
        {"HxPKI", "Orvane_ChainBuilder/initial_policy_mapping_inhibit", "bool 1"},
        {"HxPKI", "Orvane_ChainBuilder/initial_explicit_policy", "bool 0"},
        {"HxPKI", "Orvane_ChainBuilder/initial_any_policy_inhibit", "bool 1"},
        {"HxPKI", "Orvane_ChainBuilder/FollowURIsFromAIA", "bool 1"},
        {"HxPKI", "Orvane_ChainBuilder/LDAP", "string ldap://127.0.0.1:9/o=x"},
        {"HxPKI", "Orvane_ChainBuilder/user_initial_policy_set", "string 2.5.29.32.0"},
        {"HxPKI", "Orvane_ChainBuilder/AcceptablePolicyOIDs/0/Start", "int 0"},
        {"HxPKI", "Orvane_ChainBuilder/AcceptablePolicyOIDs/0/End", "int 2"},
        {"HxPKI", "Orvane_ChainBuilder/AcceptablePolicyOIDs/0/Value/1", "string 1.2.4"},
        {"HxPKI", "Orvane_ChainBuilder/AcceptablePolicyOIDs/1/Value", "cab 1"},
        {"HxPKI", "Foreign", "string kept"},
        {"QvkHandler", "Foreign", "string kept"},
    });
}

TEST_F(SignatureSettings, ThePKIServicesReadWhatWasImported) {
    // Three imports into one profile, one category each. The getters below read values from all of
    // them, so a later import that wiped an earlier category's keys in the shared HxPKI preference
    // would be seen here.
    ASSERT_TRUE(Import(Fixture("validation.xml") , kVal));
    ASSERT_TRUE(Import(Fixture("creation.xml"), kCreat));
    ASSERT_TRUE(Import(Fixture("servers.xml"), 0x80));
    Jq_PrefsRelease();
    namespace P = HxCrypt::ProviderPrefs;
    // Reads the way the PKI providers do, through their own getters and not through Describe: a
    // key in the right place but of the wrong type would come back as the getter's default.
    HxPKI::DefaultPrefContext prefs;
    EXPECT_TRUE(P::GetChainBuilderFollowURIsFromAIA(prefs));
    EXPECT_EQ(std::string(P::GetChainBuilderLDAP(prefs).c_str()), "ldap://127.0.0.1:9/o=x");
    EXPECT_EQ(P::GetOCSPReqRevCheck(prefs), 1);
    EXPECT_EQ(P::GetOCSPURLToConsult(prefs), 2);
    EXPECT_EQ(P::GetOCSPMaxClockSkew(prefs), 9);
    EXPECT_EQ(P::GetOCSPResponseFreshness(prefs), 600);
    EXPECT_FALSE(P::GetOCSPSendNonce(prefs));
    EXPECT_FALSE(P::GetOCSPAllowOCSPNoCheck(prefs));
    EXPECT_EQ(std::string(P::GetOCSPURL(prefs).c_str()), "http://127.0.0.1:9/ocsp");
    EXPECT_EQ(P::GetCRLReqRevCheck(prefs), 2);
    EXPECT_EQ(std::string(P::GetCRLURLDPURL(prefs).c_str()), "http://127.0.0.1:9/crl");
    EXPECT_TRUE(P::GetCRLURLDPAlwaysConsult(prefs));
    EXPECT_TRUE(P::GetLTVIsEnabled(prefs));
    EXPECT_EQ(P::GetLTVMaxRevInfoArchiveSize(prefs), 2048);
    EXPECT_EQ(P::GetLTVUseArchivedRevInfo(prefs), 1);
    EXPECT_EQ(std::string(P::GetTSPURL(prefs).c_str()), "http://127.0.0.1:9/tsa");
    EXPECT_EQ(std::string(P::GetTSPUser(prefs).c_str()), "alice");
    // The preference gives no password text, while the lockbox identifier is filled: what the
    // preferences hold is the reference to the entry.
    EXPECT_EQ(std::string(P::GetTSPPassword(prefs).c_str()), "");
    EXPECT_FALSE(std::string(P::GetTSPLockboxId(prefs).c_str()).empty());
    EXPECT_EQ(P::GetTSPReqRevCheck(prefs), 2);
    EXPECT_EQ(P::GetTSPSize(prefs), 8192);
}

// Two members can share one key, and the stored type tells them apart. Each import goes over the
// result of the one before, so a value also has to replace one of another type.
TEST_F(SignatureSettings, SharedKeysByTheirHostTypes) {
    // "SignHash": a text loads into the identifier, an atom into the name; the atom is saved
    // last and stays.
    const struct {
        const char* body;
        const char* stored;
    } hashes[] = {
        {"<HashAlgroithmOID>2.16.840.1.101.3.4.2.1</HashAlgroithmOID>", "text 2.16.840.1.101.3.4.2.1"},
        {"<HashAlgorithm>SHA1</HashAlgorithm>", "atom SHA1"},
        {"<HashAlgroithmOID>1.3.14.3.2.26</HashAlgroithmOID><HashAlgorithm>SHA384</HashAlgorithm>",
         "atom SHA384"},
    };
    for (auto& h : hashes) {
        // The last case sets both members. They are written one after the other to the same key,
        // so "atom SHA384" remains and the identifier is gone when the key is loaded again.
        ASSERT_TRUE(Import(File(std::string("<SignaturePreferences><General><Signature>") + h.body +
                                "</Signature></General></SignaturePreferences>"), kCreat));
        EXPECT_EQ(Describe("RizOre", "SignHash"), h.stored) << h.body;
        // A section loaded on its own, outside the whole settings tree. Its anchors are given an
        // empty cabinet and still have to find the stored value, since each knows its own
        // preference.
        CabSignatureCreationGeneral loaded("General");
        CHxCab none = CHxCab::Adopt(nullptr);
        for (CabKey* anchor : loaded.children) anchor->load(none);
        // rfind with position 0 tests for a prefix. Exactly one of the two members may be set
        // afterwards, the name for an atom and the identifier for a text.
        const bool atom = std::string(h.stored).rfind("atom", 0) == 0;
        EXPECT_EQ(loaded.getHashForSign()->isSet(), atom) << h.body;
        EXPECT_EQ(loaded.getHashOID()->isSet(), !atom) << h.body;
    }
    // "RevocationChecker": the choice as an integer until a list replaces it.
    ASSERT_TRUE(Import(File("<SignatureValidation><Providers><UseRegisteredProviders>2"
                            "</UseRegisteredProviders></Providers></SignatureValidation>"), kVal));
    EXPECT_EQ(Describe("HxPKI", "SPIs/RevocationChecker"), "int 2");
    ASSERT_TRUE(Import(File("<SignatureValidation><Providers><UseRegisteredProviders>1"
                            "</UseRegisteredProviders><RevCheckProviders><Provider>Orvane_OCSPRevChecker"
                            "</Provider><Provider>Orvane_CRLRevChecker</Provider></RevCheckProviders>"
                            "</Providers></SignatureValidation>"), kVal));
    // The second file sets the choice and a list. The list takes the key, so where the integer
    // stood there is now a cabinet with the providers in file order, the CRL checker at index 1.
    EXPECT_EQ(Describe("HxPKI", "SPIs/RevocationChecker/1"), "text Orvane_CRLRevChecker");
    // On loading, a list under the key leaves the choice unset, although the file had given it as
    // 1; the two providers come back.
    CabSecuritySettings back(kVal);
    back.loadFromPreferences();
    EXPECT_FALSE(back.getSignatureValidationProviders()->getUseRegisteredProviders()->isSet());
    EXPECT_EQ(back.getSignatureValidationProviders()->getProviders()->count(), 2u);
}

TEST_F(SignatureSettings, KeysApartAndValuesOutsideTheirTables) {
    // The two clock skews never meet; an additional CRL location only when set.
    ASSERT_TRUE(Import(File("<SignatureValidation><General><MaxTimeSkewAllowed>4</MaxTimeSkewAllowed>"
                            "</General><CRL><RevocationChecker><Action>1</Action></RevocationChecker>"
                            "</CRL></SignatureValidation>"), kVal));
    // The skew of the general part belongs to RizOre and must not reach the key of the same name
    // in the OCSP checker. The file sets a CRL action but no further location, so not even an
    // empty URLDP cabinet may appear.
    ExpectPlaced({{"RizOre", "MaxClockSkew", "int 4"},
                  {"HxPKI", "Orvane_OCSPRevChecker/MaxClockSkew", "none"},
                  {"HxPKI", "Orvane_CRLRevChecker/URLDP", "none"}});
    // Numbers and tokens outside a table load and import nothing.
    CHxCab pki, crl, qvk;
    // Written straight into the preferences, past the import, to stand for values that some other
    // writer has left there.
    crl.PutInt("ReqRevCheck", 7);
    pki.PutCab("Orvane_CRLRevChecker", crl.Handover());
    PutSecurityPref("HxPKI", pki);
    qvk.PutInt("SigVerificationTime", 3);
    PutSecurityPref("QvkHandler", qvk);
    // The stored values are committed and the preference reader is released before the loading, so
    // that it meets the values just written.
    CPrefsCab("Security").Commit(true);
    Jq_PrefsRelease();
    CabSecuritySettings loaded(kVal);
    loaded.loadFromPreferences();
    // A number without an entry in its table leaves the member unset; it is neither taken as it is
    // nor replaced by a default.
    EXPECT_FALSE(loaded.getSignatureValidationCRL()->getCRLAction()->isSet());
    EXPECT_FALSE(loaded.getSignatureValidationGeneral()->getTimeForValidation()->isSet());
    CSecuritySettingsStore store;
    // The same rule on the way in: 4 is not in the table for the URL choice, and as nothing else
    // is in the file, the merge reports that it set nothing.
    EXPECT_FALSE(store.Merge(File("<SignatureValidation><OCSP><ActionURL><UseURL>4</UseURL>"
                                  "</ActionURL></OCSP></SignatureValidation>"), kVal));
}

// The export of each category equals its committed golden file, which xmllint accepts, and
// the export imported into an empty profile exports the same again.
TEST_F(SignatureSettings, ExportsEqualTheGoldenFiles) {
    // The cases run one after another in the same profile and what they import stays there. The
    // mask keeps each export to its own category, so earlier cases do not show in later golden
    // files.
    const struct {
        const char* input;
        uint32_t mask;
        const char* golden;
    } cases[] = {
        {"creation.xml", kCreat, "creation.export.xml"},
        {"validation.xml", kVal, "validation.export.xml"},
        {"servers.xml", 0x80, "servers.export.xml"},
        {"roaming.xml", 0x40, "roaming.export.xml"},
        {"digitalids.xml", 0x20, "digitalids.export.xml"},
    };
    // A protected password differs in every run: its text is set aside.
    const std::regex password("(<Authentication><User>[^<]*</User><Password>)[^<]*(</Password>)");
    for (auto& c : cases) {
        SCOPED_TRACE(c.input);
        ASSERT_TRUE(Import(Fixture(c.input), c.mask));
        // Exported from the preferences, not from the merged file, so the golden file covers both
        // the way in and the way out.
        const std::string out = Export(c.mask);
        EXPECT_EQ(std::regex_replace(out, password, "$1(protected)$2"), Fixture(c.golden));
        tarv::testing::TempDir dir;
        tarv::testing::WriteFile(dir / "out.xml", out);
        // Zero means that the tool ran and found the file well-formed; a missing tool gives
        // another value and fails the check as well.
        EXPECT_EQ(std::system(("xmllint --noout " + dir / "out.xml").c_str()), 0);
        // Into an empty profile of the same installation (its key carried over, which a
        // protected password needs).
        const std::string keyFile = UserSecurityFolder() + "settings.key";
        // Read before the profile changes, since the folder asked for afterwards is the new
        // profile's. An empty text stands for no key file, as when no password has been protected
        // yet; nothing is copied then.
        const std::string key = std::filesystem::exists(keyFile) ? tarv::testing::ReadFile(keyFile) : "";
        // mkdtemp writes the final name over the six X characters, so this has to be an array that
        // can be changed and not a pointer to a literal.
        char fresh[] = "/tmp/tarv-profile-XXXXXX";
        ASSERT_NE(mkdtemp(fresh), nullptr);
        // The variable is set before the restart, because the new host looks for its profile when
        // it starts.
        setenv("TARVIX_HOME", fresh, 1);
        Restart();
        if (!key.empty()) {
            // The new profile is empty, so the folder has to be made before the key can be written
            // into it.
            std::filesystem::create_directories(UserSecurityFolder());
            tarv::testing::WriteFile(UserSecurityFolder() + "settings.key", key);
            // Readable and writable for the owner alone, which suits a file that unlocks protected
            // passwords.
            std::filesystem::permissions(UserSecurityFolder() + "settings.key",
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
        }
        // Imports the export itself, not the fixture it came from. If the second export equals the
        // golden file too, nothing was lost or changed on the way through an empty profile.
        ASSERT_TRUE(Import(out, c.mask));
        EXPECT_EQ(std::regex_replace(Export(c.mask), password, "$1(protected)$2"),
                  Fixture(c.golden));
        // Lets go of what the host holds in the temporary profile before that folder is deleted.
        // The variable then points to the test's own profile again, and a further restart opens it
        // for the next case.
        Restart();
        std::filesystem::remove_all(fresh);
        setenv("TARVIX_HOME", root.c_str(), 1);
        Restart();
    }
}

} // namespace

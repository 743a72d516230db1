// What the engine's validation adds to the PKI services' verdict, over signatures made by
// openssl (testdata/usage-signed.py): the signer's key usage (trouble 0x80 on every chain and
// its last link, the identity invalid with its reason; openssl's own S/MIME signing purpose
// agrees on every row), the validation and signing times and the digest's name in the
// properties, and the trust of the certificates trusted for the run, which a certification
// needs to read valid.
#include "EngineTestSupport.h"

#include "EngineInternal.h"
#include "EngineValidation.h"

#include "CHxCab.h"
#include "CSubPluginPrefs.h"
#include "PDFDate.h"

#include <HxPKI/SPIUtils.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <regex>

using namespace enginetest;
using namespace sigtest;

namespace {

constexpr uint32_t kUsageTrouble = HxPKI::Trouble::kNotValidForUsage;

class EngineVerdicts : public EngineTest {
protected:
    // Signers of those usages (testdata/usage-signed.py) and their signatures, in a folder of
    // the test's own.
    void MakeSignatures(const std::vector<std::string>& usages = {}) {
        const std::filesystem::path src =
            std::filesystem::weakly_canonical(std::filesystem::path(ENGINE_TESTDATA) / "../../../..");
        std::string command = "/usr/bin/python3 " +
                              tarv::testing::ShellQuote(std::string(ENGINE_TESTDATA) +
                                                        "/usage-signed.py") +
                              " " + tarv::testing::ShellQuote(src.string()) + " " +
                              tarv::testing::ShellQuote(work_.Path().string());
        for (const std::string& u : usages)
            command += " " + tarv::testing::ShellQuote(u);
        tarv::testing::RunShell(command + " 2>&1");
    }
    std::string At(const std::string& file) const { return (work_.Path() / file).string(); }
    std::string Signed(const std::string& name) const { return At(name + ".pdf"); }
    HxUtil::CMemBlob RootDer() const {
        const std::string der = ReadFile(At("root.der"));
        return HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size()));
    }
    // openssl's judgement of the signer for S/MIME signing, whose purpose asks the key usage
    // for digitalSignature or nonRepudiation as this engine does.
    bool OpensslSigningPurpose(const std::string& name) const {
        return Shell("openssl verify -CAfile " + Quote(At("root.pem")) +
                     " -purpose smimesign " + Quote(At(name + ".pem")))
                   .status == 0;
    }
    // The /M text of the signature dictionary of a signed file ("" for none).
    std::string StatedTime(const std::string& name) const {
        const std::string bytes = ReadFile(Signed(name));
        std::smatch m;
        return std::regex_search(bytes, m, std::regex(R"(/M \((D:[0-9]{14}Z)\))")) ? m[1].str()
                                                                                    : "";
    }

    tarv::testing::ScratchDir work_;
};

// Seconds since the Unix epoch of a PDF date, -1 when it is none.
int64_t SecondsOf(const std::string& pdfDate) {
    TarvDateRec r{};
    if (pdfDate.empty() || !ParsePDFDate(pdfDate.c_str(), &r)) return -1;
    return QvkHandler::UnixSecondsOf(r);
}

TEST_F(EngineVerdicts, TheSignersKeyUsageDecides) {
    struct Case {
        const char* usage;
        bool mayBeUsed; // digitalSignature or nonRepudiation, or no key usage at all
    } cases[] = {
        {"none", true},
        {"digitalSignature", true},
        {"nonRepudiation", true},
        {"keyEncipherment", false},
        {"keyAgreement", false},
        {"dataEncipherment", false},
        {"nonRepudiation+keyEncipherment", true},
        {"keyEncipherment+dataEncipherment+keyAgreement", false},
    };
    std::vector<std::string> usages;
    for (const Case& c : cases)
        usages.push_back(c.usage);
    MakeSignatures(usages);
    // The reason's text as the signature layer shows it for the identity.
    const char* const reason = "IDS_NotAnSigningCert";
    const std::string reasonText = QvkHandler::ResourceText(reason);
    for (const Case& c : cases) {
        std::string name = c.usage;
        std::replace(name.begin(), name.end(), '+', '-');
        SCOPED_TRACE(name);
        EXPECT_EQ(OpensslSigningPurpose(name), c.mayBeUsed) << "openssl disagrees with the table";
        NewEngine();
        QvkHandler::SetTrustedCertificates({RootDer()});
        const Status s = ValidateWithEngine(Signed(name));
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.digest, 7) << "the value itself verifies";
        ASSERT_FALSE(s.chainTrouble.empty());
        for (const auto& [chain, last] : s.chainTrouble) {
            EXPECT_EQ((chain & kUsageTrouble) != 0, !c.mayBeUsed) << "chain " << chain;
            EXPECT_EQ((last & kUsageTrouble) != 0, !c.mayBeUsed) << "last link " << last;
        }
        if (c.mayBeUsed) {
            // No revocation information: assumed valid.
            EXPECT_EQ(s.idPriv, 11);
            EXPECT_EQ(s.validity, 4);
            EXPECT_EQ(s.reason, "");
            EXPECT_EQ(s.detailText, "");
        } else {
            EXPECT_EQ(s.idPriv, 2) << "kIdInvalid";
            EXPECT_EQ(s.id, 2);
            EXPECT_EQ(s.validity, 2);
            EXPECT_EQ(s.reason, reason);
            EXPECT_EQ(s.detailText, reasonText);
            EXPECT_EQ(s.identityText, reasonText);
        }
        EXPECT_EQ(s.chain0, ReadFile(At(name + ".der"))) << "the signer first";
    }
}

// "VerifyDate" is the time validation used, "M" the stated signing time unless a time stamp
// gave a trusted one; a signature without /M has no "M".
TEST_F(EngineVerdicts, TheTimesAndTheDigestGoToTheProperties) {
    MakeSignatures({"digitalSignature"});
    const std::string stated = StatedTime("digitalSignature");
    ASSERT_FALSE(stated.empty());
    ASSERT_EQ(StatedTime("digitalSignature-notime"), "");
    struct Case {
        const char* name;
        const char* file;
        int32_t verificationTime; // "QvkHandler:SigVerificationTime"
        bool atStatedTime;        // validated at the stated time, else now
        bool hasM;
    } cases[] = {
        {"stated time", "digitalSignature", 2, true, true},
        {"stated time, validated now", "digitalSignature", 0, false, true},
        {"no stated time", "digitalSignature-notime", 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewEngine();
        CQvkHandlerPrefs prefs;
        prefs.PutInt("QvkHandler:SigVerificationTime", c.verificationTime);
        QvkHandler::SetTrustedCertificates({RootDer()});
        const int64_t before = static_cast<int64_t>(std::time(nullptr));
        const Status s = ValidateWithEngine(Signed(c.file));
        const int64_t after = static_cast<int64_t>(std::time(nullptr));
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.idPriv, 11);
        EXPECT_EQ(s.digestMethod, "SHA256") << "openssl cms -md sha256";
        EXPECT_EQ(s.trustedM, 0) << "no time stamp";
        const int64_t verified = SecondsOf(s.verifyDate);
        if (c.atStatedTime) {
            EXPECT_EQ(verified, SecondsOf(stated)) << s.verifyDate;
        } else {
            EXPECT_GE(verified, before) << s.verifyDate;
            EXPECT_LE(verified, after) << s.verifyDate;
        }
        if (c.hasM)
            EXPECT_EQ(SecondsOf(s.m), SecondsOf(stated)) << s.m;
        else
            EXPECT_EQ(s.m, "");
    }
}

// The certificates trusted for the run, set in memory or named by the preference, are trusted
// for signatures and for certified documents: a certification over them reads valid.
TEST_F(EngineVerdicts, ARunTrustedRootIsTrustedForCertifiedDocuments) {
    MakeSignatures({"digitalSignature"});
    enum Trust { kNone, kInMemory, kPreference };
    struct Case {
        const char* name;
        Trust trust;
        int32_t sigType; // 2 a certification
        int32_t idPriv, trustFlags, validity;
    } cases[] = {
        {"certification, root in memory", kInMemory, 2, 11, 0x62, 4},
        {"certification, root in the preference", kPreference, 2, 11, 0x62, 4},
        {"approval by the same signer", kInMemory, 1, 11, 0x62, 4},
        {"certification, nothing trusted", kNone, 2, 5, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NewEngine();
        CQvkHandlerPrefs prefs;
        CHxCab list; // empty but for the preference's case
        list.EnsureCab();
        if (c.trust == kPreference) list.PutBinary(0, RootDer());
        prefs.PutCab("QvkHandler:RunTrustedCertificates", list);
        QvkHandler::SetTrustedCertificates(
            c.trust == kInMemory ? std::vector<HxUtil::CMemBlob>{RootDer()}
                                 : std::vector<HxUtil::CMemBlob>{});
        const Status s = ValidateWithEngine(
            Signed(c.sigType == 2 ? "digitalSignature-certified" : "digitalSignature"), "Sig1",
            c.sigType);
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.idPriv, c.idPriv);
        EXPECT_EQ(s.trustFlags, c.trustFlags);
        EXPECT_EQ(s.validity, c.validity) << "icon state " << s.iconState;
    }
}

} // namespace

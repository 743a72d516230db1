// The time a signature is judged at, its time-stamp and the evidence it and its document carry,
// over the documents of tests/e2e/verify-times.py (a PKI of python3-cryptography, time-stamp
// tokens signed by openssl for the authorities of tests/support/tsp/make_tsa.sh): a claimed time
// never shields a revoked signer, whatever the reason, a verified time-stamp's time replaces the
// claimed one, a token that does not verify (its authority not valid at its time too) says why, the CRLs and OCSP answers of /DSS and of
// the signature's archive are offline evidence, and an expired signer needs a time-stamp.
#include "EngineTestSupport.h"

#include "CSubPluginPrefs.h"

#include <filesystem>

using namespace enginetest;
using namespace sigtest;

namespace {

class EngineTimes : public EngineTest {
protected:
    void MakeDocuments() {
        const std::filesystem::path src = std::filesystem::weakly_canonical(
            std::filesystem::path(ENGINE_TESTDATA) / "../../../..");
        const std::string tsa = (work_.Path() / "tsa").string();
        tarv::testing::RunShell(
            "sh " + tarv::testing::ShellQuote((src / "tests/support/tsp/make_tsa.sh").string()) +
            " " + tarv::testing::ShellQuote(tsa) + " >/dev/null 2>&1 && /usr/bin/python3 " +
            tarv::testing::ShellQuote((src / "tests/e2e/verify-times.py").string()) + " " +
            tarv::testing::ShellQuote(src.string()) + " " +
            tarv::testing::ShellQuote(work_.Path().string()) + " " +
            tarv::testing::ShellQuote(tsa) + " 2>&1");
    }
    HxUtil::CMemBlob Der(const std::string& pem) const {
        const std::string der = Shell("openssl x509 -outform DER -in " +
                                      Quote((work_.Path() / pem).string()))
                                    .out;
        return HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size()));
    }
    std::string Signed(const std::string& name) const {
        return (work_.Path() / (name + ".pdf")).string();
    }

    tarv::testing::ScratchDir work_;
};

TEST_F(EngineTimes, EachDocumentIsJudgedAtTheTimeItProves) {
    MakeDocuments();
    constexpr int32_t kCurrent = 0, kStamp = 1, kClaimed = 2;
    constexpr int32_t kNone = -1;
    struct Case {
        const char* file;
        int32_t timeSetting; // "QvkHandler:SigVerificationTime"
        bool ignoreDocumentData;
        int32_t idPriv, timeSource, stampStatus;
        const char* stampReason; // a part of "TimeStampReason"
        const char* idReason;    // "idPrivReason"
    } cases[] = {
        // Revoked for key compromise a second after the claimed time: revoked at the current
        // time, whether the CRL is in the signature or in /DSS; at a later time-stamp's time.
        {"revoked-claimed", 2, false, 4, kCurrent, kNone, "", ""},
        {"revoked-claimed-dss", 2, false, 4, kCurrent, kNone, "", ""},
        {"revoked-claimed", 0, false, 4, kCurrent, kNone, "", ""},
        {"revoked-later-stamp", 2, false, 4, kStamp, 0, "", ""},
        {"revoked-earlier-stamp", 2, false, 12, kStamp, 0, "", ""},
        {"dss-revoked", 2, false, 4, kClaimed, kNone, "", ""},
        {"dss-revoked", 2, true, 11, kClaimed, kNone, "", ""},
        // Tokens that do not verify leave the claimed time.
        {"stamp-other-data", 2, false, 11, kClaimed, 1, "it covers other data", ""},
        {"stamp-untrusted", 2, false, 11, kClaimed, 2, "chains to no trusted anchor", ""},
        {"stamp-flipped", 2, false, 11, kClaimed, 1, "its signature does not verify", ""},
        {"stamp-authority-expired", 2, false, 11, kClaimed, 1, "authority expired at its time", ""},
        {"stamp-authority-early", 2, false, 11, kClaimed, 1, "authority not yet valid at its time",
         ""},
        {"stamp-good", 2, false, 11, kStamp, 0, "", ""},
        {"stamp-good", 0, false, 11, kCurrent, 0, "", ""},
        // Offline evidence the document and the signature carry.
        {"good-bare", 2, false, 11, kClaimed, kNone, "", ""},
        {"dss-crls", 2, false, 12, kClaimed, kNone, "", ""},
        {"dss-crls", 2, true, 11, kClaimed, kNone, "", ""},
        {"dss-ocsp", 2, false, 12, kClaimed, kNone, "", ""},
        {"archive-ocsp", 2, false, 12, kClaimed, kNone, "", ""},
        // A delegated responder of the signer's CA, below the anchor, with a fresh answer.
        {"dss-ocsp-delegated", 2, false, 12, kClaimed, kNone, "", ""},
        {"archive-ocsp-delegated", 2, false, 12, kClaimed, kNone, "", ""},
        // The expired signer: only a verified time-stamp inside its validity helps.
        {"expired-now", 2, false, 3, kCurrent, kNone, "", "IDS_CertExpired"},
        {"expired-backdated", 2, false, 3, kCurrent, kNone, "", "IDS_CertExpired"},
        {"expired-stamped", 2, false, 12, kStamp, 0, "", ""},
        // Revoked for a reason other than key compromise a second after the claimed time: a
        // claimed time shields no reason; a time-stamp before the revocation proves the
        // signature, one after it does not.
        {"reason-superseded-claimed", 2, false, 4, kCurrent, kNone, "", ""},
        {"reason-hold-claimed", 2, false, 4, kCurrent, kNone, "", ""},
        {"reason-hold-stamp-before", 2, false, 12, kStamp, 0, "", ""},
        {"reason-hold-stamp-after", 2, false, 4, kStamp, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " at setting " + std::to_string(c.timeSetting) +
                     (c.ignoreDocumentData ? ", the document's data ignored" : ""));
        NewEngine();
        CQvkHandlerPrefs prefs;
        prefs.PutInt("QvkHandler:SigVerificationTime", c.timeSetting);
        prefs.PutBool("QvkHandler:IgnoreDocValidationInfo", c.ignoreDocumentData);
        QvkHandler::SetTrustedCertificates({Der("root.pem"), Der("tsa/tsa-ca.pem")});
        const Status s = ValidateWithEngine(Signed(c.file));
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(s.digest, 7);
        EXPECT_EQ(s.idPriv, c.idPriv);
        EXPECT_EQ(s.timeSource, c.timeSource);
        EXPECT_EQ(s.stampStatus, c.stampStatus);
        EXPECT_NE(s.stampReason.find(c.stampReason), std::string::npos) << s.stampReason;
        EXPECT_EQ(s.stampTime.empty(), c.stampStatus != 0) << s.stampTime;
        EXPECT_EQ(s.reason, c.idReason);
        EXPECT_EQ(s.trustedM, c.timeSource == kStamp ? 1 : 0);
    }
}

} // namespace

// The encryption, Identrus signing and validity-date predicates over certificates made by
// openssl, each refusal pinned to its string-table text.
#include "CACertPredicates.h"
#include "CertPredicates.h"
#include "ResTestSupport.h"

#include <HxCrypt/Certificates/Cert.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

class CertPredicates : public restest::ResHost {
protected:
    void SetUp() override {
        restest::ResHost::SetUp();
        char tmpl[] = "/tmp/certpred-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        strings_ = restest::ReadBundleStrings();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        restest::ResHost::TearDown();
    }
    // A self-signed certificate of the key algorithm with the extension lines, valid for 30
    // days from now or, given start and end (GeneralizedTime), made by openssl ca for them.
    HxCrypt::CCert Make(const std::string& keyArgs, const std::string& ext,
                        const std::string& start = "", const std::string& end = "") {
        const std::string d = dir_.string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // openssl reads it.
        std::ofstream(d + "/ext.cnf") << "[x]\n" << ext << "\n";
        Run("openssl genpkey " + keyArgs + " -out " + d + "/k.pem");
        Run("openssl req -new -key " + d + "/k.pem -subj /CN=Pred -out " + d + "/r.csr");
        // Only start is tested, so a caller that gives it must give end as well.
        if (start.empty()) {
            Run("openssl x509 -req -in " + d + "/r.csr -signkey " + d + "/k.pem -days 30" +
                " -extfile " + d + "/ext.cnf -extensions x -outform DER -out " + d + "/c.der");
        } else {
            // The openssl ca command works from files named in its configuration: an index, a
            // serial number and a policy, here one that asks for the common name /CN=Pred
            // supplies. Index and serial are written afresh, so certificates issued earlier in a
            // test leave no record that could stop this one.
            std::ofstream(d + "/ca.cnf")
                << "[ca]\ndefault_ca=d\n[d]\ndatabase=" << d << "/index.txt\nnew_certs_dir=" << d
                << "\nserial=" << d << "/serial\ndefault_md=sha256\npolicy=p\n[p]\n"
                << "commonName=supplied\n";
            std::ofstream(d + "/index.txt").close();
            std::ofstream(d + "/serial") << "01\n";
            Run("openssl ca -batch -config " + d + "/ca.cnf -selfsign -keyfile " + d +
                "/k.pem -in " + d + "/r.csr -startdate " + start + " -enddate " + end +
                " -notext -out " + d + "/c.pem");
            Run("openssl x509 -in " + d + "/c.pem -outform DER -out " + d + "/c.der");
        }
        std::ifstream in(d + "/c.der", std::ios::binary);
        const std::string der((std::istreambuf_iterator<char>(in)), {});
        return HxCrypt::CCert(HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())));
    }
    // ASSERT_EQ ends only Run, not its caller: after a failed command Make goes on, and its later
    // steps may add failures. The output of openssl is thrown away, so the failure message shows
    // the command.
    static void Run(const std::string& cmd) {
        ASSERT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0) << cmd;
    }
    // "accept", the refusal's text, or "refuse" when no reason was given.
    std::string Verdict(const IVerboseCertConstraints& p, const HxCrypt::CCert& cert) {
        // Starts as a null text so that a refusal without a reason can be told from one with a
        // text.
        CHxText reason(static_cast<TarvText>(nullptr));
        if (p.test(cert, reason)) return "accept";
        return reason.Text() ? Utf8(reason.Text()) : "refuse";
    }
    // The lookup throws for a number missing from the string table, so a wrong number fails the
    // test.
    std::string Text(int number) { return strings_.at(number).text; }
    // A certificate issued by a self-signed CA (subject and issuer differ), with the lines.
    HxCrypt::CCert Issued(const std::string& ext) {
        // Each call makes a new issuer and signs the request with the issuer's key. Make signs
        // with the certificate's own key instead, so there subject and issuer are equal.
        const std::string d = dir_.string();
        std::ofstream(d + "/issued.cnf") << "[x]\n" << ext << "\n";
        Run("openssl req -x509 -newkey rsa:1024 -nodes -keyout " + d + "/ca.key -subj /CN=Issuer" +
            " -days 30 -out " + d + "/ca.pem");
        Run("openssl req -new -newkey rsa:1024 -nodes -keyout " + d + "/i.key -subj /CN=Issued" +
            " -out " + d + "/i.csr");
        Run("openssl x509 -req -in " + d + "/i.csr -CA " + d + "/ca.pem -CAkey " + d +
            "/ca.key -CAcreateserial -days 30 -extfile " + d + "/issued.cnf -extensions x" +
            " -outform DER -out " + d + "/i.der");
        std::ifstream in(d + "/i.der", std::ios::binary);
        const std::string der((std::istreambuf_iterator<char>(in)), {});
        return HxCrypt::CCert(HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())));
    }

    std::filesystem::path dir_;
    std::map<int, restest::BundleString> strings_;
};

const std::string kRsa = "-algorithm RSA -pkeyopt rsa_keygen_bits:1024";

TEST_F(CertPredicates, Encryption) {
    EncryptionCertPredicate p;
    EXPECT_EQ(Verdict(p, Make(kRsa, "basicConstraints=CA:FALSE")), "accept");
    // Extended key usage alone, with no key usage, is refused without a text; with keyEncipherment
    // added the same extension is accepted.
    EXPECT_EQ(Verdict(p, Make(kRsa, "extendedKeyUsage=1.3.6.1.4.1.311.10.3.4")), "refuse");
    EXPECT_EQ(Verdict(p, Make(kRsa, "extendedKeyUsage=1.3.6.1.4.1.311.10.3.4\n"
                                    "keyUsage=keyEncipherment")),
              "accept");
    EXPECT_EQ(Verdict(p, Make(kRsa, "keyUsage=digitalSignature")), Text(1374));
    // Here anyExtendedKeyUsage does not make up for a key usage that has only digitalSignature.
    EXPECT_EQ(
        Verdict(p, Make(kRsa, "keyUsage=digitalSignature\nextendedKeyUsage=anyExtendedKeyUsage")),
        Text(1374));
    EXPECT_EQ(Verdict(p, Make(kRsa, "keyUsage=dataEncipherment")), "accept");
    // The key usage is one that was accepted above, so the CA flag here and the EC key below are
    // what bring the refusals.
    EXPECT_EQ(Verdict(p, Make(kRsa, "basicConstraints=CA:TRUE\nkeyUsage=keyEncipherment")),
              Text(1373));
    EXPECT_EQ(Verdict(p, Make("-algorithm EC -pkeyopt ec_paramgen_curve:P-256",
                              "keyUsage=keyEncipherment")),
              Text(1372));
}

TEST_F(CertPredicates, IdentrusSigning) {
    IdentrusSigningCertPredicate p;
    // A certificate without an Identrus policy is accepted even though its key usage has no
    // signing bit.
    EXPECT_EQ(Verdict(p, Make(kRsa, "keyUsage=keyEncipherment")), "accept");
    // With the policy, digitalSignature alone is refused; the next check adds nonRepudiation and
    // is accepted.
    EXPECT_EQ(Verdict(p, Make(kRsa, "certificatePolicies=1.2.840.114021.1.1.2\n"
                                    "keyUsage=digitalSignature")),
              Text(1375));
    EXPECT_EQ(Verdict(p, Make(kRsa, "certificatePolicies=1.2.840.114021.1.1.2\n"
                                    "keyUsage=digitalSignature,nonRepudiation")),
              "accept");
    // No key usage is asked for here, and the refusal comes without a text.
    EXPECT_EQ(Verdict(p, Make(kRsa, "certificatePolicies=1.2.840.114021.1")), "refuse");
    // Arcs compare whole: 1.2.840.114021.12 is no Identrus policy.
    EXPECT_EQ(Verdict(p, Make(kRsa, "certificatePolicies=1.2.840.114021.12\n"
                                    "keyUsage=keyEncipherment")),
              "accept");
}

TEST_F(CertPredicates, ValidityDates) {
    ValidityDatePredicate p;
    EXPECT_EQ(Verdict(p, Make(kRsa, "basicConstraints=CA:FALSE")), "accept");
    // Fixed dates are set against the clock: 2040 to 2041 lies ahead, which holds until 2040, and
    // 2000 to 2001 is over.
    EXPECT_EQ(
        Verdict(p, Make(kRsa, "basicConstraints=CA:FALSE", "20400101000000Z", "20410101000000Z")),
        Text(1368));
    EXPECT_EQ(
        Verdict(p, Make(kRsa, "basicConstraints=CA:FALSE", "20000101000000Z", "20010101000000Z")),
        Text(1369));
    // privateKeyUsagePeriod (DER written out): a period that has not begun, one that has ended.
    const std::string future = "2.5.29.16=DER:3011800F32303430303130313030303030305A";
    const std::string past = "2.5.29.16=DER:3011810F32303030303130313030303030305A";
    // No dates are passed, so the certificate itself is valid for 30 days from now and only the
    // private key period can cause the refusal.
    EXPECT_EQ(Verdict(p, Make(kRsa, future)), Text(1370));
    EXPECT_EQ(Verdict(p, Make(kRsa, past)), Text(1371));
}

TEST_F(CertPredicates, CertificationAuthoritiesCertainlyAndProbably) {
    const DefinitelyCACertPredicate definitely;
    const ProbablyCACertPredicate probably;
    struct Case {
        const char* name;
        HxCrypt::CCert cert;
        bool definitely, probably;
    };
    // The initializers run in order, so the openssl calls, which reuse their file names, do not
    // overlap. In each row a definite CA is also a probable one, but not the reverse: the first
    // row is only probable.
    const Case cases[] = {
        {"self-signed without key usage", Make(kRsa, "basicConstraints=CA:FALSE"), false, true},
        {"the same with digitalSignature",
         Make(kRsa, "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature"), false, false},
        {"a CA issued by another", Issued("basicConstraints=CA:TRUE"), true, true},
        {"keyCertSign alone", Issued("keyUsage=keyCertSign"), true, true},
        {"cRLSign alone", Issued("keyUsage=cRLSign"), true, true},
        {"an end entity issued by another", Issued("basicConstraints=CA:FALSE"), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(definitely.test(c.cert), c.definitely) << c.name;
        EXPECT_EQ(probably(c.cert), c.probably) << c.name;
        CHxText reason(static_cast<TarvText>(nullptr));
        // The form with a reason must decide as the call operator did, and each refusal carries
        // the same text.
        EXPECT_EQ(probably.test(c.cert, reason), c.probably) << c.name;
        if (!c.probably) {
            EXPECT_EQ(Utf8(reason.Text()), Text(1367)) << c.name;
        }
    }
    // Case 0 is probable but not definite, so its acceptance shows that the clone kept the rule of
    // its own predicate.
    std::unique_ptr<ICertConstraintsT<HxCrypt::CCert>> copy(probably.clone());
    EXPECT_TRUE(copy->test(cases[0].cert));
}

} // namespace

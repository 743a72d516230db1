// Helpers of the revocation checker tests: the PKI of tests/support/revocation, made once per
// test binary, with its files as blobs and certificates; days from now as GeneralizedTime
// text; and fixtures with chain building and the CRL checker registered (offline), and with a
// context, evidence and a check time made once the host is up.
#pragma once
#include "GraphTestSupport.h"

#include "ChainBuilder.h"

#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/Context.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/Providers/CRLRevChecker.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/TSP/TimeOffset.h>
#include <RevocationPKI.h>

#include <memory>
#include <string>

namespace revtest {

inline tarv::testing::RevocationPKI& PKI() {
    static tarv::testing::RevocationPKI pki;
    return pki;
}

inline HxUtil::CMemBlob Der(const std::string& name) {
    const auto b = PKI().Read(name);
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

inline HxCrypt::CCert Cert(const std::string& name) {
    return HxCrypt::CCert(Der(name + ".der"));
}

// The current time moved by whole days: the tests' times follow the clock, as the PKI they
// check does.
inline std::string Day(int offset) {
    const HxUtil::CMemBlob g = HxCrypt::AddSeconds(HxUtil::CTime(), int64_t(offset) * 86400).ToBytes(24);
    return std::string(reinterpret_cast<const char*>(g.Data()), 14) + "Z";
}

// The response of `openssl ocsp -index` for one leaf (good, revoked or other, which the
// responder does not know), signed by the delegated responder.
inline HxUtil::CMemBlob OpensslResponse(const std::string& leaf) {
    using tarv::testing::RunShell;
    using tarv::testing::ShellQuote;
    const std::string dir = PKI().File("ca.pem").parent_path().string();
    const std::string out = "openssl-" + leaf + ".resp";
    RunShell("cd " + ShellQuote(dir) + " && openssl ocsp -issuer ca.pem -cert " + leaf +
             ".pem -no_nonce -reqout " + leaf + ".req && openssl ocsp -index ocsp-index.txt"
             " -rsigner responder.pem -rkey responder.key -CA ca.pem -reqin " + leaf +
             ".req -respout " + out + " -ndays 5 >/dev/null 2>&1");
    return Der(out);
}

// Chain building and the CRL checker registered; the CRL checker does not go online.
class RevocationTest : public pkitest::PkiTest {
protected:
    void SetUp() override {
        PkiTest::SetUp();
        // Signers of CRLs and responses are verified as kind-0 values.
        HxPKI::RegisterPKCS1SigFactories();
        builder_ = std::make_unique<HxCrypt::ChainBuilder>();
        builder_->Register();
        crl_ = std::make_unique<HxCrypt::CRLRevChecker>();
        crl_->Register();
        Section(HxCrypt::CRLRevChecker::kID).PutBool("GoOnline", false);
    }
    void TearDown() override {
        PkiTest::TearDown();
        crl_.reset();
        builder_.reset();
    }
    std::unique_ptr<HxCrypt::ChainBuilder> builder_;
    std::unique_ptr<HxCrypt::CRLRevChecker> crl_;
};

// With the PKI made, then a context, evidence and a check time (a minute from now) in host
// memory, and a graph for the chains checked.
class RevocationCheckTest : public RevocationTest {
protected:
    void SetUp() override {
        RevocationTest::SetUp();
        PKI(); // made before the time of the checks
        host_ = std::make_unique<HostObjects>();
    }
    void TearDown() override {
        graph_.reset();
        host_.reset();
        RevocationTest::TearDown();
    }
    struct HostObjects {
        HxPKI::Context context;
        HxUtil::CCab evidence;
        HxUtil::CTime time = HxCrypt::AddSeconds(HxUtil::CTime(), 60);
    };
    HxPKI::Context& context() { return host_->context; }
    HxUtil::CCab& evidence() { return host_->evidence; }
    const HxUtil::CTime& time() const { return host_->time; }
    std::unique_ptr<HostObjects> host_;
    std::unique_ptr<HxPKI::CertGraphImpl> graph_;
};

// A text entry of a result record; empty when absent.
inline std::string RecordText(const HxUtil::CCab& record, const char* key) {
    return record.KnownKey(key) ? std::string(record.GetString(key)) : std::string();
}

} // namespace revtest

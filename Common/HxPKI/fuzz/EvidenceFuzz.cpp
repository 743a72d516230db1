// libFuzzer target over the revocation checkers' offline evidence path: the input is handed
// to the CRL checker as a CRL and to the OCSP checker as an OCSP response, as a signature's
// archive hands them over, for the chains [CA, good leaf] and [CA, revoked leaf] of a fixed
// PKI (fixtures/, made by make-corpus.sh): the input alone, and as a CRL also before the CA's
// real CRL.  Nothing goes online (no transport
// is registered and both checkers are told to stay offline) and the host's profile is a folder
// of the target's own.  Any failure other than the library's own exceptions is a finding.
#include "FuzzHost.h"

#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxPKI/Library.h>
#include <HxPKI/PKCS1Sig.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/CRLRevChecker.h>
#include <HxPKI/Providers/ChainBuilderProvider.h>
#include <HxPKI/Providers/OCSPRevChecker.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/Extensions/CodecSequenceOf.h>
#include <HxUtil/Logger.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzhost::Require;

HxUtil::CMemBlob Fixture(const char* name) {
    std::ifstream in(std::string(TARV_EVIDENCE_FIXTURES) + "/" + name, std::ios::binary);
    if (!in) std::abort();
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The PKI, the checkers and the time of the checks, made once.
struct Setup {
    HxUtil::CMemBlob ca = Fixture("ca.der"), good = Fixture("good.der"),
                     revoked = Fixture("revoked.der"), crl = Fixture("ca.crl.der");
    HxUtil::CTime time;
    std::unique_ptr<HxPKI::SPI> builder;
    HxCrypt::CRLRevChecker crlChecker;
    HxCrypt::OCSPRevChecker ocspChecker;
    HxUtil::CCab offline;
    HxUtil::Logger quiet{1024}; // no sinks

    Setup() {
        HxPKI::Initialize();
        HxPKI::RegisterPKCS1SigFactories();
        builder = HxPKI::NewChainBuilder();
        builder->Register();
        crlChecker.Register();
        ocspChecker.Register();
        for (const char* section : {HxCrypt::CRLRevChecker::kID, HxCrypt::OCSPRevChecker::kID}) {
            HxUtil::CCab s;
            s.PutBool("GoOnline", false);
            offline.PutCab(section, s);
        }
        HxPKI::SetRevocationLog(&quiet);
        const HxUtil::CMemBlob text = Fixture("check-time.txt");
        std::vector<uint8_t> der{0x18, 15};
        der.insert(der.end(), text.Data(), text.Data() + 15);
        time = HxCrypt::GeneralizedTime(HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())));
    }
};

Setup& S() {
    static Setup* setup = [] {
        fuzzhost::Boot();
        return new Setup(); // lives until the process ends, as the host does
    }();
    return *setup;
}

// One check of the chain [CA, leaf] with the evidence; the leaf's link is read back.
void Check(HxPKI::IRevocationChecker& checker, const HxUtil::CMemBlob& leaf,
           const char* kind, const std::vector<HxUtil::CMemBlob>& entries,
           const HxUtil::CMemBlob* crl) {
    Setup& s = S();
    HxPKI::CertGraphImpl graph;
    HxUtil::CIterator<HxPKI::ICertChain> it = graph.AddChain();
    HxPKI::ICertChain& chain = *it;
    HxPKI::SPIUtils::SetTrustFlags(*chain.AppendLink("PKC", s.ca), 1);
    chain.AppendLink("PKC", leaf);

    HxPKI::Context context;
    HxUtil::CCab evidence, list;
    for (size_t n = 0; n < entries.size(); ++n)
        list.PutBinary(static_cast<int>(n), entries[n]);
    evidence.PutCab(kind, list);
    if (crl) {
        HxUtil::CCab crls;
        crls.PutBinary(0, *crl);
        evidence.PutCab("CRL", crls);
    }
    HxPKI::CertSourceFromSingleCert anchor(s.ca, 1, "Fuzz");
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    HxPKI::AddCertPrefs(*prefs, HxPKI::CabPrefContext(s.offline));
    checker.BeginSession(context, s.time);
    try {
        checker.CheckChain(context, *prefs, anchor, chain.LinksBegin(), chain.LinksBegin(),
                           chain.LinksEnd(), evidence);
    } catch (const HxUtil::ChainedException&) {
    }
    checker.EndSession(context);

    HxPKI::IChainLink& link = *chain.LinksReverseBegin();
    const int32_t status = HxPKI::SPIUtils::GetRevStatus(link);
    Require(status >= HxPKI::kRevValid && status <= HxPKI::kRevTrouble);
    HxUtil::CCab errors = HxPKI::SPIUtils::GetErrors(link);
    (void)errors.NumKeys();
    HxPKI::SPIUtils::GetValidTo(link);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    fuzzhost::Boot();
    Setup& s = S();
    const HxUtil::CMemBlob in(data, static_cast<uint32_t>(size));
    for (const HxUtil::CMemBlob* leaf : {&s.good, &s.revoked}) {
        Check(s.crlChecker, *leaf, "CRL", {in}, nullptr);
        Check(s.ocspChecker, *leaf, "OCSP", {in}, &s.crl);
    }
    Check(s.crlChecker, s.revoked, "CRL", {in, s.crl}, nullptr);
    return 0;
}

// libFuzzer target over the CRL decoder: both stages on arbitrary bytes (DER, PEM or Base64),
// every accessor, the entries all at once and one by one, their extensions; and what the
// value promises: the bytes given come back unchanged, a list read from its own DER reads the
// same, and the entries found in place agree with the entries made.
#include "DecoderWalk.h"
#include "FuzzHost.h"

#include <HxCrypt/CRLs/CRL.h>

#include <vector>

namespace {

using fuzzhost::Require;
using fuzzwalk::Try;

void WalkEntries(const HxCrypt::CRL& crl) {
    std::vector<HxUtil::CMemBlob> serials;
    Try([&] {
        for (auto it = crl.entriesBegin(); !(it == crl.entriesEnd()); ++it) {
            serials.push_back(it->getSerialNumber());
            it->getRevocationDate();
            fuzzwalk::WalkExtensions(it->getExtensions());
            fuzzwalk::Encoded(*it);
        }
        Require(serials.size() == crl.entryCount());
    });
    Try([&] {
        const size_t n = crl.entryCount();
        for (size_t i = 0; i < n; ++i) {
            const HxCrypt::CRLEntry entry = crl.entryAt(i);
            Require(crl.entrySerialIs(i, entry.getSerialNumber()));
            if (i < serials.size()) Require(HxUtil::EqualMem(serials[i], entry.getSerialNumber()));
            (void)crl.entryHasCertificateIssuer(i);
            fuzzwalk::RoundTrip(entry);
        }
    });
}

void Walk(const HxUtil::CMemBlob& in) {
    const HxCrypt::CRL crl(in);
    Require(HxUtil::EqualMem(fuzzwalk::Encoded(crl), in));
    HxUtil::CMemBlob der;
    Try([&] {
        der = crl.getDER();
        crl.getTBSEncoding();
        crl.getSignature();
        fuzzwalk::Encoded(crl.getSignatureAlgorithm());
    });
    Try([&] {
        fuzzwalk::WalkName(crl.getIssuer());
        HxUtil::CTime t;
        crl.getThisUpdate(t);
        crl.getNextUpdate(t);
    });
    Try([&] { fuzzwalk::WalkExtensions(crl.getExtensions()); });
    WalkEntries(crl);
    // A copy decodes again on its own.
    Try([&] {
        const HxCrypt::CRL copy(crl);
        copy.entryCount();
    });
    if (der.Size() == 0) return;
    // The list read from its own DER has the same parts.
    const HxCrypt::CRL again(der);
    Require(HxUtil::EqualMem(again.getDER(), der));
    Require(HxUtil::EqualMem(again.getTBSEncoding(), crl.getTBSEncoding()));
    Require(HxUtil::EqualMem(again.getSignature(), crl.getSignature()));
    Try([&] {
        const size_t n = crl.entryCount();
        Require(again.entryCount() == n);
        Require(again.getIssuer() == crl.getIssuer());
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzwalk::Run(data, size, {Walk});
}

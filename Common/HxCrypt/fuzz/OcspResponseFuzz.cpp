// libFuzzer target over the OCSP response decoder: the response on arbitrary bytes, its basic
// response (signature, responder, certificates, single responses with their identifiers and
// extensions), the checks that need no responder of their own, and what the value promises:
// the bytes received come back unchanged, and bytes read twice read the same.
#include "DecoderWalk.h"
#include "FuzzHost.h"

#include <HxCrypt/OCSP/OCSP.h>
#include <HxCrypt/TSP/TimeOffset.h>

namespace {

using fuzzhost::Require;
using fuzzwalk::Try;

void WalkSingle(const HxCrypt::OCSPSingleResponse& single) {
    Try([&] {
        const HxCrypt::OCSPCertID id = single.getCertID();
        fuzzwalk::Encoded(id.getHashAlgorithm());
        id.getIssuerNameHash();
        id.getIssuerKeyHash();
        id.getSerialNumber();
        Require(id == id);
    });
    Try([&] {
        const uint32_t status = single.getCertStatus();
        Require(status <= 2);
        if (status == 1) single.getRevocationTime();
        if (const int32_t* reason = single.getRevocationReason()) (void)*reason;
    });
    Try([&] {
        single.getThisUpdate();
        HxUtil::CTime next;
        single.getNextUpdate(next);
    });
    Try([&] { fuzzwalk::WalkExtensions(single.getExtensions()); });
}

void WalkBasic(const HxCrypt::OCSPBasicResponse& basic) {
    Try([&] {
        basic.getTBSResponseData();
        fuzzwalk::Encoded(basic.getSignatureAlgorithm());
        basic.getSignature();
    });
    Try([&] {
        if (const HxCrypt::CCertName* name = basic.getResponderName()) fuzzwalk::WalkName(*name);
        if (const HxUtil::CMemBlob* hash = basic.getResponderKeyHash()) (void)hash->Size();
        basic.getProducedAt();
    });
    Try([&] {
        for (auto it = basic.certsBegin(); !(it == basic.certsEnd()); ++it) {
            fuzzwalk::WalkCert(*it);
            Try([&] { (void)basic.isResponder(*it); });
            // The response's own certificates as the responder, now and in a year.
            Try([&] {
                const HxUtil::CMemBlob der = it->getEncoded();
                basic.verify(der, HxUtil::CTime(), 300, 300);
                basic.verify(der, HxCrypt::AddSeconds(HxUtil::CTime(), 365 * 86400), 0, 0);
            });
        }
    });
    Try([&] {
        for (auto it = basic.responsesBegin(); !(it == basic.responsesEnd()); ++it)
            WalkSingle(*it);
    });
    Try([&] { fuzzwalk::WalkExtensions(basic.getExtensions()); });
    Try([&] { basic.verify(); });
}

void Walk(const HxUtil::CMemBlob& in) {
    const HxCrypt::OCSPResponse response(in);
    Require(HxUtil::EqualMem(response.bytes(), in));
    Require(HxUtil::EqualMem(fuzzwalk::Encoded(response), in));
    Require(response.hasBasicResponse() == (response.getBasicResponse() != nullptr));
    if (const HxCrypt::OCSPBasicResponse* basic = response.getBasicResponse()) WalkBasic(*basic);
    // A copy, and the same bytes read again, read the same.
    const HxCrypt::OCSPResponse copy(response);
    Require(copy.getStatus() == response.getStatus());
    Require(copy.hasBasicResponse() == response.hasBasicResponse());
    HxCrypt::OCSPResponse again(in);
    again.decode(in);
    Require(again.getStatus() == response.getStatus());
    if (const HxCrypt::OCSPBasicResponse* basic = response.getBasicResponse()) {
        Require(HxUtil::EqualMem(again.getBasicResponse()->getTBSResponseData(),
                                 basic->getTBSResponseData()));
        Require(HxUtil::EqualMem(copy.getBasicResponse()->getSignature(), basic->getSignature()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzwalk::Run(data, size, {Walk});
}

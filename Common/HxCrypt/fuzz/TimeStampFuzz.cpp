// libFuzzer target over the RFC 3161 decoders: the same bytes read as a time-stamp token, as a
// time-stamp response and as a request; every field of what was read, the token's checks
// (its signature with the certificate it carries, the match against a request for its own
// imprint), and what the values promise: a token keeps the bytes it was read from and writes
// the token they begin with, a token read again from those bytes or taken out of a response
// reads the same, and a request read from its own encoding writes that encoding again.
#include "DecoderWalk.h"
#include "FuzzHost.h"

#include <HxCrypt/TSP/TSP.h>

namespace {

using fuzzhost::Require;
using fuzzwalk::Try;

void WalkToken(HxCrypt::CTimeStampToken& token) {
    Try([&] {
        const HxCrypt::MessageImprint imprint = token.getMessageImprint();
        imprint.hashAlgorithm.toDotted();
        token.getPolicy().toDotted();
        token.getGenTime();
        const HxCrypt::CTimeStampTokenImpl& t = token.impl();
        t.serialNumber.Size();
        t.nonce.Size();
        if (t.tsa) fuzzwalk::WalkGeneralName(*t.tsa);
        fuzzwalk::WalkExtensions(t.ext);
    });
    Try([&] {
        const HxUtil::CMemBlob signer = token.getSignerCert();
        if (signer.Size()) fuzzwalk::WalkCert(HxCrypt::CCert(signer));
    });
    Try([&] { token.verify(); });
    Try([&] {
        const HxCrypt::MessageImprint imprint = token.getMessageImprint();
        const HxCrypt::CTSPRequest request(imprint.hashAlgorithm, imprint.hashedMessage, true);
        token.matchesRequest(HxUtil::CMemBlob(), request);
    });
}

// The fields a token read twice must agree on.
void RequireSameToken(const HxCrypt::CTimeStampToken& a, const HxCrypt::CTimeStampToken& b) {
    Require(HxUtil::EqualMem(a.impl().serialNumber, b.impl().serialNumber));
    Require(HxUtil::EqualMem(a.impl().nonce, b.impl().nonce));
    Require(a.getPolicy() == b.getPolicy());
    Require(HxUtil::EqualMem(a.getMessageImprint().hashedMessage, b.getMessageImprint().hashedMessage));
    Require(a.getMessageImprint().hashAlgorithm == b.getMessageImprint().hashAlgorithm);
}

void AsToken(const HxUtil::CMemBlob& in) {
    HxCrypt::CTimeStampToken token(in);
    Require(HxUtil::EqualMem(token.getEncoded(), in));
    // The token writes its ContentInfo: the input, or its start when bytes follow the token
    // (the zero padding of a document time-stamp's /Contents).
    const HxUtil::CMemBlob written = fuzzwalk::Encoded(token);
    Require(written.Size() <= in.Size() &&
            HxUtil::EqualMem(written, HxUtil::CMemBlob(in.Data(), written.Size())));
    const HxCrypt::CTimeStampToken again(token.getEncoded());
    RequireSameToken(token, again);
    const HxCrypt::CTimeStampToken copy(token);
    RequireSameToken(token, copy);
    WalkToken(token);
}

void AsResponse(const HxUtil::CMemBlob& in) {
    const HxCrypt::CTSPResponse response(in);
    Require(response.getStatus() <= 5);
    (void)response.getFailureCode();
    HxUtil::ToString(response.impl().statusText);
    if (!response.hasTimeStampToken()) return;
    HxCrypt::CTimeStampToken token = response.getTimeStampToken();
    const HxCrypt::CTimeStampToken again(token.getEncoded());
    RequireSameToken(token, again);
    WalkToken(token);
}

void AsRequest(const HxUtil::CMemBlob& in) {
    const HxCrypt::CTSPRequest request(in);
    request.getMessageImprint();
    request.getReqPolicy().toDotted();
    request.getNonce();
    (void)request.getCertReq();
    fuzzwalk::WalkExtensions(request.impl().ext);
    fuzzwalk::RoundTrip(request);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzwalk::Run(data, size, {AsToken, AsResponse, AsRequest});
}

// Time-stamp requests, responses and tokens as values, and the checks of a token.
#include <HxCrypt/TSP/TSP.h>

#include "ASN1/CodecGuard.h"

#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxCrypt/Algorithms/Random.h>
#include <HxUtil/Exception.h>

#include <utility>

namespace HxCrypt {
namespace {

constexpr const char* kFile = "TSP";

[[noreturn]] void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kFile, line);
}

// body's answer; the user's cancel answers false (fallback), any other failure is raised
// again under 0x21000029.
template <class Body> auto Checking(int line, Body&& body, decltype(body()) fallback) {
    try {
        return body();
    } catch (const HxUtil::SimpleException& e) {
        // A cancel may arrive wrapped in other exceptions, so both the outer code and the
        // innermost cause are compared.
        const auto* inner = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost());
        if (e.Code() == ASN1::kCancelCode || (inner && inner->Code() == ASN1::kCancelCode))
            return fallback;
        HxUtil::ThrowChained(TSP::kTokenCheckError, kFile, line, e);
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(TSP::kTokenCheckError, kFile, line, e);
    } catch (...) {
        Fail(TSP::kTokenCheckError, line);
    }
}

// verify refuses a token with a critical extension of any type but these three.
bool KnownCriticalExtension(const COID& type) {
    return type.is(OIDRow::kIdPkixOcspNonce) || type.is(OIDRow::kIdPkixOcspResponse) ||
           type.is(OIDRow::kIdPkixOcspServiceLocator);
}

// The SignedData of a token and its only signer (0x22000020 for none or several).
const CMSSignerInfo& OnlySigner(const CMSSignedData& signedData) {
    // The reference outlives both iterators, so callers must keep signedData alive for as long as
    // they use the signer.
    auto it = signedData.getSignerInfosBegin();
    const auto end = signedData.getSignerInfosEnd();
    if (it == end) Fail(TSP::kBadSignerCount, 236);
    const CMSSignerInfo& signer = *it;
    ++it;
    if (!(it == end)) Fail(TSP::kBadSignerCount, 240);
    return signer;
}

HxUtil::CMemBlob CarriedSignerCert(const CMSSignedData& signedData, const CMSSignerInfo& signer) {
    auto found = signedData.findCertificate(signer);
    if (found == signedData.getCertificatesEnd()) Fail(TSP::kNoSignerCert, 252);
    return *found;
}

// A token that names no authority passes. Otherwise the name must equal the certificate's subject
// or one of its alternative names; a directory name that differs from the subject can still match
// an alternative name.
void CheckAuthorityName(const std::optional<CGeneralName>& tsa, const CCert& cert) {
    if (!tsa) return;
    if (tsa->type() == CGeneralName::kDirectoryName && tsa->getDirectoryName() == cert.getSubject())
        return;
    // Comparing encodings gives one test for every kind of general name.
    const HxUtil::CMemBlob wanted = EncodeToBlob(*tsa);
    if (auto* names =
            getExtensionValue<CSubjectAltName>(cert.getExtensions(), OIDRow::kSubjectAltName)) {
        for (const CGeneralName* name : *names)
            if (name->type() == tsa->type() && HxUtil::EqualMem(EncodeToBlob(*name), wanted))
                return;
    }
    Fail(TSP::kNameMismatch, 301);
}

// The extended key usage must be present, critical and hold time stamping as its sole purpose. A
// second purpose beside it is refused as well.
void CheckTimeStampingUsage(const CCert& cert) {
    IExtensions& extensions = cert.getExtensions();
    auto it = extensions.find(COID(OIDRow::kExtKeyUsage));
    if (it == extensions.mutableEnd() || !it->isCritical()) Fail(TSP::kNotForTimeStamping, 318);
    const auto* usage = getTypedValue<CExtendedKeyUsage>(*it, OIDRow::kExtKeyUsage);
    if (!usage || usage->purposes().size() != 1 ||
        !usage->purposes().front().is(OIDRow::kIdKpTimeStamping))
        Fail(TSP::kNotForTimeStamping, 323);
}

} // namespace

// Drops leading octets that only repeat the sign: 00 00 7F becomes 7F and FF FF 80 becomes 80, but
// 00 80 stays, since without the 00 it would turn negative. At least one octet of a non-empty
// input is kept, and an empty input stays empty.
HxUtil::CMemBlob shortestInteger(const HxUtil::IConstMem& octets) {
    const uint8_t* b = octets.Data();
    uint32_t start = 0;
    while (start + 1 < octets.Size() && ((b[start] == 0x00 && b[start + 1] < 0x80) ||
                                         (b[start] == 0xff && b[start + 1] >= 0x80)))
        ++start;
    return HxUtil::CMemBlob(b + start, octets.Size() - start);
}

// --- implementations ---

CTSPCommonImpl::CTSPCommonImpl(const CTSPCommonImpl& other)
    : ASN1::IVersionRange<1l, 1l>(), TSP::IMessageImprint(), TSP::ITSPExtension(),
      version(other.version), hashAlgorithm(other.hashAlgorithm),
      hashedMessage(other.hashedMessage), ext(other.ext) {}

void CTSPCommonImpl::setVersion(long v) {
    if (v != 1) Fail(ASN1::kVersionError, 118);
    version = 1;
}

void CPKIStatusInfoImpl::setStatus(uint32_t s) {
    if (s > 5) Fail(TSP::kBadPKIStatus, 268);
    status = s;
}

void CPKIStatusInfoImpl::setFailInfo(const BER::CBitString& failInfo) {
    // Bit positions, where the index in the table becomes failureCode: a set bit 5 gives 2. The
    // first listed bit that is set wins, and if none is set failureCode keeps its value.
    static constexpr uint32_t kBits[] = {0, 2, 5, 14, 15, 16, 17, 25};
    for (uint32_t code = 0; code < 8; ++code) {
        if (kBits[code] < failInfo.bitLength() && failInfo.isSet(kBits[code])) {
            failureCode = code;
            return;
        }
    }
}

void CTSTInfoImpl::setAccuracy(uint32_t s, uint32_t ms, uint32_t us) {
    // The flag tells an accuracy of zero from one that was not given.
    hasAccuracy = true;
    accuracySeconds = s;
    accuracyMillis = ms;
    accuracyMicros = us;
}

HxUtil::CMemBlob CTimeStampTokenImpl::encoded() const {
    // The qualified call picks the encoding of the type and value pair, which is the content info
    // that CMSSignedData::fromContentInfo reads back.
    return BER::encodeToBlob(ASN1::ITypeValuePair::encode());
}

// False means that the signature does not match or the user cancelled; the other failed checks
// throw under kTokenCheckError. The signature is checked before the name, the usage and the
// extensions.
bool CTimeStampTokenImpl::verify(const HxUtil::IConstMem& given) {
    return Checking(
        206,
        [&] {
            const CMSSignedData signedData = CMSSignedData::fromContentInfo(encoded());
            const CMSSignerInfo& signer = OnlySigner(signedData);
            signerCert = HxUtil::CMemBlob(given);
            // An empty argument selects the certificate carried in the token. The choice stays in
            // signerCert, where getSignerCert finds it without parsing the token again.
            if (signerCert.Size() == 0) signerCert = CarriedSignerCert(signedData, signer);
            const CCert cert(signerCert);
            CPublicKey key = cert.getPublicKey();
            if (!signer.verify(key, signedData.getContentInfo())) return false;
            CheckAuthorityName(tsa, cert);
            CheckTimeStampingUsage(cert);
            for (auto it = ext.begin(); !(it == ext.end()); ++it)
                if (it->isCritical() && !KnownCriticalExtension(it->getType()))
                    Fail(TSP::kCriticalExtension, 337);
            return true;
        },
        false);
}

HxUtil::CMemBlob CTimeStampTokenImpl::getSignerCert() {
    if (signerCert.Size()) return signerCert;
    // The fallback is copied before the body runs, so a cancel yields the empty blob. Unlike
    // verify, this takes the first signer and does not ask for it to be the only one.
    return Checking(
        378,
        [&] {
            const CMSSignedData signedData = CMSSignedData::fromContentInfo(encoded());
            auto it = signedData.getSignerInfosBegin();
            if (it == signedData.getSignerInfosEnd()) Fail(TSP::kBadSignerCount, 383);
            signerCert = CarriedSignerCert(signedData, *it);
            return signerCert;
        },
        signerCert);
}

bool CTimeStampTokenImpl::matchesRequest(const HxUtil::IConstMem& cert,
                                         const CTSPRequest& request) {
    // Runs outside Checking because verify already wraps its own failures; a second guard would
    // chain them twice.
    if (!verify(cert)) return false;
    return Checking(
        420,
        [&] {
            const CTSPRequestImpl& asked = request.impl();
            if (!HxUtil::EqualMem(hashedMessage, asked.hashedMessage) ||
                !(hashAlgorithm == asked.hashAlgorithm))
                Fail(TSP::kImprintMismatch, 425);
            // A request without a nonce accepts any. Both sides are shortened first because a
            // random nonce may begin with redundant sign octets: 00 2A asked for and 2A returned
            // are the same number.
            if (asked.nonce.Size() &&
                !HxUtil::EqualMem(shortestInteger(nonce), shortestInteger(asked.nonce)))
                Fail(TSP::kNonceMismatch, 429);
            // An empty requested policy leaves the choice to the authority.
            if (!asked.reqPolicy.empty() && !(policy == asked.reqPolicy))
                Fail(TSP::kImprintMismatch, 432);
            // A request that did not ask for certificates expects none in the token. One that
            // carries some answers false, where the mismatches above throw.
            if (!asked.certReq) {
                const CMSSignedData signedData = CMSSignedData::fromContentInfo(encoded());
                if (!(signedData.getCertificatesBegin() == signedData.getCertificatesEnd()))
                    return false;
            }
            return true;
        },
        false);
}

// --- values ---

CTSPRequest::CTSPRequest(const COID& hashAlgorithm, const HxUtil::IConstMem& digest, bool certReq)
    : impl_(HxUtil::HostNew<CTSPRequestImpl>()) {
    impl_->hashAlgorithm = hashAlgorithm;
    impl_->hashedMessage = HxUtil::CMemBlob(digest);
    impl_->certReq = certReq;
    HxUtil::CMemBlob nonce;
    // The blob gets its full size first, because generateRandom writes nonceLength bytes straight
    // into its storage.
    nonce.ResizeFill(impl_->nonceLength, 0);
    generateRandom(nonce.MakeUnique(), impl_->nonceLength);
    impl_->nonce = nonce;
}

CTSPRequest::CTSPRequest(const HxUtil::IConstMem& der) : impl_(HxUtil::HostNew<CTSPRequestImpl>()) {
    decode(der);
}

CTSPRequest::CTSPRequest(const CTSPRequest& other)
    : HxUtil::CBase(), ICodec(), impl_(HxUtil::HostNew<CTSPRequestImpl>(*other.impl_)) {}

BER::CEncoderRef CTSPRequest::encode() const {
    return impl_->encodeRequest();
}

void CTSPRequest::decode(const HxUtil::IConstMem& der) {
    // Decoding fills a fresh object that replaces the current one only at the end, so a throw
    // leaves the request as it was.
    HxUtil::PImpl<CTSPRequestImpl> fresh(HxUtil::HostNew<CTSPRequestImpl>());
    fresh->nonceLength = 0;
    BER::CDecoder d(der);
    fresh->decodeRequest(d);
    impl_ = std::move(fresh);
}

MessageImprint CTSPRequest::getMessageImprint() const {
    return {impl_->hashedMessage, impl_->hashAlgorithm};
}

CTimeStampToken::CTimeStampToken(const HxUtil::IConstMem& der)
    : impl_(HxUtil::HostNew<CTimeStampTokenImpl>()) {
    decode(der);
}

CTimeStampToken::CTimeStampToken(const CTimeStampToken& other)
    : HxUtil::CBase(), ICodec(), impl_(HxUtil::HostNew<CTimeStampTokenImpl>(*other.impl_)),
      der_(other.der_) {}

BER::CEncoderRef CTimeStampToken::encode() const {
    // Gives back the octets that were decoded instead of building them anew from the fields, so
    // the signed bytes stay exactly as received.
    return BER::newEncodedEncoder(der_);
}

void CTimeStampToken::decode(const HxUtil::IConstMem& der) {
    HxUtil::PImpl<CTimeStampTokenImpl> fresh(HxUtil::HostNew<CTimeStampTokenImpl>());
    HxUtil::CMemBlob bytes(der);
    BER::CDecoder d(bytes);
    fresh->decodeToken(d);
    // Fields and octets are replaced together, after decodeToken has succeeded, so they always
    // describe the same token.
    impl_ = std::move(fresh);
    der_ = bytes;
}

MessageImprint CTimeStampToken::getMessageImprint() const {
    return {impl_->hashedMessage, impl_->hashAlgorithm};
}

CTSPResponse::CTSPResponse(const HxUtil::IConstMem& der)
    : impl_(HxUtil::HostNew<CTSPResponseImpl>()) {
    BER::CDecoder d(der);
    impl_->decodeResponse(d);
    // A response may carry a status and no token, as a rejection does. That still decodes, and
    // getTimeStampToken is what throws then.
    impl_->hasToken = !impl_->contentType.empty();
}

CTimeStampToken CTSPResponse::getTimeStampToken() const {
    if (!impl_->hasToken) Fail(TSP::kBadSignerCount, 459);
    return CTimeStampToken(impl_->encoded());
}

} // namespace HxCrypt

/*
 * Turns raw fuzzer bytes into calls on decoded values, shared by the fuzz targets for CRLs, OCSP
 * responses and time stamps. Run hands one input to each walk a target passes in; the walk decodes
 * it and gives the parts to the Walk functions here. These call one another downwards: a
 * certificate leads to its names and extensions, an extension to its general names, and a general
 * name may lead back to a directory name. Results are mostly dropped, since reading them is the
 * point. Broken promises go through Require, which traps instead of throwing, so no enclosing Try
 * can swallow one.
 */
#include "DecoderWalk.h"
#include "FuzzHost.h"

#include <HxCrypt/Extensions/AIA.h>
#include <HxCrypt/CRLs/CRL.h>
#include <HxCrypt/Extensions/CRLDP.h>
#include <HxCrypt/CRLs/CRLExtensions.h>
#include <HxCrypt/Certificates/CertDescription.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Extensions/NameConstraints.h>
#include <HxCrypt/OCSP/OCSP.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Extensions/PolicyExtensions.h>
#include <HxCrypt/Extensions/QCStatements.h>
#include <HxCrypt/Extensions/ValidationExtensions.h>

#include <memory>

namespace fuzzwalk {

using namespace HxCrypt;

// Returns 0 whether the walks decode the input, throw a library exception or are skipped for size.
// Boot comes first because it also clears the host's call log, which has to happen for every
// input. An input of 1048576 bytes is still walked and one of 1048577 is not, which also keeps the
// cast to uint32_t from truncating.
int Run(const uint8_t* data, size_t size, std::initializer_list<WalkFn> walks) {
    fuzzhost::Boot();
    if (size > 1 << 20) return 0;
    const HxUtil::CMemBlob input(data, static_cast<uint32_t>(size));
    // One Try per walk lets the same bytes be tried as several formats: when the first walk throws
    // because they are not its format, the next still runs.
    for (WalkFn walk : walks)
        Try([&] { walk(input); });
    return 0;
}

HxUtil::CMemBlob Encoded(const ICodec& codec) {
    return EncodeToBlob(codec);
}

// Has no Try of its own, so a library exception from encoding or decoding reaches the caller and
// ends the caller's step. The clone supplies an object of the same dynamic type to decode into.
// The comparison is between two encodings made by the codec, not with the bytes first received.
void RoundTrip(const ICodec& codec) {
    const HxUtil::CMemBlob once = Encoded(codec);
    std::unique_ptr<ICodec> copy(codec.clone());
    copy->decode(once);
    fuzzhost::Require(HxUtil::EqualMem(Encoded(*copy), once));
}

namespace {

// The typed value of the extension of that row, decoded in place; written, and what was
// written read by a fresh value of the type and written the same again.
template <class T> void Typed(IExtensions& extensions, uint32_t row) {
    // A null value, as for an absent extension, skips the row. The Try is per row, so a value that
    // fails to decode leaves the other types to be checked.
    Try([&] {
        if (T* value = getExtensionValue<T>(extensions, row)) {
            const HxUtil::CMemBlob once = Encoded(*value);
            std::unique_ptr<T> fresh(TypedValueTraits<T>::fromDER(once));
            fuzzhost::Require(HxUtil::EqualMem(Encoded(*fresh), once));
        }
    });
}

// Takes any range of CGeneralName pointers. WalkGeneralName catches library exceptions itself, so
// one unreadable name does not end the loop.
template <class List> void WalkGeneralNames(const List& names) {
    for (const CGeneralName* g : names)
        WalkGeneralName(*g);
}

} // namespace

void WalkName(const CCertName& name) {
    Try([&] {
        name.toString();
        (void)name.isEmpty();
        (void)name.attributeCount();
        for (auto it = name.begin(); !(it == name.end()); ++it) {
            it->getType().toDotted();
            it->getText();
            it->getEncodedValue();
        }
        // Reached only when every accessor above succeeded, as they share this Try. The names are
        // compared with their own operator==, not byte by byte.
        const HxUtil::CMemBlob der = Encoded(name);
        // A name written is read back as the same name.
        fuzzhost::Require(CCertName(der) == name);
    });
}

void WalkGeneralName(const CGeneralName& name) {
    Try([&] {
        Encoded(name);
        // The kind picks the one getter that fits it; a kGeneralName kind not listed has only been
        // encoded above.
        switch (name.type()) {
        case CGeneralName::kOtherName:
            name.getOtherName().getType().toDotted();
            break;
        case CGeneralName::kRFC822Name:
            name.getRFC822Name();
            break;
        case CGeneralName::kDNSName:
            name.getDNSName();
            break;
        case CGeneralName::kDirectoryName:
            WalkName(name.getDirectoryName());
            break;
        case CGeneralName::kURI:
            name.getURI();
            break;
        case CGeneralName::kIPAddress:
            name.getIPAddress();
            break;
        default:
            break;
        }
    });
}

void WalkExtensions(IExtensions& extensions) {
    Try([&] {
        for (auto it = extensions.begin(); !(it == extensions.end()); ++it) {
            it->getType().toDotted();
            (void)it->isCritical();
            // The value may be null and is then passed over. An exception here ends this pass over
            // the list, but the typed rows below still run.
            if (const ICodec* value = it->getValue()) Encoded(*value);
        }
    });
    // Each row pairs a value type with the extension it is looked up under, and the two must
    // match. One type may serve two rows, as CrlDPExtension does.
    Typed<CUsageBits>(extensions, OIDRow::kKeyUsage);
    Typed<CBasicConstraints>(extensions, OIDRow::kBasicConstraints);
    Typed<CExtendedKeyUsage>(extensions, OIDRow::kExtKeyUsage);
    Typed<CKeyIdentifier>(extensions, OIDRow::kSubjectKeyIdentifier);
    Typed<CAuthorityKeyIdentifier>(extensions, OIDRow::kAuthorityKeyIdentifier);
    Typed<CPrivateKeyUsagePeriod>(extensions, OIDRow::kPrivateKeyUsagePeriod);
    Typed<CSubjectAltName>(extensions, OIDRow::kSubjectAltName);
    Typed<CIssuerAltName>(extensions, OIDRow::kIssuerAltName);
    Typed<CrlDPExtension>(extensions, OIDRow::kCRLDistributionPoints);
    Typed<CrlDPExtension>(extensions, OIDRow::kFreshestCRL);
    Typed<CAuthorityInfoAccess>(extensions, OIDRow::kIdPeAuthorityInfoAccess);
    Typed<CCertificatePolicies>(extensions, OIDRow::kCertificatePolicies);
    Typed<CPolicyMappings>(extensions, OIDRow::kPolicyMappings);
    Typed<CPolicyConstraints>(extensions, OIDRow::kPolicyConstraints);
    Typed<CInhibitAnyPolicy>(extensions, OIDRow::kInhibitAnyPolicy);
    Typed<CNameConstraints>(extensions, OIDRow::kNameConstraints);
    Typed<CValidityModel>(extensions, OIDRow::kValidityModel);
    Typed<DateOfCertGen>(extensions, OIDRow::kDateOfCertGen);
    Typed<CQCStatements>(extensions, OIDRow::kIdPeQcStatements);
    Typed<CSubjectDirAttributesExtension>(extensions, OIDRow::kSubjectDirectoryAttributes);
    Typed<CRLNumber>(extensions, OIDRow::kCRLNumber);
    Typed<DeltaCRLIndicator>(extensions, OIDRow::kDeltaCRLIndicator);
    Typed<ReasonCode>(extensions, OIDRow::kReasonCode);
    Typed<IssuingDistributionPoint>(extensions, OIDRow::kIssuingDistributionPoint);
    Typed<CertificateIssuer>(extensions, OIDRow::kCertificateIssuer);
    Typed<OCSPNonce>(extensions, OIDRow::kIdPkixOcspNonce);
    Typed<OCSPArchiveCutoff>(extensions, OIDRow::kIdPkixOcspArchiveCutoff);
    Typed<CCertHash>(extensions, OIDRow::kCertHash);

    // The values that the checkers read field by field.
    Try([&] {
        // The typed pass only encoded these values; from here on their contents are read, each
        // extension in its own Try.
        if (auto* names = getExtensionValue<CSubjectAltName>(extensions, OIDRow::kSubjectAltName))
            WalkGeneralNames(*names);
    });
    Try([&] {
        if (auto* points = getExtensionValue<CrlDPExtension>(extensions, OIDRow::kCRLDistributionPoints))
            for (const CrlDP* p : *points) {
                WalkGeneralNames(p->crlIssuer());
                // Both the distribution point and its relative name are optional, so each pointer
                // is tested before use.
                if (const DistributionPointName* n = p->distributionPoint()) {
                    WalkGeneralNames(n->fullName());
                    if (const CCertName* rel = n->relativeName()) WalkName(*rel);
                }
            }
    });
    Try([&] {
        if (auto* idp = getExtensionValue<IssuingDistributionPoint>(extensions, OIDRow::kIssuingDistributionPoint))
            if (idp->distributionPoint) WalkGeneralNames(idp->distributionPoint->fullName());
    });
    Try([&] {
        if (auto* nc = getExtensionValue<CNameConstraints>(extensions, OIDRow::kNameConstraints)) {
            Encoded(*nc);
            (void)nc->permitted();
            (void)nc->excluded();
        }
    });
    Try([&] {
        if (auto* aia = getExtensionValue<CAuthorityInfoAccess>(extensions, OIDRow::kIdPeAuthorityInfoAccess))
            aia->ocspURI();
    });
}

// Every accessor has its own Try, unlike in WalkName: a certificate whose subject cannot be read
// still has its dates, key and extensions read. describeCertificate runs last, whatever failed
// before it.
void WalkCert(const CCert& cert) {
    Try([&] { cert.getEncoded(); });
    Try([&] { Encoded(cert.getSignatureAlgorithm()); });
    Try([&] { cert.getSignatureValue(); });
    Try([&] { cert.getTBSEncoding(); });
    Try([&] { WalkName(cert.getSubject()); });
    Try([&] { WalkName(cert.getIssuer()); });
    Try([&] { cert.getSerialNumber(); });
    Try([&] { cert.getNotBefore(); });
    Try([&] { cert.getNotAfter(); });
    Try([&] { cert.getVersion(); });
    Try([&] { cert.getIssuerUniqueID(); });
    Try([&] { cert.getSubjectUniqueID(); });
    Try([&] { cert.getPublicKey().getEncoded(); });
    Try([&] {
        for (auto it = cert.getIssuerNamesBegin(); !(it == cert.getIssuerNamesEnd()); ++it)
            WalkGeneralName(*it);
    });
    Try([&] { WalkExtensions(cert.getExtensions()); });
    Try([&] { describeCertificate(cert); });
}

} // namespace fuzzwalk

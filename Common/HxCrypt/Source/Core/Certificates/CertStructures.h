// The structure views through which the generic X.509 codecs read and write certificates:
// names and the key info stay as their DER; the to-be-signed fields are plain members.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Time.h>

#include <optional>

namespace HxCrypt {

// A Name kept as its DER.
class CRawName : public X509::IName {
public:
    CRawName() = default;
    explicit CRawName(const HxUtil::CMemBlob& der) : der(der) {}
    // Writes the stored bytes back unchanged, so a name that was read in goes out byte for byte
    // the same. A certificate's signature covers the exact encoding, so strings must not be
    // re-encoded nor attributes reordered on the way.
    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(der); }
    // Takes one whole element, tag and length included, which is the form encode needs to write it
    // again.
    void decode(BER::CDecoder& decoder) override { der = decoder.readEncoded(); }
    // From here on the attribute-level operations of IName throw, because the name is opaque DER;
    // code that needs the attributes has to parse der itself.
    HxUtil::IIterator<const ASN1::ITypeValuePair>* begin() const override { unused(); }
    HxUtil::IIterator<const ASN1::ITypeValuePair>* end() const override { unused(); }
    ASN1::ITypeValuePair* addAttribute(bool) override { unused(); }
    bool continuesRDN(const ASN1::ITypeValuePair&) const override { unused(); }

    HxUtil::CMemBlob der;

private:
    // The noreturn mark lets functions that must return a value end in this call without a return
    // statement.
    [[noreturn]] static void unused() {
        throw HxUtil::SimpleException(0x10000001u, "Certificate", 40);
    }
};

// A SubjectPublicKeyInfo kept as its DER.
class CRawPubKeyInfo : public X509::IPubKeyInfo {
public:
    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(der); }
    // As with CRawName, the element is kept whole, tag and length included, and written back
    // unchanged.
    void decode(BER::CDecoder& decoder) override { der = decoder.readEncoded(); }
    // Algorithm and key bits are never split out of der, so reading either, or setting the key,
    // throws; der can only be replaced as a whole.
    ICodec* getAlgorithm() const override { unused(); }
    BER::CBitString getPublicKey() const override { unused(); }
    void setPublicKey(const BER::CBitString&) override { unused(); }

    HxUtil::CMemBlob der;

private:
    [[noreturn]] static void unused() {
        throw HxUtil::SimpleException(0x10000001u, "Certificate", 55);
    }
};

// The to-be-signed fields.
class CTBSFields : public X509::ITBSCertificate {
public:
    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    HxUtil::CMemBlob getSerialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = HxUtil::CMemBlob(s, 64); }
    // The interface wants non-const pointers from const getters, which is why the members behind
    // them are mutable. The pointers lead into this object, so a caller must neither delete them
    // nor use them after it is gone, and a write through one changes the certificate's fields
    // directly.
    X509::IName* getIssuer() const override { return &issuer; }
    X509::IName* getSubject() const override { return &subject; }
    HxUtil::CTime getNotBefore() const override { return notBefore; }
    void setNotBefore(const HxUtil::CTime& t) override { notBefore = t; }
    HxUtil::CTime getNotAfter() const override { return notAfter; }
    void setNotAfter(const HxUtil::CTime& t) override { notAfter = t; }
    ICodec* getSignature() const override { return &signature; }
    X509::IPubKeyInfo* getSubjectPublicKeyInfo() const override { return &publicKeyInfo; }
    void setIssuerUniqueID(const BER::CBitString& id) override { issuerUniqueID = id; }
    void setSubjectUniqueID(const BER::CBitString& id) override { subjectUniqueID = id; }
    X509::IExtensionCollection* getExtensions() const override {
        return &extensions.asCollection();
    }
    // An empty optional means the ID was never set, which stays distinct from an ID set to a bit
    // string of no bits.
    std::optional<BER::CBitString> getIssuerUniqueID() const override { return issuerUniqueID; }
    std::optional<BER::CBitString> getSubjectUniqueID() const override { return subjectUniqueID; }

    long version = 1;
    HxUtil::CMemBlob serial;
    mutable CRawName issuer, subject;
    HxUtil::CTime notBefore, notAfter;
    mutable CAlgorithmID signature;
    mutable CRawPubKeyInfo publicKeyInfo;
    std::optional<BER::CBitString> issuerUniqueID, subjectUniqueID;
    mutable ExtensionsImpl extensions;
};

// Certificate ::= SEQUENCE { tbsCertificate, signatureAlgorithm, signatureValue }, the
// to-be-signed part written from its DER.
BER::CEncoderRef EncodeSignedCertificate(const HxUtil::IConstMem& tbsDer,
                                         const CAlgorithmID& algorithm,
                                         const BER::CBitString& signature);

} // namespace HxCrypt

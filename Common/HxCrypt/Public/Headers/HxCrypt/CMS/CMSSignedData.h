// CMS SignedData and its signer infos: signing encapsulated or detached content, with or
// without signed attributes, verifying signer infos and countersignatures, and the lists of
// certificates, attribute certificates and CRLs, handed out as iterators.
#pragma once
#include <HxCrypt/CMS/CMSAttributes.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/PKCS7/CMSStructures.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Validity.h>
#include <HxUtil/Time.h>

#include <memory>

namespace HxCrypt {

// Re-signing a signer info that carries countersignatures (they would no longer match).
constexpr uint32_t kCountersignedResign = 0x2200000eu;
// A SignedData or SignerInfo version out of range, or a signer not named by issuer and serial.
constexpr uint32_t kCMSVersionError = 0x22000013u;

// Issuer name and serial number of a signer's certificate.
class CMSIssuerSerial : public PKCS7::IIssuerAndSerialNumber {
public:
    CMSIssuerSerial() = default;
    explicit CMSIssuerSerial(const ICertID& id);
    CMSIssuerSerial(const CMSIssuerSerial& other);
    CMSIssuerSerial& operator=(const CMSIssuerSerial&) = delete;

    X509::IName* getIssuer() const override { return issuer_.get(); }
    HxUtil::CMemBlob getSerialNumber() const override { return serial_; }
    void setSerialNumber(const HxUtil::IConstMem& serial) override;

    CCertName issuerName() const;
    void assign(const ICertID& id);

private:
    std::unique_ptr<CCertNameImpl> issuer_ = std::make_unique<CCertNameImpl>();
    HxUtil::CMemBlob serial_;
};

class CMSSignerInfo;
using CMSSignerIterator = HxUtil::CIterator<CMSSignerInfo>;
using CMSConstSignerIterator = HxUtil::CIterator<const CMSSignerInfo>;
// A range of attributes handed to a signer: begin and end of any attribute set.
using CMSAttributeIterator = HxUtil::CIterator<const ITVPair>;

// A signer info as the rest of the system sees it; its identifier is the signer's.
class CMSSignerInfo : public ICertID {
public:
    // Whether this is a valid signature over the content octets of the content info.
    virtual bool verify(IPublicKey& key, const CMSContentInfo& content) const = 0;
    // Whether this is a valid signature over detached content.
    virtual bool verify(IPublicKey& key, HxUtil::IDataSource& content) const = 0;
    // Whether this is a valid countersignature of the other signer info.
    virtual bool verify(IPublicKey& key, const CMSSignerInfo& countersigned) const = 0;
    virtual CAlgorithmID getDigestAlgorithm() const = 0;
    virtual CAlgorithmID getSignatureAlgorithm() const = 0;
    virtual HxUtil::CMemBlob getSignature() const = 0;
    virtual bool hasSigningTime() const = 0;
    // The signing time; the current time when there is none.
    virtual HxUtil::CTime getSigningTime() const = 0;
    // Adds a signingTime attribute and signs again.  publicKey recovers the message digest
    // of a signer info signed without attributes (RSA only).
    virtual void addSigningTime(const HxUtil::CTime& time, const IPublicKey* publicKey,
                                const IPrivateKey& key) = 0;
    // The countersignatures held in the unsigned attributes, in the order they were added.
    // Without a countersignature attribute begin and end are both empty handles.
    virtual CMSConstSignerIterator getCountersignaturesBegin() const = 0;
    virtual CMSConstSignerIterator getCountersignaturesEnd() const = 0;
    // The first countersignature whose issuer and serial number are the identifier's.
    virtual CMSConstSignerIterator findCountersignature(const ICertID& id) const = 0;
    virtual CMSSignerIterator getCountersignaturesBegin() = 0;
    virtual CMSSignerIterator getCountersignaturesEnd() = 0;
    virtual CMSSignerIterator findCountersignature(const ICertID& id) = 0;
    // Countersigns this signer info's signature value, with a signingTime attribute of the
    // current time when withSigningTime is set and without signed attributes otherwise.
    virtual CMSSignerInfo& addCountersignature(const CCert& cert, const IPrivateKey& key,
                                               const CAlgorithmID& digestAlgorithm,
                                               bool withSigningTime) = 0;
    // Countersigns with the attributes of the range (none when it is empty).
    virtual CMSSignerInfo& addCountersignature(const CCert& cert, const IPrivateKey& key,
                                               const CAlgorithmID& digestAlgorithm,
                                               const CMSAttributeIterator& begin,
                                               const CMSAttributeIterator& end) = 0;
    virtual CTVPairSet& getUnsignedAttributes() = 0;
    virtual const CTVPairSetWithEncodingCaching& getSignedAttributes() const = 0;
    virtual CTVPairSetWithEncodingCaching& getSignedAttributes() = 0;
    // Adds an attribute of the type whose value set has this DER, and signs again.
    virtual void addSignedAttribute(const COID& type, const HxUtil::IConstMem& valueSetDer,
                                    const IPublicKey* publicKey, const IPrivateKey& key) = 0;
};

class CCountersignatureAttr;

class CMSSignerInfoImpl : public HxUtil::CBase, public CMSSignerInfo, public HxUtil::CValidity {
public:
    CMSSignerInfoImpl() = default;
    CMSSignerInfoImpl(const CMSSignerInfoImpl& other);
    CMSSignerInfoImpl& operator=(const CMSSignerInfoImpl&) = delete;

    // ICertID.
    CCertName getIssuer() const override;
    HxUtil::CMemBlob getSerialNumber() const override;

    bool verify(IPublicKey& key, const CMSContentInfo& content) const override;
    bool verify(IPublicKey& key, HxUtil::IDataSource& content) const override;
    bool verify(IPublicKey& key, const CMSSignerInfo& countersigned) const override;
    CAlgorithmID getDigestAlgorithm() const override;
    CAlgorithmID getSignatureAlgorithm() const override;
    HxUtil::CMemBlob getSignature() const override;
    bool hasSigningTime() const override;
    HxUtil::CTime getSigningTime() const override;
    void addSigningTime(const HxUtil::CTime& time, const IPublicKey* publicKey,
                        const IPrivateKey& key) override;
    void addSignedAttribute(const COID& type, const HxUtil::IConstMem& valueSetDer,
                            const IPublicKey* publicKey, const IPrivateKey& key) override;
    CMSConstSignerIterator getCountersignaturesBegin() const override;
    CMSConstSignerIterator getCountersignaturesEnd() const override;
    CMSConstSignerIterator findCountersignature(const ICertID& id) const override;
    CMSSignerIterator getCountersignaturesBegin() override;
    CMSSignerIterator getCountersignaturesEnd() override;
    CMSSignerIterator findCountersignature(const ICertID& id) override;
    CMSSignerInfo& addCountersignature(const CCert& cert, const IPrivateKey& key,
                                       const CAlgorithmID& digestAlgorithm,
                                       bool withSigningTime) override;
    CMSSignerInfo& addCountersignature(const CCert& cert, const IPrivateKey& key,
                                       const CAlgorithmID& digestAlgorithm,
                                       const CMSAttributeIterator& begin,
                                       const CMSAttributeIterator& end) override;
    CTVPairSet& getUnsignedAttributes() override;
    const CTVPairSetWithEncodingCaching& getSignedAttributes() const override;
    CTVPairSetWithEncodingCaching& getSignedAttributes() override;

    // Fills and signs a new signer info over the content; contentType null for none.
    void sign(const CCert& cert, const IPrivateKey& key, HxUtil::IDataSource& content,
              const CAlgorithmID& digestAlgorithm, const COID* contentType,
              const CMSAttributeIterator& begin, const CMSAttributeIterator& end);

    // What the structure codec reads and writes.
    PKCS7::ISignerInfo& asSignerInfo() { return face_; }
    const PKCS7::ISignerInfo& asSignerInfo() const { return face_; }

private:
    class Face : public PKCS7::ISignerInfo {
    public:
        explicit Face(CMSSignerInfoImpl& owner) : owner_(owner) {}
        PKCS7::IIssuerAndSerialNumber* getIssuerAndSerialNumber() const override;
        ICodec* getDigestAlgorithm() const override { return &owner_.digestAlgorithm_; }
        ASN1::ITypeValuePairSet* getAuthenticatedAttributes() const override;
        ICodec* getDigestEncryptionAlgorithm() const override;
        HxUtil::CMemBlob getEncryptedDigest() const override { return owner_.signature_; }
        void setEncryptedDigest(const HxUtil::IConstMem& digest) override;
        ASN1::ITypeValuePairSet* getUnauthenticatedAttributes() const override;

    private:
        CMSSignerInfoImpl& owner_;
    };

    // The countersignature attribute, typed; null when there is none.
    CCountersignatureAttr* countersignatures() const;
    bool verifyWithAttributes(IPublicKey& key, const COID* expectedType,
                              const HxUtil::IConstMem& digest) const;
    void resign(const COID& type, ICodec* value, const IPublicKey* publicKey,
                const IPrivateKey& key, int line);

    CMSIssuerSerial signerID_;
    CAlgorithmID digestAlgorithm_;
    CAlgorithmID signatureAlgorithm_;
    HxUtil::CMemBlob signature_;
    std::unique_ptr<COID> contentType_;
    CTVPairSet unsignedAttributes_;
    std::unique_ptr<CTVPairSetWithEncodingCaching> signedAttributes_ =
        std::make_unique<CTVPairSetWithEncodingCaching>();
    Face face_{*this};
};

// An element of the signer-info SET: the implementation seen through its codec face.
class CMSSignerEntry : public HxUtil::CBase, public PKCS7::ISignerInfo {
public:
    CMSSignerEntry() = default;
    CMSSignerEntry(const CMSSignerEntry& other) : HxUtil::CBase(), info_(other.info_) {}

    BER::CEncoderRef encode() const override { return info_.asSignerInfo().encode(); }
    void decode(BER::CDecoder& decoder) override;
    PKCS7::IIssuerAndSerialNumber* getIssuerAndSerialNumber() const override;
    ICodec* getDigestAlgorithm() const override;
    ASN1::ITypeValuePairSet* getAuthenticatedAttributes() const override;
    ICodec* getDigestEncryptionAlgorithm() const override;
    HxUtil::CMemBlob getEncryptedDigest() const override;
    void setEncryptedDigest(const HxUtil::IConstMem& digest) override;
    ASN1::ITypeValuePairSet* getUnauthenticatedAttributes() const override;

    CMSSignerInfoImpl& info() const { return info_; }

private:
    mutable CMSSignerInfoImpl info_;
};

// The value set of a countersignature attribute: SET OF SignerInfo, any number of them.
class CCountersignatureAttr : public HxUtil::CBase, public ICodec {
public:
    using Signers = CCollectionOf<CMSSignerEntry, PKCS7::ISignerInfo>;

    CCountersignatureAttr() : face_(*this) {}
    explicit CCountersignatureAttr(const HxUtil::IConstMem& der) : CCountersignatureAttr() {
        decode(der);
    }
    CCountersignatureAttr(const CCountersignatureAttr& other)
        : HxUtil::CBase(), ICodec(), signers_(other.signers_), face_(*this) {}
    CCountersignatureAttr& operator=(const CCountersignatureAttr&) = delete;

    // The whole value set, signer infos in DER order.
    BER::CEncoderRef encode() const override { return face_.encodeSet(); }
    // Replaces the list by the signer infos of the SET; unchanged when reading fails.
    void decode(const HxUtil::IConstMem& der) override;
    CCountersignatureAttr* clone() const override { return new CCountersignatureAttr(*this); }

    Signers& signers() { return signers_; }
    const Signers& signers() const { return signers_; }
    ASN1::ISetOf<PKCS7::ISignerInfo>& asValueSet() { return face_; }
    const ASN1::ISetOf<PKCS7::ISignerInfo>& asValueSet() const { return face_; }

private:
    class Face : public ASN1::ISetOf<PKCS7::ISignerInfo> {
    public:
        explicit Face(CCountersignatureAttr& owner) : owner_(owner) {}
        HxUtil::IIterator<const PKCS7::ISignerInfo>* begin() const override {
            return owner_.signers_.begin();
        }
        HxUtil::IIterator<const PKCS7::ISignerInfo>* end() const override {
            return owner_.signers_.end();
        }
        PKCS7::ISignerInfo* add() override { return owner_.signers_.add(); }

    private:
        CCountersignatureAttr& owner_;
    };

    Signers signers_;
    Face face_;
};

class CMSSignedDataImpl;

// An owning handle; a copy is a deep copy.  Certificates, attribute certificates and CRLs are
// kept as DER; every list but the digest algorithms meets the most recently added element
// first.  Every operation requires a value that is valid (0x1000000b after a failed decode).
class CMSSignedData : public HxUtil::CBase, public ICodec {
public:
    using BlobIterator = HxUtil::CIterator<HxUtil::CMemBlob>;
    using ConstBlobIterator = HxUtil::CIterator<const HxUtil::CMemBlob>;
    using AlgorithmIterator = HxUtil::CIterator<const CAlgorithmID>;

    CMSSignedData();
    explicit CMSSignedData(const CMSContentInfo& content);
    explicit CMSSignedData(const HxUtil::IConstMem& der);
    CMSSignedData(const CMSSignedData& other);
    CMSSignedData& operator=(const CMSSignedData&) = delete;
    ~CMSSignedData() override;

    // The SignedData of the DER of a ContentInfo (0x22000014 when it is not id-signedData).
    static CMSSignedData fromContentInfo(const HxUtil::IConstMem& contentInfoDer);

    BER::CEncoderRef encode() const override;
    // Public-key certificates and [1] attribute certificates of the certificate set are
    // kept; other kinds are dropped.
    void decode(const HxUtil::IConstMem& der) override;
    CMSSignedData* clone() const override { return new CMSSignedData(*this); }

    const CMSContentInfo& getContentInfo() const;
    long getVersion() const;

    // Public-key certificates, each as its DER.
    ConstBlobIterator getCertificatesBegin() const;
    ConstBlobIterator getCertificatesEnd() const;
    BlobIterator getCertificatesBegin();
    BlobIterator getCertificatesEnd();
    // The first certificate whose issuer and serial number are the identifier's; the end
    // when none is.  An element that cannot be read as a certificate matches nothing.
    ConstBlobIterator findCertificate(const ICertID& id) const;
    BlobIterator findCertificate(const ICertID& id);
    // The first certificate equal to this one (the same DER); the end when none is.
    ConstBlobIterator findCertificate(const CCert& cert) const;
    BlobIterator findCertificate(const CCert& cert);
    // Puts the certificate's DER first; an iterator on it.
    BlobIterator addCertificate(const CCert& cert);

    // Attribute certificates, each as its DER under the universal SEQUENCE tag.
    ConstBlobIterator getAttributeCertificatesBegin() const;
    ConstBlobIterator getAttributeCertificatesEnd() const;
    BlobIterator getAttributeCertificatesBegin();
    BlobIterator getAttributeCertificatesEnd();
    BlobIterator addAttributeCertificate(const IBaseCert& cert);

    // CRLs, each as its DER.
    ConstBlobIterator getCRLsBegin() const;
    ConstBlobIterator getCRLsEnd() const;
    BlobIterator getCRLsBegin();
    BlobIterator getCRLsEnd();
    BlobIterator addCRL(const HxUtil::IConstMem& crlDer);

    // The signers' digest algorithms in the order of first use, each once.
    AlgorithmIterator getDigestAlgorithmsBegin() const;
    AlgorithmIterator getDigestAlgorithmsEnd() const;

    CMSConstSignerIterator getSignerInfosBegin() const;
    CMSConstSignerIterator getSignerInfosEnd() const;
    CMSSignerIterator getSignerInfosBegin();
    CMSSignerIterator getSignerInfosEnd();

    // Signs the content octets of the content info (0x2200001c without any), with the
    // attributes of the range (none when it is empty or null); an iterator on the new signer.
    CMSSignerIterator addSigner(const CCert& cert, const IPrivateKey& key,
                                const CAlgorithmID& digestAlgorithm,
                                const ITVPairSet* attributes = nullptr);
    CMSSignerIterator addSigner(const CCert& cert, const IPrivateKey& key,
                                const CAlgorithmID& digestAlgorithm,
                                const CMSAttributeIterator& begin, const CMSAttributeIterator& end);
    // Signs detached content; the content type recorded is id-data.
    CMSSignerIterator addSigner(const CCert& cert, const IPrivateKey& key,
                                HxUtil::IDataSource& content, const CAlgorithmID& digestAlgorithm,
                                const ITVPairSet* attributes = nullptr);
    CMSSignerIterator addSigner(const CCert& cert, const IPrivateKey& key,
                                HxUtil::IDataSource& content, const CAlgorithmID& digestAlgorithm,
                                const CMSAttributeIterator& begin, const CMSAttributeIterator& end);

private:
    std::unique_ptr<CMSSignedDataImpl> impl_;
};

} // namespace HxCrypt

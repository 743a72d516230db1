// Plain implementations of the certificate, CRL and extension accessors over owned fields,
// for the tests (and the benchmark) that run the generic X.509 codecs, and the owning
// collection they keep their elements in.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/X509/CRL.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/Time.h>

#include <cstddef>
#include <iterator>
#include <optional>

namespace x509test {

using HxCrypt::COID;
using HxUtil::CMemBlob;

// Elements T seen by the codecs as I; the test walks them through items() or by index.
template <class T, class I> struct Collection : HxCrypt::CCollectionOf<T, I> {
    const HxUtil::CPtrList<T>& items() const { return *this; }
    T* at(std::size_t index) const { return *std::next(items().begin(), std::ptrdiff_t(index)); }
};

struct Extension : X509::ICertExtension {
    COID id;
    bool critical = false;
    CMemBlob value;
    COID getExtnID() const override { return id; }
    void setExtnID(const COID& i) override { id = i; }
    bool isCritical() const override { return critical; }
    void setCritical(bool c) override { critical = c; }
    BER::CEncoderRef getValue() const override { return BER::newEncodedEncoder(value); }
    void setValue(BER::CDecoder& d) override { value = d.readEncoded(); }
};
using Extensions = Collection<Extension, X509::ICertExtension>;

struct Key : X509::IPubKeyInfo {
    mutable HxCrypt::CAlgorithmID algorithm;
    BER::CBitString key;
    HxCrypt::ICodec* getAlgorithm() const override { return &algorithm; }
    BER::CBitString getPublicKey() const override { return key; }
    void setPublicKey(const BER::CBitString& k) override { key = k; }
};

// Reads DER through the codec of the interface I of value; writes it back the same way.
template <class I, class T> void ReadAs(T& value, const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    static_cast<I&>(value).decode(d);
}
template <class I, class T> CMemBlob WrittenAs(const T& value) {
    return BER::encodeToBlob(static_cast<const I&>(value).encode());
}

struct Cert : X509::ICertificate, X509::ITBSCertificate {
    long version = 0;
    CMemBlob serial;
    mutable HxCrypt::CCertNameImpl issuer, subject;
    HxUtil::CTime notBefore{1}, notAfter{1};
    mutable HxCrypt::CAlgorithmID signature, outerAlgorithm;
    mutable Key key;
    std::optional<BER::CBitString> issuerUID, subjectUID;
    BER::CBitString signatureValue;
    mutable Extensions extensions;

    // ICertificate
    X509::ITBSCertificate* getTBSCertificate() const override { return const_cast<Cert*>(this); }
    HxCrypt::ICodec* getSignatureAlgorithm() const override { return &outerAlgorithm; }
    BER::CBitString getSignatureValue() const override { return signatureValue; }
    void setSignatureValue(const BER::CBitString& v) override { signatureValue = v; }
    // ITBSCertificate
    long getVersion() const override { return version; }
    void setVersion(long v) override { version = v; }
    CMemBlob getSerialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = CMemBlob(s); }
    X509::IName* getIssuer() const override { return &issuer; }
    X509::IName* getSubject() const override { return &subject; }
    HxUtil::CTime getNotBefore() const override { return notBefore; }
    void setNotBefore(const HxUtil::CTime& t) override { notBefore = t; }
    HxUtil::CTime getNotAfter() const override { return notAfter; }
    void setNotAfter(const HxUtil::CTime& t) override { notAfter = t; }
    HxCrypt::ICodec* getSignature() const override { return &signature; }
    X509::IPubKeyInfo* getSubjectPublicKeyInfo() const override { return &key; }
    void setIssuerUniqueID(const BER::CBitString& id) override { issuerUID = id; }
    void setSubjectUniqueID(const BER::CBitString& id) override { subjectUID = id; }
    X509::IExtensionCollection* getExtensions() const override { return &extensions; }
    std::optional<BER::CBitString> getIssuerUniqueID() const override { return issuerUID; }
    std::optional<BER::CBitString> getSubjectUniqueID() const override { return subjectUID; }

    void read(const HxUtil::IConstMem& der) { ReadAs<X509::ICertificate>(*this, der); }
    void readTBS(const HxUtil::IConstMem& der) { ReadAs<X509::ITBSCertificate>(*this, der); }
    CMemBlob written() const { return WrittenAs<X509::ICertificate>(*this); }
    CMemBlob writtenTBS() const { return WrittenAs<X509::ITBSCertificate>(*this); }
};

struct Entry : X509::ICRLEntry {
    CMemBlob serial;
    HxUtil::CTime date{1};
    mutable Extensions extensions;
    CMemBlob getSerialNumber() const override { return serial; }
    void setSerialNumber(const HxUtil::IConstMem& s) override { serial = CMemBlob(s); }
    HxUtil::CTime getRevocationDate() const override { return date; }
    void setRevocationDate(const HxUtil::CTime& t) override { date = t; }
    X509::IExtensionCollection* getExtensions() const override { return &extensions; }
};

struct CRL : X509::ICertList, X509::ITBSCertList {
    mutable HxCrypt::CAlgorithmID signature, outerAlgorithm;
    mutable HxCrypt::CCertNameImpl issuer;
    HxUtil::CTime thisUpdate{1};
    std::optional<HxUtil::CTime> nextUpdate;
    BER::CBitString signatureValue;
    mutable Extensions extensions;
    Collection<Entry, X509::ICRLEntry> entries;

    X509::ITBSCertList* getTBSCertList() const override { return const_cast<CRL*>(this); }
    HxCrypt::ICodec* getSignatureAlgorithm() const override { return &outerAlgorithm; }
    BER::CBitString getSignatureValue() const override { return signatureValue; }
    void setSignatureValue(const BER::CBitString& v) override { signatureValue = v; }
    HxUtil::IIterator<const X509::ICRLEntry>* begin() const override { return entries.begin(); }
    HxUtil::IIterator<const X509::ICRLEntry>* end() const override { return entries.end(); }
    X509::ICRLEntry* add() override { return entries.add(); }
    HxCrypt::ICodec* getSignature() const override { return &signature; }
    X509::IName* getIssuer() const override { return &issuer; }
    HxUtil::CTime getThisUpdate() const override { return thisUpdate; }
    void setThisUpdate(const HxUtil::CTime& t) override { thisUpdate = t; }
    std::optional<HxUtil::CTime> getNextUpdate() const override { return nextUpdate; }
    void setNextUpdate(const HxUtil::CTime& t) override { nextUpdate = t; }
    X509::IExtensionCollection* getExtensions() const override { return &extensions; }

    void read(const HxUtil::IConstMem& der) { ReadAs<X509::ICertList>(*this, der); }
    void readTBS(const HxUtil::IConstMem& der) { ReadAs<X509::ITBSCertList>(*this, der); }
    CMemBlob written() const { return WrittenAs<X509::ICertList>(*this); }
    CMemBlob writtenTBS() const { return WrittenAs<X509::ITBSCertList>(*this); }
};

} // namespace x509test

// CMS ContentInfo ::= SEQUENCE { contentType OBJECT IDENTIFIER, content [0] EXPLICIT ANY
// OPTIONAL }, the id-data content, one DER element kept whole, and the owning collections
// through which CMS values hand SET OF fields to the structure codecs.
#pragma once
#include <HxCrypt/ASN1/Anything.h>
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxCrypt/CMS/TypeValue.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/PtrList.h>

namespace HxCrypt {

// An encrypted content (CMS or PKCS#12 encrypted data) asked for its plaintext or key before
// it was decrypted.
constexpr uint32_t kNotDecrypted = 0x2200000du;

// --- id-data ---

class CMSDataImpl : public HxUtil::CBase {
public:
    CMSDataImpl() = default;
    CMSDataImpl(const CMSDataImpl& other);
    CMSDataImpl& operator=(const CMSDataImpl&) = delete;

    HxUtil::CMemBlob octets() const;
    void setData(const HxUtil::IConstMem& bytes);
    void setNested(ICodec* nested);
    const ICodec* nested() const { return nested_.get(); }
    ICodec* nested() { return nested_.get(); }

private:
    std::optional<HxUtil::CMemBlob> data_;
    std::unique_ptr<ICodec> nested_;
};

class CMSData : public HxUtil::CBase, public ICodec {
public:
    CMSData();
    // isDER clear: bytes are the content octets; set: the DER of an OCTET STRING (segments of
    // a constructed one joined).
    CMSData(const HxUtil::IConstMem& bytes, bool isDER);
    // A value whose DER is the content octets; owned from then on.
    explicit CMSData(ICodec* nested);
    CMSData(const CMSData& other) = default;
    CMSData& operator=(const CMSData& other) = default;

    HxUtil::CMemBlob getData() const { return impl_->octets(); }
    void setContent(ICodec* nested) { impl_.writable()->setNested(nested); }
    const ICodec* getContent() const { return impl_->nested(); }
    ICodec* getContent() { return impl_.writable()->nested(); }

    // An OCTET STRING of the content octets; nothing when there are none.
    BER::CEncoderRef encode() const override;
    void decode(const HxUtil::IConstMem& der) override;
    CMSData* clone() const override { return new CMSData(*this); }

private:
    HxUtil::COWPImpl<CMSDataImpl> impl_;
};

template <> struct TypedValueTraits<CMSData> {
    static CMSData* fromDER(const HxUtil::CMemBlob& der) { return new CMSData(der, true); }
};

// --- ContentInfo ---

class CMSSignedData;
class CMSEnvelopedData;
class CMSEncryptedData;

class CMSContentInfoImpl : public CTVPairImpl {
public:
    CMSContentInfoImpl() = default;
    CMSContentInfoImpl(const COID& type, ICodec* content) : CTVPairImpl(type, content) {}
    // For id-data the octets become an OCTET STRING, for any other type the contents of a
    // SEQUENCE.
    CMSContentInfoImpl(const COID& type, const HxUtil::IConstMem& contentOctets);
    CMSContentInfoImpl(const CMSContentInfoImpl& other) = default;

    // [0] EXPLICIT around the content's encoding; nothing when that is empty.
    BER::CEncoderRef valueEncoder() const override;
    void decodeValue(BER::CDecoder& decoder) override;
    CMSContentInfoImpl* clone() const override { return new CMSContentInfoImpl(*this); }

    // The contents octets of the content's outermost element, for an OCTET STRING its value
    // with the segments of a constructed one joined (0x2200001c when there are none).
    HxUtil::CMemBlob getContentOctets() const;
};

class CMSContentInfo : public HxUtil::CBase, public ICodec {
public:
    CMSContentInfo();
    explicit CMSContentInfo(const CMSData& data);
    // id-signedData, id-envelopedData and id-encryptedData around a copy of the value.
    explicit CMSContentInfo(const CMSSignedData& content);
    explicit CMSContentInfo(const CMSEnvelopedData& content);
    explicit CMSContentInfo(const CMSEncryptedData& content);
    // A content of any class, of the type given by its row.
    CMSContentInfo(uint32_t contentTypeRow, const ICodec& content);
    // A content of the type whose content octets are these (for id-data an OCTET STRING of
    // them, for any other type a SEQUENCE around them).
    CMSContentInfo(const COID& type, const HxUtil::IConstMem& contentOctets);
    // The DER of a ContentInfo, decoded at once; the content kept raw.
    explicit CMSContentInfo(const HxUtil::IConstMem& der);
    CMSContentInfo(const CMSContentInfo& other) = default;
    CMSContentInfo& operator=(const CMSContentInfo& other) = default;

    BER::CEncoderRef encode() const override { return impl_->asTypeValuePair().encode(); }
    void decode(const HxUtil::IConstMem& der) override;
    CMSContentInfo* clone() const override { return new CMSContentInfo(*this); }

    COID getContentType() const { return impl_->getType(); }
    // The DER of the content; empty when there is none.
    HxUtil::CMemBlob getContent() const;

    // The content as class T, made from its DER on first use and kept; null without
    // content; 0x22000014 when the content type is not `row`.
    template <class T> T* getContentAs(uint32_t row) {
        return getTypedValue<T>(*impl_.writable(), row);
    }
    CMSData* getData() { return getContentAs<CMSData>(OIDRow::kData); }
    CMSSignedData* getSignedData();
    CMSEnvelopedData* getEnvelopedData();
    CMSEncryptedData* getEncryptedData();

    const CMSContentInfoImpl& impl() const { return *impl_; }
    CMSContentInfoImpl& writableImpl() { return *impl_.writable(); }

private:
    HxUtil::COWPImpl<CMSContentInfoImpl> impl_;
};

// --- one DER element kept whole ---

class CAnything : public HxUtil::CMemBlob, public ASN1::IAnything {
public:
    CAnything() = default;
    CAnything(const CAnything& other) = default;
    explicit CAnything(const HxUtil::IConstMem& der) : HxUtil::CMemBlob(der, 64) {}
    CAnything& operator=(const CAnything& other) = default;

    BER::CEncoderRef encode() const override { return BER::newEncodedEncoder(*this); }
    void decode(BER::CDecoder& decoder) override {
        HxUtil::CMemBlob::operator=(decoder.readEncoded());
    }
};

// --- owning collections seen by the structure codecs ---

// Presents a pointer-list element (a T) as the interface I.
template <class T> struct ElementAs {
    template <class U, class It> static U& Get(const It& it) { return *static_cast<T*>(*it); }
};

template <class T, class I>
class CCollectionOf : public HxUtil::CPtrList<T>, public ASN1::ICollectionOf<I> {
public:
    using Iter =
        HxUtil::CSTLIterator<const I, typename HxUtil::CPtrList<T>::iterator, ElementAs<T>>;

    CCollectionOf() : HxUtil::CPtrList<T>(true) {}
    CCollectionOf(const CCollectionOf& other) = default;

    HxUtil::IIterator<const I>* begin() const override { return new Iter(self().RawBegin()); }
    HxUtil::IIterator<const I>* end() const override { return new Iter(self().RawEnd()); }
    I* add() override {
        T* element = HxUtil::HostNew<T>();
        this->push_back(element);
        return element;
    }

private:
    CCollectionOf& self() const { return const_cast<CCollectionOf&>(*this); }
};

// Algorithm identifiers, each presented as its type-value pair.
class CAlgorithmIDCollection : public HxUtil::CPtrList<CAlgorithmID>,
                               public ASN1::ICollectionOf<ASN1::ITypeValuePair> {
public:
    CAlgorithmIDCollection() : HxUtil::CPtrList<CAlgorithmID>(true) {}
    CAlgorithmIDCollection(const CAlgorithmIDCollection& other) = default;

    HxUtil::IIterator<const ASN1::ITypeValuePair>* begin() const override;
    HxUtil::IIterator<const ASN1::ITypeValuePair>* end() const override;
    ASN1::ITypeValuePair* add() override;
};

} // namespace HxCrypt

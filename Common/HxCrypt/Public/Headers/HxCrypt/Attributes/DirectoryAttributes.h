// Attribute value sets (SET OF AttributeValue) of the QC and ISIS-MTT values, single-valued
// and multi-valued.  The read-only values write an empty SET.
#pragma once
#include <HxCrypt/ASN1/Collection.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Extensions/ISISMTTAdmissions.h>
#include <HxCrypt/Extensions/ISISMTTSyntaxes.h>
#include <HxCrypt/Extensions/QCStatements.h>

namespace HxCrypt {

// SET { one V }.
template <class V> class CSingleValueAttr : public HxUtil::CBase, public ICodec {
public:
    CSingleValueAttr() = default;
    // Calls a virtual method during construction, so it runs this template's decode() even if a
    // derived class overrides it. The same holds for the multi-valued template below.
    explicit CSingleValueAttr(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return impl_.encodeSet(); }
    void decode(const HxUtil::IConstMem& der) override {
        BER::CDecoder d(der);
        impl_.decodeSet(d);
    }
    // Returns a copy, so changing it leaves the attribute as it was. Before any decode() it is a
    // default-constructed V.
    V getValue() const { return impl_.value; }

private:
    // Supplies the element hooks, while encodeSet() and decodeSet() of the base deal with the SET
    // around the element.
    struct Impl : ASN1::ISetOfOne<ASN1::IAnything> {
        V value;
        BER::CEncoderRef encode() const override { return value.encode(); }
        // V::decode() expects a complete encoding, so the element is taken with its header: from
        // the SET 31 03 02 01 05 the value gets 02 01 05, not 05 alone.
        void decode(BER::CDecoder& d) override { value.decode(d.readEncoded()); }
    };
    Impl impl_;
};

// SET OF V, each element read from the open reader.
template <class V> class CMultiValueAttr : public HxUtil::CBase, public ICodec {
public:
    // Adapts V to a collection that reads its elements from an open reader.
    struct Element : V {
        // Overrides V's virtual encode(), so the V:: qualifier is needed: without it the call
        // would recurse forever.
        BER::CEncoderRef encode() const { return V::encode(); }
        // This overload takes a reader and hides V's decode() rather than overriding it.
        // decodeFrom() cuts one element out of the reader and passes its DER to V's own decode().
        void decode(BER::CDecoder& d) { V::decodeFrom(d); }
    };

    CMultiValueAttr() = default;
    explicit CMultiValueAttr(const HxUtil::IConstMem& der) { decode(der); }
    BER::CEncoderRef encode() const override { return ASN1::encodeSetOf(impl_); }
    void decode(const HxUtil::IConstMem& der) override {
        BER::CDecoder d(der);
        ASN1::decodeSetOf(impl_, d);
    }
    // New iterators owned by the caller.
    HxUtil::IIterator<const Element>* begin() const { return impl_.begin(); }
    HxUtil::IIterator<const Element>* end() const { return impl_.end(); }
    size_t size() const { return impl_.size(); }

private:
    // Mutable so that the const methods above can use the collection as a non-const object.
    mutable CCollectionOf<Element, Element> impl_;
};

// The templates leave clone() to the concrete classes, because only these know the full type to
// copy.
class CQcEuLimitValueAttr : public CSingleValueAttr<CQcEuLimitValue> {
public:
    using CSingleValueAttr::CSingleValueAttr;
    ICodec* clone() const override { return new CQcEuLimitValueAttr(*this); }
};
class CSubjectDirAttributesAttr : public CSingleValueAttr<CSubjectDirAttributesExtension> {
public:
    using CSingleValueAttr::CSingleValueAttr;
    ICodec* clone() const override { return new CSubjectDirAttributesAttr(*this); }
};
class CAdmissionsAttr : public CSingleValueAttr<CAdmissionExtension> {
public:
    using CSingleValueAttr::CSingleValueAttr;
    ICodec* clone() const override { return new CAdmissionsAttr(*this); }
};
class CMonetaryLimitAttr : public CSingleValueAttr<CMonetaryLimitExtension> {
public:
    using CSingleValueAttr::CSingleValueAttr;
    ICodec* clone() const override { return new CMonetaryLimitAttr(*this); }
};
class CDeclarationOfMajorityAttr : public CSingleValueAttr<CDeclarationOfMajorityExtension> {
public:
    using CSingleValueAttr::CSingleValueAttr;
    ICodec* clone() const override { return new CDeclarationOfMajorityAttr(*this); }
};
// Multi-valued: its SET may hold several elements, reached through begin() and end() rather than
// getValue().
class CProcurationAttr : public CMultiValueAttr<CProcurationExtension> {
public:
    using CMultiValueAttr::CMultiValueAttr;
    ICodec* clone() const override { return new CProcurationAttr(*this); }
};
class CRestrictionAttr : public CMultiValueAttr<CRestrictionExtension> {
public:
    using CMultiValueAttr::CMultiValueAttr;
    ICodec* clone() const override { return new CRestrictionAttr(*this); }
};
class CAdditionalInfoAttr : public CMultiValueAttr<CAdditionalInfoExtension> {
public:
    using CMultiValueAttr::CMultiValueAttr;
    ICodec* clone() const override { return new CAdditionalInfoAttr(*this); }
};

} // namespace HxCrypt

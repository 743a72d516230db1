// The extensions list of a certificate: each extension a type-value pair with a critical
// flag.  New extensions, read or added, go to the front, so the list runs from the most
// recently added to the first; the DER is written (and read) oldest first.
#pragma once
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Certificates/TVPair.h>
#include <HxCrypt/CMS/TypeValue.h>
#include <HxCrypt/X509/Certificate.h>
#include <HxUtil/Base.h>
#include <HxUtil/Iterator.h>

#include <list>
#include <memory>

namespace HxCrypt {

class IExtension : public ITVPair {
public:
    virtual bool isCritical() const = 0;
};

class IExtensions {
public:
    using Iterator = HxUtil::CIterator<IExtension>;
    using ConstIterator = HxUtil::CIterator<const IExtension>;

    virtual ConstIterator begin() const = 0;
    virtual ConstIterator end() const = 0;
    // The first extension in list order of that type (the last one in the DER), or the end.
    virtual Iterator find(const COID& type) = 0;
    virtual Iterator mutableEnd() = 0;
    // Adds a clone of value at the front.
    virtual Iterator add(const COID& type, bool critical, const ICodec& value) = 0;
    // Adds value (may be null) at the front; the list owns it.
    virtual Iterator add(const COID& type, bool critical, ICodec* value) = 0;
    virtual void erase(const Iterator& position) = 0;
    virtual void clear() = 0;
    // The structure codec's view, oldest extension first; new iterators owned by the caller.
    virtual HxUtil::IIterator<const X509::ICertExtension>* codecBegin() const = 0;
    virtual HxUtil::IIterator<const X509::ICertExtension>* codecEnd() const = 0;
    // A new empty extension at the front, for the decoder to fill.
    virtual X509::ICertExtension* addEmpty() = 0;

protected:
    ~IExtensions() = default;
};

class ExtensionsImpl : public HxUtil::CBase, public IExtensions {
public:
    class SingleExtension : public HxUtil::CBase, public IExtension {
    public:
        SingleExtension() : face_(*this) {}
        SingleExtension(const COID& type, bool critical, ICodec* value)
            : type_(type), critical_(critical), value_(value), face_(*this) {}
        SingleExtension(const SingleExtension& other);
        SingleExtension& operator=(const SingleExtension&) = delete;

        COID getType() const override { return type_; }
        void setType(const COID& type) override { type_ = type; }
        const ICodec* getValue() const override { return value_.get(); }
        ICodec* getValue() override { return value_.get(); }
        void setValue(ICodec* value) override { value_.reset(value); }
        bool isCritical() const override { return critical_; }

        X509::ICertExtension& codec() { return face_; }
        const X509::ICertExtension& codec() const { return face_; }

    private:
        class Face : public X509::ICertExtension {
        public:
            explicit Face(SingleExtension& owner) : owner_(owner) {}
            COID getExtnID() const override { return owner_.type_; }
            void setExtnID(const COID& id) override { owner_.type_ = id; }
            bool isCritical() const override { return owner_.critical_; }
            void setCritical(bool critical) override { owner_.critical_ = critical; }
            BER::CEncoderRef getValue() const override;
            void setValue(BER::CDecoder& value) override;

        private:
            SingleExtension& owner_;
        };

        COID type_;
        bool critical_ = false;
        std::unique_ptr<ICodec> value_;
        Face face_;
    };
    using List = std::list<std::unique_ptr<SingleExtension>>;

    ExtensionsImpl() : collection_(*this) {}
    ExtensionsImpl(const ExtensionsImpl& other);
    ExtensionsImpl& operator=(const ExtensionsImpl&) = delete;

    ConstIterator begin() const override;
    ConstIterator end() const override;
    Iterator find(const COID& type) override;
    Iterator mutableEnd() override;
    Iterator add(const COID& type, bool critical, const ICodec& value) override;
    Iterator add(const COID& type, bool critical, ICodec* value) override;
    void erase(const Iterator& position) override;
    void clear() override { list_.clear(); }
    HxUtil::IIterator<const X509::ICertExtension>* codecBegin() const override;
    HxUtil::IIterator<const X509::ICertExtension>* codecEnd() const override;
    X509::ICertExtension* addEmpty() override;

    size_t size() const { return list_.size(); }
    // What ITBSCertificate reads into and writes from.
    X509::IExtensionCollection& asCollection() { return collection_; }

private:
    class Collection : public X509::IExtensionCollection {
    public:
        explicit Collection(ExtensionsImpl& owner) : owner_(owner) {}
        HxUtil::IIterator<const X509::ICertExtension>* begin() const override {
            return owner_.codecBegin();
        }
        HxUtil::IIterator<const X509::ICertExtension>* end() const override {
            return owner_.codecEnd();
        }
        X509::ICertExtension* add() override { return owner_.addEmpty(); }

    private:
        ExtensionsImpl& owner_;
    };

    List list_;
    Collection collection_;
};

// Typed extension values: the extension of that row decoded once into T and kept in place
// of its raw value; null when the list has no such extension or it has no value.
template <class T> T* getExtensionValue(IExtensions& extensions, uint32_t row = T::kRow) {
    IExtensions::Iterator it = extensions.find(COID(row));
    if (it == extensions.mutableEnd()) return nullptr;
    return getTypedValue<T>(*it, row);
}

} // namespace HxCrypt

// Type-value pairs and attribute sets.
#include <HxCrypt/Certificates/TVPair.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

namespace {
constexpr const char* kFile = "TypeValueImpl";
// Thrown when a writable entry is asked to take another type; kReadOnly below is for writes
// through a read-only entry.
constexpr uint32_t kWrongType = 0x22000014u;
constexpr uint32_t kReadOnly = 0x10000001u;
} // namespace

// --- CTVPairImpl ---

CTVPairImpl::CTVPairImpl(const CTVPairImpl& other)
    : HxUtil::CBase(), ITVPair(), type_(other.type_),
      value_(other.value_ ? other.value_->clone() : nullptr), face_(*this) {}

// Takes ownership of value. The test matters when a caller sets the object already held: reset
// would delete it and leave the pair pointing at freed memory.
void CTVPairImpl::setValue(ICodec* value) {
    if (value != value_.get()) value_.reset(value);
}

// A pair without a value gives an empty encoder, so callers need no null check.
BER::CEncoderRef CTVPairImpl::valueEncoder() const {
    return value_ ? value_->encode() : BER::newEncoderRef();
}

// An existing codec is kept and decodes the new bytes itself, so a typed value stays typed.
// Without one the DER goes into a CDumbCodec.
void CTVPairImpl::decodeValue(BER::CDecoder& decoder) {
    const HxUtil::CMemBlob der = decoder.readEncoded();
    if (value_)
        value_->decode(der);
    else
        value_ = std::make_unique<CDumbCodec>(der);
}

void CTVPairImpl::decodeFrom(const HxUtil::IConstMem& der) {
    // The old value is dropped first so that decodeValue starts a new CDumbCodec; otherwise bytes
    // of a new type would go to a codec chosen for the old one. If the decoding then throws, the
    // pair is left without its former value.
    setValue(nullptr);
    BER::CDecoder d(der);
    face_.decode(d);
}

// --- CTVPair ---

CTVPair::CTVPair() : impl_(new CTVPairImpl()) {}

// The pair holds a clone, so the caller keeps ownership of value and may change it afterwards
// without affecting the pair.
CTVPair::CTVPair(const COID& type, const ICodec& value)
    : impl_(new CTVPairImpl(type, value.clone())) {}

// The value is taken as DER and not interpreted here, so it can be of a type this code has no
// codec for.
CTVPair::CTVPair(const COID& type, const HxUtil::IConstMem& valueDer)
    : impl_(new CTVPairImpl(type, new CDumbCodec(valueDer))) {}

// Delegates to the default constructor first, because decode needs an implementation to write
// into.
CTVPair::CTVPair(const HxUtil::IConstMem& pairDer) : CTVPair() {
    decode(pairDer);
}

CTVPair& CTVPair::operator=(const CTVPair& other) {
    // Only the implementation handle is assigned; decode goes through writable() before it changes
    // anything.
    impl_ = other.impl_;
    return *this;
}

void CTVPair::decode(const HxUtil::IConstMem& der) {
    impl_.writable()->decodeFrom(der);
}

// --- set entries seen through iterators ---

// One position of a set; the four iterator classes below present it as a pair.
class TVPairSetEntry {
public:
    TVPairSetEntry(const CTVPairSet* set, CTVPairSet::Map::const_iterator it)
        : set_(set), it_(it) {}

protected:
    // The set is held as const so that one class can serve all four iterators. Writing through
    // this cast relies on the writable iterators being created only by non-const methods of
    // CTVPairSet, while the read-only ones never call it.
    CTVPairSet& set() const { return const_cast<CTVPairSet&>(*set_); }
    CTVPairSet::Map::iterator position() const {
        // The map is the set's own; a const position names the same node.
        return set().map_.erase(it_, it_);
    }
    const COID& type() const { return it_->first; }
    ICodec* value() const { return it_->second.get(); }
    // Takes ownership of value and, as in CTVPairImpl::setValue, leaves the slot alone if it
    // already holds that object. With change false the set is not told that its content differs.
    void put(ICodec* value, bool change) const {
        std::unique_ptr<ICodec>& slot = position()->second;
        if (slot.get() != value) slot.reset(value);
        if (change) set().changed();
    }
    bool samePosition(const TVPairSetEntry* other) const {
        // The sets are compared before the positions, since comparing iterators of two different
        // maps is undefined. A null other, which is what a failed dynamic_cast in Equals gives,
        // counts as unequal.
        return other && other->set_ == set_ && other->it_ == it_;
    }

    const CTVPairSet* set_;
    CTVPairSet::Map::const_iterator it_;
};

namespace {

// The iterator is itself the pair it points to, so no pair object exists per entry. A reference
// obtained from Get therefore follows the iterator: after Next it shows the next entry, and it
// dies with the iterator.
class CITVPairIter : public HxUtil::CBase,
                     public HxUtil::IIterator<ITVPair>,
                     public ITVPair,
                     TVPairSetEntry {
public:
    using TVPairSetEntry::TVPairSetEntry;
    HxUtil::IIterator<ITVPair>* Clone() const override { return new CITVPairIter(*this); }
    ITVPair& Get() const override { return const_cast<CITVPairIter&>(*this); }
    bool Equals(const HxUtil::IIterator<ITVPair>* o) const override {
        return samePosition(dynamic_cast<const CITVPairIter*>(o));
    }
    void Next() override { ++it_; }

    COID getType() const override { return type(); }
    void setType(const COID& t) override {
        // The type is the key of the map and cannot change in place, so only the type already
        // there is accepted. To change it, the entry has to be set anew under the other type.
        if (!(t == type())) throw HxUtil::SimpleException(kWrongType, kFile, 150);
    }
    const ICodec* getValue() const override { return value(); }
    ICodec* getValue() override { return value(); }
    void setValue(ICodec* v) override { put(v, true); }
    // Unlike setValue, this swaps the codec object without calling changed(), so it suits a value
    // that stands for the same content in another form.
    void installTypedValue(ICodec* v) override { put(v, false); }
};

// The read-only counterpart: reading works as above, while setting the type or value, or asking
// for a writable value, throws.
class CITVPairConstIter : public HxUtil::CBase,
                          public HxUtil::IIterator<const ITVPair>,
                          public ITVPair,
                          TVPairSetEntry {
public:
    using TVPairSetEntry::TVPairSetEntry;
    HxUtil::IIterator<const ITVPair>* Clone() const override {
        return new CITVPairConstIter(*this);
    }
    const ITVPair& Get() const override { return *this; }
    bool Equals(const HxUtil::IIterator<const ITVPair>* o) const override {
        return samePosition(dynamic_cast<const CITVPairConstIter*>(o));
    }
    void Next() override { ++it_; }

    COID getType() const override { return type(); }
    void setType(const COID&) override { throw HxUtil::SimpleException(kReadOnly, kFile, 170); }
    const ICodec* getValue() const override { return value(); }
    // A read-only entry hands out no writable value.
    ICodec* getValue() override { throw HxUtil::SimpleException(kReadOnly, kFile, 172); }
    void setValue(ICodec*) override { throw HxUtil::SimpleException(kReadOnly, kFile, 174); }
};

// Presents the same entries to the generic ASN.1 code, which sees values as encoders and decoders
// instead of codec objects.
class CITypeValuePairIter : public HxUtil::CBase,
                            public HxUtil::IIterator<ASN1::ITypeValuePair>,
                            public ASN1::ITypeValuePair,
                            TVPairSetEntry {
public:
    using TVPairSetEntry::TVPairSetEntry;
    HxUtil::IIterator<ASN1::ITypeValuePair>* Clone() const override {
        return new CITypeValuePairIter(*this);
    }
    ASN1::ITypeValuePair& Get() const override { return const_cast<CITypeValuePairIter&>(*this); }
    bool Equals(const HxUtil::IIterator<ASN1::ITypeValuePair>* o) const override {
        return samePosition(dynamic_cast<const CITypeValuePairIter*>(o));
    }
    void Next() override { ++it_; }

    COID getType() const override { return type(); }
    void setType(const COID& t) override {
        if (!(t == type())) throw HxUtil::SimpleException(kWrongType, kFile, 196);
    }
    BER::CEncoderRef getValue() const override {
        return value() ? value()->encode() : BER::newEncoderRef();
    }
    void decodeValue(BER::CDecoder& d) override {
        const HxUtil::CMemBlob der = d.readEncoded();
        if (value())
            value()->decode(der);
        else
            put(new CDumbCodec(der), false);
    }
};

class CITypeValuePairConstIter : public HxUtil::CBase,
                                 public HxUtil::IIterator<const ASN1::ITypeValuePair>,
                                 public ASN1::ITypeValuePair,
                                 TVPairSetEntry {
public:
    using TVPairSetEntry::TVPairSetEntry;
    HxUtil::IIterator<const ASN1::ITypeValuePair>* Clone() const override {
        return new CITypeValuePairConstIter(*this);
    }
    const ASN1::ITypeValuePair& Get() const override { return *this; }
    bool Equals(const HxUtil::IIterator<const ASN1::ITypeValuePair>* o) const override {
        return samePosition(dynamic_cast<const CITypeValuePairConstIter*>(o));
    }
    void Next() override { ++it_; }

    COID getType() const override { return type(); }
    void setType(const COID&) override { throw HxUtil::SimpleException(kReadOnly, kFile, 226); }
    BER::CEncoderRef getValue() const override {
        return value() ? value()->encode() : BER::newEncoderRef();
    }
    void decodeValue(BER::CDecoder&) override {}
};

} // namespace

// --- CTVPairSet ---

CTVPairSet::CTVPairSet() : face_(*this) {}

// Values are cloned, so the two sets share no codec, and an entry without a value stays without
// one. face_ is bound to the new set; copying the other's would leave it pointing at the wrong
// owner.
CTVPairSet::CTVPairSet(const CTVPairSet& other) : HxUtil::CBase(), ITVPairSet(), face_(*this) {
    for (const auto& [type, value] : other.map_)
        map_.emplace(type, value ? std::unique_ptr<ICodec>(value->clone()) : nullptr);
}

CTVPairSet::~CTVPairSet() = default;

HxUtil::CIterator<const ITVPair> CTVPairSet::begin() const {
    return HxUtil::CIterator<const ITVPair>(new CITVPairConstIter(this, map_.cbegin()));
}
HxUtil::CIterator<ITVPair> CTVPairSet::begin() {
    return HxUtil::CIterator<ITVPair>(new CITVPairIter(this, map_.cbegin()));
}
HxUtil::CIterator<const ITVPair> CTVPairSet::end() const {
    return HxUtil::CIterator<const ITVPair>(new CITVPairConstIter(this, map_.cend()));
}
HxUtil::CIterator<ITVPair> CTVPairSet::end() {
    return HxUtil::CIterator<ITVPair>(new CITVPairIter(this, map_.cend()));
}
HxUtil::CIterator<const ITVPair> CTVPairSet::find(const COID& type) const {
    // A type that is not in the set gives an iterator equal to end().
    return HxUtil::CIterator<const ITVPair>(new CITVPairConstIter(this, map_.find(type)));
}
HxUtil::CIterator<ITVPair> CTVPairSet::find(const COID& type) {
    return HxUtil::CIterator<ITVPair>(new CITVPairIter(this, map_.find(type)));
}

CTVPairSet::Map::iterator CTVPairSet::replace(const COID& type, ICodec* value) {
    // Ownership passes to this method at once, so value is not leaked if a later step throws.
    std::unique_ptr<ICodec> owned(value);
    auto it = map_.find(type);
    if (it != map_.end()) {
        if (it->second.get() == value) owned.release(); // the very object being set
        // The old entry has to go first, because emplace leaves an existing key untouched.
        // Iterators standing on the erased entry become invalid; those on other entries stay
        // valid.
        map_.erase(it);
    }
    return map_.emplace(type, std::move(owned)).first;
}

void CTVPairSet::set(const COID& type, ICodec* value) {
    // Called before the map is touched, so the change is reported even if replacing the entry
    // throws.
    changed();
    replace(type, value);
}

HxUtil::IIterator<const ASN1::ITypeValuePair>* CTVPairSet::pairsBegin() const {
    return new CITypeValuePairConstIter(this, map_.cbegin());
}

HxUtil::IIterator<const ASN1::ITypeValuePair>* CTVPairSet::pairsEnd() const {
    return new CITypeValuePairConstIter(this, map_.cend());
}

HxUtil::IIterator<ASN1::ITypeValuePair>* CTVPairSet::insertEmpty(const COID& type) {
    changed();
    // The new entry has a null value until decodeValue on the returned iterator fills it. A value
    // already held under this type is dropped.
    return new CITypeValuePairIter(this, replace(type, nullptr));
}

HxUtil::IIterator<ASN1::ITypeValuePair>* CTVPairSet::Face::addPair(const COID& type) {
    return owner_.insertEmpty(type);
}

void CTVPairSet::decode(BER::CDecoder& decoder) {
    map_.clear();
    changed();
    // The qualified name runs the base class's decode itself and not an override in Face. The set
    // is already empty by now, so a failure does not bring the old pairs back.
    face_.ASN1::ITypeValuePairSet::decode(decoder);
}

// --- CTVPairSetWithEncodingCaching ---

BER::CEncoderRef CTVPairSetWithEncodingCaching::encode() const {
    // While the bytes last read are cached they are written as they came, so an encoding that was
    // signed or hashed is reproduced exactly even if it was not in canonical form.
    if (cached_) return BER::newEncodedEncoder(*cached_);
    return CTVPairSet::encode();
}

void CTVPairSetWithEncodingCaching::decode(BER::CDecoder& decoder) {
    // The whole element is taken from the outer decoder first, then parsed through a second
    // decoder over that copy, so the bytes and the pairs come from the same input.
    HxUtil::CMemBlob der = decoder.readEncoded();
    BER::CDecoder own(der);
    CTVPairSet::decode(own);
    // Has to be the last step: CTVPairSet::decode reports changed() while it refills the map, and
    // own still reads from der until it returns.
    cached_ = std::move(der);
}

} // namespace HxCrypt

// Collections of structures: SEQUENCE OF, SET OF and SET OF exactly one, with the generic
// codecs over any collection.  These do not wrap failures; the enclosing structure does.
#pragma once
#include <HxCrypt/ASN1/Anything.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxUtil/Iterator.h>

#include <memory>

namespace ASN1 {

// An ordered collection of T owned by its implementation.
template <class T> class ICollectionOf {
public:
    // New iterators owned by the caller.
    virtual HxUtil::IIterator<const T>* begin() const = 0;
    virtual HxUtil::IIterator<const T>* end() const = 0;
    // Appends a new default element and returns it; the collection owns it.
    virtual T* add() = 0;
    T* addNew() { return add(); }

protected:
    ~ICollectionOf() = default;
};

// Calls f with each element in iteration order.
template <class T, class F> void ForEach(const ICollectionOf<T>& c, F&& f) {
    std::unique_ptr<HxUtil::IIterator<const T>> it(c.begin()), end(c.end());
    for (; !it->Equals(end.get()); it->Next())
        f(it->Get());
}

template <class T> BER::CEncoderRef encodeSequenceOf(const ICollectionOf<T>& c) {
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    ForEach(c, [&](const T& e) { BER::addToConstructed(seq, e.encode()); });
    BER::CEncoderRef out;
    BER::flattenEncoder(out, seq);
    return out;
}

template <class T> void decodeSequenceOf(ICollectionOf<T>& c, BER::CDecoder& d) {
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore())
        c.add()->decode(d);
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

template <class T> BER::CEncoderRef encodeSetOf(const ICollectionOf<T>& c) {
    BER::CSetEncoder set;
    BER::newSetEncoder(set);
    ForEach(c, [&](const T& e) { BER::addToSet(set, e.encode()); });
    BER::CEncoderRef out;
    BER::flattenEncoder(out, set);
    return out;
}

template <class T> void decodeSetOf(ICollectionOf<T>& c, BER::CDecoder& d) {
    d.beginConstructed(BER::kUniversal, BER::kTagSet);
    while (d.hasMore())
        c.add()->decode(d);
    d.endConstructed(BER::kUniversal, BER::kTagSet);
}

template <class T> class ISequenceOf : public ICollectionOf<T> {
public:
    virtual BER::CEncoderRef encodeSequence() const { return encodeSequenceOf(*this); }
    virtual void decodeSequence(BER::CDecoder& d) { decodeSequenceOf(*this, d); }

protected:
    ~ISequenceOf() = default;
};

template <class T> class ISetOf : public ICollectionOf<T> {
public:
    virtual BER::CEncoderRef encodeSet() const { return encodeSetOf(*this); }
    virtual void decodeSet(BER::CDecoder& d) { decodeSetOf(*this, d); }

protected:
    ~ISetOf() = default;
};

// A value inside a SET of exactly one element (the values field of an attribute).
template <class T = IAnything> class ISetOfOne : public T {
public:
    virtual BER::CEncoderRef encodeSet() const {
        BER::CSetEncoder set;
        BER::newSetEncoder(set);
        BER::addToSet(set, this->encode());
        BER::CEncoderRef out;
        BER::flattenEncoder(out, set);
        return out;
    }
    virtual void decodeSet(BER::CDecoder& d) {
        d.beginConstructed(BER::kUniversal, BER::kTagSet);
        this->decode(d);
        d.endConstructed(BER::kUniversal, BER::kTagSet);
    }
};

} // namespace ASN1

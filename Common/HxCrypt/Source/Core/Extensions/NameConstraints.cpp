// nameConstraints.
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Extensions/NameConstraints.h>

namespace HxCrypt {

namespace {
using Names = CNameConstraints::Names;
using Iter = HxUtil::CSTLIterator<const CGeneralName, Names::iterator, ElementAs<CGeneralName>>;

// The raw iterators are taken from a non-const list, while the accessors below are const. Iter
// hands out const names, so callers still cannot change them.
Names& Writable(const Names& names) {
    return const_cast<Names&>(names);
}

// GeneralSubtrees under the implicit tag, each subtree with its base only; nothing when the
// list is empty.
BER::CEncoderRef Subtrees(const Names& names, uint32_t number) {
    // An empty list must give no field at all, rather than a tagged empty sequence.
    if (names.empty()) return BER::newEncoderRef();
    BER::CSequenceEncoder seq;
    BER::newSequenceEncoder(seq);
    // Each base gets a sequence of its own, the GeneralSubtree, even though it is the sole member.
    for (const CGeneralName* name : names)
        BER::addToConstructed(seq, BER::newFlatSequence({name->encode()}));
    BER::CEncoderRef out;
    BER::flattenEncoder(out, seq);
    return BER::newImplicitTagger(out, number, BER::kContext);
}

// Appends the base of every subtree; minimum and maximum are read and dropped.
void ReadSubtrees(BER::CDecoder& d, uint32_t number, Names& into) {
    // The tag has to be mapped to SEQUENCE first, as beginConstructed below expects the universal
    // tag.
    d.implicitTag(BER::kContext, number, BER::kUniversal, BER::kTagSequence);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    while (d.hasMore()) {
        d.beginConstructed(BER::kUniversal, BER::kTagSequence);
        auto name = std::make_unique<CGeneralName>(d.readEncoded());
        // Up to two elements may follow the base. The hasMore() test lets either or both be
        // missing.
        for (int i = 0; i < 2 && d.hasMore(); ++i)
            d.readEncoded();
        d.endConstructed(BER::kUniversal, BER::kTagSequence);
        // The list receives its own copy made with HostNew; the object read above is released at
        // the end of the pass.
        into.push_back(HxUtil::HostNew<CGeneralName>(*name));
    }
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}
} // namespace

// Permitted subtrees go under [0] and excluded ones under [1], the numbers and order decode()
// looks for.
BER::CEncoderRef CNameConstraints::encode() const {
    return BER::newFlatSequence({Subtrees(permitted_, 0), Subtrees(excluded_, 1)});
}

void CNameConstraints::decode(const HxUtil::IConstMem& der) {
    BER::CDecoder d(der);
    d.beginConstructed(BER::kUniversal, BER::kTagSequence);
    // Either field may be missing. [0] has to be tried before [1], since the decoder moves forward
    // through the sequence.
    if (d.hasMore() && d.currentRecord().number == 0) ReadSubtrees(d, 0, permitted_);
    if (d.hasMore() && d.currentRecord().number == 1) ReadSubtrees(d, 1, excluded_);
    d.endConstructed(BER::kUniversal, BER::kTagSequence);
}

// The caller owns the returned iterator. It points into this object's list, so the object must
// outlive it, and it is to be compared with permittedEnd() of the same object.
CNameConstraints::Iterator* CNameConstraints::permittedBegin() const {
    return new Iter(Writable(permitted_).RawBegin());
}
CNameConstraints::Iterator* CNameConstraints::permittedEnd() const {
    return new Iter(Writable(permitted_).RawEnd());
}
// Follows the same ownership and lifetime rules as permittedBegin(), but over the excluded list,
// so it pairs with excludedEnd().
CNameConstraints::Iterator* CNameConstraints::excludedBegin() const {
    return new Iter(Writable(excluded_).RawBegin());
}
CNameConstraints::Iterator* CNameConstraints::excludedEnd() const {
    return new Iter(Writable(excluded_).RawEnd());
}

} // namespace HxCrypt

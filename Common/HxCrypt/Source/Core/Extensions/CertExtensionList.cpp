// The extensions list of certificates.
#include <HxCrypt/Extensions/CertExtensionList.h>
#include <HxUtil/Exception.h>

namespace HxCrypt {

namespace {

using List = ExtensionsImpl::List;
using ConstIt =
    HxUtil::CSTLIterator<const IExtension, List::const_iterator, HxUtil::double_dereference>;
using MutableIt = HxUtil::CSTLIterator<IExtension, List::iterator, HxUtil::double_dereference>;

// The codec view of an extension.
struct CodecDeref {
    // The list stores owning pointers, so one dereference of the iterator gives the pointer and
    // the arrow then reaches the extension whose codec() is returned.
    template <class T, class It> static T& Get(const It& it) { return (*it)->codec(); }
};
using CodecIt =
    HxUtil::CSTLIterator<const X509::ICertExtension, List::const_reverse_iterator, CodecDeref>;

} // namespace

// The value is cloned so that the two extensions share no codec; a null value stays null. face_ is
// bound to the new object because a Face works through its owner_, and a face taken from the other
// extension would read and write that one's value.
ExtensionsImpl::SingleExtension::SingleExtension(const SingleExtension& other)
    : HxUtil::CBase(), IExtension(), type_(other.type_), critical_(other.critical_),
      value_(other.value_ ? other.value_->clone() : nullptr), face_(*this) {}

BER::CEncoderRef ExtensionsImpl::SingleExtension::Face::getValue() const {
    return owner_.value_ ? owner_.value_->encode() : BER::newEncoderRef();
}

// A codec that is already present decodes in place and so keeps its concrete type. Without one,
// the encoded element is kept as it stands in a CDumbCodec.
void ExtensionsImpl::SingleExtension::Face::setValue(BER::CDecoder& value) {
    if (owner_.value_)
        owner_.value_->decodeFrom(value);
    else
        owner_.value_ = std::make_unique<CDumbCodec>(value.readEncoded());
}

ExtensionsImpl::ExtensionsImpl(const ExtensionsImpl& other)
    : HxUtil::CBase(), IExtensions(), collection_(*this) {
    // Appending keeps the source order; add() puts elements at the front, so using it here would
    // reverse the copy.
    for (const auto& e : other.list_)
        list_.push_back(std::make_unique<SingleExtension>(*e));
}

// Runs from the newest extension to the oldest, since add() inserts at the front.
IExtensions::ConstIterator ExtensionsImpl::begin() const {
    return ConstIterator(new ConstIt(list_.cbegin()));
}

IExtensions::ConstIterator ExtensionsImpl::end() const {
    return ConstIterator(new ConstIt(list_.cend()));
}

// With several extensions of one type, the one added last is found. A miss gives the same position
// as mutableEnd(), which erase() refuses.
IExtensions::Iterator ExtensionsImpl::find(const COID& type) {
    for (auto it = list_.begin(); it != list_.end(); ++it)
        if ((*it)->getType() == type) return Iterator(new MutableIt(it));
    return mutableEnd();
}

IExtensions::Iterator ExtensionsImpl::mutableEnd() {
    return Iterator(new MutableIt(list_.end()));
}

IExtensions::Iterator ExtensionsImpl::add(const COID& type, bool critical, const ICodec& value) {
    return add(type, critical, value.clone());
}

// Takes ownership of value, so the caller must not delete it. No check is made for an extension of
// the same type already in the list.
IExtensions::Iterator ExtensionsImpl::add(const COID& type, bool critical, ICodec* value) {
    std::unique_ptr<ICodec> owned(value);
    list_.push_front(std::make_unique<SingleExtension>(type, critical, owned.release()));
    return Iterator(new MutableIt(list_.begin()));
}

// The position must come from this list. A null iterator, another iterator class or the end
// position throws before the list is touched.
void ExtensionsImpl::erase(const Iterator& position) {
    auto* it = dynamic_cast<const MutableIt*>(position.Get());
    if (!it || it->Position() == list_.end())
        throw HxUtil::SimpleException(0x10000008u, "Certificate", 118);
    list_.erase(it->Position());
}

// Walks the list backwards, which gives the order of insertion: after adding A and then B, begin()
// starts at B but this starts at A. The caller owns the returned iterator.
HxUtil::IIterator<const X509::ICertExtension>* ExtensionsImpl::codecBegin() const {
    return new CodecIt(list_.crbegin());
}

HxUtil::IIterator<const X509::ICertExtension>* ExtensionsImpl::codecEnd() const {
    return new CodecIt(list_.crend());
}

// The returned pointer refers to an extension the list still owns, and is valid until that
// extension is removed.
X509::ICertExtension* ExtensionsImpl::addEmpty() {
    list_.push_front(std::make_unique<SingleExtension>());
    return &list_.front()->codec();
}

} // namespace HxCrypt

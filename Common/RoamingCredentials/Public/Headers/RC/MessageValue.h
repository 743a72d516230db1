// The shape every message value class shares: it owns one implementation object, copies by
// cloning it and assigns by copy and swap; and Owned, a child a message owns and deep-copies.
#pragma once
#include <HxUtil/Base.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/HolderPtr.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>

#include <utility>

#include "RC/SoapTypes.h"

namespace RC {

template <class Impl> class MessageValue : public virtual HxUtil::CBase, public HxUtil::PImpl<Impl> {
public:
    explicit MessageValue(Impl* impl) : HxUtil::PImpl<Impl>(impl) {}
    MessageValue(const MessageValue& other)
        : HxUtil::CBase(), HxUtil::PImpl<Impl>(HxUtil::HostNew<Impl>(*other.get())) {}
    MessageValue& operator=(const MessageValue& other) {
        if (this != &other) {
            HxUtil::PImpl<Impl> copy(HxUtil::HostNew<Impl>(*other.get()));
            HxUtil::PImpl<Impl>::operator=(std::move(copy));
        }
        return *this;
    }
    virtual ~MessageValue() = default;

protected:
    Impl& d() { return *this->get(); }
    const Impl& d() const { return *this->get(); }
};

// An optional child owned by its parent; copies are deep, null stays null.
template <class T> class Owned : public HxUtil::CHolderPtr<T> {
public:
    Owned() = default;
    explicit Owned(T* p) : HxUtil::CHolderPtr<T>(p) {}
    Owned(const Owned& other) : HxUtil::CHolderPtr<T>(other ? new T(*other) : nullptr) {}
    Owned& operator=(const Owned& other) {
        if (this != &other) this->reset(other ? new T(*other) : nullptr);
        return *this;
    }
};

// A polymorphic position in a message's list.
template <class T> HxUtil::CIterator<const T> PositionIn(typename HxUtil::STLVector<T>::const_iterator it) {
    using It = typename HxUtil::STLVector<T>::const_iterator;
    return HxUtil::CIterator<const T>(new HxUtil::CSTLIterator<const T, It>(it));
}

// A new generated copy, in the context, of what value's ToSoap wrote.
template <class T, class V> T* NewCopyOf(soap* context, T* (*allocate)(soap*, int), V& value) {
    T* copy = SoapNew(context, allocate);
    *copy = *value.ToSoap();
    return copy;
}

} // namespace RC

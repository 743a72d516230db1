// The shape every message value class shares: it owns one implementation object, copies by
// cloning it and assigns by copy and swap; and Owned, a child a message owns and deep-copies.
#pragma once
#include <HxUtil/Base.h>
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
template <class T> class Owned {
public:
    Owned() = default;
    explicit Owned(T* p) : p_(p) {}
    Owned(const Owned& other) : p_(other.p_ ? new T(*other.p_) : nullptr) {}
    Owned& operator=(const Owned& other) {
        if (this != &other) {
            Owned copy(other);
            std::swap(p_, copy.p_);
        }
        return *this;
    }
    ~Owned() { delete p_; }
    void reset(T* p = nullptr) {
        T* old = std::exchange(p_, p);
        delete old;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A new generated copy, in the context, of what value's ToSoap wrote.
template <class T, class V> T* NewCopyOf(soap* context, T* (*allocate)(soap*, int), V& value) {
    T* copy = SoapNew(context, allocate);
    *copy = *value.ToSoap();
    return copy;
}

} // namespace RC

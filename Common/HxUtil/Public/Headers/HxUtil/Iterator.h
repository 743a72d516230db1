// Polymorphic iterators: a producer hands out an IIterator; CIterator is its copyable value
// handle (each copy owns its own clone); CSTLIterator adapts a standard iterator through a
// dereference policy; CIterator_if filters another iterator by a predicate.
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/VirtualDestructor.h"

#include <cstdint>
#include <utility>

namespace HxUtil {

template <class T> class IIterator : public VirtualDestructor {
public:
    // A new iterator of the same concrete type at the same position; the caller owns it.
    virtual IIterator* Clone() const = 0;
    virtual T& Get() const = 0;
    // Same concrete type and same position; false for null or a foreign iterator.
    virtual bool Equals(const IIterator* other) const = 0;
    virtual void Next() = 0;
};

// Dereference policies of CSTLIterator.
struct dereference {
    template <class T, class It> static T& Get(const It& it) { return *it; }
};
// The element of a pointer list: a stored untyped pointer.
struct CPtrListDereferencer {
    template <class T, class It> static T& Get(const It& it) { return *static_cast<T*>(*it); }
};
// The pointed-at object, cast at run time (std::bad_cast when it is not a T).
struct dynamic_cast_dereference {
    template <class T, class It> static T& Get(const It& it) { return dynamic_cast<T&>(**it); }
};
// Through two levels of pointers.
struct double_dereference {
    template <class T, class It> static T& Get(const It& it) { return **it; }
};

template <class T, class It, class Deref = dereference>
class CSTLIterator : public CBase, public IIterator<T> {
public:
    explicit CSTLIterator(It it) : it_(std::move(it)) {}

    IIterator<T>* Clone() const override { return new CSTLIterator(*this); }
    T& Get() const override { return Deref::template Get<T>(it_); }
    bool Equals(const IIterator<T>* other) const override {
        auto* same = dynamic_cast<const CSTLIterator*>(other);
        return same && same->it_ == it_;
    }
    void Next() override { ++it_; }

    const It& Position() const { return it_; }

private:
    It it_;
};

template <class T> class CIterator {
public:
    CIterator() noexcept = default;
    // Adopts iterator.
    explicit CIterator(IIterator<T>* iterator) noexcept : it_(iterator) {}
    CIterator(const CIterator& other) : it_(other.it_ ? other.it_->Clone() : nullptr) {}
    CIterator(CIterator&& other) noexcept : it_(std::exchange(other.it_, nullptr)) {}
    CIterator& operator=(const CIterator& other) {
        if (this != &other) {
            IIterator<T>* copy = other.it_ ? other.it_->Clone() : nullptr;
            delete std::exchange(it_, copy);
        }
        return *this;
    }
    CIterator& operator=(CIterator&& other) noexcept {
        std::swap(it_, other.it_);
        return *this;
    }
    ~CIterator() { delete it_; }

    T& operator*() const { return it_->Get(); }
    T* operator->() const { return &it_->Get(); }
    CIterator& operator++() {
        it_->Next();
        return *this;
    }
    CIterator operator++(int) {
        CIterator old(*this);
        it_->Next();
        return old;
    }
    // Two null handles are equal; otherwise the held iterators' Equals.
    bool operator==(const CIterator& other) const {
        if (!it_ || !other.it_) return it_ == other.it_;
        return it_ == other.it_ || it_->Equals(other.it_);
    }

    IIterator<T>* Get() const { return it_; }

private:
    IIterator<T>* it_ = nullptr;
};

// The number of steps from current to end.
template <class T> uint32_t Distance(const CIterator<T>& current, const CIterator<T>& end) {
    if (current.Get() == end.Get()) return 0;
    uint32_t n = 0;
    for (CIterator<T> it(current); !(it == end); ++it)
        ++n;
    return n;
}

// Yields the elements of [current, end) for which pred holds.  The constructor moves to the
// first such element; Next advances at least once, then to the next match or the end.
template <class T, class Pred> class CIterator_if : public CBase, public IIterator<T> {
public:
    CIterator_if(CIterator<T> current, CIterator<T> end, Pred pred)
        : current_(std::move(current)), end_(std::move(end)), pred_(std::move(pred)) {
        Skip();
    }

    IIterator<T>* Clone() const override { return new CIterator_if(*this); }
    T& Get() const override { return *current_; }
    bool Equals(const IIterator<T>* other) const override {
        auto* same = dynamic_cast<const CIterator_if*>(other);
        return same && same->end_ == end_ && same->current_ == current_;
    }
    void Next() override {
        ++current_;
        Skip();
    }
    // The underlying position the filter is at.
    const CIterator<T>& Current() const { return current_; }

private:
    void Skip() {
        while (!(current_ == end_) && !pred_(*current_))
            ++current_;
    }

    CIterator<T> current_, end_;
    Pred pred_;
};

} // namespace HxUtil

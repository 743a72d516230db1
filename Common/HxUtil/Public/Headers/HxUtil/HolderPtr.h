// Owning holders: CHolderPtr (one owner), VirtualHolderPtr (a holder deletable through an
// interface pointer), CAutoPtr (a pointer with its own destroy procedure), and ClonePtr.
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/VirtualDestructor.h"

#include <utility>

namespace HxUtil {

// Holds objects made with HostNew.
template <class T> class CHolderPtr {
public:
    CHolderPtr() noexcept = default;
    explicit CHolderPtr(T* p) noexcept : p_(p) {}
    CHolderPtr(CHolderPtr&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    CHolderPtr& operator=(CHolderPtr&& other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    CHolderPtr(const CHolderPtr&) = delete;
    CHolderPtr& operator=(const CHolderPtr&) = delete;
    ~CHolderPtr() { reset(); }

    // Destroys the held object (unless it is p itself) and holds p.
    void reset(T* p = nullptr) noexcept {
        if (p == p_) return;
        Destroy(std::exchange(p_, p));
    }
    T* release() noexcept { return std::exchange(p_, nullptr); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

template <class T> class VirtualHolderPtr : public VirtualDestructor, public CHolderPtr<T> {
public:
    using CHolderPtr<T>::CHolderPtr;
};

template <class T> void deleteDestroyProc(T* p) {
    delete p;
}

// Destroy is called on the held pointer when the holder owns it (set for any non-null
// pointer given to it).
template <class P, void (*DestroyProc)(P)> class CAutoPtr {
public:
    CAutoPtr() noexcept = default;
    explicit CAutoPtr(P p) noexcept : owned_(p != nullptr), p_(p) {}
    CAutoPtr(CAutoPtr&& other) noexcept : owned_(other.owned_), p_(other.p_) {
        other.owned_ = false;
        other.p_ = nullptr;
    }
    CAutoPtr& operator=(CAutoPtr&& other) noexcept {
        std::swap(owned_, other.owned_);
        std::swap(p_, other.p_);
        return *this;
    }
    CAutoPtr(const CAutoPtr&) = delete;
    CAutoPtr& operator=(const CAutoPtr&) = delete;
    ~CAutoPtr() { Free(); }

    void set(P p) {
        if (p == p_) return;
        Free();
        p_ = p;
        owned_ = p != nullptr;
    }
    P release() noexcept {
        owned_ = false;
        return std::exchange(p_, nullptr);
    }
    P get() const { return p_; }
    bool owned() const { return owned_; }

private:
    void Free() {
        if (owned_) DestroyProc(p_);
        owned_ = false;
        p_ = nullptr;
    }

    bool owned_ = false;
    P p_ = nullptr;
};

// dest becomes source->Clone(), or null when source is null.
template <class T, class S> void ClonePtr(T*& dest, const S* source) {
    dest = source ? source->Clone() : nullptr;
}

} // namespace HxUtil

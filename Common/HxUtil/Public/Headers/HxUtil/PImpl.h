// Implementation pointers.  PImpl owns its implementation alone; COWPImpl shares one
// implementation between copies until a holder asks to write while others share it.
// Implementations are made with HostNew (Base.h).
#pragma once
#include "HxUtil/Base.h"
#include "HxUtil/HolderPtr.h"
#include "HxUtil/RefCount.h"

#include <utility>

namespace HxUtil {

// The owned, unshared implementation: moves, never copies.
template <class T> class PImpl : public CHolderPtr<T> {
public:
    using CHolderPtr<T>::CHolderPtr;
};

template <class T> class COWPImpl {
public:
    struct Innards : CBase, CRefCount {
        explicit Innards(T* p) noexcept : impl(p) {}
        ~Innards() override { Destroy(impl); }
        Innards(const Innards&) = delete;
        Innards& operator=(const Innards&) = delete;
        T* impl;
    };

    // Takes ownership of impl (also when the allocation of the innards fails).
    explicit COWPImpl(T* impl) : innards_(Adopt(impl)) {}
    COWPImpl(const COWPImpl& other) : innards_(ShareOrClone(other.innards_)) {}
    COWPImpl& operator=(const COWPImpl& other) {
        if (this != &other) {
            COWPImpl copy(other);
            std::swap(innards_, copy.innards_);
        }
        return *this;
    }
    ~COWPImpl() { Drop(innards_); }

    const T* get() const { return innards_->impl; }
    const T* operator->() const { return innards_->impl; }
    const T& operator*() const { return *innards_->impl; }

    // Write access: a shared implementation is first replaced by a private, unshareable clone.
    T* writable() {
        if (innards_->RefCount() > 1) {
            Innards* mine = Clone(*innards_->impl);
            mine->SetShareable(false);
            // Others still hold the shared innards, so this release never frees them.
            std::exchange(innards_, mine)->Release();
        }
        return innards_->impl;
    }

    int32_t RefCount() const { return innards_->RefCount(); }
    bool IsShareable() const { return innards_->IsShareable(); }

private:
    static Innards* Adopt(T* impl) {
        Innards* in;
        try {
            in = new Innards(impl);
        } catch (...) {
            Destroy(impl);
            throw;
        }
        in->AddRef();
        return in;
    }
    static Innards* Clone(const T& impl) { return Adopt(HostNew<T>(impl)); }
    static Innards* ShareOrClone(Innards* source) {
        if (!source->IsShareable()) return Clone(*source->impl);
        source->AddRef();
        return source;
    }
    static void Drop(Innards* in) noexcept {
        if (in->Release() <= 0) delete in;
    }

    Innards* innards_;
};

} // namespace HxUtil

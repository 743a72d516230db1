// Object traits: the clone of an object by its copy constructor, and lazily computed
// members.  A member cache is bound once by its owner and computes its value on the first
// read through an owner's member function that answers a new value box (HostNew) or null.
#pragma once
#include "HxUtil/Base.h"

#include <type_traits>

namespace HxUtil {

template <class T> T* CloneObject(const T& source) {
    return HostNew<T>(source);
}

// Raises 0x1000000B: an object used before it was made usable (a member cache read before
// it was bound, a value whose construction or decoding failed).
[[noreturn]] void ThrowNotValid();
// Raises 0x1000000B when the validity flag is clear.
inline void RequireValid(bool valid) {
    if (!valid) ThrowNotValid();
}

template <class V> class CBaseCache {
public:
    CBaseCache() = default;
    CBaseCache(const CBaseCache&) = delete;
    CBaseCache& operator=(const CBaseCache&) = delete;
    virtual ~CBaseCache() { Release(); }

    virtual V* Compute() = 0;

    // The held box, or a freshly computed one (which may be null: then the next read
    // computes again).
    V* Get() {
        if (caching_ && box_) return box_;
        V* fresh = Compute();
        Release();
        box_ = fresh;
        return box_;
    }
    bool Holds() const { return box_ != nullptr; }

private:
    void Release() noexcept {
        if (!box_) return;
        if constexpr (std::is_pointer_v<V>) Destroy(*box_);
        Destroy(box_);
        box_ = nullptr;
    }

    V* box_ = nullptr;
    bool caching_ = true;

protected:
    bool bound_ = false;
};

template <class Owner, class V> class CMemberCache : public CBaseCache<V> {
public:
    using Method = V* (Owner::*)() const;

    void Bind(const Owner* owner, Method method) {
        owner_ = owner;
        method_ = method;
        this->bound_ = true;
    }

    V* Compute() override {
        RequireValid(this->bound_);
        return (owner_->*method_)();
    }

private:
    const Owner* owner_ = nullptr;
    Method method_ = nullptr;
};

} // namespace HxUtil

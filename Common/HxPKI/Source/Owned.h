// Owning lists of polymorphic elements, copied by cloning each element, and the exchange of
// implementation pointers.
#pragma once
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/PtrList.h>

#include <utility>

namespace HxPKI {

// Clone() answers a new element owned by the caller; for sessions a base pointer, which is
// converted back to T (a clone of another class is kept as null).
template <class T> T* CloneElement(const T& element) {
    auto* copy = element.Clone();
    T* typed = dynamic_cast<T*>(copy);
    if (!typed) delete copy;
    return typed;
}

template <class T> class ClonedList : public HxUtil::CBase {
public:
    ClonedList() = default;
    ClonedList(const ClonedList& other) {
        for (const T* e : other.list_)
            list_.push_back(e ? CloneElement(*e) : nullptr);
    }
    ClonedList& operator=(const ClonedList&) = delete;

    // Takes ownership of element.
    void Add(T* element) { list_.push_back(element); }
    void AddClone(const T& element) { list_.push_back(CloneElement(element)); }
    // Deletes every element for which pred holds.
    template <class Pred> void EraseIf(Pred pred) {
        for (auto it = list_.RawBegin(); it != list_.RawEnd();) {
            const T* e = static_cast<T*>(*it);
            it = e && pred(*e) ? list_.erase(it) : std::next(it);
        }
    }
    template <class U = T> HxUtil::CIterator<U> Begin() const {
        return list_.template IterBegin<U>();
    }
    template <class U = T> HxUtil::CIterator<U> End() const { return list_.template IterEnd<U>(); }
    std::size_t size() const { return list_.size(); }

private:
    HxUtil::CPtrList<T> list_{true};
};

// Deletes the results whose cabinet equals the given one (by the host's comparison).
template <class T> void EraseEqualCab(ClonedList<T>& list, const HxUtil::CCab& cab) {
    const HxUtil::CCab copy(cab);
    list.EraseIf([&](const T& e) { return e.GetCab().IsEqual(copy); });
}

template <class T> void SwapImpl(HxUtil::PImpl<T>& a, HxUtil::PImpl<T>& b) noexcept {
    T* mine = a.release();
    a.reset(b.release());
    b.reset(mine);
}

} // namespace HxPKI

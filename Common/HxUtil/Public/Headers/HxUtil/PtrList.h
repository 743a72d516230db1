// CPtrList: a list of element pointers that owns its elements (or only refers to them).
// An owning list destroys each element exactly once, on erase or with the list.  Elements
// of an owning list are made with HostNew.
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/Iterator.h"
#include "HxUtil/ObjectTraits.h"
#include "HxUtil/OutputIterator.h"

#include <cstddef>
#include <iterator>
#include <utility>

namespace HxUtil {

// A standard iterator over a pointer list that yields T pointers.
template <class T> class CPtrListFastIter {
public:
    using Raw = typename STLList<void*>::const_iterator;
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T* const*;
    using reference = T*;

    CPtrListFastIter() = default;
    explicit CPtrListFastIter(Raw it) : it_(it) {}
    T* operator*() const { return static_cast<T*>(*it_); }
    T* operator->() const { return **this; }
    CPtrListFastIter& operator++() {
        ++it_;
        return *this;
    }
    CPtrListFastIter operator++(int) { return CPtrListFastIter(it_++); }
    CPtrListFastIter& operator--() {
        --it_;
        return *this;
    }
    bool operator==(const CPtrListFastIter& other) const { return it_ == other.it_; }
    Raw raw() const { return it_; }

private:
    Raw it_{};
};

template <class T> class CPtrList : public CBase {
public:
    using List = STLList<void*>;
    using iterator = List::iterator;
    using const_iterator = CPtrListFastIter<T>;

    explicit CPtrList(bool owns = true) : list_(HostNew<List>()), owns_(owns) {}
    // A copy owns clones of the elements.
    CPtrList(const CPtrList& other) : CPtrList(true) {
        for (T* e : other)
            push_back(CloneObject(*e));
    }
    CPtrList& operator=(const CPtrList&) = delete;
    ~CPtrList() {
        clear();
        Destroy(list_);
    }

    bool Owns() const { return owns_; }
    std::size_t size() const { return list_->size(); }
    bool empty() const { return list_->empty(); }
    T* front() const { return static_cast<T*>(list_->front()); }
    T* back() const { return static_cast<T*>(list_->back()); }

    const_iterator begin() const { return const_iterator(list_->cbegin()); }
    const_iterator end() const { return const_iterator(list_->cend()); }
    iterator RawBegin() { return list_->begin(); }
    iterator RawEnd() { return list_->end(); }

    // Inserts before position; when the insertion fails an owning list destroys element.
    iterator insert(iterator position, T* element) {
        try {
            return list_->insert(position, element);
        } catch (...) {
            if (owns_) Destroy(element);
            throw;
        }
    }
    void push_back(T* element) { insert(list_->end(), element); }
    void push_front(T* element) { insert(list_->begin(), element); }

    iterator erase(iterator position) {
        T* element = static_cast<T*>(*position);
        iterator next = list_->erase(position);
        if (owns_) Destroy(element);
        return next;
    }
    iterator erase(iterator first, iterator last) {
        while (first != last)
            first = erase(first);
        return first;
    }
    void clear() { erase(list_->begin(), list_->end()); }
    // Exchanges the elements (and ownership) of the two lists; nothing is copied.
    void swap(CPtrList& other) noexcept {
        std::swap(list_, other.list_);
        std::swap(owns_, other.owns_);
    }

    // The first position whose element satisfies pred (given a const T&), or RawEnd().
    template <class Pred> iterator RawFindIf(Pred pred) {
        iterator it = list_->begin();
        while (it != list_->end() && !pred(*static_cast<const T*>(*it)))
            ++it;
        return it;
    }

    // Polymorphic iterators over the elements (as U, a base or the element type itself).
    template <class U = T> CIterator<U> IterBegin() const {
        return CIterator<U>(
            new CSTLIterator<U, List::const_iterator, CPtrListDereferencer>(list_->cbegin()));
    }
    template <class U = T> CIterator<U> IterEnd() const {
        return CIterator<U>(
            new CSTLIterator<U, List::const_iterator, CPtrListDereferencer>(list_->cend()));
    }

private:
    List* list_;
    bool owns_;
};

// An inserter into a pointer list puts a new heap object made from the element.
template <class U> struct InsertTraits<CPtrList<U>> {
    template <class E>
    static typename CPtrList<U>::iterator
    Insert(CPtrList<U>& c, typename CPtrList<U>::iterator position, const E& element) {
        return c.insert(position, HostNew<U>(element));
    }
    static typename CPtrList<U>::iterator End(CPtrList<U>& c) { return c.RawEnd(); }
};

} // namespace HxUtil

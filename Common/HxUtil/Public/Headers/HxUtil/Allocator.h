// The allocator of the libraries' standard containers: host memory.
#pragma once
#include "HxUtil/Base.h"

#include <cstddef>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace HxUtil {

template <class T> class CAllocator {
public:
    using value_type = T;

    CAllocator() noexcept = default;
    // Node containers such as std::list and std::map rebind the allocator to their node type
    // through this conversion; with no state, nothing is carried over.
    template <class U> CAllocator(const CAllocator<U>&) noexcept {}

    // HostCalloc throws std::bad_alloc when it fails, so a container never receives null.
    T* allocate(std::size_t n) { return static_cast<T*>(HostCalloc(n, sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { HostFree(p); }

    // Any instance may free another's blocks, which lets moves and swaps hand over storage without
    // copying elements.
    template <class U> bool operator==(const CAllocator<U>&) const noexcept { return true; }
};

using STLBasicString = std::basic_string<char, std::char_traits<char>, CAllocator<char>>;
template <class T> using STLList = std::list<T, CAllocator<T>>;
template <class T> using STLVector = std::vector<T, CAllocator<T>>;
template <class T, class Less = std::less<T>> using STLSet = std::set<T, Less, CAllocator<T>>;
template <class K, class V, class Less = std::less<K>>
using STLMap = std::map<K, V, Less, CAllocator<std::pair<const K, V>>>;

} // namespace HxUtil

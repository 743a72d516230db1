// Host-memory allocation of objects.  Classes derived from CBase live in host memory;
// HostNew and Destroy make and destroy any object so that allocation and release match.
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace HxUtil {

class CBase {
public:
    // A request the host refuses throws SimpleException 0x10000002.
    static void* operator new(std::size_t size);
    static void* operator new[](std::size_t size);
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) noexcept;
    static void operator delete[](void* block) noexcept;
    static void operator delete(void*, void*) noexcept {}
};

// Zero-filled host storage for count objects of size bytes; throws std::bad_alloc.
void* HostCalloc(std::size_t count, std::size_t size);
void HostFree(void* block) noexcept;

// Objects of CBase classes and of polymorphic classes are made with new and deleted
// through their (virtual) destructor; other objects are built in zero-filled host storage.
template <class T>
inline constexpr bool kDeletedByDelete =
    std::is_base_of_v<CBase, T> || std::has_virtual_destructor_v<T>;

template <class T, class... Args> T* HostNew(Args&&... args) {
    if constexpr (kDeletedByDelete<T>) {
        return new T(std::forward<Args>(args)...);
    } else {
        void* place = HostCalloc(1, sizeof(T));
        try {
            return ::new (place) T(std::forward<Args>(args)...);
        } catch (...) {
            HostFree(place);
            throw;
        }
    }
}

// Destroys an object made by HostNew (or by new, for the classes above); null does nothing.
template <class T> void Destroy(T* object) noexcept {
    if (!object) return;
    if constexpr (kDeletedByDelete<T>) {
        delete object;
    } else {
        object->~T();
        HostFree(const_cast<std::remove_cv_t<T>*>(object));
    }
}

} // namespace HxUtil

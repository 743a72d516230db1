// Texts that may carry a password, a key or decrypted bytes (message bodies): host memory, and
// every buffer the string lets go of, on growth or release, is wiped first.
#pragma once
#include "HxUtil/Allocator.h"
#include "HxUtil/SecretBytes.h"

#include <string>

namespace HxUtil {

template <class T> class CWipingAllocator : public CAllocator<T> {
public:
    using value_type = T;

    CWipingAllocator() noexcept = default;
    template <class U> CWipingAllocator(const CWipingAllocator<U>&) noexcept {}

    void deallocate(T* p, std::size_t n) noexcept {
        if (p) Cleanse(p, n * sizeof(T));
        HostFree(p);
    }

    template <class U> bool operator==(const CWipingAllocator<U>&) const noexcept { return true; }
};

// The characters a short text keeps in the string object itself are the owner's to wipe:
// WipeText wipes the whole buffer, wherever it is.
using WipedString = std::basic_string<char, std::char_traits<char>, CWipingAllocator<char>>;
inline void WipeText(WipedString& s) {
    Cleanse(s.data(), s.capacity());
    s.clear();
}

} // namespace HxUtil

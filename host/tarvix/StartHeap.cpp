#include "StartHeap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarvix {

void PrepareHeap(size_t bytes) {
    // Every run touches a megabyte or two of heap while the host and the plug-in start.  Taken
    // page by page that is some 250 page faults, each a trip through the kernel (dearer still
    // under a hypervisor); instead the heap is grown by that much once and its pages mapped in
    // one call.  The pad keeps frees from handing those pages back and faulting them again.
    mallopt(M_TOP_PAD, static_cast<int>(bytes));
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(2 * bytes));
    if (void* block = std::malloc(bytes)) {
        const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
        const uintptr_t from = (reinterpret_cast<uintptr_t>(block) + page - 1) & ~(page - 1);
        const uintptr_t to = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(page - 1);
#ifdef MADV_POPULATE_WRITE
        // Kernels without it refuse the advice; the pages are then faulted as they are touched.
        if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#endif
        std::free(block);
    }
    // Large values (signature contents, certificates, CRLs) go back to the system when freed.
    // Left to itself, glibc raises its mapping threshold to the largest block freed so far, so
    // every later copy of a large value stays in the heap and the peak grows with each one.
    mallopt(M_MMAP_THRESHOLD, 256 << 10);
}

} // namespace tarvix

/*
 * Does fixed-point rectangle and matrix arithmetic and keeps growable pointer lists in the host's
 * memory. Rectangles have top above bottom, and matrices are changed in place. List headers, slots
 * and elements come from the host's allocator and must go back to it, not to delete. A failed
 * allocation throws, while a null rectangle, matrix or list makes a call do nothing.
 */
#include "FixedGeometry.h"

#include "HostAccess.h"
#include "HxUtil/Exception.h"

#include <TarvFixedHFT.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

const char* const kSource = "FixedGeometry";

void* HostMalloc(size_t size) {
    return HostEntry<TarvSupport::MallocProc>(gTarvSupportHFT, TarvSupport::kMalloc)(
        static_cast<uint32_t>(size));
}

void* HostRealloc(void* block, size_t size) {
    return HostEntry<TarvSupport::ReallocProc>(gTarvSupportHFT, TarvSupport::kRealloc)(
        block, static_cast<uint32_t>(size));
}

void HostFree(void* block) {
    if (block) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(block);
}

[[noreturn]] void NoMemory(int line) {
    throw HxUtil::SimpleException(kPtrListNoMemory, kSource, line);
}

// Room for n elements: the next multiple of 8 above n, kept when the current capacity is
// at least that and not more than twice it.
void Grow(HostPtrList& list, int32_t n) {
    constexpr int32_t kMax = std::numeric_limits<int16_t>::max();
    if (n > kMax) NoMemory(__LINE__);
    // For n = 8 this gives 16. For n = 32767 the formula gives 32768, and min brings it back to
    // what an int16_t capacity can hold.
    int32_t wanted = std::min(n / 8 * 8 + 8, kMax);
    // With capacity 16 and n = 9, wanted is 16 and the block stays. With capacity 32 and n = 5,
    // wanted is 8, not above 16, so the block shrinks.
    if (wanted <= list.capacity && wanted > list.capacity / 2) return;
    size_t bytes = static_cast<size_t>(wanted) * sizeof(void*);
    void* grown = list.elements ? HostRealloc(list.elements, bytes) : HostMalloc(bytes);
    // Throws before any field of the list has changed.
    if (!grown) NoMemory(__LINE__);
    auto* slots = static_cast<void**>(grown);
    if (wanted > list.capacity) std::fill(slots + list.capacity, slots + wanted, nullptr);
    list.elements = slots;
    list.capacity = static_cast<int16_t>(wanted);
}

TarvFixed Saturated(int64_t v) {
    return static_cast<TarvFixed>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max()));
}

} // namespace

TarvFixed FixedMul(TarvFixed a, TarvFixed b) {
    return HostEntry<TarvSupportFixed::FixedMulProc>(gTarvSupportHFT,
                                                     TarvSupportFixed::kFixedMul)(a, b);
}

// The arguments run left, bottom, right, top, while the structure is filled left, top, right,
// bottom.
void FixedRectSet(TarvFixedRect* r, TarvFixed left, TarvFixed bottom, TarvFixed right,
                  TarvFixed top) {
    if (!r) return;
    *r = TarvFixedRect{left, top, right, bottom};
}

void FixedRectInset(TarvFixedRect* r, TarvFixed dx, TarvFixed dy) {
    if (!r) return;
    r->left += dx;
    r->right -= dx;
    r->top -= dy;
    r->bottom += dy;
}

// Edges that only touch count as meeting: spans 0 to 10 and 10 to 20 give left = right = 10 and
// true. For rectangles that are apart, result still receives the crossed edges. The new rectangle
// is complete before it is stored, so result may be a or b.
bool FixedRectIntersect(TarvFixedRect* result, const TarvFixedRect& a, const TarvFixedRect& b) {
    if (!result) return false;
    *result = TarvFixedRect{std::max(a.left, b.left), std::min(a.top, b.top),
                            std::min(a.right, b.right), std::max(a.bottom, b.bottom)};
    return result->left <= result->right && result->bottom <= result->top;
}

void FixedMatrixSet(TarvFixedMatrix* m, TarvFixed a, TarvFixed b, TarvFixed c, TarvFixed d,
                    TarvFixed h, TarvFixed v) {
    if (!m) return;
    *m = TarvFixedMatrix{a, b, c, d, h, v};
}

// Scales what the matrix puts out, translation included: h = 10 with sx = 2 becomes 20.
// Translating and then scaling therefore differs from the reverse order.
void FixedMatrixScale(TarvFixedMatrix* m, TarvFixed sx, TarvFixed sy) {
    if (!m) return;
    m->a = FixedMul(m->a, sx);
    m->c = FixedMul(m->c, sx);
    m->h = FixedMul(m->h, sx);
    m->b = FixedMul(m->b, sy);
    m->d = FixedMul(m->d, sy);
    m->v = FixedMul(m->v, sy);
}

void FixedMatrixTranslate(TarvFixedMatrix* m, TarvFixed dx, TarvFixed dy) {
    if (!m) return;
    // Summed in 64 bits and clamped, so a shift past the 32-bit range stops at its end instead of
    // wrapping.
    m->h = Saturated(int64_t{m->h} + dx);
    m->v = Saturated(int64_t{m->v} + dy);
}

HostPtrList* HostPtrListNew(HostPtrListPosition position) {
    auto* list = static_cast<HostPtrList*>(HostMalloc(sizeof(HostPtrList)));
    if (!list) NoMemory(__LINE__);
    std::memset(list, 0, sizeof(HostPtrList));
    list->position = position;
    return list;
}

// Frees the slots but not the elements they point to.
void HostPtrListDestroy(HostPtrList* list) {
    if (!list) return;
    HostFree(list->elements);
    HostFree(list);
}

void* HostPtrListNewElement(size_t bytes) {
    void* block = HostMalloc(bytes);
    if (!block) NoMemory(__LINE__);
    std::memset(block, 0, bytes);
    return block;
}

void HostPtrListFreeElement(void* element) {
    HostFree(element);
}

// Each element must be a host block, such as one from HostPtrListNewElement, and stand in the list
// only once.
void HostPtrListDestroyWithElements(HostPtrList* list) {
    if (!list) return;
    for (int16_t i = 0; i < list->count; ++i)
        HostFree(list->elements[i]);
    HostPtrListDestroy(list);
}

int16_t HostPtrListCount(const HostPtrList* list) { return list ? list->count : 0; }

// For a non-null list the index must lie from 0 to count - 1.
void* HostPtrListAt(const HostPtrList* list, int16_t index) {
    return list ? list->elements[index] : nullptr;
}

int16_t HostPtrListInsert(HostPtrList* list, void* element, void* further) {
    if (!list) return 0;
    int16_t at = list->position ? list->position(list, element, further) : list->count;
    // A position of -1 becomes 0, and one past the end becomes count.
    at = std::clamp<int16_t>(at, 0, list->count);
    // Makes the free slot that the move below needs. A list of 32767 asks for 32768 here, and Grow
    // throws with the list unchanged.
    Grow(*list, list->count + 1);
    std::memmove(list->elements + at + 1, list->elements + at,
                 static_cast<size_t>(list->count - at) * sizeof(void*));
    list->elements[at] = element;
    ++list->count;
    return at;
}

// Rectangles and transformation matrices in 16.16 fixed point (0x10000 is 1.0), and a
// growable list of pointers kept in host memory.  Plain structures and free functions: every
// function given a null rectangle, matrix or list does nothing.
#pragma once
#include <TarvPDModelHFT.h>
#include <TarvSigAppearance.h>

#include <cstddef>
#include <cstdint>

using TarvFixed = int32_t;
constexpr TarvFixed kFixedOne = 0x10000;

// The product of two fixed values by the host's multiplication: rounded to the nearest
// 1/65536, halves away from zero, and saturated to the 32-bit range.
TarvFixed FixedMul(TarvFixed a, TarvFixed b);

// Arguments in the order of a PDF rectangle array; stored as left, top, right, bottom.
void FixedRectSet(TarvFixedRect* r, TarvFixed left, TarvFixed bottom, TarvFixed right,
                  TarvFixed top);
// Moves every side inwards: a negative amount widens.
void FixedRectInset(TarvFixedRect* r, TarvFixed dx, TarvFixed dy);
// The overlap of a and b into result; true when it is not inverted (touching edges give a
// zero-width overlap).  A null result stores nothing and answers false.
bool FixedRectIntersect(TarvFixedRect* result, const TarvFixedRect& a, const TarvFixedRect& b);

void FixedMatrixSet(TarvFixedMatrix* m, TarvFixed a, TarvFixed b, TarvFixed c, TarvFixed d,
                    TarvFixed h, TarvFixed v);
// a, c, h scaled by sx; b, d, v by sy.
void FixedMatrixScale(TarvFixedMatrix* m, TarvFixed sx, TarvFixed sy);
// h += dx, v += dy, saturated to the 32-bit range.
void FixedMatrixTranslate(TarvFixedMatrix* m, TarvFixed dx, TarvFixed dy);

struct HostPtrList;
// Where a new element goes in the list (0 to count); further is what the inserter passed on.
using HostPtrListPosition = int16_t (*)(HostPtrList* list, void* element, void* further);

struct HostPtrList {
    int16_t count;
    int16_t capacity;
    HostPtrListPosition position; // null: append
    void** elements;              // capacity slots, null while none were allocated
};

// A failed allocation, and growth past 32767 elements, throw HxUtil::SimpleException with
// kPtrListNoMemory; a list that could not grow is left as it was.
constexpr uint32_t kPtrListNoMemory = 0x10000002;

HostPtrList* HostPtrListNew(HostPtrListPosition position);
void HostPtrListDestroy(HostPtrList* list);
int16_t HostPtrListCount(const HostPtrList* list);
// The caller keeps 0 <= index < count.
void* HostPtrListAt(const HostPtrList* list, int16_t index);
// Inserts element where the position procedure says (at the end without one) and answers
// the index it went to.
int16_t HostPtrListInsert(HostPtrList* list, void* element, void* further = nullptr);
// A zero-filled element record of host memory; a failed allocation throws as above.
void* HostPtrListNewElement(size_t bytes);
void HostPtrListFreeElement(void* element);
// Frees every element with the host's memory release, then destroys the list.
void HostPtrListDestroyWithElements(HostPtrList* list);

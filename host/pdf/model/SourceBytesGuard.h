// The guard over mapped files: a read of a page that the file no longer holds (the file was
// cut shorter under the mapping) would raise SIGBUS. The guard's handler maps a page of zeros
// over the faulting page instead, notes the fault for the mapping, and lets the read go on;
// the document then fails with "changed while it was read" where it hands out what it read.
// Faults outside every guarded mapping go to the handler there was before.
#pragma once
#include <cstddef>

namespace tarv::pdf::guard {

// Guards [base, base + length); the slot to ask and release with, or -1 when every slot is
// taken (the caller then reads the file into memory instead).
int Claim(const void* base, size_t length);
void Release(int slot);
// Whether a read of the slot's mapping faulted since it was claimed.
bool Faulted(int slot);
void MarkFaulted(int slot);

} // namespace tarv::pdf::guard

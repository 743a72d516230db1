// The heap a run starts with.
#pragma once
#include <cstddef>

namespace tarvix {

// Sets the process's heap up before anything is allocated: large blocks go back to the system
// when freed, and the first `bytes` of the heap are mapped at once rather than page by page.
void PrepareHeap(size_t bytes);

} // namespace tarvix

// The image of a signature's state ("ORVQ:sigIconState" 0 to 13) that the properties dialogs,
// the validation alert and the FDF import dialog show.
#pragma once
#include <cstdint>

// The large status image of the state; null outside 0 to 13.
const char* SigStatusIcon(int32_t state);

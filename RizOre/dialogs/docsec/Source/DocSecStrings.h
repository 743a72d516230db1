// The strings both document security dialogs show for the change and print levels.
#pragma once
#include <cstdint>

// The level's string of the table; 0 for a level without one.
int32_t ChangeLevelString(uint32_t level);
int32_t PrintLevelString(uint32_t level);

// What the consoles' windows share: string texts by name, and the row of the Close button.
#pragma once
#include <CHxText.h>
#include <TarvViewsHFT.h>

namespace consoles {

constexpr int32_t kClose = TarvFourCC("clse");

// The plug-in's string of that name (empty when there is none).
CHxText StringNamed(const char* name);
// A one-column row with margins of 20 inside table holding the Close button ("clse") titled
// "IDS_BUTTON_Close" without its "&" marks.
void AddCloseRow(TarvView table);

} // namespace consoles

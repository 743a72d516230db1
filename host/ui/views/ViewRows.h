// Rows of the viewer's list views chosen by what they show, as the user picks them.
#pragma once
#include <TarvViewsHFT.h>

#include <string>

namespace tarv::host::ui::views {

// The user selects, alone, the first row of the list with a cell showing text; the
// selection procedure hears of it once.  Throws std::invalid_argument when no row shows it.
void SelectRowByText(TarvView list, const std::string& text);
// The user double-clicks the first row with a cell showing text (selected alone first).
void DoubleClickRowByText(TarvView list, const std::string& text);

} // namespace tarv::host::ui::views

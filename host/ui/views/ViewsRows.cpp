// Rows of list views chosen by their texts (ViewRows.h), over the list views' test interface.
#include "ViewRows.h"

#include "Views.h"

#include <stdexcept>

namespace tarv::host::ui::views {

namespace {

size_t RowShowing(TarvView list, const std::string& text) {
    const std::vector<RowCells> rows = Rows(list);
    for (size_t i = 0; i < rows.size(); ++i)
        for (const std::string& cell : rows[i].texts)
            if (cell == text) return i;
    throw std::invalid_argument("no row shows \"" + text + "\"");
}

} // namespace

void SelectRowByText(TarvView list, const std::string& text) {
    SelectRows(list, {RowShowing(list, text)});
}

void DoubleClickRowByText(TarvView list, const std::string& text) {
    const size_t row = RowShowing(list, text);
    SelectRows(list, {row});
    DoubleClickRow(list, row);
}

} // namespace tarv::host::ui::views

// Reading multi-column list items for tests.
#include "ListViewsShown.h"

#include "ui/Ui.h"
#include "text/Charsets.h"

#include <stdexcept>

namespace tarv::host::ui {

ListViewShown ListViewOf(TarvRtkItem handle) {
    Item& item = ItemOf(handle);
    // The kind alone is not enough, because rows is dereferenced below.
    if (item.kind != Kind::ListView || !item.rows)
        throw std::invalid_argument("not a multi-column list");
    const ListViewData& data = *item.rows;
    ListViewShown out;
    for (const ListColumn& c : data.columns)
        out.columns.push_back({text::ToUTF8(c.title), c.width});
    for (const ListRow& r : data.rows) {
        out.rowIds.push_back(r.id);
        std::vector<std::string> cells;
        // Cells are stored by column id, so walking the columns gives column order and one text
        // per column. With columns 1 and 2 and only cell 2 set to "x", the row reads "", "x".
        for (const ListColumn& c : data.columns) {
            auto it = r.cells.find(c.id);
            cells.push_back(it == r.cells.end() ? std::string() : it->second);
        }
        out.rows.push_back(std::move(cells));
    }
    out.selected = data.selected;
    return out;
}

} // namespace tarv::host::ui

// What a multi-column list item shows, for tests: its columns (title and width), its rows'
// cells in column order, and the row selected.  Throws std::invalid_argument for an item that
// is not a multi-column list.
#pragma once
#include <TarvDialogSuites.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarv::host::ui {

struct ListViewShown {
    struct Column {
        std::string title; // UTF-8
        int32_t width = 0;
    };
    std::vector<Column> columns;
    std::vector<uint32_t> rowIds;               // in order
    std::vector<std::vector<std::string>> rows; // the cells of each row, "" when never set
    uint32_t selected = 0;                      // the row id selected, 0 for none
};

ListViewShown ListViewOf(TarvRtkItem item);

} // namespace tarv::host::ui

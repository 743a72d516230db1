// Dumps of dialogs: the entries of the trees and the texts outside the tabs, then each tab's
// title, its text items and the rows of its multi-column lists, each row with the text that
// selecting it alone shows in the tab's read-only multi-line field.
#include "Dump.h"

#include "ui/script/Runner.h"
#include "TextMetrics.h"

#include <fstream>
#include <ostream>
#include <sstream>

namespace tarv::host::ui {

namespace {

// Writes a field escaped, character by character: a large field is never copied whole.
void WriteField(std::ostream& out, std::string_view text) {
    for (char c : text) {
        switch (c) {
        case '\r': out << "\\r"; break;
        case '\n': out << "\\n"; break;
        case '\t': out << "\\t"; break;
        case '\\': out << "\\\\"; break;
        default: out << c;
        }
    }
}

} // namespace

std::string DumpField(const std::string& text) {
    std::ostringstream out;
    WriteField(out, text);
    return out.str();
}

namespace {

std::string Id(int32_t id) {
    std::string text = ItemIdText(id);
    if (text.size() == 6 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, 4);
    return text;
}

bool IsText(const Item& i) {
    return i.kind == Kind::StaticText || i.kind == Kind::EditText || i.kind == Kind::LinkText;
}

bool InTab(const Item& i) {
    for (const Item* p = i.parent; p; p = p->parent)
        if (p->kind == Kind::Tab) return true;
    return false;
}

void Entries(const HierLevel& level, int depth, std::ostream& out) {
    for (const auto& e : level.entries) {
        out << "chain\t" << depth << "\t";
        WriteField(out, ToUtf8(e->text));
        out << "\n";
        if (e->child) Entries(*e->child, depth + 1, out);
    }
}

// The first read-only multi-line field of the tab, or none.
const Item* DetailsField(Item& tab) {
    const Item* found = nullptr;
    PreOrder(tab, [&](Item& i) {
        if (!found && i.kind == Kind::EditText && i.multiline && i.readonly) found = &i;
    });
    return found;
}

void TextRecord(const Item& i, std::ostream& out) {
    out << "item\t" << Id(i.id) << "\t";
    WriteField(out, ToUtf8(i.text));
    out << "\n";
}

void Rows(Item& list, Item& tab, std::ostream& out) {
    ListViewData& l = *list.rows;
    const std::vector<uint32_t> before = l.selection;
    for (size_t r = 0; r < l.rows.size(); ++r) {
        const uint32_t row = l.rows[r].id;
        l.Select({row});
        if (FireEvent(list, kTarvNukEventRowsSelected) && IsLive(&list, ObjKind::Item))
            NotifyItem(list, TarvNotifierType::kUserChanged);
        const ListRow& shown = l.rows[r];
        out << "row";
        const uint32_t first = l.columns.empty() ? 0 : l.columns.front().id;
        const auto image = shown.images.find(first);
        out << "\t";
        if (image != shown.images.end()) out << image->second;
        for (const ListColumn& c : l.columns) {
            if (c.id == first) continue;
            const auto cell = shown.cells.find(c.id);
            out << "\t";
            if (cell != shown.cells.end()) WriteField(out, cell->second);
        }
        out << "\t";
        if (const Item* details = DetailsField(tab)) WriteField(out, ToUtf8(details->text));
        out << "\n";
    }
    l.Select(before);
    FireEvent(list, kTarvNukEventRowsSelected);
}

void TabRecords(Item& tab, std::ostream& out) {
    out << "tab\t";
    WriteField(out, ToUtf8(tab.text));
    out << "\n";
    std::vector<Item*> lists;
    PreOrder(tab, [&](Item& i) {
        if (&i == &tab || i.id == 0 || !IsShown(i)) return;
        if (IsText(i)) TextRecord(i, out);
        if (i.rows) lists.push_back(&i);
    });
    for (Item* list : lists)
        Rows(*list, tab, out);
}

void Choose(Dialog& d, Item& group, Item* tab) {
    if (group.selectedTab == tab) return;
    group.selectedTab = tab;
    if (d.converted) FireEvent(group, kTarvNukEventTabChanged);
}

} // namespace

bool DumpDialog(Dialog& d, const std::string& path) {
    // Records go to the file as they are made: a dialog with large texts is not held twice.
    std::ofstream out(path, std::ios::app | std::ios::binary);
    Item* group = nullptr;
    PreOrder(*d.root, [&](Item& i) {
        if (i.kind == Kind::TabGroup && !group) group = &i;
        if (InTab(i) || !IsShown(i) || i.id == 0) return;
        if (i.hier) Entries(*i.hier, 0, out);
        if (IsText(i)) TextRecord(i, out);
    });
    // Every visible tab in order, each chosen as the user would; the chosen one again at the end.
    if (group) {
        Item* chosen = group->selectedTab;
        std::vector<Item*> tabs;
        for (auto& c : group->children)
            if (c->kind == Kind::Tab && c->visible) tabs.push_back(c.get());
        for (Item* tab : tabs) {
            Choose(d, *group, tab);
            if (IsLive(tab, ObjKind::Item)) TabRecords(*tab, out);
        }
        if (chosen && IsLive(group, ObjKind::Item)) Choose(d, *group, chosen);
    }
    return static_cast<bool>(out.flush());
}

} // namespace tarv::host::ui

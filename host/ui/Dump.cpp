// Dumps of dialogs: the entries of the trees and the texts outside the tabs, then each tab's
// title, its text items and the rows of its multi-column lists, each row with the text that
// selecting it alone shows in the tab's read-only multi-line field.
#include "Dump.h"

#include "Runner.h"
#include "TextMetrics.h"

#include <fstream>

namespace tarv::host::ui {

std::string DumpField(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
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

void Entries(const HierLevel& level, int depth, std::string& out) {
    for (const auto& e : level.entries) {
        out += "chain\t" + std::to_string(depth) + "\t" + DumpField(ToUtf8(e->text)) + "\n";
        if (e->child) Entries(*e->child, depth + 1, out);
    }
}

// The text of the first read-only multi-line field of the tab.
std::string DetailsText(Item& tab) {
    std::string text;
    bool found = false;
    PreOrder(tab, [&](Item& i) {
        if (found || i.kind != Kind::EditText || !i.multiline || !i.readonly) return;
        text = ToUtf8(i.text);
        found = true;
    });
    return text;
}

void Rows(Item& list, Item& tab, std::string& out) {
    ListViewData& l = *list.rows;
    const std::vector<uint32_t> before = l.selection;
    for (size_t r = 0; r < l.rows.size(); ++r) {
        const uint32_t row = l.rows[r].id;
        l.Select({row});
        if (FireEvent(list, kTarvNukEventRowsSelected) && IsLive(&list, ObjKind::Item))
            NotifyItem(list, TarvNotifierType::kUserChanged);
        const ListRow& shown = l.rows[r];
        std::string line = "row";
        const uint32_t first = l.columns.empty() ? 0 : l.columns.front().id;
        const auto image = shown.images.find(first);
        line += "\t" + (image == shown.images.end() ? std::string() : std::to_string(image->second));
        for (const ListColumn& c : l.columns) {
            if (c.id == first) continue;
            const auto cell = shown.cells.find(c.id);
            line += "\t" + DumpField(cell == shown.cells.end() ? "" : cell->second);
        }
        out += line + "\t" + DumpField(DetailsText(tab)) + "\n";
    }
    l.Select(before);
    FireEvent(list, kTarvNukEventRowsSelected);
}

} // namespace

namespace {

void TabRecords(Item& tab, std::string& out) {
    out += "tab\t" + DumpField(ToUtf8(tab.text)) + "\n";
    std::vector<Item*> lists;
    PreOrder(tab, [&](Item& i) {
        if (&i == &tab || i.id == 0 || !IsShown(i)) return;
        if (IsText(i)) out += "item\t" + Id(i.id) + "\t" + DumpField(ToUtf8(i.text)) + "\n";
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
    std::string out;
    Item* group = nullptr;
    PreOrder(*d.root, [&](Item& i) {
        if (i.kind == Kind::TabGroup && !group) group = &i;
        if (InTab(i) || !IsShown(i) || i.id == 0) return;
        if (i.hier) Entries(*i.hier, 0, out);
        if (IsText(i)) out += "item\t" + Id(i.id) + "\t" + DumpField(ToUtf8(i.text)) + "\n";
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
    std::ofstream file(path, std::ios::app | std::ios::binary);
    file << out;
    return static_cast<bool>(file.flush());
}

} // namespace tarv::host::ui

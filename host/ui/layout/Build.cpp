// Items from layout texts, and the layout itself (rules in GRAMMAR.md).
#include "Build.h"

#include "TextMetrics.h"

#include <algorithm>
#include <cstring>

namespace tarv::host::ui {
namespace {

constexpr int kSpacing = 8;
constexpr int kClusterMargin = 8;
constexpr int kTabStrip = 24;
constexpr int kTabMargin = 8;

enum class ElemKind { Dialog, Container, Leaf, List, Gap, Buttons, TabGroup, Tab, Entry };

struct ElementRule {
    const char* name;
    ElemKind ek;
    Kind kind;
    const char* type;
    std::vector<const char*> attrs;
};

#define TARV_COMMON                                                                                \
    "item_id", "alignment", "width", "height", "dwidth", "dheight", "hidden", "disabled",          \
        "font_id", "name"
#define TARV_CONTAINER "align_children", "margin_width", "margin_height", "spacing"

const std::vector<ElementRule>& ElementRules() {
    using T = Kind;
    namespace IT = TarvItemType;
    static const std::vector<ElementRule> rules = {
        {"dialog",
         ElemKind::Dialog,
         T::Root,
         "",
         {"name", "title", "target_id", "width", "height", "font_id", TARV_CONTAINER}},
        {"view", ElemKind::Container, T::View, IT::kGroup, {TARV_COMMON, TARV_CONTAINER}},
        {"cluster", ElemKind::Container, T::Cluster, IT::kCluster, {TARV_COMMON, TARV_CONTAINER}},
        {"tab_group", ElemKind::TabGroup, T::TabGroup, IT::kTabGroup, {TARV_COMMON}},
        {"tab", ElemKind::Tab, T::Tab, "", {"item_id", "name", "hidden", TARV_CONTAINER}},
        {"static_text", ElemKind::Leaf, T::StaticText, IT::kStaticText, {TARV_COMMON}},
        {"link_text", ElemKind::Leaf, T::LinkText, IT::kLinkText, {TARV_COMMON}},
        {"edit_text",
         ElemKind::Leaf,
         T::EditText,
         IT::kTextEdit,
         {TARV_COMMON, "password", "multiline", "readonly", "PopupEdit"}},
        {"button", ElemKind::Leaf, T::Button, IT::kPushButton, {TARV_COMMON}},
        {"check_box", ElemKind::Leaf, T::CheckBox, IT::kCheckBox, {TARV_COMMON, "value"}},
        {"radio", ElemKind::Leaf, T::Radio, IT::kRadioButton, {TARV_COMMON, "group_id", "value"}},
        {"popup", ElemKind::List, T::Popup, IT::kPopupList, {TARV_COMMON}},
        {"scrolling_popup", ElemKind::List, T::Popup, IT::kScrollingPopupList, {TARV_COMMON}},
        {"text_edit_popup", ElemKind::List, T::Popup, IT::kTextEditPopup, {TARV_COMMON, "PopupEdit"}},
        {"text_edit_scrolling_popup",
         ElemKind::List,
         T::Popup,
         IT::kTextEditScrollingPopup,
         {TARV_COMMON}},
        {"list_box", ElemKind::List, T::ListBox, IT::kListBox, {TARV_COMMON, "multiple"}},
        {"hier_list_box", ElemKind::Leaf, T::HierListBox, IT::kHierarchyListBox, {TARV_COMMON}},
        {"picture", ElemKind::Leaf, T::Picture, IT::kPicture, {TARV_COMMON, "image"}},
        {"picture_button",
         ElemKind::Leaf,
         T::PictureButton,
         IT::kPicturePushButton,
         {TARV_COMMON, "image"}},
        {"progress_bar",
         ElemKind::Leaf,
         T::Progress,
         IT::kProgressBar,
         {TARV_COMMON, "value", "minimum", "maximum"}},
        {"mclv", ElemKind::Leaf, T::ListView, IT::kMultiColumnList, {TARV_COMMON}},
        {"gap", ElemKind::Gap, T::View, "", {"width", "height"}},
        {"ok", ElemKind::Buttons, T::View, IT::kGroup, {"ok_name", "alignment"}},
        {"ok_cancel",
         ElemKind::Buttons,
         T::View,
         IT::kGroup,
         {"ok_name", "cancel_name", "alignment"}},
        {"entry", ElemKind::Entry, T::View, "", {"name", "id", "selected"}},
    };
    return rules;
}

#undef TARV_COMMON
#undef TARV_CONTAINER

const ElementRule* FindRule(std::string_view name) {
    for (auto& s : ElementRules())
        if (name == s.name) return &s;
    return nullptr;
}

const char* const kAlignments[] = {"align_fill", "align_left",   "align_right", "align_center",
                                   "align_top",  "align_bottom", "align_row",   "align_column"};

[[noreturn]] void Bad(const LayoutElement& e, const std::string& what) {
    throw LayoutError(e.line, "\"" + e.name + "\": " + what);
}

std::optional<int> Int(const LayoutElement& e, const char* attr) {
    const LayoutAttr* a = e.Find(attr);
    if (!a) return std::nullopt;
    if (a->value.type == LayoutValue::Type::Bool) return static_cast<int>(a->value.number);
    if (a->value.type != LayoutValue::Type::Number)
        Bad(e, std::string("attribute \"") + attr + "\" needs a number");
    return static_cast<int>(std::clamp<int64_t>(a->value.number, -32767, 32767));
}

bool Flag(const LayoutElement& e, const char* attr) {
    const LayoutAttr* a = e.Find(attr);
    if (!a) return false;
    if (a->value.type != LayoutValue::Type::Bool && a->value.type != LayoutValue::Type::Number)
        Bad(e, std::string("attribute \"") + attr + "\" needs true or false");
    return a->value.number != 0;
}

std::optional<std::string> Str(const LayoutElement& e, const char* attr) {
    const LayoutAttr* a = e.Find(attr);
    if (!a) return std::nullopt;
    if (a->value.type != LayoutValue::Type::String)
        Bad(e, std::string("attribute \"") + attr + "\" needs a string");
    return a->value.text;
}

std::string Keyword(const LayoutElement& e, const char* attr) {
    const LayoutAttr* a = e.Find(attr);
    if (!a) return {};
    if (a->value.type == LayoutValue::Type::Keyword)
        for (const char* k : kAlignments)
            if (a->value.text == k) return a->value.text;
    Bad(e, std::string("attribute \"") + attr + "\" needs an alignment");
}

// item_id: a number, or a string of four characters (their bytes, the first the highest).
int32_t IdValue(const LayoutElement& e, const char* attr) {
    const LayoutAttr* a = e.Find(attr);
    if (!a) return 0;
    if (a->value.type == LayoutValue::Type::Number) return static_cast<int32_t>(a->value.number);
    if (a->value.type == LayoutValue::Type::String && a->value.text.size() == 4) {
        uint32_t v = 0;
        for (char c : a->value.text)
            v = (v << 8) | static_cast<unsigned char>(c);
        return static_cast<int32_t>(v);
    }
    Bad(e, std::string("attribute \"") + attr + "\" needs a number or four characters");
}

void CheckAttrs(const LayoutElement& e, const ElementRule& rule) {
    for (auto& a : e.attrs) {
        bool known = std::any_of(rule.attrs.begin(), rule.attrs.end(),
                                 [&](const char* n) { return a.name == n; });
        if (!known)
            throw LayoutError(a.line, "\"" + e.name + "\" has no attribute \"" + a.name + "\"");
    }
}

const ElementRule& RuleOf(const LayoutElement& e) {
    const ElementRule* rule = FindRule(e.name);
    // An edit text with a pop-up list of entries is a text-edit pop-up.
    if (rule && e.name == "edit_text")
        if (const LayoutAttr* a = e.Find("PopupEdit"); a && a->value.number != 0)
            rule = FindRule("text_edit_popup");
    if (!rule) throw LayoutError(e.line, "no element \"" + e.name + "\"");
    CheckAttrs(e, *rule);
    return *rule;
}

// One box of the layout: an item, or a gap.
struct Node {
    Item* item = nullptr;
    bool container = false;
    bool row = false;
    int cross = 0;      // children across the flow: 0 start, 1 centre, 2 end
    std::string align;  // the node's own alignment in its parent
    int ew = 0, eh = 0; // explicit size (0: natural)
    int mt = 0, ml = 0, mb = 0, mr = 0;
    int spacing = kSpacing;
    bool stack = false; // tab group: children share one area below the strip
    std::vector<Node> kids;
    int w = 0, h = 0, x = 0, y = 0;
};

void ContainerAttrs(Node& n, const LayoutElement& e, int margin) {
    n.container = true;
    std::string children = Keyword(e, "align_children");
    n.row = children == "align_top" || children == "align_bottom" || children == "align_row";
    n.cross = children == "align_right" || children == "align_bottom" ? 2
              : children == "align_center" || children == "align_row" ? 1
                                                                      : 0;
    int mw = Int(e, "margin_width").value_or(margin);
    int mh = Int(e, "margin_height").value_or(margin);
    n.ml = n.mr = std::max(0, mw);
    n.mt = n.mb = std::max(0, mh);
    n.spacing = std::max(0, Int(e, "spacing").value_or(kSpacing));
}

void SizeAttrs(Node& n, const LayoutElement& e) {
    n.ew = std::max(Int(e, "width").value_or(0), Int(e, "dwidth").value_or(0));
    n.eh = std::max(Int(e, "height").value_or(0), Int(e, "dheight").value_or(0));
    if (e.Find("alignment")) n.align = Keyword(e, "alignment");
}

void ItemAttrs(Item& item, const LayoutElement& e) {
    if (auto name = Str(e, "name")) item.text = ResolveName(*name);
    item.visible = !Flag(e, "hidden");
    item.enabled = !Flag(e, "disabled");
    item.font = Int(e, "font_id").value_or(0);
}

Node Build(const LayoutElement& e, Item& parent, int depth);

void BuildChildren(Node& n, const LayoutElement& e, Item& item, int depth, ElemKind allowed) {
    for (auto& c : e.children) {
        const ElementRule& cs = RuleOf(c);
        bool ok = allowed == ElemKind::Tab ? cs.ek == ElemKind::Tab
                                           : cs.ek != ElemKind::Tab && cs.ek != ElemKind::Entry &&
                                                 cs.ek != ElemKind::Dialog;
        if (!ok) Bad(c, "cannot stand inside \"" + e.name + "\"");
        n.kids.push_back(Build(c, item, depth + 1));
    }
}

void BuildEntries(Item& item, const LayoutElement& e) {
    for (auto& c : e.children) {
        const ElementRule& cs = RuleOf(c);
        if (cs.ek != ElemKind::Entry) Bad(c, "cannot stand inside \"" + e.name + "\"");
        auto entry = std::make_unique<ListItemEntry>(item.list.get());
        entry->text = ResolveName(Str(c, "name").value_or(""));
        entry->id = IdValue(c, "id");
        entry->selected = Flag(c, "selected");
        if (entry->selected && !item.list->active) item.list->active = entry.get();
        item.list->entries.push_back(std::move(entry));
    }
    if (!item.list->active && !item.list->entries.empty() && item.kind == Kind::Popup &&
        item.typeName != TarvItemType::kTextEditPopup &&
        item.typeName != TarvItemType::kTextEditScrollingPopup)
        item.list->active = item.list->entries.front().get();
}

Node ButtonRow(const LayoutElement& e, Item& parent) {
    Node row;
    row.container = true;
    row.row = true;
    row.cross = 1;
    row.align = e.Find("alignment") ? Keyword(e, "alignment") : "align_right";
    row.item =
        parent.AddChild(std::make_unique<Item>(parent.dialog, Kind::View, TarvItemType::kGroup, 0));
    std::vector<std::pair<int32_t, std::u16string>> buttons = {
        {1, ResolveName(Str(e, "ok_name").value_or("OK"))}};
    if (e.name == "ok_cancel")
        buttons.push_back({2, ResolveName(Str(e, "cancel_name").value_or("Cancel"))});
    int width = 64;
    for (auto& [id, label] : buttons)
        width = std::max(width, TextWidth(label) + 20);
    for (auto& [id, label] : buttons) {
        Node b;
        b.item = row.item->AddChild(
            std::make_unique<Item>(parent.dialog, Kind::Button, TarvItemType::kPushButton, id));
        b.item->text = label;
        b.ew = width;
        b.eh = 20;
        row.kids.push_back(std::move(b));
    }
    return row;
}

Node Build(const LayoutElement& e, Item& parent, int depth) {
    if (depth > 64) Bad(e, "nested too deep");
    const ElementRule& rule = RuleOf(e);
    Node n;
    switch (rule.ek) {
    case ElemKind::Gap:
        n.ew = std::max(0, Int(e, "width").value_or(0));
        n.eh = std::max(0, Int(e, "height").value_or(0));
        return n;
    case ElemKind::Buttons:
        return ButtonRow(e, parent);
    case ElemKind::Dialog:
    case ElemKind::Entry:
        Bad(e, "cannot stand here");
    default:
        break;
    }
    auto item = std::make_unique<Item>(parent.dialog, rule.kind, rule.type, IdValue(e, "item_id"));
    ItemAttrs(*item, e);
    SizeAttrs(n, e);
    n.item = parent.AddChild(std::move(item));
    Item& it = *n.item;
    switch (rule.ek) {
    case ElemKind::Container:
        ContainerAttrs(n, e, rule.kind == Kind::Cluster ? kClusterMargin : 0);
        if (rule.kind == Kind::Cluster && !it.text.empty()) n.mt += kLineHeight;
        BuildChildren(n, e, it, depth, ElemKind::Container);
        break;
    case ElemKind::Tab:
        ContainerAttrs(n, e, kTabMargin);
        BuildChildren(n, e, it, depth, ElemKind::Container);
        break;
    case ElemKind::TabGroup:
        n.container = true;
        n.stack = true;
        BuildChildren(n, e, it, depth, ElemKind::Tab);
        if (!it.children.empty()) it.selectedTab = it.children.front().get();
        break;
    case ElemKind::List:
        if (Flag(e, "multiple")) it.style |= kTarvListStyleMultiple;
        BuildEntries(it, e);
        break;
    case ElemKind::Leaf:
        if (!e.children.empty()) Bad(e.children.front(), "cannot stand inside \"" + e.name + "\"");
        it.password = Flag(e, "password");
        it.multiline = Flag(e, "multiline");
        it.readonly = Flag(e, "readonly");
        if (rule.kind == Kind::EditText) {
            it.typeName = it.password    ? TarvItemType::kPassword
                          : it.multiline ? (it.readonly ? TarvItemType::kTextEditMultiLineReadOnly
                                                        : TarvItemType::kTextEditMultiLine)
                          : it.readonly  ? TarvItemType::kTextEditReadOnly
                                         : TarvItemType::kTextEdit;
        }
        it.value = Int(e, "value").value_or(0);
        it.minimum = Int(e, "minimum").value_or(0);
        it.maximum = Int(e, "maximum").value_or(100);
        it.group = IdValue(e, "group_id");
        if (auto image = Str(e, "image")) it.imageName = *image;
        break;
    default:
        break;
    }
    return n;
}

// Natural size of a leaf.
int NaturalWidth(const Node& n) {
    const Item& i = *n.item;
    int label = TextWidth(i.text);
    switch (i.kind) {
    case Kind::StaticText:
    case Kind::LinkText:
        return label;
    case Kind::EditText:
        return 150;
    case Kind::Button:
        return std::max(64, label + 20);
    case Kind::CheckBox:
    case Kind::Radio:
        return 20 + label;
    case Kind::Popup: {
        int widest = 0;
        for (auto& e : i.list->entries)
            widest = std::max(widest, TextWidth(e->text));
        return std::max(100, widest + 30);
    }
    case Kind::ListBox:
    case Kind::HierListBox:
        return 150;
    case Kind::Picture:
    case Kind::PictureButton:
        return 32;
    case Kind::Progress:
        return 150;
    case Kind::ListView:
        return 300;
    default:
        return 0;
    }
}

int NaturalHeight(const Node& n, int width) {
    const Item& i = *n.item;
    switch (i.kind) {
    case Kind::StaticText:
    case Kind::LinkText:
        return std::max(kLineHeight, TextHeight(i.text, width));
    case Kind::EditText:
        return i.multiline ? 3 * kLineHeight + 6 : 22;
    case Kind::Button:
    case Kind::Popup:
        return 20;
    case Kind::CheckBox:
    case Kind::Radio:
        return kLineHeight;
    case Kind::ListBox:
    case Kind::HierListBox:
        return 96;
    case Kind::Picture:
    case Kind::PictureButton:
        return 32;
    case Kind::Progress:
        return 12;
    case Kind::ListView:
        return 120;
    default:
        return 0;
    }
}

// A text that fills its row without a width of its own wraps to fit what the row has.
bool WrapsToFit(const Node& n) {
    return n.item && !n.container && n.ew <= 0 && n.align == "align_fill" &&
           (n.item->kind == Kind::StaticText || n.item->kind == Kind::LinkText);
}
int LongestWord(std::u16string_view text) {
    int longest = 0;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(u" \r\n", start);
        if (end == std::u16string_view::npos) end = text.size();
        longest = std::max(longest, TextWidth(text.substr(start, end - start)));
        start = end + 1;
    }
    return longest;
}

int PrefWidth(const Node& n) {
    if (n.ew > 0) return n.ew;
    if (!n.item) return 0;
    if (!n.container) return NaturalWidth(n);
    int inner = 0;
    if (n.stack) {
        for (auto& k : n.kids)
            inner = std::max(inner, PrefWidth(k));
        return std::max(100, inner);
    }
    for (size_t i = 0; i < n.kids.size(); ++i) {
        int w = PrefWidth(n.kids[i]);
        inner = n.row ? inner + w + (i ? n.spacing : 0) : std::max(inner, w);
    }
    return inner + n.ml + n.mr;
}

// The least width a node takes: what its wrapping texts give up taken from its own.
int LeastWidth(const Node& n) {
    if (n.ew > 0 || !n.item || n.stack) return PrefWidth(n);
    if (WrapsToFit(n)) return std::min(PrefWidth(n), LongestWord(n.item->text));
    if (!n.container) return PrefWidth(n);
    int inner = 0;
    for (size_t i = 0; i < n.kids.size(); ++i) {
        const Node& k = n.kids[i];
        if (n.row)
            inner += (WrapsToFit(k) ? LeastWidth(k) : PrefWidth(k)) + (i ? n.spacing : 0);
        else
            inner = std::max(inner, k.align == "align_fill" ? LeastWidth(k) : PrefWidth(k));
    }
    return inner + n.ml + n.mr;
}

void AssignWidth(Node& n, int width) {
    n.w = width;
    if (!n.container) return;
    if (n.stack) {
        for (auto& k : n.kids)
            AssignWidth(k, width);
        return;
    }
    int inner = std::max(0, width - n.ml - n.mr);
    if (!n.row) {
        for (auto& k : n.kids) {
            int pref = PrefWidth(k);
            AssignWidth(k, k.align == "align_fill" ? std::max(inner, LeastWidth(k)) : pref);
        }
        return;
    }
    int used = 0, fills = 0;
    for (size_t i = 0; i < n.kids.size(); ++i) {
        used += PrefWidth(n.kids[i]) + (i ? n.spacing : 0);
        fills += n.kids[i].align == "align_fill";
    }
    // A row that needs more than it has: its filling texts give up width and wrap.
    std::vector<int> given(n.kids.size(), 0);
    int lack = used - inner;
    for (size_t i = 0; i < n.kids.size() && lack > 0; ++i) {
        const Node& k = n.kids[i];
        if (!WrapsToFit(k)) continue;
        given[i] = std::min(lack, std::max(0, PrefWidth(k) - LongestWord(k.item->text)));
        lack -= given[i];
    }
    int extra = std::max(0, inner - used);
    int seen = 0;
    for (size_t i = 0; i < n.kids.size(); ++i) {
        Node& k = n.kids[i];
        int w = PrefWidth(k) - given[i];
        if (k.align == "align_fill") {
            ++seen;
            w += extra / fills + (seen == fills ? extra % fills : 0);
        }
        AssignWidth(k, w);
    }
}

int AssignHeight(Node& n) {
    if (!n.item) return n.h = n.eh;
    if (!n.container) return n.h = n.eh > 0 ? n.eh : NaturalHeight(n, n.w);
    int inner = 0;
    if (n.stack) {
        for (auto& k : n.kids)
            inner = std::max(inner, AssignHeight(k));
        n.h = n.eh > 0 ? n.eh : std::max(60, kTabStrip + inner);
        for (auto& k : n.kids)
            k.h = n.h - kTabStrip;
        return n.h;
    }
    for (size_t i = 0; i < n.kids.size(); ++i) {
        int h = AssignHeight(n.kids[i]);
        inner = n.row ? std::max(inner, h) : inner + h + (i ? n.spacing : 0);
    }
    return n.h = n.eh > 0 ? n.eh : inner + n.mt + n.mb;
}

void Place(Node& n) {
    if (!n.container) return;
    if (n.stack) {
        for (auto& k : n.kids) {
            k.x = 0;
            k.y = kTabStrip;
            Place(k);
        }
        return;
    }
    int innerW = n.w - n.ml - n.mr;
    int innerH = n.h - n.mt - n.mb;
    if (!n.row) {
        int y = n.mt;
        for (auto& k : n.kids) {
            int pos = k.align == "align_right"    ? 2
                      : k.align == "align_center" ? 1
                      : k.align == "align_left"   ? 0
                                                  : n.cross;
            k.x = n.ml + (pos == 2 ? innerW - k.w : pos == 1 ? (innerW - k.w) / 2 : 0);
            k.y = y;
            y += k.h + n.spacing;
            Place(k);
        }
        return;
    }
    int used = 0;
    bool fills = false;
    for (size_t i = 0; i < n.kids.size(); ++i) {
        used += n.kids[i].w + (i ? n.spacing : 0);
        fills = fills || n.kids[i].align == "align_fill";
    }
    int leftover = fills ? 0 : std::max(0, innerW - used);
    int x = n.ml;
    for (auto& k : n.kids) {
        if (leftover && k.align == "align_right") {
            x += leftover;
            leftover = 0;
        }
        int pos = k.align == "align_top"      ? 0
                  : k.align == "align_bottom" ? 2
                  : k.align == "align_center" ? 1
                                              : n.cross;
        k.x = x;
        k.y = n.mt + (pos == 2 ? innerH - k.h : pos == 1 ? (innerH - k.h) / 2 : 0);
        x += k.w + n.spacing;
        Place(k);
    }
}

void SetFrames(Node& n) {
    for (auto& k : n.kids) {
        if (k.item) k.item->frame = {k.y, k.x, k.y + k.h, k.x + k.w};
        SetFrames(k);
    }
}

// Builds the dialog element's children into `into` as a container node of the given margin.
Node BuildRoot(const LayoutElement& dialogElement, Item& into, int margin) {
    const ElementRule& rule = RuleOf(dialogElement);
    if (rule.ek != ElemKind::Dialog)
        Bad(dialogElement, "a layout text holds one \"dialog\" element");
    Node n;
    n.item = &into;
    ContainerAttrs(n, dialogElement, margin);
    BuildChildren(n, dialogElement, into, 0, ElemKind::Container);
    return n;
}

} // namespace

void BuildDialog(Dialog& d, const LayoutText& text) {
    const LayoutElement& e = text.root;
    Node n = BuildRoot(e, *d.root, kDialogMargin);
    if (auto title = Str(e, "title"))
        d.title = ResolveName(*title);
    else if (auto name = Str(e, "name"))
        d.title = ResolveName(*name);
    d.targetId = IdValue(e, "target_id");
    d.root->font = Int(e, "font_id").value_or(0);
    n.ew = Int(e, "width").value_or(0);
    n.eh = Int(e, "height").value_or(0);
    AssignWidth(n, std::max(n.ew, PrefWidth(n)));
    AssignHeight(n);
    Place(n);
    SetFrames(n);
    SetDialogBounds(d, {0, 0, n.h, n.w});
}

void BuildInto(Item& parent, const LayoutText& text) {
    Node n = BuildRoot(text.root, parent, parent.kind == Kind::Tab ? kTabMargin : 0);
    AssignWidth(n, std::max(parent.frame.Width(), PrefWidth(n)));
    AssignHeight(n);
    Place(n);
    SetFrames(n);
    // A tab keeps its group's content area: the group grows to hold the page, and its tabs
    // grow with the group when the toolkit lays its pages out again.
    if (parent.kind == Kind::Tab && parent.parent && parent.parent->kind == Kind::TabGroup) {
        Item& group = *parent.parent;
        // What lies below the group moves down with its bottom.
        GrowGroup(group, parent.frame.left + n.w, parent.frame.top + n.h);
        GrowToFit(group);
        return;
    }
    if (parent.frame.Width() < n.w) parent.frame.right = parent.frame.left + n.w;
    if (parent.frame.Height() < n.h) parent.frame.bottom = parent.frame.top + n.h;
    // The parent's ancestors grow to hold the parent.
    GrowToFit(parent);
}

std::unique_ptr<Item> NewItemOfType(Dialog* d, const char* typeName, int32_t id) {
    if (!typeName) return nullptr;
    std::string type = typeName;
    if (type == TarvItemType::kTextEdit || type == TarvItemType::kTextEditReadOnly ||
        type == TarvItemType::kTextEditMultiLine ||
        type == TarvItemType::kTextEditMultiLineReadOnly || type == TarvItemType::kPassword) {
        auto item = std::make_unique<Item>(d, Kind::EditText, type, id);
        item->password = type == TarvItemType::kPassword;
        item->multiline = type.find("Multi Line") != std::string::npos;
        item->readonly = type.find("Read-only") != std::string::npos;
        return item;
    }
    for (auto& s : ElementRules())
        if (*s.type && type == s.type && s.ek != ElemKind::Buttons)
            return std::make_unique<Item>(d, s.kind, type, id);
    return nullptr;
}

} // namespace tarv::host::ui

#include "ErrorDialog.h"

#include "CaughtFailure.h"
#include "ErrorCab.h"
#include "HostAccess.h"
#include "IconDrawer.h"
#include "NukUtils.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "TempResource.h"

#include <TarvResourceHFT.h>

#include <algorithm>
#include <string>

namespace {

constexpr int32_t kIcon = TarvFourCC("icna");
constexpr int32_t kMessage = TarvFourCC("mesg");
constexpr int32_t kDetails = TarvFourCC("dtls");
constexpr int32_t kTabs = TarvFourCC("Tabs");
constexpr const char* kAlertImage = "A_Alert2_Lg_N.png";
// The layout's spacing between a column's children and the window's margin.
constexpr int16_t kSpacing = 8, kWindowMargin = 10;

const char kFullLayout[] = "dialog(target_id: 1)\n"
                           "{\n"
                           "    view(alignment: align_fill, align_children: align_left)\n"
                           "    {\n"
                           "        view(alignment: align_fill, align_children: align_top)\n"
                           "        {\n"
                           "            picture(item_id: 'icna', width: 32, height: 32);\n"
                           "            gap(width: 15);\n"
                           "            static_text(item_id: 'mesg', alignment: align_fill);\n"
                           "        }\n"
                           "        gap(height: 5);\n"
                           "        button(item_id: 'dtls', name: '$$$IDS_BED_Less');\n"
                           "        tab_group(item_id: 'Tabs', width: 500, height: 250) { }\n"
                           "        ok();\n"
                           "    }\n"
                           "}\n";

const char kShortLayout[] = "dialog(target_id: 1)\n"
                            "{\n"
                            "    view(alignment: align_fill, align_children: align_left)\n"
                            "    {\n"
                            "        static_text(item_id: 'mesg', alignment: align_fill);\n"
                            "        tab_group(item_id: 'Tabs', width: 500, height: 250) { }\n"
                            "        ok();\n"
                            "    }\n"
                            "}\n";

int32_t StringID(const char* name) {
    return StringTableNumber(name);
}

// A new tab of the group titled with the string, holding the items of a layout text.
void AddPane(TarvRtkDialog dialog, TarvNukTabGroup group, const char* titleName,
             const char* items) {
    TarvNukItem pane = NukTabItem(NukNewTab(group));
    if (!pane) return;
    NukSetTitle(pane, UnitsOfString(StringID(titleName)));
    auto res = CRtkTempResource::Create(items, nullptr);
    NukLoadInto(dialog, pane, CRtkTempResource::TypeName(), res->ID());
}

// Line ends become blanks in list entries.
std::u16string OneLine(std::u16string s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        out += (c == u'\r' || c == u'\n') ? u' ' : c;
    }
    return out;
}

void SetEntryText(TarvRtkListEntry e, const std::u16string& text) {
    SuiteEntry<TarvRtkListEntrySuite::SetTextProc>(GetRtkListEntrySuite(),
                                                   TarvRtkListEntrySuite::kSetText)(
        e, reinterpret_cast<const uint16_t*>(text.c_str()));
}

TarvRtkListEntry Append(TarvRtkHierList level) {
    return SuiteEntry<TarvRtkHierListSuite::AppendProc>(GetRtkHierarchyListSuite(),
                                                        TarvRtkHierListSuite::kAppend)(level, -1);
}

void FillTree(TarvRtkItem list, const CHxCab& errors) {
    if (!list) return;
    TarvRtkHierList top = SuiteEntry<TarvRtkItemSuite::GetHierListProc>(
        GetRtkItemSuite(), TarvRtkItemSuite::kGetHierList)(list);
    if (!top) return;
    SuiteEntry<TarvRtkHierListSuite::SetFlagsProc>(GetRtkHierarchyListSuite(),
                                                   TarvRtkHierListSuite::kSetFlags)(top, 0x400);
    TarvRtkListEntry first = nullptr;
    for (int32_t e = 0; errors.HasKey(e); ++e) {
        CHxCab chain = errors.GetCab(e);
        TarvRtkHierList level = top;
        for (int32_t l = 0; chain.HasKey(l); ++l) {
            CHxCab link = chain.GetCab(l);
            TarvRtkHierList inner = level;
            for (int32_t i = 0; link.HasKey(i); ++i) {
                CHxCab entry = link.GetCab(i);
                std::u16string text = OneLine(UnitsOfText(entry.GetTextRef("name")));
                if (entry.HasKey("value"))
                    text += u": " + OneLine(UnitsOfText(entry.GetTextRef("value")));
                TarvRtkListEntry made = Append(inner);
                SetEntryText(made, text);
                if (!first) first = made;
                if (i == 0) {
                    // The link's further entries and its causes hang below its first entry.
                    inner = SuiteEntry<TarvRtkListEntrySuite::ChildLevelProc>(
                        GetRtkListEntrySuite(), TarvRtkListEntrySuite::kChildLevel)(made);
                    SuiteEntry<TarvRtkListEntrySuite::SetExpandedProc>(
                        GetRtkListEntrySuite(), TarvRtkListEntrySuite::kSetExpanded)(made, 0);
                }
            }
            if (inner != level) level = inner;
        }
    }
    if (first)
        SuiteEntry<TarvRtkListEntrySuite::SetSelectedProc>(
            GetRtkListEntrySuite(), TarvRtkListEntrySuite::kSetSelected)(first, 1);
}

// The dialog-manager counterpart of an item's parent, or null.
TarvRtkItem ParentOf(TarvRtkItem item) {
    TarvNukItem n = NukItemOfRtk(item);
    TarvNukItem up = n ? SuiteEntry<TarvNukItemSuite::GetParentProc>(
                             GetNukItemSuite(), TarvNukItemSuite::kGetParent)(n)
                       : nullptr;
    return up ? SuiteEntry<TarvRtkConversionSuite::RtkItemOfProc>(
                    GetRtkNukConversionSuite(), TarvRtkConversionSuite::kRtkItemOf)(up)
              : nullptr;
}

// The row that holds OK, or OK itself when it stands in no row.
TarvRtkItem RowOf(TarvRtkItem ok) {
    TarvRtkItem row = ParentOf(ok);
    return row ? row : ok;
}

void MoveDown(TarvRtkItem item, int32_t by) {
    TarvRtkRect r = GetRtkItemBounds(item);
    r.top = static_cast<int16_t>(r.top + by);
    r.bottom = static_cast<int16_t>(r.bottom + by);
    SetRtkItemBounds(item, r);
}

// Moves OK's row and OK with it, inside the row (the host may have moved OK alone when the
// tabs grew).
void MoveOkRow(TarvRtkItem ok, int32_t by) {
    TarvRtkItem row = RowOf(ok);
    MoveDown(row, by);
    if (row == ok) return;
    const TarvRtkRect r = GetRtkItemBounds(row), o = GetRtkItemBounds(ok);
    const int32_t room = (r.bottom - r.top) - (o.bottom - o.top);
    const int32_t inRow = std::clamp(o.top - r.top, 0, std::max(room, 0));
    MoveDown(ok, r.top + inRow - o.top);
}

} // namespace

void ShowMessageList(TarvRtkDialog dialog, int32_t tabGroupID,
                     const std::vector<std::u16string>& texts) {
    TarvRtkItem item = RtkItemByID(dialog, tabGroupID);
    TarvNukItem tabs = NukItemOfRtk(item);
    if (!tabs) return;
    TarvNukTabGroup group = NukTabGroupOf(tabs);
    if (!group) return;
    // The panes fill the group, less its border and the row of tab titles.
    const TarvRtkRect r = GetRtkItemBounds(item);
    const std::string size = "width: " + std::to_string(std::max(r.right - r.left - 20, 100)) +
                             ", height: " + std::to_string(std::max(r.bottom - r.top - 40, 40));
    AddPane(dialog, group, "IDS_BED_Chain",
            ("dialog() { hier_list_box(item_id: 'MsLs', alignment: align_fill, " + size + "); }")
                .c_str());
    AddPane(dialog, group, "IDS_BED_Text",
            ("dialog() { edit_text(item_id: 'MsTx', multiline: true, readonly: true, "
             "alignment: align_fill, " +
             size + "); }")
                .c_str());
    std::u16string all;
    for (const std::u16string& t : texts)
        all += (all.empty() ? u"" : u"\r\r") + t;
    SetRtkItemUnits(RtkItemByID(dialog, TarvFourCC("MsTx")), all);
    TarvRtkItem list = RtkItemByID(dialog, TarvFourCC("MsLs"));
    TarvRtkHierList top = list ? SuiteEntry<TarvRtkItemSuite::GetHierListProc>(
                                     GetRtkItemSuite(), TarvRtkItemSuite::kGetHierList)(list)
                               : nullptr;
    if (!top) return;
    TarvRtkListEntry first = nullptr;
    for (const std::u16string& t : texts) {
        TarvRtkListEntry made = Append(top);
        SetEntryText(made, OneLine(t));
        if (!first) first = made;
    }
    if (first)
        SuiteEntry<TarvRtkListEntrySuite::SetSelectedProc>(
            GetRtkListEntrySuite(), TarvRtkListEntrySuite::kSetSelected)(first, 1);
}

void FillErrorTabs(TarvRtkDialog dialog, int32_t tabGroupID, const CHxCab& errors) {
    TarvNukItem tabs = NukItemOfRtk(RtkItemByID(dialog, tabGroupID));
    if (!tabs) return;
    TarvNukTabGroup group = NukTabGroupOf(tabs);
    if (!group) return;
    AddPane(dialog, group, "IDS_BED_Chain",
            "dialog() { hier_list_box(item_id: 'ExTr', alignment: align_fill, width: 468, height: "
            "194); }");
    AddPane(dialog, group, "IDS_BED_Text",
            "dialog() { edit_text(item_id: 'ExTx', multiline: true, readonly: true, "
            "alignment: align_fill, width: 468, height: 194); }");
    std::u16string text;
    for (int32_t e = 0; errors.HasKey(e); ++e) {
        if (e > 0) text += std::u16string(60, u'_') + u"\r\r";
        CHxCab chain = errors.GetCab(e);
        CHxText t = CHxText::Adopt(FormatErrorCab(chain, false));
        text += UnitsOfText(t.Text());
    }
    SetRtkItemUnits(RtkItemByID(dialog, TarvFourCC("ExTx")), text);
    FillTree(RtkItemByID(dialog, TarvFourCC("ExTr")), errors);
}

BetterErrorDialog::BetterErrorDialog(const CHxCab& errors, TarvText message, bool buildMessage)
    : message_(message), build_(buildMessage), errors_(errors) {
    if (message_.Text() == nullptr) message_.EnsureText();
}

BetterErrorDialog::~BetterErrorDialog() = default;

const char* BetterErrorDialog::LayoutText(bool full) {
    return full ? kFullLayout : kShortLayout;
}

int32_t BetterErrorDialog::Run(bool full) {
    auto res = CRtkTempResource::Create(LayoutText(full), nullptr);
    return RunModal(false, DialogPluginRef(), nullptr, CRtkTempResource::TypeName(), res->ID(), 0,
                    0);
}

void BetterErrorDialog::CreateItems() {
    if (title_.Text() == nullptr || title_.IsEmpty())
        title_.LoadString(static_cast<uint16_t>(StringID("IDS_BED_Title")));
    SetRtkDialogText(Dialog(), title_.Text());
    if (TarvRtkItem icon = ItemByID(kIcon)) {
        icon_ = std::make_unique<CRtkIconDrawer>(icon);
        icon_->SetBundleImage(kAlertImage, true);
    }
    CHxCab chain = errors_.GetCab(static_cast<int32_t>(0));
    if (TarvRtkItem mesg = ItemByID(kMessage)) {
        if (message_.IsEmpty() && build_) {
            CHxCab firstLinks;
            if (chain.HasKey(0)) firstLinks.PutCab(0, CHxCab(chain.GetCab(0).Cab()).Cab());
            if (chain.HasKey(1)) firstLinks.PutCab(1, CHxCab(chain.GetCab(1).Cab()).Cab());
            CHxText formatted = CHxText::Adopt(FormatErrorCab(firstLinks, false));
            if (formatted.Text() && !formatted.IsEmpty())
                message_ = formatted;
            else
                message_.LoadString(static_cast<uint16_t>(StringID("IDS_ErrUnknown")));
        }
        SetRtkItemTextAndFit(mesg, message_.Text(), {kIcon}, false, true);
    }
    bool details = chain.HasKey(1) || errors_.HasKey(1);
    // The tabs grow to hold their panes, so they are filled before anything is measured.
    if (details || !ItemByID(kDetails)) FillErrorTabs(Dialog(), kTabs, errors_);
    if (TarvRtkItem dtls = ItemByID(kDetails)) {
        // Unfolded, OK's row stands below the tabs; folded, in the tabs' place (in the
        // button's when there are no details to show).
        const TarvRtkRect tabs = GetRtkItemBounds(ItemByID(kTabs));
        const int32_t unfolded = tabs.bottom + kSpacing;
        MoveOkRow(ItemByID(1), unfolded - GetRtkItemBounds(RowOf(ItemByID(1))).top);
        fold_ = unfolded - (details ? tabs.top : GetRtkItemBounds(dtls).top);
        Toggle();
        if (TarvNukItem n = NukItemOfRtk(dtls))
            handlers_.emplace_back(n, NukAddHandler(n, kTarvNukEventClick, &OnDetails, this));
        if (!details) ShowRtkItem(dtls, false);
    }
    SuiteEntry<TarvRtkItemSuite::SetActiveProc>(GetRtkItemSuite(),
                                                TarvRtkItemSuite::kSetActive)(ItemByID(1), 1);
}

void BetterErrorDialog::DestroyItems() {
    try {
        for (auto& [item, reg] : handlers_)
            NukRemoveHandler(item, reg);
    } catch (...) {
        LogCaughtFailure("ErrorDialog", __LINE__, "removing the dialog's handlers");
    }
    handlers_.clear();
    icon_.reset();
}

void BetterErrorDialog::Toggle() {
    TarvRtkItem tabs = ItemByID(kTabs);
    TarvRtkItem dtls = ItemByID(kDetails);
    if (fold_ > 0) {
        ShowRtkItem(tabs, false);
        SetRtkItemTextFromResource(dtls, StringID("IDS_BED_More"));
    }
    // OK moves with its row; the window ends its margin below the row.
    MoveOkRow(ItemByID(1), -fold_);
    TarvRtkItem row = RowOf(ItemByID(1));
    // The column holding the row ends with it.
    if (TarvRtkItem column = row != ItemByID(1) ? ParentOf(row) : nullptr) {
        TarvRtkRect c = GetRtkItemBounds(column);
        c.bottom = GetRtkItemBounds(row).bottom;
        SetRtkItemBounds(column, c);
    }
    TarvRtkRect b{};
    SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(GetRtkDialogSuite(),
                                                  TarvRtkDialogSuite::kGetBounds)(Dialog(), &b);
    b.bottom = static_cast<int16_t>(b.top + GetRtkItemBounds(row).bottom + kWindowMargin);
    SuiteEntry<TarvRtkDialogSuite::SetBoundsProc>(GetRtkDialogSuite(),
                                                  TarvRtkDialogSuite::kSetBounds)(Dialog(), &b);
    if (fold_ < 0) {
        ShowRtkItem(tabs, true);
        SetRtkItemTextFromResource(dtls, StringID("IDS_BED_Less"));
    }
    fold_ = -fold_;
}

void BetterErrorDialog::OnDetails(TarvNukEvent e) {
    static_cast<BetterErrorDialog*>(NukEventData(e, true))->Toggle();
}

void PresentErrorDialog(TarvCab errors, bool fullLayout, void* /*wyDoc*/) {
    CHxCab owned = CHxCab::Adopt(errors);
    BetterErrorDialog dialog(owned, nullptr, fullLayout);
    dialog.Run(fullLayout);
}

void BetterErrorDialog_ShowTexts(const CHxText* first, const CHxText* last, uint32_t /*flags*/) {
    CHxCab errors;
    int32_t index = 0;
    for (const CHxText* t = first; t != last; ++t) {
        CHxCab link;
        AddErrorEntry(link, *t, CHxText());
        CHxCab chain;
        chain.PutCab(0, link.Handover());
        errors.PutCab(index++, chain.Handover());
    }
    if (index == 0) return;
    BetterErrorDialog dialog(errors, nullptr, true);
    dialog.Run(true);
}

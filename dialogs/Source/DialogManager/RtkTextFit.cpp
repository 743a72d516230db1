#include "RtkTextFit.h"

#include "DialogSuiteCalls.h"
#include "NukUtils.h"
#include "RtkUtils.h"

#include <algorithm>
#include <functional>

namespace I = TarvRtkItemSuite;
namespace D = TarvRtkDialogSuite;

namespace {

constexpr int16_t kOpenEdge = 32767;

int32_t IdOf(TarvRtkItem item) {
    return RtkItemSuiteEntry<I::GetIDProc>(I::kGetID)(item);
}

bool Excluded(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TarvRtkItem RtkOf(TarvNukItem n) {
    // The conversion suite's header names the item type inside its own namespace.
    return reinterpret_cast<TarvRtkItem (*)(TarvNukItem)>(
        GetRtkNukConversionSuite()[TarvRtkConversionSuite::kRtkItemOf])(n);
}

TarvNukItem RootOf(TarvNukItem n) {
    auto parent = NukItemSuiteEntry<TarvNukItemSuite::GetParentProc>(TarvNukItemSuite::kGetParent);
    while (TarvNukItem p = parent(n))
        n = p;
    return n;
}

// Visits an item before its children, the children from the last down to the first.
void PreOrder(TarvNukItem n, const std::function<void(TarvNukItem)>& visit) {
    visit(n);
    TarvSuite s = GetNukItemSuite();
    int32_t count =
        SuiteEntry<TarvNukItemSuite::ChildCountProc>(s, TarvNukItemSuite::kChildCount)(n);
    for (int32_t i = count - 1; i >= 0; --i)
        if (TarvNukItem c =
                SuiteEntry<TarvNukItemSuite::ChildAtProc>(s, TarvNukItemSuite::kChildAt)(n, i))
            PreOrder(c, visit);
}

// The items a re-layout may move, with their top edges.
struct Moved {
    TarvRtkItem item;
    TarvNukItem nuk; // null in a dialog that was not converted
    int16_t top;
};

std::vector<Moved> Candidates(TarvRtkDialog d, TarvRtkItem self, TarvNukItem selfNuk,
                              const std::vector<int32_t>& excluded) {
    std::vector<Moved> out;
    if (selfNuk) {
        PreOrder(RootOf(selfNuk), [&](TarvNukItem n) {
            TarvRtkItem r = RtkOf(n);
            if (!r || r == self || Excluded(excluded, IdOf(r))) return;
            out.push_back({r, n, NukRect(n, 1).top});
        });
        return out;
    }
    for (TarvRtkItem i = RtkDialogSuiteEntry<D::GetItemProc>(D::kGetItem)(d, -1); i;
         i = RtkDialogSuiteEntry<D::NextItemProc>(D::kNextItem)(d, i)) {
        if (i == self || IdOf(i) < 1 || Excluded(excluded, IdOf(i))) continue;
        const char* type = RtkItemSuiteEntry<I::GetTypeNameProc>(I::kGetTypeName)(i);
        if (type && std::string(type) == TarvItemType::kGroup) continue;
        out.push_back({i, nullptr, GetRtkItemBounds(i).top});
    }
    return out;
}

void Shift(int16_t& edge, int16_t from, int32_t delta) {
    if (edge >= from && edge != kOpenEdge) edge = static_cast<int16_t>(edge + delta);
}

int32_t MeasuredHeight(TarvRtkItem item, const std::u16string& text, const TarvRtkRect& r) {
    if (text.empty()) return 0;
    int32_t width = r.right - r.left;
    const auto* units = reinterpret_cast<const uint16_t*>(text.c_str());
    if (TarvNukItem n = NukItemOfRtk(item)) {
        int32_t h = 0;
        NukItemSuiteEntry<TarvNukItemSuite::MeasureTextProc>(TarvNukItemSuite::kMeasureText)(
            n, units, &width, &h);
        return h;
    }
    TarvSuite dr = GetRtkDrawerSuite();
    TarvRtkDialog d = RtkItemCall23(&item);
    TarvRtkWindow w = RtkDialogCall28(&d);
    TarvRtkPort port = SuiteEntry<TarvRtkDrawerSuite::GetWindowPortProc>(
        dr, TarvRtkDrawerSuite::kGetWindowPort)(w);
    int32_t font = RtkItemSuiteEntry<I::GetFontProc>(I::kGetFont)(item);
    TarvRtkDrawer drawer =
        SuiteEntry<TarvRtkDrawerSuite::CreateProc>(dr, TarvRtkDrawerSuite::kCreate)(port, &r, font);
    SuiteEntry<TarvRtkDrawerSuite::SetFontProc>(dr, TarvRtkDrawerSuite::kSetFont)(drawer, font);
    int32_t h = SuiteEntry<TarvRtkDrawerSuite::TextHeightProc>(dr, TarvRtkDrawerSuite::kTextHeight)(
        drawer, units, width);
    SuiteEntry<TarvRtkDrawerSuite::DisposeProc>(dr, TarvRtkDrawerSuite::kDispose)(drawer);
    SuiteEntry<TarvRtkDrawerSuite::ReleasePortProc>(dr, TarvRtkDrawerSuite::kReleasePort)(port);
    return h;
}

TarvRtkRect BoundsOf(const Moved& c) {
    return c.nuk ? NukRect(c.nuk, 1) : GetRtkItemBounds(c.item);
}

// Moves every edge at or below `from` by delta, the dialog's bottom too with growDialog.
void MoveEdges(TarvRtkDialog d, const std::vector<Moved>& items, int16_t from, int32_t delta,
               bool growDialog) {
    if (growDialog && d) {
        TarvRtkRect b{};
        RtkDialogSuiteEntry<D::GetBoundsProc>(D::kGetBounds)(d, &b);
        b.bottom = static_cast<int16_t>(b.bottom + delta);
        RtkDialogSuiteEntry<D::SetBoundsProc>(D::kSetBounds)(d, &b);
    }
    int32_t saved = d ? RtkDialogSuiteEntry<D::GetUpdatingProc>(D::kGetUpdating)(d) : 0;
    if (d) RtkDialogSuiteEntry<D::SetUpdatingProc>(D::kSetUpdating)(d, 0);
    for (const Moved& c : items) {
        TarvRtkRect r = BoundsOf(c);
        if (c.nuk && (r.top != c.top || IdOf(c.item) == 0)) continue; // moved with a parent
        Shift(r.top, from, delta);
        Shift(r.bottom, from, delta);
        if (c.nuk)
            NukSetRect(c.nuk, 1, r);
        else
            SetRtkItemBounds(c.item, r);
    }
    if (d) RtkDialogSuiteEntry<D::SetUpdatingProc>(D::kSetUpdating)(d, saved);
}

bool Holds(const TarvRtkRect& outer, const TarvRtkRect& r) {
    return r.top >= outer.top && r.bottom <= outer.bottom && r.left >= outer.left &&
           r.right <= outer.right;
}

// Whether the item lies inside one of the band's items: in a converted dialog, below one of
// them in the second toolkit's tree; otherwise inside one's bounds.
bool HeldBy(const Moved& c, const std::vector<TarvNukItem>& nuks,
            const std::vector<TarvRtkRect>& held) {
    if (c.nuk) {
        auto parent =
            NukItemSuiteEntry<TarvNukItemSuite::GetParentProc>(TarvNukItemSuite::kGetParent);
        for (TarvNukItem p = parent(c.nuk); p; p = parent(p))
            if (std::find(nuks.begin(), nuks.end(), p) != nuks.end()) return true;
        return false;
    }
    const TarvRtkRect r = BoundsOf(c);
    return std::any_of(held.begin(), held.end(), [&](const TarvRtkRect& h) { return Holds(h, r); });
}

// The band the items span, and the items around it that a re-layout may move: neither the
// band's items nor what they hold.
struct Band {
    TarvRtkItem first = nullptr; // null: no items
    TarvRtkDialog dialog = nullptr;
    TarvRtkRect span{};
    std::vector<Moved> around;
};

Band BandOf(const std::vector<TarvRtkItem>& band, const std::vector<int32_t>& excluded) {
    Band b;
    std::vector<TarvRtkRect> held;
    std::vector<TarvNukItem> nuks;
    for (TarvRtkItem i : band) {
        if (!i) continue;
        const TarvRtkRect r = GetRtkItemBounds(i);
        if (TarvNukItem n = NukItemOfRtk(i)) nuks.push_back(n);
        if (held.empty()) {
            b.first = i;
            b.dialog = RtkItemCall23(&i);
            b.span = r;
        }
        b.span = {std::min(b.span.top, r.top), std::min(b.span.left, r.left),
                  std::max(b.span.bottom, r.bottom), std::max(b.span.right, r.right)};
        held.push_back(r);
    }
    if (held.empty()) return b;
    for (const Moved& c : Candidates(b.dialog, b.first, NukItemOfRtk(b.first), excluded)) {
        if (std::find(band.begin(), band.end(), c.item) != band.end() || HeldBy(c, nuks, held))
            continue;
        b.around.push_back(c);
    }
    return b;
}

} // namespace

void FitRtkItemHeightToText(TarvRtkItem item, TarvText text) {
    if (!item) return;
    TarvRtkRect r = GetRtkItemBounds(item);
    int32_t h = MeasuredHeight(item, UnitsOfText(text), r);
    if (h != r.bottom - r.top) {
        r.bottom = static_cast<int16_t>(r.top + h);
        SetRtkItemBounds(item, r);
    }
}

void SetRtkItemTextAndFit(TarvRtkItem item, TarvText text, const std::vector<int32_t>& excluded,
                          bool allowShrink, bool growDialog) {
    if (!item) return;
    TarvRtkDialog d = RtkItemCall23(&item);
    TarvNukItem nuk = NukItemOfRtk(item);
    TarvRtkRect before = GetRtkItemBounds(item);
    std::vector<Moved> items = Candidates(d, item, nuk, excluded);
    int32_t delta = 0;
    if (UnitsOfText(text).empty()) {
        ShowRtkItem(item, false);
        // The nearest item top below the item closes the gap it leaves.
        RtkItemTopSearch next{kOpenEdge, before.bottom};
        for (const Moved& c : items)
            UpdateNextRtkItemTop(next, c.item);
        delta = before.top - (next.minimum == kOpenEdge ? before.bottom : next.minimum);
    } else {
        ShowRtkItem(item, true);
        FitRtkItemHeightToText(item, text);
        delta = GetRtkItemBounds(item).bottom - before.bottom;
    }
    if (delta != 0 && (delta > 0 || allowShrink))
        MoveEdges(d, items, before.bottom, delta, growDialog);
    SetRtkItemText(item, text);
}

int32_t HideRtkItemsAndFit(const std::vector<TarvRtkItem>& band,
                           const std::vector<int32_t>& excluded, bool growDialog) {
    const Band b = BandOf(band, excluded);
    if (!b.first) return 0;
    for (TarvRtkItem i : band)
        if (i) ShowRtkItem(i, false);
    // The nearest edge below the band: the next item's top, or the bottom of a group that
    // holds the band, which keeps its margin.
    int32_t m = 100000;
    for (const Moved& c : b.around) {
        const TarvRtkRect r = BoundsOf(c);
        if (r.top > b.span.bottom) m = std::min<int32_t>(m, r.top);
        if (r.bottom > b.span.bottom) m = std::min<int32_t>(m, r.bottom);
    }
    if (m == 100000) m = b.span.bottom;
    const int32_t delta = b.span.top - m;
    if (delta < 0) MoveEdges(b.dialog, b.around, b.span.bottom, delta, growDialog);
    return -delta;
}

void ShowRtkItemsAndFit(const std::vector<TarvRtkItem>& band, int32_t room,
                        const std::vector<int32_t>& excluded, bool growDialog) {
    const Band b = BandOf(band, excluded);
    if (!b.first) return;
    for (TarvRtkItem i : band)
        if (i) ShowRtkItem(i, true);
    if (room > 0) MoveEdges(b.dialog, b.around, b.span.top, room, growDialog);
}

#include "RtkTextFit.h"

#include "NukUtils.h"
#include "RtkUtils.h"

#include <algorithm>
#include <functional>

namespace I = TarvRtkItemSuite;
namespace D = TarvRtkDialogSuite;

namespace {

constexpr int16_t kOpenEdge = 32767;

template <class F> F ItemEntry(unsigned n) {
    return SuiteEntry<F>(GetRtkItemSuite(), n);
}
template <class F> F DialogEntry(unsigned n) {
    return SuiteEntry<F>(GetRtkDialogSuite(), n);
}

int32_t IdOf(TarvRtkItem item) {
    return ItemEntry<I::GetIDProc>(I::kGetID)(item);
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
    auto parent = SuiteEntry<TarvNukItemSuite::GetParentProc>(GetNukItemSuite(),
                                                              TarvNukItemSuite::kGetParent);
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
    for (TarvRtkItem i = DialogEntry<D::GetItemProc>(D::kGetItem)(d, -1); i;
         i = DialogEntry<D::NextItemProc>(D::kNextItem)(d, i)) {
        if (i == self || IdOf(i) < 1 || Excluded(excluded, IdOf(i))) continue;
        const char* type = ItemEntry<I::GetTypeNameProc>(I::kGetTypeName)(i);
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
        SuiteEntry<TarvNukItemSuite::MeasureTextProc>(
            GetNukItemSuite(), TarvNukItemSuite::kMeasureText)(n, units, &width, &h);
        return h;
    }
    TarvSuite dr = GetRtkDrawerSuite();
    TarvRtkDialog d = ItemEntry<I::GetDialogProc>(I::kGetDialog)(item);
    TarvRtkWindow w = DialogEntry<D::GetWindowProc>(D::kGetWindow)(d);
    TarvRtkPort port = SuiteEntry<TarvRtkDrawerSuite::GetWindowPortProc>(
        dr, TarvRtkDrawerSuite::kGetWindowPort)(w);
    int32_t font = ItemEntry<I::GetFontProc>(I::kGetFont)(item);
    TarvRtkDrawer drawer =
        SuiteEntry<TarvRtkDrawerSuite::CreateProc>(dr, TarvRtkDrawerSuite::kCreate)(port, &r, font);
    SuiteEntry<TarvRtkDrawerSuite::SetFontProc>(dr, TarvRtkDrawerSuite::kSetFont)(drawer, font);
    int32_t h = SuiteEntry<TarvRtkDrawerSuite::TextHeightProc>(dr, TarvRtkDrawerSuite::kTextHeight)(
        drawer, units, width);
    SuiteEntry<TarvRtkDrawerSuite::DisposeProc>(dr, TarvRtkDrawerSuite::kDispose)(drawer);
    SuiteEntry<TarvRtkDrawerSuite::ReleasePortProc>(dr, TarvRtkDrawerSuite::kReleasePort)(port);
    return h;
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
    TarvRtkDialog d = ItemEntry<I::GetDialogProc>(I::kGetDialog)(item);
    TarvNukItem nuk = NukItemOfRtk(item);
    TarvRtkRect before = GetRtkItemBounds(item);
    std::vector<Moved> items = Candidates(d, item, nuk, excluded);
    int32_t delta = 0;
    if (UnitsOfText(text).empty()) {
        ShowRtkItem(item, false);
        int32_t m = 100000;
        for (const Moved& c : items) {
            int16_t top = c.nuk ? NukRect(c.nuk, 1).top : GetRtkItemBounds(c.item).top;
            if (top > before.bottom) m = std::min<int32_t>(m, top);
        }
        if (m == 100000) m = before.bottom;
        delta = before.top - m;
    } else {
        ShowRtkItem(item, true);
        FitRtkItemHeightToText(item, text);
        delta = GetRtkItemBounds(item).bottom - before.bottom;
    }
    if (delta != 0 && (delta > 0 || allowShrink)) {
        if (growDialog && d) {
            TarvRtkRect b{};
            DialogEntry<D::GetBoundsProc>(D::kGetBounds)(d, &b);
            b.bottom = static_cast<int16_t>(b.bottom + delta);
            DialogEntry<D::SetBoundsProc>(D::kSetBounds)(d, &b);
        }
        int32_t saved = d ? DialogEntry<D::GetUpdatingProc>(D::kGetUpdating)(d) : 0;
        if (d) DialogEntry<D::SetUpdatingProc>(D::kSetUpdating)(d, 0);
        for (const Moved& c : items) {
            TarvRtkRect r = c.nuk ? NukRect(c.nuk, 1) : GetRtkItemBounds(c.item);
            if (c.nuk && (r.top != c.top || IdOf(c.item) == 0)) continue; // moved with a parent
            Shift(r.top, before.bottom, delta);
            Shift(r.bottom, before.bottom, delta);
            if (c.nuk)
                NukSetRect(c.nuk, 1, r);
            else
                SetRtkItemBounds(c.item, r);
        }
        if (d) DialogEntry<D::SetUpdatingProc>(D::kSetUpdating)(d, saved);
    }
    SetRtkItemText(item, text);
}

#include "RtkUtils.h"

#include "CHxText.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvResourceHFT.h>

namespace I = TarvRtkItemSuite;

namespace {} // namespace

TarvPluginRef DialogPluginRef() {
    return HostEntry<TarvViewRes::GetPluginRefProc>(gTarvViewQuenbryHFT,
                                                    TarvViewRes::kGetPluginRef)();
}

TarvRtkItem RtkItemByID(TarvRtkDialog dialog, int32_t id) {
    if (!dialog) return nullptr;
    return RtkDialogSuiteEntry<TarvRtkDialogSuite::GetItemProc>(TarvRtkDialogSuite::kGetItem)(
        dialog, id);
}

void RtkDrawerCall26(const TarvRtkDrawer* drawer, const TarvRtkRect* rect) {
    RtkDrawerSuiteEntry<TarvRtkDrawerSuite::FillRectProc>(TarvRtkDrawerSuite::kFillRect)(*drawer,
                                                                                         rect);
}
void RtkDrawerCall48(const TarvRtkDrawer* drawer, const TarvRtkRect* box, const uint16_t* text) {
    RtkDrawerSuiteEntry<TarvRtkDrawerSuite::DrawTextProc>(TarvRtkDrawerSuite::kDrawText)(*drawer,
                                                                                         box, text);
}

std::u16string UnitsOfText(TarvText text) {
    if (!text) return {};
    const uint16_t* u = HX_HOST_CALL(
        "rtkUtils",
        HostEntry<TarvHxText::GetUnicodeRefProc>(gHxExtraHFT, TarvHxText::kGetUnicodeRef)(text));
    if (!u) return {};
    return std::u16string(reinterpret_cast<const char16_t*>(u));
}

std::u16string UnitsOfString(int32_t stringID) {
    if (stringID <= 0) return {};
    CHxText t(static_cast<uint16_t>(stringID));
    return UnitsOfText(t.Text());
}

void SetRtkItemUnits(TarvRtkItem item, const std::u16string& text) {
    if (!item) return;
    RtkItemSuiteEntry<I::SetTextProc>(I::kSetText)(item,
                                                   reinterpret_cast<const uint16_t*>(text.c_str()));
}

void SetRtkItemText(TarvRtkItem item, TarvText text) {
    if (!item) return;
    // The text's own units, not a copy of them: the item keeps its own.
    static const uint16_t kEmpty[1] = {0};
    const uint16_t* units =
        text ? HX_HOST_CALL("rtkUtils", HostEntry<TarvHxText::GetUnicodeRefProc>(
                                            gHxExtraHFT, TarvHxText::kGetUnicodeRef)(text))
             : nullptr;
    RtkItemSuiteEntry<I::SetTextProc>(I::kSetText)(item, units ? units : kEmpty);
}

void SetRtkItemTextFromResource(TarvRtkItem item, int32_t stringID) {
    SetRtkItemUnits(item, UnitsOfString(stringID));
}

std::u16string GetRtkItemUnits(TarvRtkItem item) {
    return ReadRtkUnits(item, RtkItemSuiteEntry<I::GetTextLengthProc>(I::kGetTextLength),
                        RtkItemSuiteEntry<I::GetTextProc>(I::kGetText));
}

void SetRtkDialogText(TarvRtkDialog dialog, TarvText text) {
    if (!dialog) return;
    std::u16string u = UnitsOfText(text);
    RtkDialogSuiteEntry<TarvRtkDialogSuite::SetTitleProc>(TarvRtkDialogSuite::kSetTitle)(
        dialog, reinterpret_cast<const uint16_t*>(u.c_str()));
}

void ShowRtkItem(TarvRtkItem item, bool show) {
    if (item) RtkItemSuiteEntry<I::ShowProc>(I::kShow)(item, show ? 1 : 0);
}

void EnableRtkItem(TarvRtkItem item, bool enable) {
    if (item) RtkItemSuiteEntry<I::EnableProc>(I::kEnable)(item, enable ? 1 : 0);
}

TarvRtkRect GetRtkItemBounds(TarvRtkItem item) {
    TarvRtkRect r{0, 0, 0, 0};
    if (item) RtkItemSuiteEntry<I::GetBoundsProc>(I::kGetBounds)(item, &r);
    return r;
}

void SetRtkItemBounds(TarvRtkItem item, const TarvRtkRect& r) {
    if (item) RtkItemSuiteEntry<I::SetBoundsProc>(I::kSetBounds)(item, &r);
}

TarvNukItem NukItemOfRtk(TarvRtkItem item) {
    TarvSuite conv = GetRtkNukConversionSuite();
    if (!item || !conv) return nullptr;
    return SuiteEntry<TarvRtkConversionSuite::NukItemOfProc>(
        conv, TarvRtkConversionSuite::kNukItemOf)(item);
}

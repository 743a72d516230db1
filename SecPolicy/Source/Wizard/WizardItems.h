// Small item helpers of the policy wizard's panels and dialogs.
#pragma once
#include "PolicyCabs.h"
#include "SecPolicyText.h"

#include "HostAccess.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <TarvDialogRtk.h>

#include <string>

namespace secpolicy::wizard {

constexpr int32_t Code(const char (&c)[5]) {
    return TarvFourCC(c);
}

inline uint16_t Ids(const char* name) {
    return static_cast<uint16_t>(StringTableNumber(name));
}

inline bool Ticked(CTarvRtkDialog& d, int32_t id) {
    TarvRtkItem item = d.ItemByID(id);
    return item &&
           RtkItemSuiteEntry<TarvRtkItemSuite::GetBoolProc>(TarvRtkItemSuite::kGetBool)(item) != 0;
}
inline void Tick(CTarvRtkDialog& d, int32_t id, bool on) {
    if (TarvRtkItem item = d.ItemByID(id))
        RtkItemSuiteEntry<TarvRtkItemSuite::SetBoolProc>(TarvRtkItemSuite::kSetBool)(item,
                                                                                     on ? 1 : 0);
}
inline std::string Utf8OfItem(TarvRtkItem item) {
    if (!item) return {};
    const std::u16string units = GetRtkItemUnits(item);
    CHxText t(reinterpret_cast<const uint16_t*>(units.data()),
              static_cast<int32_t>(units.size() * 2), int16_t(1));
    return Utf8Of(t);
}
inline std::string Utf8Item(CTarvRtkDialog& d, int32_t id) {
    return Utf8OfItem(d.ItemByID(id));
}
inline void SetItem(CTarvRtkDialog& d, int32_t id, const std::string& utf8) {
    if (TarvRtkItem item = d.ItemByID(id)) SetRtkItemText(item, TextOfUtf8(utf8).Text());
}
// An item's 8-bit text (the user-interface encoding) of a UTF-8 text.
inline std::string NarrowOf(const std::string& utf8) {
    char* s = HostTextToNarrow(TextOfUtf8(utf8));
    std::string out(s ? s : "");
    delete[] s;
    return out;
}
// The text of a string number, in UTF-8.
inline std::string TextOfIds(uint16_t id) {
    return Utf8Of(CHxText(id));
}

} // namespace secpolicy::wizard

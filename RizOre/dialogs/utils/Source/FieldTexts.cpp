/*
 * Reads a secret dialog field as UTF-8 through a wiped UTF-16 buffer, and empties such a field; a
 * null field gives empty output or no action.
 */
#include <RizOreDialogs/FieldTexts.h>

#include "RtkUtils.h"

namespace I = TarvRtkItemSuite;

void ReadSecretField(TarvRtkItem field, osutil::SecretBytes& out) {
    out.Wipe();
    if (!field) return;
    TarvSuite s = GetRtkItemSuite();
    const int32_t n = SuiteEntry<I::GetTextLengthProc>(s, I::kGetTextLength)(field);
    if (n <= 0) return;
    osutil::SecretBytes buffer((static_cast<size_t>(n) + 2) * sizeof(uint16_t));
    auto* units = reinterpret_cast<uint16_t*>(buffer.data());
    int32_t got = SuiteEntry<I::GetTextProc>(s, I::kGetText)(field, units, n + 2);
    if (got > n) got = n;
    // A single unit needs at most three UTF-8 bytes and a surrogate pair four for its two units,
    // so this is enough.
    out.reserve(static_cast<size_t>(got) * 3);
    ForEachCodePoint(units, got, [&](uint32_t c) { osutil::AppendUtf8(out, c); });
}

void EmptySecretField(TarvRtkItem field) {
    static const uint16_t kEmpty[1] = {0};
    if (field) SuiteEntry<I::SetTextProc>(GetRtkItemSuite(), I::kSetText)(field, kEmpty);
}

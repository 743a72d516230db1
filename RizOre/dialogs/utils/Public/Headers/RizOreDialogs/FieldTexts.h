// A dialog field's text as UTF-8: its UTF-16 units as code points, and a secret field (a
// password) read through wiped buffers only.
#pragma once
#include <osutil/SecretBytes.h>

#include <TarvDialogRtk.h>

#include <cstdint>

// Calls put with each code point of n UTF-16 units; a lone surrogate becomes U+FFFD.
template <class Put> void ForEachCodePoint(const uint16_t* units, int32_t n, Put put) {
    for (int32_t i = 0; i < n; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        put(c);
    }
}

// The field's text as UTF-8 in out, read through a buffer that is wiped.
void ReadSecretField(TarvRtkItem field, osutil::SecretBytes& out);
// Empties the field.
void EmptySecretField(TarvRtkItem field);

// Bidirectional classes of characters, as far as the host's text services and the signature
// appearances need them: strong letters of either direction and the directional marks.
#pragma once
#include <string_view>

namespace tarv::host::text {

// Strong right-to-left letters: Hebrew, Arabic, Syriac, Thaana, N'Ko and their presentation
// forms.
bool IsRightToLeft(char16_t c);
// Strong left-to-right letters: Latin, Greek, Cyrillic and their extensions.
bool IsLeftToRight(char16_t c);
// Embeddings, overrides, isolates, their pops and the invisible marks.
bool IsDirectionalMark(char16_t c);
// 0 without a strong character, 1 when the first one is left to right, 2 right to left; the
// embeddings and overrides count as strong.
int FirstStrongDirection(std::u16string_view text);

} // namespace tarv::host::text

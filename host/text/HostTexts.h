// The host's text objects, for the text entries and for other areas of the host (cabinets
// hold texts, the viewer writes dates into texts).
#pragma once
#include <TarvTextHFT.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarv::host::text {

TarvText NewText(std::u16string units = {});
TarvText DupText(TarvText text);
void DestroyText(TarvText text);
bool IsText(TarvText text);
// The characters of a live text; raises kTarvTextErrParameter for anything else.
const std::u16string& Units(TarvText text);
void SetUnits(TarvText text, std::u16string units);
// The host holds the text (a cabinet, a report it keeps): it is no longer its maker's
// (core/PluginObjects.h).
void HoldText(TarvText text);
// Texts alive in the current host.
size_t LiveTexts();
// Destroys every text (a new host starts without texts).
void ResetTexts();

// Borrowed forms of a text (with two zero bytes behind), kept with the text until it
// changes or is destroyed; key names the form.
const std::string& Borrow(TarvText text, int64_t key, std::string bytes);
// Overwrites the text's characters and borrowed forms with zeros and empties it.
void WipeText(TarvText text);

// The bytes of an entry's (pointer, count) argument; raises kTarvTextErrParameter for a
// negative count or a null pointer with a positive count.
std::string_view ArgBytes(const void* p, int32_t count);
[[noreturn]] void Fail(uint32_t code);

// Copies of text results in host memory (TarvSupport entry 1), with two zero bytes behind.
char* HostCopy(std::string_view bytes);

} // namespace tarv::host::text

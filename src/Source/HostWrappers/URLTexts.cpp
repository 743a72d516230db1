/*
 * Turns percent-encoded URL bytes into host texts in layers: the string form measures its input,
 * the byte form makes a new text, and the setter decodes into a temporary buffer and fills the
 * text. Where a layer holds a buffer or a text during the next host step, it runs that step in a
 * host frame, frees what it holds on an error and raises the same code again.
 */
#include "URLTexts.h"

#include "HostFrameCore.h"
#include "HostStrings.h"
#include "PercentEncoding.h"

#include <cstring>

namespace {

void* HostMalloc(uint32_t size) {
    return HostEntry<TarvSupport::MallocProc>(gTarvSupportHFT, TarvSupport::kMalloc)(size);
}
void HostFree(void* block) {
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(block);
}

} // namespace

void SetHostTextFromURLBytes(TarvText text, const char* source, uint32_t length,
                             bool onlyHighBytes) {
    // A Latin-1 byte takes at most two bytes in UTF-8, plus one spare: 3 bytes need room for 7.
    // The 64-bit sum cannot wrap, and a size beyond 32 bits is treated as out of memory.
    const uint64_t room = uint64_t{length} * 2 + 1;
    char* buffer =
        room > UINT32_MAX ? nullptr : static_cast<char*>(HostMalloc(static_cast<uint32_t>(room)));
    if (!buffer) HostRaise(kHostErrNoMemory);
    uint32_t n = URLBytesToUTF8(source, length, onlyHighBytes, buffer);
    if (!onlyHighBytes && std::memchr(buffer, 0, n))
        n = URLBytesToUTF8(source, length, true, buffer); // keep "%00" escaped
    WithHostFrame(
        [&] {
            HostEntry<TarvHxText::SetUnicodeProc>(gHxExtraHFT, TarvHxText::kSetUnicode)(
                text, buffer, TarvHxText::kFormUTF8, static_cast<int32_t>(n));
        },
        [&](uint32_t code) {
            HostFree(buffer);
            HostRaise(code);
        });
    HostFree(buffer);
}

TarvText NewHostTextFromURLBytes(const char* source, uint32_t length, bool onlyHighBytes) {
    TarvText text = HostEntry<TarvHxText::NewProc>(gHxExtraHFT, TarvHxText::kNew)();
    WithHostFrame([&] { SetHostTextFromURLBytes(text, source, length, onlyHighBytes); },
                  [&](uint32_t code) {
                      // The caller never receives the handle when filling fails, so the new text
                      // is destroyed here.
                      HostEntry<TarvHxText::DestroyProc>(gHxExtraHFT, TarvHxText::kDestroy)(text);
                      HostRaise(code);
                  });
    return text;
}

TarvText NewHostTextFromURLString(const char* source, bool onlyHighBytes) {
    return NewHostTextFromURLBytes(source, TextByteLength(source), onlyHighBytes);
}

// The host's texts for its own error codes ("TarvSupport" entry 4).

#include "core/Host.h"

#include <TarvResourceHFT.h>

#include <algorithm>
#include <cstring>

namespace tarv::host::os {
namespace {

struct ErrorText {
    uint32_t code;
    const char* text;
};

// Codes of the host's areas (sdk headers); some areas share a number and a text.
const ErrorText kTexts[] = {
    {0x00300001, "A text was given a bad argument."},
    {0x00300002, "The text encoding is not known."},
    {0x00310001, "A cabinet or date was given a bad argument."},
    {0x00310002, "Not enough memory, or a date text that cannot be read."},
    {0x00310003, "No path service is installed."},
    {0x00320001, "A preference was given a bad argument."},
    {0x00320002, "The preferences could not be written."},
    {0x00340001, "A resource was asked for with a bad argument."},
    {0x00340002, "The resource map or handle is not known."},
    {0x00800001, "The dialog handle is not known."},
    {0x00800002, "A dialog was given a bad argument."},
    {0x00800003, "The user-interface suite is not available."},
    {0x00800004, "A dialog resource is missing or cannot be read."},
    {0x40000001, "A file, document or object was given a bad argument."},
    {0x40020001, "The file does not begin with the header asked for."},
    {0x40040001, "The object is not of the type asked for."},
    {0x40040002, "The index lies outside the array."},
    {0x40040003, "The document cannot be read."},
    {0x40040005, "The document goes beyond the limits of the reader."},
    {0x40040006, "Stream data cannot be decoded."},
    {0x40040007, "The document has no catalog."},
    {0x40040008, "An object would contain itself."},
    {0x40040009, "The document could not be written."},
    {0x4004000A, "The document is encrypted."},
    {0x40050001, "The page number lies outside the document."},
    {0x40050002, "The document's pages cannot be found."},
    {0x40050008, "The document's security does not allow changing its security."},
};

// The buffer is taken as untyped memory: it holds no string yet (the call log must not read it).
char* GetErrorString(uint32_t code, void* out, uint32_t size) {
    auto* buffer = static_cast<char*>(out);
    if (!buffer || size == 0) return buffer;
    for (auto& t : kTexts) {
        if (t.code != code) continue;
        size_t n = std::min<size_t>(std::strlen(t.text), size - 1);
        std::memcpy(buffer, t.text, n);
        buffer[n] = '\0';
        break;
    }
    return buffer;
}

void Install(Host& h) {
    h.DefineFallback<&GetErrorString>("TarvSupport", TarvSupportErrors::kGetErrorString);
}

const HostModule module("ErrorStrings", &Install);

} // namespace
} // namespace tarv::host::os

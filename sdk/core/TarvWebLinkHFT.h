// The viewer's web link ("WebLink" table, version 2): opens an address in the user's browser.
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"

extern "C" {

// The options of an open: the browser window the address goes to.
typedef struct TarvWebLinkOptions {
    uint32_t size;      // sizeof(TarvWebLinkOptions)
    const char* target; // "_blank": a new window
} TarvWebLinkOptions;

} // extern "C"

namespace TarvWebLink {
enum Entry : unsigned {
    kOpenURL = 1, // (view document or null, UTF-8 URL, text (may be empty), options) -> bool
};
using OpenURLProc = TarvBool32 (*)(void* owner, const char* url, TarvText text,
                                   const TarvWebLinkOptions* options);
} // namespace TarvWebLink

// The forms layer's drawings into dialog items ("Forms" entries 60, 12 and 13), as tests read them.
#pragma once
#include <TarvSigAppearance.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tarv::host::sig {

struct FormDrawing {
    void* context;          // the drawing context it went to
    uint32_t form;          // the form XObject's object number
    TarvFixedMatrix matrix; // from the form's space to the context's
};
const std::vector<FormDrawing>& FormDrawings();

// Texts drawn into dialog items ("Forms" entry 13).  Every font of a drawing context has the
// user interface's fixed metrics (host/ui/TextMetrics.h).
struct TextDrawing {
    void* context;
    int32_t font;
    std::string text; // UTF-8
    int32_t x, y;     // the top left corner, y downwards
};
const std::vector<TextDrawing>& TextDrawings();

} // namespace tarv::host::sig

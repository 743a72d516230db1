// The forms layer's drawings into dialog items ("Forms" entry 60), as tests read them.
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

} // namespace tarv::host::sig

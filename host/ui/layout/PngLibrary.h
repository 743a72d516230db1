// libpng, loaded when the first picture is decoded: a run that shows no picture never maps it.
#pragma once
#include <png.h>

namespace tarv::host::ui {

#define TARV_PNG_ENTRIES(X) X(image_begin_read_from_memory) X(image_finish_read) X(image_free)

struct PngLibrary {
#define TARV_PNG_MEMBER(name) decltype(&::png_##name) name;
    TARV_PNG_ENTRIES(TARV_PNG_MEMBER)
#undef TARV_PNG_MEMBER
};

// The library's entries, loaded on the first call; null (said on stderr, once) when the
// library cannot be loaded.
const PngLibrary* Png();

} // namespace tarv::host::ui

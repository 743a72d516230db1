// A picture of a dialog as it is laid out, in SVG: what a user would see.  The drawing's
// coordinates are the dialog's window coordinates (the title bar lies above y = 0).  Every
// shown item is a group <g class="item" data-id=... data-type=...> whose first child is a
// <rect> with the item's bounds; pictures show the icons their draw handlers draw.
#pragma once
#include "ui/suites/Model.h"

#include <string>
#include <string_view>

namespace tarv::host::ui {

std::string RenderSvg(Dialog& d);

// The font of every picture: a monospaced face whose characters are as wide as the layout's
// metric (TextMetrics.h, 7 pixels), so that a text that fits its item in the layout fits it in
// the picture.
inline constexpr const char* kPictureFont =
    "font-family=\"DejaVu Sans Mono, monospace\" font-size=\"11.6\"";

// Text for XML: the five special characters as entities, control characters (but tab) as
// spaces.
std::string XmlEscaped(std::string_view s);

} // namespace tarv::host::ui

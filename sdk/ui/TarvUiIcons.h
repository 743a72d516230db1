// Icons from images ("TarvViewUserInterface"): the viewer makes an icon from up to three
// image streams, one per state (normal, disabled, hover), and a picture-button icon from such
// an icon.  Both kinds of icon are drawn with entry 304 like the icons by name (TarvUiViewer.h)
// and belong to the host.
#pragma once
#include "TarvBase.h"
#include "TarvDialogSuites.h"
#include "TarvFileHFT.h"

// Image kinds of entry 520.
constexpr int32_t kTarvIconImageUnknown = 0; // bytes of a format the caller did not name
constexpr int32_t kTarvIconImagePNG = 3;
constexpr int32_t kTarvIconImageBundle = 4; // one image of a bundle (a single entry)

// States of the entries.
constexpr int16_t kTarvIconStateNormal = 0;
constexpr int16_t kTarvIconStateDisabled = 1;
constexpr int16_t kTarvIconStateHover = 2;

extern "C" {
// One image of an icon, in the caller's memory.
struct TarvIconSource {
    TarvStream stream; // read to its end and closed by the host
    int16_t state;     // kTarvIconState*
};
}

namespace TarvUiIcons {
enum Entry : unsigned {
    // (kind, entries, count) -> a new icon.  Every stream given is read to its end and closed,
    // also when the entry raises: kTarvUiErrParameter for a count outside 1 to 3, null entries
    // or streams, states outside 0 to 2 or repeated, or a kind other than the three above.
    kIconFromImages = 520,
    // (icon made by entry 520) -> the icon picture buttons show for it, the same one each time;
    // null for null.  Another icon raises kTarvUiErrParameter.
    kButtonIcon = 767,
    // (bytes, length) -> a new icon of the PNG image the bytes hold, or null when they do not
    // decode as one.
    kIconFromImageData = 768,
};
using IconFromImagesProc = TarvRtkIcon (*)(int32_t kind, const TarvIconSource* entries,
                                           int32_t count);
using ButtonIconProc = TarvRtkIcon (*)(TarvRtkIcon image);
using IconFromImageDataProc = TarvRtkIcon (*)(const void* bytes, int32_t length);
} // namespace TarvUiIcons

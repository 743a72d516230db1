// Icons of picture push buttons, from the bundle's images by name.
#include "NukItems.h"
#include "PluginUtilsToolkit.h"

#include "HostAccess.h"
#include "IconImages.h"

namespace {

// The kind of icon the picture button's off-screen image takes.
constexpr int32_t kButtonIconKind = 2;

} // namespace

TarvRtkIcon LoadButtonIcon(const char* name, int32_t* kind) {
    TarvRtkIcon image = LoadIconImage(name);
    if (kind) *kind = kButtonIconKind;
    return HostEntry<TarvUiIcons::ButtonIconProc>(gTarvViewUserInterfaceHFT,
                                                  TarvUiIcons::kButtonIcon)(image);
}

void SetPictureButtonImage(TarvRtkItem item, const char* name, int32_t width, int32_t height,
                           int32_t depth) {
    CNukPicturePushButton button(item);
    button.invalidate(0);
    int32_t kind = 0;
    TarvRtkIcon icon = LoadButtonIcon(name, &kind);
    button.setOffscreen(kind, width, height, depth);
    button.setIcon(icon);
    button.setAutoDraw();
}

#include "PluginUtilsToolkit.h"

#include "RtkRefs.h"
#include "RtkUtils.h"

#include <TarvUiViewer.h>

namespace {

// Destroys an off-screen image when its scope ends, also when a host call raised.
struct ScopedImage {
    CRtkImageRef image;
    ~ScopedImage() {
        if (image) image.Destroy();
    }
};

} // namespace

int32_t MeasureTextWidth(const std::u16string& text, int32_t font) {
    ScopedImage scoped{CRtkImageRef::Create(kTarvScreenWidth, kTarvScreenHeight, 0)};
    TarvRtkDrawer drawer = scoped.image.GetDrawer();
    TarvSuite drawing = GetRtkDrawerSuite();
    SuiteEntry<TarvRtkDrawerSuite::SetFontProc>(drawing, TarvRtkDrawerSuite::kSetFont)(drawer, font);
    return SuiteEntry<TarvRtkDrawerSuite::TextWidthProc>(drawing, TarvRtkDrawerSuite::kTextWidth)(
        drawer, reinterpret_cast<const uint16_t*>(text.c_str()));
}

int32_t MeasureTextWidth(TarvText text, int32_t font) {
    return MeasureTextWidth(UnitsOfText(text), font);
}

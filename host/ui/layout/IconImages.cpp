// Icons from images ("TarvViewUserInterface" 520), from the bytes of a PNG image (768), and
// the picture-button icons made from them (767); see sdk/ui/TarvUiIcons.h.  An icon made from images is named for its pictures by the
// size of its normal image ("image 24x24"), or "image" when that is no PNG.
#include "ui/Install.h"
#include "ui/Ui.h"
#include "core/BigEndian.h"

#include "fs/FileSystem.h"
#include "ui/layout/PngLibrary.h"

#include <TarvUiIcons.h>


#include <string>
#include <vector>

namespace tarv::host::ui {
namespace {

std::string ReadAll(TarvStream stream) {
    std::string bytes;
    char buffer[4096];
    TarvStreamRec& in = fs::StreamRec(stream);
    while (size_t n = in.Read(buffer, sizeof buffer))
        bytes.append(buffer, n);
    return bytes;
}

std::string NameOf(const std::string& normal) {
    if (normal.size() < 24 || normal.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
        normal.compare(12, 4, "IHDR") != 0)
        return "image";
    return "image " + std::to_string(BigEndian32(normal, 16)) + "x" +
           std::to_string(BigEndian32(normal, 20));
}

bool KnownKind(int32_t kind) {
    return kind == kTarvIconImageUnknown || kind == kTarvIconImagePNG ||
           kind == kTarvIconImageBundle;
}

TarvRtkIcon IconFromImages(int32_t kind, const TarvIconSource* entries, int32_t count) {
    if (!entries || count < 1) Fail(kTarvUiErrParameter);
    // Every stream is taken over first, so that none is left open by a refusal.
    auto icon = std::make_unique<Icon>("image");
    bool bad = !KnownKind(kind) || count > 3;
    unsigned seen = 0;
    for (int32_t i = 0; i < count; ++i) {
        const TarvIconSource& e = entries[i];
        if (!e.stream) {
            bad = true;
            continue;
        }
        IconImage image{e.state, ReadAll(e.stream)};
        fs::CloseStream(e.stream);
        if (e.state < kTarvIconStateNormal || e.state > kTarvIconStateHover ||
            (seen & (1u << e.state)) != 0)
            bad = true;
        else
            seen |= 1u << e.state;
        icon->images.push_back(std::move(image));
    }
    if (bad) Fail(kTarvUiErrParameter);
    icon->imageKind = kind;
    for (const IconImage& image : icon->images)
        if (image.state == kTarvIconStateNormal) icon->name = NameOf(image.bytes);
    Ui::Get().imageIcons.push_back(std::move(icon));
    return ToHandle<TarvRtkIcon>(static_cast<Obj*>(Ui::Get().imageIcons.back().get()));
}

TarvRtkIcon ButtonIcon(TarvRtkIcon image) {
    if (!image) return nullptr;
    Icon& from = Resolve<Icon>(image, ObjKind::Icon);
    if (from.images.empty() || from.imageOf) Fail(kTarvUiErrParameter);
    if (!from.buttonIcon) {
        auto icon = std::make_unique<Icon>("button " + from.name);
        icon->imageKind = from.imageKind;
        icon->images = from.images;
        icon->imageOf = &from;
        from.buttonIcon = icon.get();
        Ui::Get().imageIcons.push_back(std::move(icon));
    }
    return ToHandle<TarvRtkIcon>(static_cast<Obj*>(from.buttonIcon));
}

// The whole image is decoded, so that bytes that only begin like a PNG are no picture.
TarvRtkIcon IconFromImageData(const void* bytes, int32_t length) {
    if (!bytes || length <= 0) return nullptr;
    const PngLibrary* png = Png();
    if (!png) return nullptr;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png->image_begin_read_from_memory(&image, bytes, static_cast<size_t>(length)))
        return nullptr;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png->image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png->image_free(&image);
        return nullptr;
    }
    auto icon = std::make_unique<Icon>("image " + std::to_string(image.width) + "x" +
                                       std::to_string(image.height));
    icon->imageKind = kTarvIconImagePNG;
    icon->images.push_back(
        {kTarvIconStateNormal,
         std::string(static_cast<const char*>(bytes), static_cast<size_t>(length))});
    Ui::Get().imageIcons.push_back(std::move(icon));
    return ToHandle<TarvRtkIcon>(static_cast<Obj*>(Ui::Get().imageIcons.back().get()));
}

void Install(Host& h) {
    const char* u = "TarvViewUserInterface";
    h.Define<&IconFromImageData>(u, TarvUiIcons::kIconFromImageData);
    h.Define<&IconFromImages>(u, TarvUiIcons::kIconFromImages);
    h.Define<&ButtonIcon>(u, TarvUiIcons::kButtonIcon);
}

const HostModule module("ui icon images", &Install);

} // namespace
} // namespace tarv::host::ui

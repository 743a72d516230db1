// Static pictures and picture push buttons of the second toolkit.
#include "NukItems.h"

#include "RtkUtils.h"

namespace {

namespace P = TarvNukPictureSuite;

// Both picture suites answer this lookup under the same entry, so the caller's suite decides which
// kind of picture is found. A null item gives null without a call to the host.
TarvNukPicture PictureOf(TarvSuite suite, TarvNukItem item) {
    TarvNukPicture picture = nullptr;
    if (item) SuiteEntry<P::PictureOfProc>(suite, P::kPictureOf)(item, &picture);
    return picture;
}

} // namespace

// Suite is a function called anew for each operation, so one body serves both static pictures and
// push buttons. The entry constants are shared as well, which means both suites must have these
// operations at the same places.
template <class H, TarvSuite (*Suite)()>
int32_t CNukPictureItem<H, Suite>::addDrawHandler(int32_t kind, TarvNukEventProc proc, void* data,
                                                  TarvNukRegistration* registration) const {
    return SuiteEntry<P::AddDrawHandlerProc>(Suite(), P::kAddDrawHandler)(picture_, kind, proc,
                                                                         data, registration);
}
template <class H, TarvSuite (*Suite)()>
int32_t CNukPictureItem<H, Suite>::removeDrawHandler(TarvNukRegistration registration) const {
    return SuiteEntry<P::RemoveDrawHandlerProc>(Suite(), P::kRemoveDrawHandler)(picture_,
                                                                               registration);
}
template <class H, TarvSuite (*Suite)()>
int32_t CNukPictureItem<H, Suite>::setOffscreen(int32_t mode, int32_t width, int32_t height,
                                                int32_t depth) const {
    return SuiteEntry<P::SetOffscreenProc>(Suite(), P::kSetOffscreen)(picture_, mode, width,
                                                                     height, depth);
}
template <class H, TarvSuite (*Suite)()>
int32_t CNukPictureItem<H, Suite>::setIcon(TarvRtkIcon icon) const {
    return SuiteEntry<P::SetIconProc>(Suite(), P::kSetIcon)(picture_, 1, icon);
}
template <class H, TarvSuite (*Suite)()> int32_t CNukPictureItem<H, Suite>::setAutoDraw() const {
    return SuiteEntry<P::SetAutoDrawProc>(Suite(), P::kSetAutoDraw)(picture_, 1);
}

// The template bodies exist only in this source file, so these two instantiations are what other
// sources link against. A further picture kind needs its own line here.
template class CNukPictureItem<TarvNukPicture, &GetNukPictureStaticSuite>;
template class CNukPictureItem<TarvNukPictureButton, &GetNukPicturePushButtonSuite>;

// PictureOf returns the static picture's handle type for either suite, so the button handle has to
// be cast.
TarvNukPictureButton NukPicturePushButtonCall1(TarvNukItem item) {
    return reinterpret_cast<TarvNukPictureButton>(PictureOf(GetNukPicturePushButtonSuite(), item));
}

CNukPictureStatic::CNukPictureStatic(TarvRtkItem item) : CNukPictureStatic(NukItemOfRtk(item)) {}
// The base is built first and supplies item_, from which the picture handle is then looked up. A
// null item leaves picture_ null.
CNukPictureStatic::CNukPictureStatic(TarvNukItem item) : CNukPictureItem(CNukItem(item)) {
    picture_ = PictureOf(GetNukPictureStaticSuite(), item_);
}
// Kept out of the shared template because the push button has a separate invalidate entry that
// also takes flags.
void CNukPictureStatic::invalidate() const {
    SuiteEntry<P::InvalidateProc>(GetNukPictureStaticSuite(), P::kInvalidate)(picture_);
}

CNukPicturePushButton::CNukPicturePushButton(TarvRtkItem item)
    : CNukPicturePushButton(NukItemOfRtk(item)) {}
// The button handle is cast back because picture_ holds the general picture type that the shared
// operations pass on.
CNukPicturePushButton::CNukPicturePushButton(TarvNukItem item) : CNukPictureItem(CNukItem(item)) {
    if (item_) picture_ = reinterpret_cast<TarvNukPicture>(NukPicturePushButtonCall1(item_));
}
void CNukPicturePushButton::invalidate(int32_t flags) const {
    SuiteEntry<P::InvalidateButtonProc>(GetNukPicturePushButtonSuite(), P::kInvalidateButton)(
        picture_, flags);
}

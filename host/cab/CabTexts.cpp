// Cabinet texts over the host's text area.
#include "CabTexts.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

namespace tarv::host::cab::texts {

bool IsText(TarvText text) {
    return text::IsText(text);
}
TarvText Dup(TarvText text) {
    return text::DupText(text);
}
void Destroy(TarvText text) {
    text::DestroyText(text);
}
std::u16string Units(TarvText text) {
    return text::Units(text);
}
TarvText New(std::u16string units) {
    return text::NewText(std::move(units));
}
void Hold(TarvText text) {
    text::HoldText(text);
}
std::string UTF8(TarvText t) {
    return text::ToUTF8(text::Units(t));
}

} // namespace tarv::host::cab::texts

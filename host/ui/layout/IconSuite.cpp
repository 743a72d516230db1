// "Rtk Icon Suite": the size of an icon; icons live as long as the host, so retaining and
// releasing one only checks its handle.
#include "ui/suites/Suites.h"
#include "ui/Ui.h"

#include <TarvDialogRtk.h>

namespace tarv::host::ui {
namespace {

using namespace TarvRtkIconSuite;

// Every icon the host shows is drawn in a 32 by 32 square (pictures, buttons, lists).
constexpr int32_t kIconSize = 32;

Icon& IconOf(TarvRtkIcon h) {
    return Resolve<Icon>(h, ObjKind::Icon);
}
int32_t GetWidth(TarvRtkIcon h) {
    IconOf(h);
    return kIconSize;
}
int32_t GetHeight(TarvRtkIcon h) {
    IconOf(h);
    return kIconSize;
}
void Retain(TarvRtkIcon h) {
    IconOf(h);
}
void Release(TarvRtkIcon h) {
    IconOf(h);
}
void Fill(Table& t) {
    t.Set<&GetWidth>(kGetWidth);
    t.Set<&GetHeight>(kGetHeight);
    t.Set<&Retain>(kRetain);
    t.Set<&Release>(kRelease);
}
const SuiteModule suite(TarvSuiteName::kRtkIcon, 2, &Fill);

} // namespace
} // namespace tarv::host::ui

// The signature field as the forms plug-in knows it: its full name and the attribute record of
// its widgets.
#include "RizOre/Fields/CSigField.h"

#include "SigUtil.h"

#include <vector>

using namespace sig;

namespace {

const char* const kSource = "CSigField";

template <class P> P Forms(unsigned n) {
    return HostEntry<P>(gFormsHFT, n);
}

} // namespace

// Gives null for a field that is not a dictionary, so the methods below test the result before
// they call the host.
TarvFormsField CSigField::FormsField() const {
    if (!IsType(field, kDict)) return nullptr;
    return HX_HOST_CALL(
        kSource, Forms<TarvForms::FieldFromObjectProc>(TarvForms::kFieldFromObject)(field.Value()));
}

// Asks the host twice: without a buffer for the length, then with one byte more for the
// terminating zero. A name of 5 bytes uses a buffer of 6, and the returned string leaves the zero
// out.
std::string CSigField::GetFullName() const {
    TarvFormsField f = FormsField();
    if (!f) return {};
    auto name = Forms<TarvForms::FullNameProc>(TarvForms::kFullName);
    int32_t n = HX_HOST_CALL(kSource, name(f, nullptr, 0));
    if (n <= 0) return {};
    std::vector<char> buffer(static_cast<size_t>(n) + 1);
    HX_HOST_CALL(kSource, name(f, buffer.data(), n + 1));
    return std::string(buffer.data(), static_cast<size_t>(n));
}

// The record stays untouched when there is no forms field, so the caller should initialise it.
void CSigField::GetWidgetAttributes(TarvSigTextParams* record) const {
    if (!record || !IsType(field, kDict)) return;
    if (TarvFormsField f = FormsField())
        HX_HOST_CALL(kSource, Forms<TarvForms::GetWidgetAttributesProc>(
                                  TarvForms::kGetWidgetAttributes)(f, record));
}

// Without a forms field nothing is written and no error is reported.
void CSigField::SetWidgetAttributes(const TarvSigTextParams* record) const {
    if (!record || !IsType(field, kDict)) return;
    if (TarvFormsField f = FormsField())
        HX_HOST_CALL(kSource, Forms<TarvForms::SetWidgetAttributesProc>(
                                  TarvForms::kSetWidgetAttributes)(f, record));
}

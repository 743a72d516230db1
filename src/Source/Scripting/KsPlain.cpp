// The plain-data operations of the value model: the option-value entries of "KsHFT".
#include "HostAccess.h"
#include "HostFrame.h"
#include "KsValues.h"

namespace CKs::Plain {

namespace {

const char* const kSource = "CKsValue";

template <class F> F Ks(TarvKs::Entry n) {
    return HostEntry<F>(gKsHFT, n);
}

} // namespace

int32_t Kind(TarvKsObject object, const char* name) {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueTypeProc>(TarvKs::kValueType)(object, name));
}

bool Truth(TarvKsObject object, const char* name) {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueBoolProc>(TarvKs::kValueBool)(object, name)) != 0;
}

double StrictNumber(TarvKsObject object, const char* name) {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueNumberProc>(TarvKs::kValueNumber)(object, name));
}

std::string Utf8(TarvKsObject object, const char* name) {
    auto get = Ks<TarvKs::ValueStringProc>(TarvKs::kValueString);
    int32_t n = HX_HOST_CALL(kSource, get(object, name, nullptr, 0));
    std::string s(static_cast<size_t>(n) + 1, '\0');
    HX_HOST_CALL(kSource, get(object, name, s.data(), n + 1));
    s.resize(static_cast<size_t>(n));
    return s;
}

TarvText NewText(TarvKsObject object, const char* name) {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueTextProc>(TarvKs::kValueText)(object, name));
}

TarvKsObject Child(TarvKsObject object, const char* name) {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueGetProc>(TarvKs::kValueGet)(object, name));
}

int32_t Length(TarvKsObject object) {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueLengthProc>(TarvKs::kValueLength)(object));
}

std::vector<std::string> OwnKeys(TarvKsObject object) {
    int32_t n =
        HX_HOST_CALL(kSource, Ks<TarvKs::ValueKeyCountProc>(TarvKs::kValueKeyCount)(object));
    std::vector<std::string> keys;
    auto key = Ks<TarvKs::ValueKeyProc>(TarvKs::kValueKey);
    for (int32_t i = 0; i < n; ++i)
        if (const char* k = HX_HOST_CALL(kSource, key(object, i))) keys.emplace_back(k);
    return keys;
}

void Remove(TarvKsObject object, const char* name) {
    HX_HOST_CALL(kSource, Ks<TarvKs::ValueRemoveProc>(TarvKs::kValueRemove)(object, name));
}

void PutBool(TarvKsObject object, const char* name, bool truth) {
    HX_HOST_CALL(kSource,
                 Ks<TarvKs::ValuePutBoolProc>(TarvKs::kValuePutBool)(object, name, truth ? 1 : 0));
}

void PutNumber(TarvKsObject object, const char* name, double number) {
    HX_HOST_CALL(kSource,
                 Ks<TarvKs::ValuePutNumberProc>(TarvKs::kValuePutNumber)(object, name, number));
}

void PutString(TarvKsObject object, const char* name, const std::string& utf8) {
    HX_HOST_CALL(kSource, Ks<TarvKs::ValuePutStringProc>(TarvKs::kValuePutString)(
                              object, name, utf8.data(), static_cast<int32_t>(utf8.size())));
}

TarvKsObject PutObject(TarvKsObject object, const char* name) {
    return HX_HOST_CALL(kSource,
                        Ks<TarvKs::ValuePutObjectProc>(TarvKs::kValuePutObject)(object, name));
}

TarvKsObject PutArray(TarvKsObject object, const char* name) {
    return HX_HOST_CALL(kSource,
                        Ks<TarvKs::ValuePutArrayProc>(TarvKs::kValuePutArray)(object, name));
}

} // namespace CKs::Plain

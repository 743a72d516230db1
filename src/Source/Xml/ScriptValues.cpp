#include "ScriptValues.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "KsValues.h"

#include <cmath>

namespace {

const char* const kSource = "CKsValue";

template <class F> F Ks(TarvKs::Entry n) {
    return HostEntry<F>(gKsHFT, n);
}

} // namespace

TarvKsKind CKsValue::Type(const char* name) const {
    return static_cast<TarvKsKind>(
        HX_HOST_CALL(kSource, Ks<TarvKs::ValueTypeProc>(TarvKs::kValueType)(value_, name)));
}

bool CKsValue::Bool(const char* name) const {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueBoolProc>(TarvKs::kValueBool)(value_, name)) != 0;
}

double CKsValue::Number(const char* name) const {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueNumberProc>(TarvKs::kValueNumber)(value_, name));
}

std::string CKsValue::String(const char* name) const {
    auto get = Ks<TarvKs::ValueStringProc>(TarvKs::kValueString);
    int32_t n = HX_HOST_CALL(kSource, get(value_, name, nullptr, 0));
    std::string s(static_cast<size_t>(n) + 1, '\0');
    HX_HOST_CALL(kSource, get(value_, name, s.data(), n + 1));
    s.resize(static_cast<size_t>(n));
    return s;
}

TarvText CKsValue::Text(const char* name) const {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueTextProc>(TarvKs::kValueText)(value_, name));
}

CKsValue CKsValue::Get(const char* name) const {
    return CKsValue(
        HX_HOST_CALL(kSource, Ks<TarvKs::ValueGetProc>(TarvKs::kValueGet)(value_, name)));
}

int32_t CKsValue::Length() const {
    return HX_HOST_CALL(kSource, Ks<TarvKs::ValueLengthProc>(TarvKs::kValueLength)(value_));
}

std::vector<std::string> CKsValue::Keys() const {
    int32_t n =
        HX_HOST_CALL(kSource, Ks<TarvKs::ValueKeyCountProc>(TarvKs::kValueKeyCount)(value_));
    std::vector<std::string> keys;
    auto key = Ks<TarvKs::ValueKeyProc>(TarvKs::kValueKey);
    for (int32_t i = 0; i < n; ++i)
        if (const char* k = HX_HOST_CALL(kSource, key(value_, i))) keys.emplace_back(k);
    return keys;
}

void CKsValue::Remove(const char* name) {
    HX_HOST_CALL(kSource, Ks<TarvKs::ValueRemoveProc>(TarvKs::kValueRemove)(value_, name));
}

void CKsValue::PutBool(const char* name, bool truth) {
    HX_HOST_CALL(kSource,
                 Ks<TarvKs::ValuePutBoolProc>(TarvKs::kValuePutBool)(value_, name, truth ? 1 : 0));
}

void CKsValue::PutNumber(const char* name, double number) {
    HX_HOST_CALL(kSource,
                 Ks<TarvKs::ValuePutNumberProc>(TarvKs::kValuePutNumber)(value_, name, number));
}

void CKsValue::PutString(const char* name, const std::string& utf8) {
    HX_HOST_CALL(kSource, Ks<TarvKs::ValuePutStringProc>(TarvKs::kValuePutString)(
                              value_, name, utf8.data(), static_cast<int32_t>(utf8.size())));
}

CKsValue CKsValue::PutObject(const char* name) {
    return CKsValue(HX_HOST_CALL(
        kSource, Ks<TarvKs::ValuePutObjectProc>(TarvKs::kValuePutObject)(value_, name)));
}

CKsValue CKsValue::PutArray(const char* name) {
    return CKsValue(
        HX_HOST_CALL(kSource, Ks<TarvKs::ValuePutArrayProc>(TarvKs::kValuePutArray)(value_, name)));
}

namespace {

void IntoCab(const CKsValue& v, CHxCab& out) {
    for (const std::string& key : v.Keys()) {
        const char* k = key.c_str();
        switch (v.Type(k)) {
        case kTarvKsBool:
            out.PutBool(k, v.Bool(k));
            break;
        case kTarvKsNumber: {
            const double d = v.Number(k);
            if (d == std::trunc(d) && d >= INT32_MIN && d <= INT32_MAX)
                out.PutInt(k, static_cast<int32_t>(d));
            else
                out.PutDouble(k, d);
            break;
        }
        case kTarvKsString:
            // The text goes from the host's value into the cabinet without a copy here: a
            // password is not left behind in plug-in memory.
            out.PutTextAdopt(k, v.Text(k));
            break;
        case kTarvKsObject:
        case kTarvKsArray: {
            CHxCab sub;
            sub.EnsureCab();
            IntoCab(v.Get(k), sub);
            TarvCab cab = sub.Cab();
            sub.Detach();
            out.PutCab(k, cab);
            break;
        }
        default:
            break;
        }
    }
}

// Refuses a value whose objects nest in a cycle or deeper than the script cabinets allow,
// before anything is put, as the script objects' own conversion does.
void CheckNesting(const CKsValue& v, std::vector<TarvKsValue>& path) {
    KsEnterNesting(path, v.Value());
    for (const std::string& key : v.Keys()) {
        const TarvKsKind kind = v.Type(key.c_str());
        if (kind == kTarvKsObject || kind == kTarvKsArray) CheckNesting(v.Get(key.c_str()), path);
    }
    path.pop_back();
}

} // namespace

void ScriptValueIntoCab(void* value, CHxCab& out) {
    if (!value) return;
    const CKsValue root(static_cast<TarvKsValue>(value));
    std::vector<TarvKsValue> path;
    CheckNesting(root, path);
    out.EnsureCab();
    IntoCab(root, out);
}

#include "ScriptValues.h"

#include "KsValues.h"

#include <cmath>

namespace Plain = CKs::Plain;

TarvKsKind CKsValue::Type(const char* name) const {
    return static_cast<TarvKsKind>(Plain::Kind(value_, name));
}
bool CKsValue::Bool(const char* name) const { return Plain::Truth(value_, name); }
double CKsValue::Number(const char* name) const { return Plain::StrictNumber(value_, name); }
std::string CKsValue::String(const char* name) const { return Plain::Utf8(value_, name); }
TarvText CKsValue::Text(const char* name) const { return Plain::NewText(value_, name); }
CKsValue CKsValue::Get(const char* name) const { return CKsValue(Plain::Child(value_, name)); }
int32_t CKsValue::Length() const { return Plain::Length(value_); }
std::vector<std::string> CKsValue::Keys() const { return Plain::OwnKeys(value_); }
void CKsValue::Remove(const char* name) { Plain::Remove(value_, name); }
void CKsValue::PutBool(const char* name, bool truth) { Plain::PutBool(value_, name, truth); }
void CKsValue::PutNumber(const char* name, double number) {
    Plain::PutNumber(value_, name, number);
}
void CKsValue::PutString(const char* name, const std::string& utf8) {
    Plain::PutString(value_, name, utf8);
}
CKsValue CKsValue::PutObject(const char* name) { return CKsValue(Plain::PutObject(value_, name)); }
CKsValue CKsValue::PutArray(const char* name) { return CKsValue(Plain::PutArray(value_, name)); }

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
            TarvCab cab = sub.Handover();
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

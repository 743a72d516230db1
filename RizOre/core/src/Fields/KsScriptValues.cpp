// The signature layer reads script values through the scripting layer's value entries: the
// signing options a script passes become the options cabinet, and seed values are read and
// written as script objects.
#include "RizOre/Fields/KsScriptValues.h"

#include "RizOre/SigDict/CSigData.h"
#include "RizOre/Fields/ScriptValue.h"
#include "ScriptValues.h"

#include <memory>

namespace {

// Lets the signature layer work on script values through IScriptValue: each call is forwarded to
// the held CKsValue, and child values come back in wrappers of their own.
class KsScriptValue : public IScriptValue {
public:
    explicit KsScriptValue(CKsValue v) : v_(v) {}

    Kind Type(const std::string& prop) const override {
        switch (v_.Type(prop.c_str())) {
        case kTarvKsBool:
            return kBool;
        case kTarvKsNumber:
            return kNumber;
        case kTarvKsString:
            return kString;
        case kTarvKsObject:
            return kObject;
        case kTarvKsArray:
            return kArray;
        // A type outside the five above reads as kNone, so callers cannot tell such types apart.
        default:
            return kNone;
        }
    }
    bool Bool(const std::string& prop) const override { return v_.Bool(prop.c_str()); }
    double Number(const std::string& prop) const override { return v_.Number(prop.c_str()); }
    std::string String(const std::string& prop) const override { return v_.String(prop.c_str()); }
    std::unique_ptr<IScriptValue> Get(const std::string& prop) const override {
        return Wrap(v_.Get(prop.c_str()));
    }
    int32_t Length() const override { return v_.Length(); }
    std::vector<std::string> Keys() const override { return v_.Keys(); }
    void Remove(const std::string& prop) override { v_.Remove(prop.c_str()); }
    void PutBool(const std::string& prop, bool value) override { v_.PutBool(prop.c_str(), value); }
    void PutNumber(const std::string& prop, double value) override {
        v_.PutNumber(prop.c_str(), value);
    }
    void PutString(const std::string& prop, const std::string& value) override {
        v_.PutString(prop.c_str(), value);
    }
    std::unique_ptr<IScriptValue> PutObject(const std::string& prop) override {
        // The wrapper stands for the new child, so the caller fills the object through the
        // returned pointer.
        return Wrap(v_.PutObject(prop.c_str()));
    }
    std::unique_ptr<IScriptValue> PutArray(const std::string& prop) override {
        return Wrap(v_.PutArray(prop.c_str()));
    }

    // A CKsValue without a value becomes a null pointer, not an empty wrapper. Callers of Get,
    // PutObject, PutArray and Access must therefore test the pointer before using it.
    static std::unique_ptr<IScriptValue> Wrap(CKsValue v) {
        return v.Value() ? std::make_unique<KsScriptValue>(v) : nullptr;
    }

private:
    // Mutable, so that the const readers reach it as a non-const object.
    mutable CKsValue v_;
};

// The pointer must really be a TarvKsValue, since the cast checks nothing. A null one ends as a
// null result if the CKsValue made from it has no value.
std::unique_ptr<IScriptValue> Access(void* scriptObject) {
    return KsScriptValue::Wrap(CKsValue(static_cast<TarvKsValue>(scriptObject)));
}

void IntoCab(void* scriptValue, CHxCab& out) {
    ScriptValueIntoCab(scriptValue, out);
}

} // namespace

// Both hooks are plain functions without state, so installing them again just sets the same
// pointers.
void InstallScriptValueHooks() {
    SetScriptValueToCab(&IntoCab);
    SetScriptValueAccess(&Access);
}

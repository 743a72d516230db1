// Script objects of a Duktape heap made by the test, seen through the signature layer's script
// value access: a script object is the heap pointer of a Duktape object kept reachable by the
// test.
#pragma once
#include "RizOre/Fields/ScriptValue.h"

#include <duktape.h>

#include <memory>
#include <string>
#include <vector>

namespace duktest {

// Gives tests a script-value view of Duktape objects through one shared heap context, which is
// null until a test sets it and must be set before anything else here is used. Make evaluates an
// expression and roots its value as a global; Access wraps the resulting pointer, and Json reads
// the object back for comparison. Each accessor pushes the object, works on the value stack and
// pops what it pushed, so calls leave the stack balanced.
inline duk_context*& Heap() {
    static duk_context* ctx = nullptr;
    return ctx;
}

// Holds a borrowed heap pointer and roots nothing: the object must stay reachable from the script
// side for as long as the wrapper is used.
class DukValue : public IScriptValue {
public:
    explicit DukValue(void* object) : ptr_(object) {}

    Kind Type(const std::string& prop) const override {
        duk_context* c = Heap();
        PushProp(prop);
        // Arrays are tested before objects because an array also passes duk_is_object. Undefined
        // and null both end as kNone.
        Kind k = duk_is_boolean(c, -1)  ? kBool
                 : duk_is_number(c, -1) ? kNumber
                 : duk_is_string(c, -1) ? kString
                 : duk_is_array(c, -1)  ? kArray
                 : duk_is_object(c, -1) ? kObject
                                        : kNone;
        duk_pop_2(c);
        return k;
    }
    bool Bool(const std::string& prop) const override {
        PushProp(prop);
        bool b = duk_to_boolean(Heap(), -1);
        duk_pop_2(Heap());
        return b;
    }
    double Number(const std::string& prop) const override {
        PushProp(prop);
        // Coerces rather than checks: a missing property gives NaN here, false in Bool and
        // "undefined" in String.
        double d = duk_to_number(Heap(), -1);
        duk_pop_2(Heap());
        return d;
    }
    std::string String(const std::string& prop) const override {
        PushProp(prop);
        std::string s = duk_to_string(Heap(), -1);
        duk_pop_2(Heap());
        return s;
    }
    std::unique_ptr<IScriptValue> Get(const std::string& prop) const override {
        PushProp(prop);
        // Primitives and missing properties give null, so a caller gets a wrapper only for an
        // object or array.
        void* p = duk_is_object(Heap(), -1) ? duk_get_heapptr(Heap(), -1) : nullptr;
        duk_pop_2(Heap());
        return p ? std::make_unique<DukValue>(p) : nullptr;
    }
    int32_t Length() const override {
        duk_push_heapptr(Heap(), ptr_);
        int32_t n = duk_is_array(Heap(), -1) ? static_cast<int32_t>(duk_get_length(Heap(), -1)) : 0;
        duk_pop(Heap());
        return n;
    }
    std::vector<std::string> Keys() const override {
        std::vector<std::string> keys;
        duk_push_heapptr(Heap(), ptr_);
        duk_enum(Heap(), -1, DUK_ENUM_OWN_PROPERTIES_ONLY);
        // With 0 as the last argument duk_next pushes the key alone, hence one pop per round. At
        // the end it pushes nothing, leaving the enumerator and the object for duk_pop_2.
        while (duk_next(Heap(), -1, 0)) {
            keys.push_back(duk_get_string(Heap(), -1));
            duk_pop(Heap());
        }
        duk_pop_2(Heap());
        return keys;
    }
    void Remove(const std::string& prop) override {
        duk_push_heapptr(Heap(), ptr_);
        duk_del_prop_string(Heap(), -1, prop.c_str());
        duk_pop(Heap());
    }
    void PutBool(const std::string& prop, bool v) override {
        Put(prop, [v] { duk_push_boolean(Heap(), v); });
    }
    void PutNumber(const std::string& prop, double v) override {
        Put(prop, [v] { duk_push_number(Heap(), v); });
    }
    void PutString(const std::string& prop, const std::string& v) override {
        // Passing the length keeps zero bytes inside the text.
        Put(prop, [&v] { duk_push_lstring(Heap(), v.data(), v.size()); });
    }
    std::unique_ptr<IScriptValue> PutObject(const std::string& prop) override {
        return PutNew(prop, false);
    }
    std::unique_ptr<IScriptValue> PutArray(const std::string& prop) override {
        return PutNew(prop, true);
    }

private:
    // Leaves two values on the stack, the object and the property on top, so every caller must pop
    // two.
    void PushProp(const std::string& prop) const {
        duk_push_heapptr(Heap(), ptr_);
        duk_get_prop_string(Heap(), -1, prop.c_str());
    }
    template <class F> void Put(const std::string& prop, F&& push) {
        duk_push_heapptr(Heap(), ptr_);
        push();
        // After push the value is at -1 and the object at -2. The call consumes the value, so a
        // single pop remains.
        duk_put_prop_string(Heap(), -2, prop.c_str());
        duk_pop(Heap());
    }
    std::unique_ptr<IScriptValue> PutNew(const std::string& prop, bool array) {
        duk_push_heapptr(Heap(), ptr_);
        if (array)
            duk_push_array(Heap());
        else
            duk_push_object(Heap());
        // Taken while the new value is still on the stack; storing it below pops it, and from then
        // on the property keeps it reachable.
        void* p = duk_get_heapptr(Heap(), -1);
        duk_put_prop_string(Heap(), -2, prop.c_str());
        duk_pop(Heap());
        return std::make_unique<DukValue>(p);
    }
    void* ptr_;
};

inline std::unique_ptr<IScriptValue> Access(void* object) {
    return std::make_unique<DukValue>(object);
}

// Evaluates the expression and keeps its value as the global name; its heap pointer.
inline void* Make(const std::string& name, const std::string& expression) {
    duk_context* c = Heap();
    // The parentheses make "{a: 1}" parse as an object literal instead of a block.
    if (duk_peval_string(c, ("(" + expression + ")").c_str()) != 0) return nullptr;
    void* p = duk_get_heapptr(c, -1);
    duk_put_global_string(c, name.c_str());
    return p;
}

// JSON of a kept value.
inline std::string Json(void* object) {
    duk_context* c = Heap();
    duk_push_heapptr(c, object);
    // Encoding replaces the pushed value with its JSON text in the same slot, so one pop clears
    // it.
    std::string s = duk_json_encode(c, -1);
    duk_pop(c);
    return s;
}

} // namespace duktest

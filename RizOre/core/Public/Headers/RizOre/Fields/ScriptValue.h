// A script object as the signature layer reads and writes it: typed properties by name (array
// elements by their index as text), nested objects and arrays.  The scripting bindings supply
// the access for the scripting layer's values; until they do, a script value cannot be read.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IScriptValue {
public:
    enum Kind { kNone, kBool, kNumber, kString, kObject, kArray };
    virtual ~IScriptValue() = default;

    virtual Kind Type(const std::string& prop) const = 0;
    virtual bool Bool(const std::string& prop) const = 0;
    virtual double Number(const std::string& prop) const = 0;
    virtual std::string String(const std::string& prop) const = 0; // UTF-8
    // The object or array under prop; null for anything else.
    virtual std::unique_ptr<IScriptValue> Get(const std::string& prop) const = 0;
    // An array's "length"; 0 for other objects.
    virtual int32_t Length() const = 0;
    // Own property names, in order.
    virtual std::vector<std::string> Keys() const = 0;

    virtual void Remove(const std::string& prop) = 0;
    virtual void PutBool(const std::string& prop, bool value) = 0;
    virtual void PutNumber(const std::string& prop, double value) = 0;
    virtual void PutString(const std::string& prop, const std::string& value) = 0;
    // A new empty object or array stored under prop.
    virtual std::unique_ptr<IScriptValue> PutObject(const std::string& prop) = 0;
    virtual std::unique_ptr<IScriptValue> PutArray(const std::string& prop) = 0;
};

using ScriptValueAccessProc = std::unique_ptr<IScriptValue> (*)(void* scriptObject);
ScriptValueAccessProc SetScriptValueAccess(ScriptValueAccessProc proc); // the earlier one
// The access to a script object; null without bindings or for a null object.
std::unique_ptr<IScriptValue> AccessScriptValue(void* scriptObject);

// Script values of the host's scripting layer as the plug-in reads and writes them ("KsHFT"
// entries 140 to 155), and their conversion into cabinets: the signing options a script hands
// to the signature layer travel as a script value.
#pragma once
#include "CHxCab.h"

#include <TarvKsHFT.h>

#include <cstdint>
#include <string>
#include <vector>

// A value the scripting layer owns; the wrapper owns nothing.  A view of the value model's
// plain-data operations (CKs::Plain, KsValues.h): a raise (a value that is gone) throws
// asraise_error.
class CKsValue {
public:
    explicit CKsValue(TarvKsValue value) : value_(value) {}
    TarvKsValue Value() const { return value_; }

    TarvKsKind Type(const char* name) const;
    bool Bool(const char* name) const;
    double Number(const char* name) const;
    std::string String(const char* name) const; // UTF-8
    TarvText Text(const char* name) const;      // a new text the caller owns
    // The object or array under name; a null value for anything else.
    CKsValue Get(const char* name) const;
    int32_t Length() const;
    std::vector<std::string> Keys() const;

    void Remove(const char* name);
    void PutBool(const char* name, bool truth);
    void PutNumber(const char* name, double number);
    void PutString(const char* name, const std::string& utf8);
    CKsValue PutObject(const char* name);
    CKsValue PutArray(const char* name);

private:
    TarvKsValue value_;
};

// Puts the value's properties into out, in their order: strings as texts, numbers as integers
// when they are whole and fit in 32 bits (else as doubles), bools, and objects and arrays as
// cabinets (an array's elements under their indexes).  Absent elements are left out; a null
// value puts nothing.  Objects nesting in a cycle or deeper than kKsCabDepth are refused as
// KsObjectToCab refuses them (KsErrorException 14), before anything is put.
void ScriptValueIntoCab(void* value, CHxCab& out);

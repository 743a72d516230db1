// Option values ("KsHFT" entries 140 to 155) over the engine's objects, and the host's own
// building of them.  A value reached from a root stays live while the property it was reached
// through still holds it; a root lives until it is released.
#include "Values.h"

#include "Engine.h"

#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace tarv::host::script {
namespace {

using namespace engine;

bool PushOwn(TarvKsObjectRec& h, std::string_view name);

// Null and addresses that are not in the live set are turned away before h is read. A root is live
// as it stands; any other built value needs a live parent whose own property of that name still
// holds the very same heap object. For example, after root.a is overwritten with 1, PushOwn finds
// a number, so the old handle of a is dead, and so is every handle whose path runs through it.
bool IsLive(TarvKsObjectRec* h) {
    if (!Exists() || !h || !Get().live.count(h)) return false;
    if (h->root) return true;
    if (!h->parent) return h->name.empty(); // an object of a script, not built here
    // PushOwn pushes nothing when it answers false, so this early return leaves the stack
    // balanced; past it there is one value to pop.
    if (!IsLive(h->parent) || !PushOwn(*h->parent, h->name)) return false;
    bool same = duk_is_object(D(), -1) && duk_get_heapptr(D(), -1) == h->heap;
    duk_pop(D());
    return same;
}

// Entries go through here before they push anything or read the record, so a stale handle raises
// instead of being dereferenced.
TarvKsObjectRec& Live(TarvKsValue v) {
    if (!IsLive(v)) Fail();
    return *v;
}

const char* Name(const char* name) {
    if (!name) Fail();
    return name;
}

bool IsArrayValue(TarvKsObjectRec& h) {
    PushObject(&h);
    bool a = duk_is_array(D(), -1);
    duk_pop(D());
    return a;
}

// Called through Safe with [obj key] as its two arguments. The descriptor is asked for first
// because a plain get would also find inherited names: "toString" on an empty object must count as
// absent. The found value is wrapped in a one-element array so that a property that holds
// undefined can be told from a missing one.
duk_ret_t OwnFn(duk_context* d, void*) {
    duk_dup(d, -1);
    duk_get_prop_desc(d, -3, 0); // [obj key desc]
    if (duk_is_undefined(d, -1)) return 1;
    duk_pop(d);
    duk_get_prop(d, -2);
    duk_push_array(d); // [obj value [value]]: an own property, wrapped
    duk_swap_top(d, -2);
    duk_put_prop_index(d, -2, 0);
    return 1;
}

// Pushes the own property name of h and answers true, or pushes nothing and answers false.
bool PushOwn(TarvKsObjectRec& h, std::string_view name) {
    PushObject(&h);
    duk_push_lstring(D(), name.data(), name.size());
    Safe(&OwnFn, nullptr, 2);
    // The result is either the wrapping array or undefined for an absent name; a property that is
    // itself an array arrives as an array within the wrapper, so this test does not confuse the
    // two.
    if (!duk_is_array(D(), -1)) {
        duk_pop(D());
        return false;
    }
    duk_get_prop_index(D(), -1, 0);
    // Takes out the wrapper from under the value, so exactly one item is left for the caller.
    duk_remove(D(), -2);
    return true;
}

// Arrays are objects to Duktape too, so they are told apart inside the object case. Undefined,
// null and the engine's remaining types all come out as kTarvKsNone.
TarvKsKind KindAt(duk_idx_t i) {
    switch (duk_get_type(D(), i)) {
    case DUK_TYPE_BOOLEAN:
        return kTarvKsBool;
    case DUK_TYPE_NUMBER:
        return kTarvKsNumber;
    case DUK_TYPE_STRING:
        return kTarvKsString;
    case DUK_TYPE_OBJECT:
        return duk_is_array(D(), i) ? kTarvKsArray : kTarvKsObject;
    default:
        return kTarvKsNone;
    }
}

// NaN, the infinities and zero are handled first because to_chars would write "nan", "inf" and,
// for negative zero, "-0". Otherwise the text is the shortest that reads back as the same double,
// such as "0.1", and does not depend on the locale.
std::string NumberText(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    if (d == 0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    // to_chars writes no terminating zero, so the end pointer gives the length.
    return std::string(buf, r.ptr);
}

osutil::SecretBytes TextAt(duk_idx_t i);

// Joins the elements with commas as a script would: undefined and null elements leave an empty
// place, so [1, null, "a"] gives "1,,a", and a nested [1, [2, 3]] gives "1,2,3" through TextAt.
// The index must be counted from the bottom of the stack, since the loop pushes above it.
osutil::SecretBytes ArrayText(duk_idx_t i) {
    osutil::SecretBytes out;
    const duk_size_t n = duk_get_length(D(), i);
    for (duk_uarridx_t k = 0; k < n; ++k) {
        if (k) out.Append(",", 1);
        duk_dup(D(), i);
        duk_push_uint(D(), k);
        SafeGet();
        if (KindAt(-1) != kTarvKsNone) {
            osutil::SecretBytes e = TextAt(-1);
            out.Append(e.data(), e.size());
        }
        duk_pop(D());
    }
    return out;
}

osutil::SecretBytes TextAt(duk_idx_t i) {
    // A relative index such as -1 would point at something else once ArrayText pushes, so it is
    // made absolute first.
    i = duk_normalize_index(D(), i);
    switch (KindAt(i)) {
    case kTarvKsBool:
        return osutil::SecretBytes(std::string_view(duk_get_boolean(D(), i) ? "true" : "false"));
    case kTarvKsNumber:
        return osutil::SecretBytes(NumberText(duk_get_number(D(), i)));
    case kTarvKsString: {
        duk_size_t n = 0;
        const char* s = duk_get_lstring(D(), i, &n);
        return osutil::SecretBytes(s, n);
    }
    case kTarvKsArray:
        return ArrayText(i);
    case kTarvKsObject:
        return osutil::SecretBytes(std::string_view("[object Object]"));
    default:
        return osutil::SecretBytes(std::string_view("undefined"));
    }
}

// Undefined, null, arrays and objects give NaN rather than raising. Strings are trimmed and then
// must be used up entirely: " 12 " has b = 1 and e = 2, is cut to "12" and gives 12, while "12px"
// stops at the p and gives NaN.
double NumberAt(duk_idx_t i) {
    switch (KindAt(i)) {
    case kTarvKsBool:
        return duk_get_boolean(D(), i) ? 1 : 0;
    case kTarvKsNumber:
        return duk_get_number(D(), i);
    case kTarvKsString: {
        // Blanks around the number are allowed, nothing else; a blank string is 0.
        std::string s(duk_get_string(D(), i));
        size_t b = s.find_first_not_of(" \t\r\n"), e = s.find_last_not_of(" \t\r\n");
        if (b == std::string::npos) return 0;
        s = s.substr(b, e - b + 1);
        char* end = nullptr;
        double d = std::strtod(s.c_str(), &end);
        return *end ? NAN : d;
    }
    default:
        return NAN;
    }
}

// Zero, NaN, the empty string, undefined and null are false; the rest is true, including the
// string "false" and an empty array.
bool TruthAt(duk_idx_t i) {
    switch (KindAt(i)) {
    case kTarvKsNumber: {
        double d = duk_get_number(D(), i);
        return d != 0 && !std::isnan(d);
    }
    case kTarvKsNone:
        return false;
    default:
        // duk_to_boolean converts the stack slot in place, which is harmless here because the
        // caller pushed the value for this test and pops it afterwards.
        return duk_to_boolean(D(), i);
    }
}

// Pushes the property (undefined when absent; an array's "length" is its length).
void PushProp(TarvKsObjectRec& h, std::string_view name) {
    // Exactly one value is pushed in either case, so callers can pop once without asking whether
    // the name existed.
    if (!PushOwn(h, name)) duk_push_undefined(D());
}

// Stores the stack top (popped) under name.
void Put(TarvKsObjectRec& h, std::string_view name) {
    // Writing an array's length would cut or stretch the array, so it is refused; on a plain
    // object "length" is an ordinary name.
    if (name == "length" && IsArrayValue(h)) Fail();
    PushObject(&h);
    duk_push_lstring(D(), name.data(), name.size());
    // The stack is now [value obj key value]: the copy is the one to be stored, and the original
    // below stays until the last pop.
    duk_dup(D(), -3);
    if (!SafePut()) duk_pop(D());
    duk_pop(D());
    // A name put again keeps its first place: putting a, b, a gives the order a, b.
    if (std::find(h.order.begin(), h.order.end(), name) == h.order.end())
        h.order.emplace_back(name);
}

// Gives the handle of the object on the stack top, which stays there, and records the path IsLive
// will check. An object held under two names is tied to the one it was last reached by, so it goes
// dead when that property changes even if the other still holds it.
TarvKsObjectRec* Child(TarvKsObjectRec& parent, std::string_view name) {
    TarvKsObjectRec* h = HandleAt(-1);
    // An object reached again through one of its own descendants (a cycle) keeps the path it
    // was first reached by: it must not become its own ancestor.
    for (const TarvKsObjectRec* a = &parent; a; a = a->parent)
        if (a == h) return h;
    // A root keeps no parent, because its life ends with Release and not with a property that
    // happens to hold it.
    if (!h->root) {
        h->parent = &parent;
        h->name = std::string(name);
    }
    return h;
}

TarvKsObjectRec* NewNode(TarvKsValue v, std::string_view name, bool array) {
    TarvKsObjectRec& h = Live(v);
    if (array)
        duk_push_array(D());
    else
        duk_push_object(D());
    // Put consumes one reference and Child needs the object on the stack top, hence the second
    // one.
    duk_dup(D(), -1);
    Put(h, name);
    TarvKsObjectRec* c = Child(h, name);
    duk_pop(D());
    return c;
}

// Lists the names in the order they were put, then those a script added, in the engine's order.
// With "b" and "2" put here and "c" added by a script, the result is b, 2, c. Names still in
// h.order but no longer on the object are dropped, and arrays keep the engine's order.
std::vector<std::string> KeysOf(TarvKsObjectRec& h) {
    std::vector<std::string> keys;
    PushObject(&h);
    SafeKeys();
    const duk_size_t n = duk_is_array(D(), -1) ? duk_get_length(D(), -1) : 0;
    for (duk_uarridx_t i = 0; i < n; ++i) {
        duk_get_prop_index(D(), -1, i);
        duk_size_t len = 0;
        const char* k = duk_get_lstring(D(), -1, &len);
        keys.emplace_back(k ? k : "", len);
        duk_pop(D());
    }
    duk_pop(D());
    if (IsArrayValue(h) || h.order.empty()) return keys;
    std::vector<std::string> ordered;
    for (const std::string& k : h.order)
        if (std::find(keys.begin(), keys.end(), k) != keys.end()) ordered.push_back(k);
    for (const std::string& k : keys)
        if (std::find(h.order.begin(), h.order.end(), k) == h.order.end()) ordered.push_back(k);
    return ordered;
}

// Entries.

int32_t ValueType(TarvKsValue v, const char* name) {
    // An absent name reads as kTarvKsNone; only a dead value or a null name raises.
    TarvKsObjectRec& h = Live(v);
    PushProp(h, Name(name));
    TarvKsKind k = KindAt(-1);
    duk_pop(D());
    return k;
}
TarvBool32 ValueBool(TarvKsValue v, const char* name) {
    TarvKsObjectRec& h = Live(v);
    PushProp(h, Name(name));
    bool b = TruthAt(-1);
    duk_pop(D());
    return b ? 1 : 0;
}
double ValueNumber(TarvKsValue v, const char* name) {
    TarvKsObjectRec& h = Live(v);
    PushProp(h, Name(name));
    double d = NumberAt(-1);
    duk_pop(D());
    return d;
}
osutil::SecretBytes PropText(TarvKsValue v, const char* name) {
    TarvKsObjectRec& h = Live(v);
    PushProp(h, Name(name));
    osutil::SecretBytes s = TextAt(-1);
    duk_pop(D());
    return s;
}
// Answers the full length in bytes without the terminator, however much was copied, so a call with
// size 0 measures the text. "hello" with size 4 stores "hel" and a zero and answers 5; a result of
// size or more means the text was cut.
int32_t ValueString(TarvKsValue v, const char* name, char* buffer, int32_t size) {
    Live(v);
    Name(name);
    if (size < 0 || (size > 0 && !buffer)) Fail();
    osutil::SecretBytes s = PropText(v, name);
    if (size > 0) {
        size_t k = std::min(s.size(), static_cast<size_t>(size) - 1);
        if (k) std::memcpy(buffer, s.data(), k);
        buffer[k] = 0;
    }
    return static_cast<int32_t>(s.size());
}
TarvText ValueText(TarvKsValue v, const char* name) {
    osutil::SecretBytes s = PropText(v, name);
    return text::NewText(text::FromUTF8(s.View()));
}
TarvKsValue ValueGet(TarvKsValue v, const char* name) {
    TarvKsObjectRec& h = Live(v);
    PushProp(h, Name(name));
    // Child reads the handle from the stack top, so it must run before the pop. Scalars and absent
    // names answer null.
    TarvKsObjectRec* c = duk_is_object(D(), -1) ? Child(h, name) : nullptr;
    duk_pop(D());
    return c;
}
int32_t ValueLength(TarvKsValue v) {
    TarvKsObjectRec& h = Live(v);
    PushObject(&h);
    int32_t n = duk_is_array(D(), -1) ? static_cast<int32_t>(duk_get_length(D(), -1)) : 0;
    duk_pop(D());
    return n;
}
int32_t ValueKeyCount(TarvKsValue v) {
    return static_cast<int32_t>(KeysOf(Live(v)).size());
}
// The pointer points into h.keys. That list is replaced only when the names or their order have
// changed, so strings from earlier calls stay valid while a caller walks the indexes. An index out
// of range answers null, which can end such a walk.
const char* ValueKey(TarvKsValue v, int32_t index) {
    TarvKsObjectRec& h = Live(v);
    std::vector<std::string> keys = KeysOf(h);
    if (keys != h.keys) h.keys = std::move(keys);
    if (index < 0 || static_cast<size_t>(index) >= h.keys.size()) return nullptr;
    return h.keys[static_cast<size_t>(index)].c_str();
}
duk_ret_t DeleteFn(duk_context* d, void*) {
    duk_del_prop(d, -2);
    return 0;
}
void ValueRemove(TarvKsValue v, const char* name) {
    TarvKsObjectRec& h = Live(v);
    if (std::strcmp(Name(name), "length") == 0 && IsArrayValue(h)) Fail();
    PushObject(&h);
    duk_push_string(D(), name);
    // DeleteFn returns no value, yet Safe leaves one result, which the next line pops. Removing an
    // array element leaves a hole and does not change the length.
    Safe(&DeleteFn, nullptr, 2);
    duk_pop(D());
    // Forgetting the name makes a later put count as new: after a, b, removing a and putting it
    // again gives b, a.
    h.order.erase(std::remove(h.order.begin(), h.order.end(), name), h.order.end());
}
void ValuePutBool(TarvKsValue v, const char* name, TarvBool32 truth) {
    PutBool(v, Name(name), truth != 0);
}
void ValuePutNumber(TarvKsValue v, const char* name, double number) {
    PutNumber(v, Name(name), number);
}
void ValuePutString(TarvKsValue v, const char* name, const void* bytes, int32_t count) {
    Live(v);
    Name(name);
    // A null pointer is accepted with a count of 0 and stores an empty string. The count decides
    // the length, so zero bytes inside the text are kept.
    if (count < 0 || (count > 0 && !bytes)) Fail();
    PutString(
        v, name,
        std::string_view(count ? static_cast<const char*>(bytes) : "", static_cast<size_t>(count)));
}
TarvKsValue ValuePutObject(TarvKsValue v, const char* name) {
    return PutObject(v, Name(name));
}
TarvKsValue ValuePutArray(TarvKsValue v, const char* name) {
    return PutArray(v, Name(name));
}

void Install(Host& h) {
    h.Define<&ValueType>("KsHFT", TarvKs::kValueType);
    h.Define<&ValueBool>("KsHFT", TarvKs::kValueBool);
    h.Define<&ValueNumber>("KsHFT", TarvKs::kValueNumber);
    h.Define<&ValueString>("KsHFT", TarvKs::kValueString);
    h.Define<&ValueText>("KsHFT", TarvKs::kValueText);
    h.Define<&ValueGet>("KsHFT", TarvKs::kValueGet);
    h.Define<&ValueLength>("KsHFT", TarvKs::kValueLength);
    h.Define<&ValueKeyCount>("KsHFT", TarvKs::kValueKeyCount);
    h.Define<&ValueKey>("KsHFT", TarvKs::kValueKey);
    h.Define<&ValueRemove>("KsHFT", TarvKs::kValueRemove);
    h.Define<&ValuePutBool>("KsHFT", TarvKs::kValuePutBool);
    h.Define<&ValuePutNumber>("KsHFT", TarvKs::kValuePutNumber);
    h.Define<&ValuePutString>("KsHFT", TarvKs::kValuePutString);
    h.Define<&ValuePutObject>("KsHFT", TarvKs::kValuePutObject);
    h.Define<&ValuePutArray>("KsHFT", TarvKs::kValuePutArray);
}

// Nothing refers to this object by name; constructing it is what hands Install over.
const HostModule module("KsHFT values", &Install);

TarvKsValue NewRoot(bool array) {
    if (array)
        duk_push_array(D());
    else
        duk_push_object(D());
    TarvKsObjectRec* h = HandleAt(-1);
    h->root = true;
    // Must come before the pop: Duktape counts references, and no property holds the new object
    // yet.
    Retain(h);
    duk_pop(D());
    return h;
}

} // namespace

TarvKsValue NewObject() {
    return NewRoot(false);
}
TarvKsValue NewArray() {
    return NewRoot(true);
}

// The flag is cleared so that a second Release raises. Values below the root need no visit: IsLive
// climbs to this record and finds it dead.
void Release(TarvKsValue root) {
    if (!Exists() || !root || !Get().live.count(root) || !root->root) Fail();
    root->root = false;
    // Without a name, a record with neither root flag nor parent would pass in IsLive as a
    // script's own object.
    root->name = "released"; // not a script's object: live no more
    engine::Release(root);
}

void PutBool(TarvKsValue v, std::string_view name, bool truth) {
    TarvKsObjectRec& h = Live(v);
    duk_push_boolean(D(), truth);
    Put(h, name);
}
void PutNumber(TarvKsValue v, std::string_view name, double number) {
    TarvKsObjectRec& h = Live(v);
    duk_push_number(D(), number);
    Put(h, name);
}
void PutString(TarvKsValue v, std::string_view name, std::string_view utf8) {
    TarvKsObjectRec& h = Live(v);
    duk_push_lstring(D(), utf8.data(), utf8.size());
    Put(h, name);
}
TarvKsValue PutObject(TarvKsValue v, std::string_view name) {
    return NewNode(v, name, false);
}
TarvKsValue PutArray(TarvKsValue v, std::string_view name) {
    return NewNode(v, name, true);
}

// Counts by root flag or recorded parent, without the path check of IsLive, so a detached value
// counts while its record is still in the live set. Scripts' own objects that were never reached
// from a value are left out.
size_t LiveValues() {
    size_t n = 0;
    if (Exists())
        for (const TarvKsObjectRec* h : Get().live)
            n += h->root || h->parent;
    return n;
}

// Tests the same conditions as Release beforehand, because an exception leaving a destructor would
// end the program. A moved-from owner holds null, and a root already released by hand has lost its
// flag; both are skipped.
OwnedValue::~OwnedValue() {
    // A root of an earlier host is gone already.
    if (v_ && Exists() && Get().live.count(v_) && v_->root) script::Release(v_);
}

} // namespace tarv::host::script

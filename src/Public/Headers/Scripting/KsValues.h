// The value model over the scripting layer ("KsHFT"): a context holder shared by every wrapper
// of one script context, owning and borrowing wrappers of value cells and objects, property
// references with reads, writes and method calls, a property enumerator, and the conversions
// between host cabinets and script objects.
//
// Calls that make, convert, assign, read, write or call run in a host frame: a host error, a
// null handle where one was expected or a refused call throws the script-layer error
// (ThrowKsScriptError); script code that threw during a read, a write or a call throws the
// script exception once.  Destructors never throw.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <TarvKsHFT.h>
#include <TarvPDModelHFT.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace CKs {

class Val;

// One per script context, shared by its holders; its hook keeps the context's pending script
// exception.
struct ContextRecord {
    int32_t uses = 1;
    TarvKsContext context = nullptr;
    TarvKsVal exception = nullptr; // the last exception script code threw, owned
    bool pending = false;
};

class Context {
public:
    explicit Context(TarvKsContext context); // null throws
    static Context OfObject(TarvKsObject object);
    static Context OfValue(TarvKsVal value);
    Context(const Context& other);
    Context& operator=(const Context& other);
    ~Context();

    TarvKsContext Handle() const { return context_; }
    // Drops a pending script exception.
    void ClearPending() const;
    // Throws the script exception when script code threw since the last check.
    void ThrowPending() const;
    bool Pending() const { return record_->pending; }

private:
    TarvKsContext context_;
    ContextRecord* record_;
};

// Contexts with a record alive.
size_t LiveContextRecords();

// Plain data of an object as the option-value entries (140 to 155) hold it, beside the
// converting reads, the typed walk (PropertyIterator) and the property writes (Property): a
// property read as it is held (a number read from anything but a number is NaN; a string read
// copies the characters), own properties in the order they were first put, and writes by name
// that keep that order.  A handle that is not live, or a null name, raises the host's error
// (asraise_error) rather than the script-layer error.
namespace Plain {
int32_t Kind(TarvKsObject object, const char* name); // TarvKsKind
bool Truth(TarvKsObject object, const char* name);
double StrictNumber(TarvKsObject object, const char* name);
std::string Utf8(TarvKsObject object, const char* name);
TarvText NewText(TarvKsObject object, const char* name); // the caller owns it
// The object or array held; null for anything else.
TarvKsObject Child(TarvKsObject object, const char* name);
int32_t Length(TarvKsObject object); // an array's length, 0 for an object
std::vector<std::string> OwnKeys(TarvKsObject object);
void Remove(TarvKsObject object, const char* name);
void PutBool(TarvKsObject object, const char* name, bool truth);
void PutNumber(TarvKsObject object, const char* name, double number);
void PutString(TarvKsObject object, const char* name, const std::string& utf8);
// The new empty object or array stored under name.
TarvKsObject PutObject(TarvKsObject object, const char* name);
TarvKsObject PutArray(TarvKsObject object, const char* name);
} // namespace Plain

class Object;

// An owned value cell.
class Val {
public:
    explicit Val(const Context& ctx); // undefined
    Val(const Context& ctx, bool truth);
    Val(const Context& ctx, int32_t number);
    Val(const Context& ctx, uint32_t number);
    Val(const Context& ctx, double number);
    Val(const Context& ctx, const char* utf8);
    Val(const Context& ctx, const std::string& utf8) : Val(ctx, utf8.c_str()) {}
    Val(const Context& ctx, const CHxText& text);
    Val(const Context& ctx, TarvKsObject object);
    explicit Val(const Object& object);
    static Val Global(const Context& ctx);
    static Val OfDocument(TarvPDDoc document);
    // A new object of the class ("Array" makes an array).
    static Val NewOf(const Context& ctx, const char* className);
    // Adopts handle (true) or copies the value it holds (false).
    Val(TarvKsVal handle, bool adopt);
    Val(const Val& other);
    Val(Val&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    virtual ~Val();

    TarvKsVal Handle() const { return handle_; }
    TarvKsVal Release() { return std::exchange(handle_, nullptr); }
    Context Ctx() const { return Context::OfValue(handle_); }

    int32_t Type() const; // TarvKsType
    bool IsUndefined() const { return Type() == kTarvKsTypeUndefined; }
    bool IsNullOrUndefined() const;
    bool Bool() const;
    int32_t Int() const;
    uint32_t Uns() const;
    double Double() const;
    CHxText Text() const;
    std::string String() const;
    // The string a string value holds; false (and nothing) for any other value.
    bool StringIfString(std::string& out) const;
    // Borrowed; null when the value holds no object.
    TarvKsObject ObjectHandle() const;
    bool IsArray() const;
    uint32_t Length() const; // 0 unless an array

    Val& operator=(bool truth);
    Val& operator=(int32_t number);
    Val& operator=(uint32_t number);
    Val& operator=(double number);
    // The byte string (UTF-8; null: ""), through the scripting table's string setter.
    Val& assignString(const char* bytes);
    Val& operator=(const char* utf8) { return assignString(utf8); }
    Val& operator=(const std::string& utf8) { return *this = utf8.c_str(); }
    Val& operator=(const CHxText& text);
    Val& operator=(const Object& object);
    Val& operator=(TarvKsObject object);
    Val& operator=(const Val& other);
    void SetUndefined();
    void SetNull();

protected:
    Val() = default;
    TarvKsVal handle_ = nullptr;
};

// A cell the layer owns (a result, an argument, a setter's value): never released.
class ValRef : public Val {
public:
    explicit ValRef(TarvKsVal cell) { handle_ = cell; }
    ValRef(const ValRef&) = delete;
    ~ValRef() override { handle_ = nullptr; }
    using Val::operator=;
    ValRef& operator=(const ValRef& other) {
        Val::operator=(other);
        return *this;
    }
};

class Property;

// An owned reference on a script object.
class Object {
public:
    Object(const Context& ctx, const char* className); // a new object of the class
    Object(TarvKsObject object, bool takeReference);   // wraps, taking a reference or not
    explicit Object(const Val& value);                 // the object it holds, else throws
    Object(const Object& other) : Object(other.handle_, true) {}
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    TarvKsObject Handle() const { return handle_; }
    const Context& Ctx() const { return ctx_; }

    void DefineMethod(const char* name, TarvKsMethodProc method) const;
    void DefineGetter(const char* name, TarvKsGetterProc getter) const;
    void DefineSetter(const char* name, TarvKsSetterProc setter) const;
    void SetFinalizer(TarvKsFinalizerProc finalizer) const;
    void SetPrivate(const char* name, void* pointer) const;
    void* GetPrivate(const char* name) const;
    bool IsDead() const { return GetPrivate("Dead") != nullptr; }
    bool IsArray() const;
    uint32_t Length() const;
    const char* ClassName() const;
    // Records the class name and runs the class's extenders on the object.
    void SetClassName(const char* className) const;

    Property operator[](const char* name) const;
    Property operator[](int32_t index) const;

    // The plain-data operations (Plain) on this object.
    double StrictNumber(const char* name) const { return Plain::StrictNumber(handle_, name); }
    std::vector<std::string> OwnKeys() const { return Plain::OwnKeys(handle_); }
    void PutPlain(const char* name, bool truth) const { Plain::PutBool(handle_, name, truth); }
    void PutPlain(const char* name, double number) const {
        Plain::PutNumber(handle_, name, number);
    }
    void PutPlain(const char* name, const std::string& utf8) const {
        Plain::PutString(handle_, name, utf8);
    }

protected:
    Context ctx_;
    TarvKsObject handle_ = nullptr;
};

// A borrowed object: the object of a callback.
class ObjectRef : public Object {
public:
    explicit ObjectRef(TarvKsObject object) : Object(object, false) {}
    ~ObjectRef() override { handle_ = nullptr; }
};

// One property of one object, for one expression.
class Property {
public:
    Property(const Object& object, const char* name);
    Property(const Object& object, int32_t index);
    Property(const Val& value, const char* name); // the value must hold an object
    Property(const Val& value, const CHxText& name);
    Property(const Val& value, int32_t index);
    Property(const Property& owner, const char* name); // a.b.c
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    ~Property();

    Val Read() const;
    operator Val() const { return Read(); }
    Property& operator=(const Val& value); // writes
    template <class T> Property& Put(const T& v) { return *this = Val(ctx_, v); }
    // The property is there and not undefined; a pending exception is left as it was.
    bool Has() const;
    // Calls the property as a method of the object.  event: as an external "Exec" event.
    Val Call(bool event = false) const;
    Val Call(const Val& a, bool event = false, bool argsArray = false) const;
    Val Call(const Val& a, const Val& b, bool event = false) const;
    Val Call(const Val& a, const Val& b, const Val& c, const Val& d, bool event = false) const;

private:
    Property(const Context& ctx, TarvKsObject ownedRef, Val key);
    Context ctx_;
    TarvKsObject object_;
    Val key_;
};

// The result of calling method on object with args (handles, count) as the layer does it.
Val CallMethod(const Context& ctx, TarvKsObject object, const char* method,
               const TarvKsVal* args, int32_t count, bool event, bool argsArray);

// Walks an array by index, an "XML" object by its length, any other object by its own
// properties; a value that holds no object has no entries (its begin and end still differ).
class PropertyIterator {
public:
    PropertyIterator(const Val& value, bool atEnd);
    std::pair<Val, Val> operator*() const; // key, value
    PropertyIterator& operator++() {
        ++position_;
        return *this;
    }
    bool operator==(const PropertyIterator& o) const {
        return value_ == o.value_ && position_ == o.position_;
    }

private:
    const Val* value_;
    int32_t position_;
    bool array_ = false;
    std::vector<std::string> names_;
};

} // namespace CKs

// A new cabinet of the object's properties (booleans, numbers as doubles, strings as texts,
// Certificate objects as their DER bytes, other objects as nested cabinets, undefined and null
// as null entries; functions are left out).
// A cycle, or nesting deeper than kKsCabDepth, throws KsErrorException 14: nothing is handed
// on.  A null object gives an empty cabinet.
constexpr int kKsCabDepth = 32;
CHxCab KsObjectToCab(TarvKsObject object);
// Adds object to the path of objects being converted, outermost first; a cycle or a path already
// kKsCabDepth long throws KsErrorException 14.
void KsEnterNesting(std::vector<TarvKsObject>& path, TarvKsObject object);
// A new object of the class ("Object" for none) with the cabinet's entries; a cabinet whose
// keys run "0", "1", ... becomes an array, and so does every nested one (named by its key).
CKs::Val KsCabToObject(const CKs::Context& ctx, const CHxCab& cab, const char* className);
// Keys exactly "0", "1", "2", ... in the host's order, and at least one.
bool KsCabIsArrayLike(const CHxCab& cab);

// The names of an object's own enumerable properties, in the layer's order (none for a value
// that holds no object).
std::vector<std::string> KsPropertyNames(const CKs::Val& value);

// A host text's characters as UTF-8.
std::string KsUtf8(const CHxText& text);
CHxText KsText(const std::string& utf8);

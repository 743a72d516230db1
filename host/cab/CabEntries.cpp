// The cabinet entries of the "HxExtra" table and the path entry of "CoreTool".
#include "CabPaths.h"
#include "CabTexts.h"
#include "Cabinets.h"
#include "core/Host.h"

namespace tarv::host::cab {
namespace {

const PathService* gPaths = nullptr;

[[noreturn]] void Fail(uint32_t code) {
    Host::Get().Raise(code);
}

// Stores a value the caller hands over; on a bad cabinet the value is released first.
void Store(TarvCab c, const char* key, Value v) {
    if (!IsLive(c)) {
        Release(v);
        Fail(kTarvCabErrParameter);
    }
    Put(Resolve(c), key, std::move(v));
}

Value Scalar(int32_t type) {
    Value v;
    v.type = type;
    return v;
}

// The value under key when it has the given type.
const Value* Typed(TarvCab c, const char* key, int32_t type) {
    Cab& cab = Resolve(c);
    if (!key) return nullptr;
    Entry* e = Find(cab, key);
    return e && e->value.type == type ? &e->value : nullptr;
}

const PathService& Paths() {
    if (!gPaths) Fail(kTarvCabErrNoPaths);
    return *gPaths;
}

// Entries.

TarvCab New() {
    return Handle(NewCab());
}
void Destroy(TarvCab c) {
    if (c) DestroyCab(&Resolve(c));
}
int32_t NumKeys(TarvCab c) {
    return static_cast<int32_t>(Resolve(c).entries.size());
}
TarvBool32 KnownKey(TarvCab c, const char* key) {
    Cab& cab = Resolve(c);
    return key && Find(cab, key) ? 1 : 0;
}
int32_t GetType(TarvCab c, const char* key) {
    Cab& cab = Resolve(c);
    Entry* e = key ? Find(cab, key) : nullptr;
    return e ? e->value.type : kTarvCabNull;
}

void Enum(TarvCab c, TarvCabEnumProc proc, void* client) {
    Cab& cab = Resolve(c);
    if (!proc) Fail(kTarvCabErrParameter);
    // The procedure may change the cabinet: walk the keys as they were, skipping removed ones.
    std::vector<std::string> keys;
    for (auto& e : cab.entries)
        keys.push_back(e.key);
    for (auto& key : keys) {
        if (!IsLive(c)) return;
        Entry* e = Find(cab, key);
        if (e && !proc(c, e->key.c_str(), e->value.type, client)) return;
    }
}

void RemoveKey(TarvCab c, const char* key) {
    Cab& cab = Resolve(c);
    if (key) Remove(cab, key);
}

// The entry keeps its place in the key order; only its name changes.
void RenameKey(TarvCab c, const char* oldKey, const char* newKey) {
    Cab& cab = Resolve(c);
    Entry* e = oldKey && newKey ? Find(cab, oldKey) : nullptr;
    if (!e) Fail(kTarvCabErrParameter);
    if (std::string_view(oldKey) == newKey) return;
    if (Find(cab, newKey)) Fail(kTarvCabErrParameter);
    Rename(cab, oldKey, newKey);
}

uint16_t GetBool(TarvCab c, const char* key, uint16_t def) {
    const Value* v = Typed(c, key, kTarvCabBool);
    return v ? static_cast<uint16_t>(v->i) : def;
}
void PutNull(TarvCab c, const char* key) {
    Store(c, key, Scalar(kTarvCabNull));
}
void PutBool(TarvCab c, const char* key, uint16_t value) {
    Value v = Scalar(kTarvCabBool);
    v.i = value ? 1 : 0;
    Store(c, key, v);
}
// Numbers of every kind: the value type, and the field of Value that holds it.
template <class T, int32_t Type, auto Field> T GetNumber(TarvCab c, const char* key, T def) {
    const Value* v = Typed(c, key, Type);
    return v ? static_cast<T>(v->*Field) : def;
}
template <class T, int32_t Type, auto Field> void PutNumber(TarvCab c, const char* key, T value) {
    Value v = Scalar(Type);
    v.*Field = value;
    Store(c, key, v);
}

void* GetPointer(TarvCab c, const char* key, const char* typeName) {
    const Value* v = Typed(c, key, kTarvCabPointer);
    return v && v->typeName == (typeName ? typeName : "") ? v->pointer : nullptr;
}
void PutPointer(TarvCab c, const char* key, const char* typeName, void* pointer,
                TarvCabDestroyProc destroy) {
    Value v = Scalar(kTarvCabPointer);
    v.typeName = TypeName(typeName ? typeName : "");
    v.pointer = pointer;
    v.destroy = destroy;
    Store(c, key, std::move(v));
}

void PutCab(TarvCab c, const char* key, TarvCab sub) {
    Cab& parent = Resolve(c);
    Cab& child = Resolve(sub);
    if (!key) Fail(kTarvCabErrParameter);
    if (Entry* e = Find(parent, key); e && e->value.type == kTarvCabCab && e->value.cab == &child)
        return; // already there
    if (!PutCabAllowed(parent, child)) Fail(kTarvCabErrParameter);
    Value v = Scalar(kTarvCabCab);
    v.cab = &child;
    Put(parent, key, v);
}
TarvCab GetCab(TarvCab c, const char* key) {
    const Value* v = Typed(c, key, kTarvCabCab);
    return v ? Handle(v->cab) : nullptr;
}
TarvCab DetachCab(TarvCab c, const char* key) {
    Cab& cab = Resolve(c);
    return key ? Handle(HandOutCab(cab, key)) : nullptr;
}

const char* GetString(TarvCab c, const char* key) {
    const Value* v = Typed(c, key, kTarvCabString);
    return v ? v->block : nullptr;
}
void PutString(TarvCab c, const char* key, char* block) {
    Value v = Scalar(kTarvCabString);
    v.block = block;
    Store(c, key, v);
}

TarvText GetText(TarvCab c, const char* key) {
    const Value* v = Typed(c, key, kTarvCabText);
    return v ? v->text : nullptr;
}
void PutText(TarvCab c, const char* key, TarvText text) {
    Resolve(c);
    if (!texts::IsText(text)) Fail(kTarvCabErrParameter);
    Value v = Scalar(kTarvCabText);
    v.text = text;
    Store(c, key, v);
}

const void* GetBinary(TarvCab c, const char* key, int32_t* count) {
    const Value* v = Typed(c, key, kTarvCabBinary);
    if (count) *count = v ? v->size : 0;
    return v ? v->block : nullptr;
}
void PutBinary(TarvCab c, const char* key, void* block, int32_t count) {
    Value v = Scalar(kTarvCabBinary);
    v.block = static_cast<char*>(block);
    v.size = block ? count : 0;
    if (count < 0) {
        Release(v);
        Fail(kTarvCabErrParameter);
    }
    Store(c, key, v);
}

void Empty(TarvCab c) {
    MakeEmpty(Resolve(c));
}
TarvCab CopyCab(TarvCab c) {
    return c ? Handle(Copy(Resolve(c))) : nullptr;
}
// Copies of every entry of from into to, replacing entries of the same keys; the mode (how the
// viewer's command machinery asks for it: 4 parameters, 5 properties) changes nothing here.
void CopyEntries(TarvCab from, TarvCab to, int32_t) {
    if (!from || !to) Host::Get().Raise(kTarvCabErrParameter);
    Cab& src = Resolve(from);
    Cab& dst = Resolve(to);
    if (&src == &dst) return;
    for (const auto& e : src.entries) Put(dst, e.key.c_str(), CopyValue(e.value));
}

int32_t EqualCabs(TarvCab a, TarvCab b) {
    if (!a || !b) return a == b ? 1 : 0;
    return Equal(Resolve(a), Resolve(b)) ? 1 : 0;
}

void PutPathName(TarvCab c, const char* key, void* fileSys, void* path) {
    Cab& cab = Resolve(c);
    const PathService& paths = Paths();
    if (!key || !path) Fail(kTarvCabErrParameter);
    std::string fs = paths.fileSystemName(fileSys), di = paths.diPath(fileSys, path);
    Cab* sub = NewCab();
    Value name = Scalar(kTarvCabString), where = Scalar(kTarvCabString);
    try {
        name.block = HostString(fs);
        Put(*sub, kPathFileSystemKey, name);
        where.block = HostString(di);
        Put(*sub, kPathDIPathKey, where);
    } catch (...) {
        DestroyCab(sub);
        throw;
    }
    paths.release(fileSys, path);
    Value v = Scalar(kTarvCabCab);
    v.cab = sub;
    Put(cab, key, v);
}

void GetPathName(TarvCab c, const char* key, void** fileSysOut, void** pathOut, uint32_t) {
    Cab& cab = Resolve(c);
    if (fileSysOut) *fileSysOut = nullptr;
    if (pathOut) *pathOut = nullptr;
    Entry* e = key ? Find(cab, key) : nullptr;
    if (!e) return;
    const PathService& paths = Paths();
    std::string fs, di;
    switch (e->value.type) {
    case kTarvCabCab: {
        Entry* name = Find(*e->value.cab, kPathFileSystemKey);
        Entry* where = Find(*e->value.cab, kPathDIPathKey);
        if (!name || !where || name->value.type != kTarvCabString ||
            where->value.type != kTarvCabString)
            return;
        fs = StringBytes(name->value.block);
        di = StringBytes(where->value.block);
        break;
    }
    case kTarvCabString:
        di = StringBytes(e->value.block);
        break;
    case kTarvCabText:
        di = texts::UTF8(e->value.text);
        break;
    default:
        return;
    }
    void* fileSys = paths.fileSystemByName(fs);
    void* path = paths.fromDIPath(fileSys, di);
    if (fileSysOut) *fileSysOut = fileSys;
    if (pathOut)
        *pathOut = path;
    else if (path)
        paths.release(fileSys, path);
}

void Install(Host& h) {
    using namespace TarvCabEntry;
    ResetCabs();
    const char* t = "HxExtra";
    h.Define<&New>(t, kNew);
    h.Define<&Destroy>(t, kDestroy);
    h.Define<&NumKeys>(t, kNumKeys);
    h.Define<&KnownKey>(t, kKnownKey);
    h.Define<&GetType>(t, kGetType);
    h.Define<&Enum>(t, kEnum);
    h.Define<&RemoveKey>(t, kRemove);
    h.Define<&GetBool>(t, kGetBool);
    h.Define<&PutBool>(t, kPutBool);
    h.Define<&GetNumber<int32_t, kTarvCabInt, &Value::i>>(t, kGetInt);
    h.Define<&PutNumber<int32_t, kTarvCabInt, &Value::i>>(t, kPutInt);
    h.Define<&GetNumber<TarvAtom, kTarvCabAtom, &Value::atom>>(t, kGetAtom);
    h.Define<&PutNumber<TarvAtom, kTarvCabAtom, &Value::atom>>(t, kPutAtom);
    h.Define<&GetNumber<double, kTarvCabDouble, &Value::d>>(t, kGetDouble);
    h.Define<&PutNumber<double, kTarvCabDouble, &Value::d>>(t, kPutDouble);
    h.Define<&GetPointer>(t, kGetPointer);
    h.Define<&PutPointer>(t, kPutPointer);
    h.Define<&PutCab>(t, kPutCab);
    h.Define<&GetCab>(t, kGetCab);
    h.Define<&DetachCab>(t, kDetachCab);
    h.Define<&GetString>(t, kGetString);
    h.Define<&PutString>(t, kPutString);
    h.Define<&GetText>(t, kGetText);
    h.Define<&PutText>(t, kPutText);
    h.Define<&GetBinary>(t, kGetBinary);
    h.Define<&PutBinary>(t, kPutBinary);
    h.Define<&PutNull>(t, kPutNull);
    h.Define<&Empty>(t, kMakeEmpty);
    h.Define<&CopyCab>(t, kCopy);
    h.Define<&CopyEntries>(t, kCopyEntries);
    h.Define<&EqualCabs>(t, kEqual);
    h.Define<&PutPathName>(t, kPutPathName);
    h.Define<&RenameKey>(t, kRenameKey);
    h.Define<&GetNumber<uint32_t, kTarvCabUns, &Value::u>>(t, kGetUns);
    h.Define<&PutNumber<uint32_t, kTarvCabUns, &Value::u>>(t, kPutUns);
    h.Define<&GetPathName>("CoreTool", TarvCabTool::kGetPathName);
}

const HostModule module("HxExtra cabinets", &Install);

} // namespace

void SetPathService(const PathService* service) {
    gPaths = service;
}
const PathService* GetPathService() {
    return gPaths;
}

} // namespace tarv::host::cab

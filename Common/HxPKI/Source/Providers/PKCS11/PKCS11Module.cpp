// Cryptoki module access: loading libraries, the call wrappers, the compound operations and
// the private key on a token (the credentials on a token are in PKCS11Credentials.cpp).
#include "PKCS11ModuleErrors.h"

#include <HxPKI/Providers/PKCS11Module.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Keys/DigestInfo.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/Logger.h>
#include <HxUtil/SecretBlob.h>
#include <HxUtil/SecretBytes.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace PKCS11 {

namespace {

void Check(CK_RV rv, int line) {
    if (rv != CKR_OK) throw Exception(rv, kSource, line);
}

// The entry, or CKR_FUNCTION_NOT_SUPPORTED.
template <class F> F Entry(F f, int line) {
    if (!f) throw Exception(CKR_FUNCTION_NOT_SUPPORTED, kSource, line);
    return f;
}

#define P11_CALL(name, ...)                                                                        \
    Check(Entry(functions_ ? functions_->name : nullptr, __LINE__)(__VA_ARGS__), __LINE__)

ModuleList*& List() {
    // Reachable for the whole run; emptied by clearModules.
    static ModuleList* list = nullptr;
    if (!list) list = new ModuleList;
    return list;
}

using ListIter = HxUtil::CSTLIterator<Module, ModuleList::iterator, HxUtil::double_dereference>;

} // namespace

void Exception::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void Exception::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* Exception::Clone() const {
    return new Exception(*this);
}
bool Exception::Matches(const HxUtil::ChainedException* other) const {
    auto* same = dynamic_cast<const Exception*>(other);
    return same && same->Code() == Code();
}

// --- templates ---

Template::Template(const Template& other) : values_(other.values_) {
    Rebuild();
}

Template::~Template() {
    for (Value& v : values_)
        if (v.secret) HxUtil::Cleanse(v.bytes.data(), v.bytes.size());
}

Template& Template::Bytes(CK_ATTRIBUTE_TYPE type, const void* value, size_t length) {
    const auto* p = static_cast<const uint8_t*>(value);
    values_.push_back(Value{type, std::vector<uint8_t>(p, p + length), false});
    Rebuild();
    return *this;
}

Template& Template::Bytes(CK_ATTRIBUTE_TYPE type, const HxUtil::IConstMem& value) {
    return Bytes(type, value.Data(), value.Size());
}

Template& Template::Secret(CK_ATTRIBUTE_TYPE type, const HxUtil::IConstMem& value) {
    values_.push_back(Value{type, {}, true});
    values_.back().bytes.reserve(value.Size());
    values_.back().bytes.assign(value.Data(), value.Data() + value.Size());
    Rebuild();
    return *this;
}

Template& Template::ULong(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
    return Bytes(type, &value, sizeof value);
}

Template& Template::Bool(CK_ATTRIBUTE_TYPE type, bool value) {
    const CK_BBOOL b = value ? CK_TRUE : CK_FALSE;
    return Bytes(type, &b, sizeof b);
}

Template Template::First(size_t count) const {
    Template t;
    for (const Value& v : values_) {
        if (t.values_.size() == count) break;
        t.values_.push_back(v);
    }
    t.Rebuild();
    return t;
}

void Template::SetULong(CK_ATTRIBUTE_TYPE type, CK_ULONG value) {
    for (Value& v : values_)
        if (v.type == type) {
            v.bytes.assign(reinterpret_cast<uint8_t*>(&value),
                           reinterpret_cast<uint8_t*>(&value) + sizeof value);
        }
    Rebuild();
}

void Template::Rebuild() {
    attrs_.clear();
    for (Value& v : values_)
        attrs_.push_back(CK_ATTRIBUTE{v.type, v.bytes.empty() ? nullptr : v.bytes.data(),
                                      static_cast<CK_ULONG>(v.bytes.size())});
}

// --- loading ---

Module::Module(const HxUtil::IConstText& path) : path_(path) {
    const HxUtil::STLBasicString utf8 = HxUtil::ToString(path);
    HxUtil::Logger::Instance().Log(HxUtil::Logger::kInfo, kSource, __LINE__,
                                   "Opening P11 library at path: %s", utf8.c_str());
    try {
        load();
    } catch (const HxUtil::ChainedException& e) {
        unload();
        HxUtil::SimpleException outer(kErrLoad, kSource, __LINE__);
        outer.SetCause(e.Innermost());
        throw outer;
    } catch (...) {
        unload();
        Fail(kErrLoad, __LINE__);
    }
}

void Module::load() {
    // Never a bundle here: the library itself.
    const HxUtil::STLBasicString utf8 = HxUtil::ToString(path_);
    const std::string copy(utf8.data(), utf8.size());
    library_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!library_) Fail(kErrLoad, __LINE__);
    auto entry = reinterpret_cast<CK_C_GetFunctionList>(dlsym(library_, "C_GetFunctionList"));
    if (!entry) Fail(kErrNoEntryPoint, __LINE__);
    Check(entry(&functions_), __LINE__);
    if (!functions_) throw Exception(CKR_FUNCTION_NOT_SUPPORTED, kSource, __LINE__);
    const CK_RV rv = Entry(functions_->C_Initialize, __LINE__)(nullptr);
    if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
        functions_ = nullptr;
        throw Exception(rv, kSource, __LINE__);
    }
}

Module::~Module() {
    unload();
}

void Module::unload() {
    if (functions_) {
        if (functions_->C_Finalize) functions_->C_Finalize(nullptr);
        functions_ = nullptr;
    }
    if (library_) {
        dlclose(library_);
        library_ = nullptr;
    }
    slots_.clear();
    path_ = HxUtil::CText();
}

// --- the calls ---

void Module::getInfo(CK_INFO& info) {
    P11_CALL(C_GetInfo, &info);
}

void Module::getSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO& info) {
    P11_CALL(C_GetSlotInfo, slot, &info);
}

void Module::getTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO& info) {
    P11_CALL(C_GetTokenInfo, slot, &info);
}

void Module::setPIN(CK_SESSION_HANDLE session, const HxUtil::IConstMem& oldPin,
                    const HxUtil::IConstMem& newPin) {
    P11_CALL(C_SetPIN, session, const_cast<CK_UTF8CHAR*>(oldPin.Data()), oldPin.Size(),
             const_cast<CK_UTF8CHAR*>(newPin.Data()), newPin.Size());
}

CK_SESSION_HANDLE Module::openSession(CK_SLOT_ID slot, CK_FLAGS flags) {
    CK_SESSION_HANDLE session = 0;
    P11_CALL(C_OpenSession, slot, flags, nullptr, nullptr, &session);
    return session;
}

void Module::closeSession(CK_SESSION_HANDLE session) {
    P11_CALL(C_CloseSession, session);
}

void Module::getSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO& info) {
    P11_CALL(C_GetSessionInfo, session, &info);
}

void Module::login(CK_SESSION_HANDLE session, CK_USER_TYPE user, const uint8_t* pin,
                   CK_ULONG length) {
    P11_CALL(C_Login, session, user, const_cast<CK_UTF8CHAR*>(pin), length);
}

void Module::logout(CK_SESSION_HANDLE session) {
    P11_CALL(C_Logout, session);
}

CK_OBJECT_HANDLE Module::createObject(CK_SESSION_HANDLE session, Template& tmpl) {
    CK_OBJECT_HANDLE object = 0;
    P11_CALL(C_CreateObject, session, tmpl.data(), tmpl.size(), &object);
    return object;
}

void Module::findObjectsInit(CK_SESSION_HANDLE session, Template& tmpl) {
    P11_CALL(C_FindObjectsInit, session, tmpl.data(), tmpl.size());
}

CK_ULONG Module::findObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* out, CK_ULONG max) {
    CK_ULONG count = 0;
    P11_CALL(C_FindObjects, session, out, max, &count);
    return count;
}

void Module::findObjectsFinal(CK_SESSION_HANDLE session) {
    P11_CALL(C_FindObjectsFinal, session);
}

void Module::destroyObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object) {
    P11_CALL(C_DestroyObject, session, object);
}

CK_OBJECT_HANDLE Module::generateKey(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                                     Template& tmpl) {
    CK_OBJECT_HANDLE key = 0;
    P11_CALL(C_GenerateKey, session, &mechanism, tmpl.data(), tmpl.size(), &key);
    return key;
}

CK_OBJECT_HANDLE Module::unwrapKey(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                                   CK_OBJECT_HANDLE unwrappingKey, const HxUtil::IConstMem& wrapped,
                                   Template& tmpl) {
    CK_OBJECT_HANDLE key = 0;
    P11_CALL(C_UnwrapKey, session, &mechanism, unwrappingKey, const_cast<CK_BYTE*>(wrapped.Data()),
             wrapped.Size(), tmpl.data(), tmpl.size(), &key);
    return key;
}

// --- compound operations ---

HxUtil::CMemBlob Module::getAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                           CK_ATTRIBUTE_TYPE type) {
    auto get = Entry(functions_ ? functions_->C_GetAttributeValue : nullptr, __LINE__);
    CK_ATTRIBUTE attr{type, nullptr, 0};
    const CK_RV rv = get(session, object, &attr, 1);
    if (rv == CKR_ATTRIBUTE_TYPE_INVALID) return HxUtil::CMemBlob();
    // A sensitive attribute is answered so, with its length unavailable: no value either.
    if (rv == CKR_ATTRIBUTE_SENSITIVE && attr.ulValueLen == CK_UNAVAILABLE_INFORMATION)
        return HxUtil::CMemBlob();
    Check(rv, __LINE__);
    if (attr.ulValueLen == CK_UNAVAILABLE_INFORMATION) return HxUtil::CMemBlob();
    HxUtil::CMemBlob value(static_cast<uint32_t>(attr.ulValueLen), 0);
    value.SetLength(static_cast<uint32_t>(attr.ulValueLen));
    attr.pValue = value.MakeUnique();
    Check(get(session, object, &attr, 1), __LINE__);
    value.SetLength(static_cast<uint32_t>(attr.ulValueLen));
    return value;
}

std::vector<CK_OBJECT_HANDLE> Module::search(CK_SESSION_HANDLE session, Template& tmpl,
                                             size_t most) {
    std::vector<CK_OBJECT_HANDLE> out;
    findObjectsInit(session, tmpl);
    try {
        while (out.size() < most) {
            CK_OBJECT_HANDLE found = 0;
            if (findObjects(session, &found, 1) == 0) break;
            out.push_back(found);
        }
    } catch (...) {
        try {
            findObjectsFinal(session);
        } catch (...) {
            // The search's own failure is the one reported.
            HxUtil::LogAbsorbed(kSource, __LINE__, "Ending an object search failed.");
        }
        throw;
    }
    findObjectsFinal(session);
    return out;
}

CK_OBJECT_HANDLE Module::findFirstObject(CK_SESSION_HANDLE session, Template& tmpl) {
    const std::vector<CK_OBJECT_HANDLE> found = search(session, tmpl, 1);
    return found.empty() ? 0 : found.front();
}

std::vector<CK_OBJECT_HANDLE> Module::findAllObjects(CK_SESSION_HANDLE session, Template& tmpl) {
    return search(session, tmpl, SIZE_MAX);
}

namespace {

using InitFn = CK_RV (*)(CK_SESSION_HANDLE, CK_MECHANISM_PTR, CK_OBJECT_HANDLE);
using OpFn = CK_RV (*)(CK_SESSION_HANDLE, CK_BYTE_PTR, CK_ULONG, CK_BYTE_PTR, CK_ULONG_PTR);

HxUtil::CMemBlob SinglePart(InitFn init, OpFn op, CK_SESSION_HANDLE session,
                            CK_MECHANISM& mechanism, CK_OBJECT_HANDLE key,
                            const HxUtil::IConstMem& data, CK_ULONG fallback) {
    Check(init(session, &mechanism, key), __LINE__);
    auto* in = const_cast<CK_BYTE*>(data.Data());
    CK_ULONG len = 0;
    if (op(session, in, data.Size(), nullptr, &len) != CKR_OK && len == 0) len = fallback;
    HxUtil::CMemBlob out(static_cast<uint32_t>(len), 0);
    out.SetLength(static_cast<uint32_t>(len));
    const CK_ULONG room = len;
    CK_RV rv = op(session, in, data.Size(), out.MakeUnique(), &len);
    if (rv == CKR_OPERATION_NOT_INITIALIZED) {
        // The library ended the operation on the length query.
        Check(init(session, &mechanism, key), __LINE__);
        len = room;
        rv = op(session, in, data.Size(), out.MakeUnique(), &len);
    }
    Check(rv, __LINE__);
    if (len > room) Fail(kErrOverflow, __LINE__);
    out.SetLength(static_cast<uint32_t>(len));
    return out;
}

} // namespace

HxUtil::CMemBlob Module::encrypt(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                                 CK_OBJECT_HANDLE key, const HxUtil::IConstMem& data) {
    InitFn init = Entry(functions_ ? functions_->C_EncryptInit : nullptr, __LINE__);
    OpFn op = Entry(functions_->C_Encrypt, __LINE__);
    return SinglePart(init, op, session, mechanism, key, data, 2 * CK_ULONG(data.Size()));
}

HxUtil::CMemBlob Module::decrypt(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                                 CK_OBJECT_HANDLE key, const HxUtil::IConstMem& data) {
    InitFn init = Entry(functions_ ? functions_->C_DecryptInit : nullptr, __LINE__);
    OpFn op = Entry(functions_->C_Decrypt, __LINE__);
    return SinglePart(init, op, session, mechanism, key, data, 2 * CK_ULONG(data.Size()));
}

HxUtil::CMemBlob Module::sign(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                              CK_OBJECT_HANDLE key, const HxUtil::IConstMem& data) {
    InitFn init = Entry(functions_ ? functions_->C_SignInit : nullptr, __LINE__);
    OpFn op = Entry(functions_->C_Sign, __LINE__);
    return SinglePart(init, op, session, mechanism, key, data, 2048);
}

const std::vector<CK_SLOT_ID>& Module::slots() {
    if (slots_.empty()) refreshSlots();
    return slots_;
}

void Module::refreshSlots() {
    slots_.clear();
    auto list = Entry(functions_ ? functions_->C_GetSlotList : nullptr, __LINE__);
    CK_ULONG count = 0;
    Check(list(CK_TRUE, nullptr, &count), __LINE__);
    std::vector<CK_SLOT_ID> ids(count);
    Check(list(CK_TRUE, ids.empty() ? nullptr : ids.data(), &count), __LINE__);
    ids.resize(std::min<CK_ULONG>(count, ids.size()));
    slots_ = std::move(ids);
}

// --- the module list ---

ModuleIterator openModule(const HxUtil::IConstText& path) {
    ModuleList& list = *List();
    for (auto it = list.begin(); it != list.end(); ++it)
        if (HxUtil::EqualText((*it)->path(), path)) return ModuleIterator(new ListIter(it));
    auto module = std::make_unique<Module>(path);
    list.push_front(std::move(module));
    return ModuleIterator(new ListIter(list.begin()));
}

ModuleIterator modulesBegin() {
    return ModuleIterator(new ListIter(List()->begin()));
}

ModuleIterator modulesEnd() {
    return ModuleIterator(new ListIter(List()->end()));
}

Module* moduleAt(const ModuleIterator& it) {
    auto* at = dynamic_cast<const ListIter*>(it.Get());
    if (!at || at->Position() == List()->end()) return nullptr;
    return at->Position()->get();
}

void clearModules() {
    List()->clear();
}

// --- the private key on a token ---

HxCrypt::CAlgorithmID PrivateKey::getAlgorithmID() const {
    const HxUtil::CMemBlob type = module_->getAttributeValue(session_, key_, CKA_KEY_TYPE);
    if (type.Size() != sizeof(CK_KEY_TYPE)) return HxCrypt::CAlgorithmID();
    CK_KEY_TYPE t;
    std::memcpy(&t, type.Data(), sizeof t);
    if (t == CKK_RSA) return HxCrypt::CAlgorithmID(HxCrypt::RSAParams());
    if (t == CKK_DSA) return HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kIdDsa));
    return HxCrypt::CAlgorithmID();
}

HxUtil::CMemBlob PrivateKey::sign(HxUtil::IDataSource& data,
                                  const HxCrypt::CAlgorithmID& digestAlgorithm) const {
    const HxUtil::CMemBlob digest = HxCrypt::digestRanges(digestAlgorithm, data);
    const HxCrypt::CAlgorithmID kind = getAlgorithmID();
    if (kind.is(HxCrypt::OIDRow::kRsaEncryption)) {
        CK_MECHANISM mech{CKM_RSA_PKCS, nullptr, 0};
        return module_->sign(session_, mech, key_,
                             HxCrypt::EncodeSignatureDigestInfo(digestAlgorithm, digest));
    }
    if (kind.is(HxCrypt::OIDRow::kIdDsa)) {
        CK_MECHANISM mech{CKM_DSA, nullptr, 0};
        return module_->sign(session_, mech, key_, digest);
    }
    Fail(kErrKeyKind, __LINE__);
}

HxUtil::CMemBlob PrivateKey::decrypt(const HxUtil::IConstMem& bytes) {
    if (!getAlgorithmID().is(HxCrypt::OIDRow::kRsaEncryption)) Fail(kErrKeyKind, __LINE__);
    CK_MECHANISM mech{CKM_RSA_PKCS, nullptr, 0};
    return module_->decrypt(session_, mech, key_, bytes);
}

} // namespace PKCS11

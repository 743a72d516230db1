// Cryptoki module access: loading libraries, the call wrappers, the compound operations and
// the private key on a token.
#include <HxPKI/Providers/PKCS11Module.h>

#include <HxCrypt/AlgorithmIDParams.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/CertExtensions.h>
#include <HxCrypt/CryptHelpers.h>
#include <HxCrypt/DigestInfo.h>
#include <HxCrypt/OID.h>
#include <HxCrypt/OIDRows.h>
#include <HxCrypt/PublicKey.h>
#include <HxCrypt/Random.h>
#include <HxUtil/DataSource.h>
#include <HxUtil/Logger.h>
#include <HxUtil/SecretBlob.h>
#include <HxUtil/SecretBytes.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace PKCS11 {

namespace {

constexpr const char* kSource = "Common/HxPKI/Source/Providers/PKCS11Module";

[[noreturn]] void Fail(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kSource, line);
}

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

// --- credentials ---

CredInfo::CredInfo(const CredInfo& other)
    : module(other.module), session(other.session), certificate(other.certificate),
      publicKey(other.publicKey), privateKey(other.privateKey),
      cert_(other.cert_ ? std::make_unique<HxCrypt::CCert>(*other.cert_) : nullptr) {}

const HxCrypt::CCert& CredInfo::getCertificate() const {
    if (!cert_)
        cert_ = std::make_unique<HxCrypt::CCert>(
            module->getAttributeValue(session, certificate, CKA_VALUE));
    return *cert_;
}

void CredInfo::destroy() {
    module->destroyObject(session, privateKey);
    module->destroyObject(session, certificate);
    if (publicKey) module->destroyObject(session, publicKey);
}

std::vector<CredInfo> findCredentials(Module& module, CK_SESSION_HANDLE session) {
    std::vector<CredInfo> out;
    Template keys;
    keys.ULong(CKA_CLASS, CKO_PRIVATE_KEY);
    for (CK_OBJECT_HANDLE key : module.findAllObjects(session, keys)) {
        const HxUtil::CMemBlob id = module.getAttributeValue(session, key, CKA_ID);
        const HxUtil::CMemBlob subject = module.getAttributeValue(session, key, CKA_SUBJECT);
        Template search;
        if (id.Size()) search.Bytes(CKA_ID, id);
        if (subject.Size()) search.Bytes(CKA_SUBJECT, subject);
        search.ULong(CKA_CLASS, CKO_CERTIFICATE);
        const CK_OBJECT_HANDLE cert = module.findFirstObject(session, search);
        if (!cert) continue;
        search.SetULong(CKA_CLASS, CKO_PUBLIC_KEY);
        const CK_OBJECT_HANDLE pub = module.findFirstObject(session, search);
        out.emplace_back(&module, session, cert, pub, key);
    }
    return out;
}

namespace {

HxUtil::CMemBlob Sha1(const HxUtil::IConstMem& bytes) {
    HxUtil::CDataSource source(bytes);
    return HxCrypt::digest(HxCrypt::CAlgorithmID(HxCrypt::SHA1Params()), source);
}

HxUtil::CMemBlob Der(const HxCrypt::ICodec& codec) {
    return BER::encodeToBlob(codec.encode());
}

// A DER reader over a buffer it does not own, enough for RSA key structures.
class DerReader {
public:
    DerReader(const uint8_t* p, size_t n) : p_(p), end_(p + n) {}
    // The contents of the next element of the tag; kErrNotRSA when it is not there.
    DerReader Enter(uint8_t tag) {
        const uint8_t* contents;
        size_t length;
        Next(tag, contents, length);
        return DerReader(contents, length);
    }
    // An INTEGER's magnitude, without a leading zero octet.
    HxUtil::CConstMem Integer() {
        const uint8_t* contents;
        size_t length;
        Next(0x02, contents, length);
        while (length > 1 && contents[0] == 0) {
            ++contents;
            --length;
        }
        return HxUtil::CConstMem(contents, static_cast<uint32_t>(length));
    }
    void Skip() {
        if (p_ >= end_) Fail(kErrNotRSA, __LINE__);
        const uint8_t* contents;
        size_t length;
        Next(*p_, contents, length);
    }
    DerReader BitString() {
        DerReader bits = Enter(0x03);
        if (bits.p_ >= bits.end_ || *bits.p_ != 0) Fail(kErrNotRSA, __LINE__);
        return DerReader(bits.p_ + 1, static_cast<size_t>(bits.end_ - bits.p_ - 1));
    }

private:
    void Next(uint8_t tag, const uint8_t*& contents, size_t& length) {
        if (end_ - p_ < 2 || *p_ != tag) Fail(kErrNotRSA, __LINE__);
        const uint8_t* q = p_ + 1;
        size_t len = *q++;
        if (len & 0x80) {
            const size_t n = len & 0x7f;
            if (n == 0 || n > 4 || static_cast<size_t>(end_ - q) < n) Fail(kErrNotRSA, __LINE__);
            len = 0;
            for (size_t i = 0; i < n; ++i)
                len = (len << 8) | *q++;
        }
        if (static_cast<size_t>(end_ - q) < len) Fail(kErrNotRSA, __LINE__);
        contents = q;
        length = len;
        p_ = q + len;
    }
    const uint8_t* p_;
    const uint8_t* end_;
};

struct Usage {
    bool encrypt = true, sign = true, wrap = true;
};

Usage UsageOf(const HxCrypt::CCert& cert) {
    Usage u;
    if (auto* bits = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert)) {
        u.encrypt = bits->isSet(2) || bits->isSet(3);
        u.sign = bits->isSet(0) || bits->isSet(5) || bits->isSet(6);
        u.wrap = bits->isSet(2);
    }
    return u;
}

// Creates the object unless one matches the template: created tells which.
CK_OBJECT_HANDLE FindOrCreate(Module& module, CK_SESSION_HANDLE session, Template& search,
                              Template& create, bool& created) {
    created = false;
    if (CK_OBJECT_HANDLE found = module.findFirstObject(session, search)) return found;
    const CK_OBJECT_HANDLE made = module.createObject(session, create);
    created = true;
    return made;
}

// The RSA private key from its components, under the private-key template.
CK_OBJECT_HANDLE CreateFromComponents(Module& module, CK_SESSION_HANDLE session,
                                      const Template& keyTemplate,
                                      const HxUtil::SecretBytes& pkcs8) {
    DerReader info = DerReader(pkcs8.data(), pkcs8.size()).Enter(0x30);
    info.Integer();
    info.Skip(); // the algorithm
    DerReader rsa = info.Enter(0x04).Enter(0x30);
    rsa.Integer();
    static const CK_ATTRIBUTE_TYPE kParts[] = {
        CKA_MODULUS, CKA_PUBLIC_EXPONENT, CKA_PRIVATE_EXPONENT, CKA_PRIME_1,
        CKA_PRIME_2, CKA_EXPONENT_1,      CKA_EXPONENT_2,       CKA_COEFFICIENT};
    Template t(keyTemplate);
    for (CK_ATTRIBUTE_TYPE part : kParts)
        t.Secret(part, rsa.Integer());
    return module.createObject(session, t);
}

} // namespace

CK_OBJECT_HANDLE storeCertificate(Module& module, CK_SESSION_HANDLE session,
                                  const HxCrypt::CCert& cert, bool& created) {
    static const char kLabel[] = "Certificate";
    Template t;
    t.ULong(CKA_CLASS, CKO_CERTIFICATE)
        .ULong(CKA_CERTIFICATE_TYPE, CKC_X_509)
        .Bool(CKA_TOKEN, true)
        .Bool(CKA_PRIVATE, false)
        .Bytes(CKA_LABEL, kLabel, sizeof kLabel - 1)
        .Bytes(CKA_SUBJECT, Der(cert.getSubject()))
        .Bytes(CKA_ID, Sha1(cert.getPublicKey().getEncoded()))
        .Bytes(CKA_ISSUER, Der(cert.getIssuer()))
        .Bytes(CKA_SERIAL_NUMBER, cert.getSerialNumber())
        .Bytes(CKA_VALUE, cert.getEncoded());
    return FindOrCreate(module, session, t, t, created);
}

CredInfo importCredential(Module& module, CK_SESSION_HANDLE session, const HxCrypt::CCert& cert,
                          const HxCrypt::CPrivateKey& key, bool sensitive, bool extractable) {
    const HxCrypt::CPublicKey publicKey = cert.getPublicKey();
    if (!publicKey.getKeyAlgorithmOID().is(HxCrypt::OIDRow::kRsaEncryption))
        Fail(kErrNotRSA, __LINE__);
    bool certCreated = false, pubCreated = false, keyCreated = false;
    CK_OBJECT_HANDLE certObject = storeCertificate(module, session, cert, certCreated);
    CK_OBJECT_HANDLE pubObject = 0, keyObject = 0;
    try {
        const HxUtil::CMemBlob spki = publicKey.getEncoded();
        const HxUtil::CMemBlob id = Sha1(spki);
        const HxUtil::CMemBlob subject = Der(cert.getSubject());
        const Usage u = UsageOf(cert);

        DerReader spkiReader = DerReader(spki.Data(), spki.Size()).Enter(0x30);
        spkiReader.Skip();
        DerReader rsaPublic = spkiReader.BitString().Enter(0x30);
        const HxUtil::CMemBlob modulus(rsaPublic.Integer());
        const HxUtil::CMemBlob exponent(rsaPublic.Integer());

        static const char kPubLabel[] = "RSA Public Key";
        Template pub;
        pub.ULong(CKA_CLASS, CKO_PUBLIC_KEY)
            .Bool(CKA_TOKEN, true)
            .Bool(CKA_PRIVATE, false)
            .Bytes(CKA_LABEL, kPubLabel, sizeof kPubLabel - 1)
            .ULong(CKA_KEY_TYPE, CKK_RSA)
            .Bytes(CKA_ID, id)
            .Bytes(CKA_SUBJECT, subject)
            .Bool(CKA_ENCRYPT, u.encrypt)
            .Bool(CKA_VERIFY, u.sign)
            .Bool(CKA_VERIFY_RECOVER, u.sign)
            .Bool(CKA_WRAP, u.wrap)
            .Bytes(CKA_MODULUS, modulus)
            .Bytes(CKA_PUBLIC_EXPONENT, exponent);
        pubObject = FindOrCreate(module, session, pub, pub, pubCreated);

        static const char kKeyLabel[] = "RSA Private Key";
        Template priv;
        priv.ULong(CKA_CLASS, CKO_PRIVATE_KEY)
            .Bool(CKA_TOKEN, true)
            .Bool(CKA_PRIVATE, true)
            .ULong(CKA_KEY_TYPE, CKK_RSA)
            .Bytes(CKA_ID, id)
            .Bytes(CKA_SUBJECT, subject)
            .Bool(CKA_SENSITIVE, sensitive)
            .Bool(CKA_EXTRACTABLE, extractable)
            .Bool(CKA_DECRYPT, u.encrypt)
            .Bool(CKA_SIGN, u.sign)
            .Bool(CKA_SIGN_RECOVER, u.sign)
            .Bool(CKA_UNWRAP, u.wrap)
            .Bytes(CKA_LABEL, kKeyLabel, sizeof kKeyLabel - 1);
        Template search = priv.First(12);
        keyObject = module.findFirstObject(session, search);
        if (!keyObject) {
            HxUtil::SecretBytes pkcs8 = HxUtil::TakeSecret(key.getEncoded(), 8);
            try {
                // Wrapped under a session DES3 key and unwrapped on the token.
                Template secret;
                secret.ULong(CKA_CLASS, CKO_SECRET_KEY)
                    .Bool(CKA_TOKEN, false)
                    .Bool(CKA_PRIVATE, true)
                    .ULong(CKA_KEY_TYPE, CKK_DES3)
                    .Bool(CKA_WRAP, true)
                    .Bool(CKA_UNWRAP, true)
                    .Bool(CKA_ENCRYPT, true)
                    .Bool(CKA_DECRYPT, true);
                CK_MECHANISM gen{CKM_DES3_KEY_GEN, nullptr, 0};
                const CK_OBJECT_HANDLE des = module.generateKey(session, gen, secret);
                // The session key goes as soon as the key is on the token, or has failed to.
                struct Drop {
                    Module& module;
                    CK_SESSION_HANDLE session;
                    CK_OBJECT_HANDLE key;
                    ~Drop() {
                        try {
                            module.destroyObject(session, key);
                        } catch (...) {
                        }
                    }
                } drop{module, session, des};
                uint8_t iv[8];
                HxCrypt::generateRandom(iv, sizeof iv);
                CK_MECHANISM cbc{CKM_DES3_CBC, iv, sizeof iv};
                HxUtil::SecretBytes padded(pkcs8);
                const uint8_t n = static_cast<uint8_t>(8 - padded.size() % 8);
                for (uint8_t i = 0; i < n; ++i)
                    padded.push_back(n);
                HxUtil::CMemBlob wrapped = module.encrypt(session, cbc, des, HxUtil::MemOf(padded));
                keyObject = module.unwrapKey(session, cbc, des, wrapped, priv);
            } catch (const Exception& e) {
                if (e.Code() != CKR_MECHANISM_INVALID && e.Code() != CKR_FUNCTION_NOT_SUPPORTED)
                    throw;
                keyObject = CreateFromComponents(module, session, priv, pkcs8);
            }
            keyCreated = true;
        }
    } catch (...) {
        try {
            if (certCreated) module.destroyObject(session, certObject);
            if (pubCreated) module.destroyObject(session, pubObject);
            if (keyCreated) module.destroyObject(session, keyObject);
        } catch (...) {
        }
        throw;
    }
    CredInfo info(&module, session, certObject, pubObject, keyObject);
    return info;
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
                             HxCrypt::EncodeDigestInfo(digestAlgorithm, digest));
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

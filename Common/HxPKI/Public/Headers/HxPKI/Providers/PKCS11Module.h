// Cryptoki module access: the only contact with PKCS#11 libraries.  A library is loaded once
// per path and kept for the life of the process; every call either succeeds or raises
// PKCS11::Exception with the Cryptoki return value.  On top of the calls: the credentials
// (private key with certificate) of a session, single-part encryption, decryption and signing,
// storing a certificate with its private key on a token, and a private key that signs and
// decrypts on the token.
#pragma once
#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Keys/KeyInterfaces.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxUtil/Base.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>

#include <p11-kit/pkcs11.h>

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

namespace PKCS11 {

// A library that cannot be loaded (its cause says why).
constexpr uint32_t kErrLoad = 0x21000031u;
// A library without C_GetFunctionList.
constexpr uint32_t kErrNoEntryPoint = 0x22000030u;
// A module's answer longer than the buffer it was given.
constexpr uint32_t kErrOverflow = 0x10000001u;
// A certificate whose key is not RSA offered for import.
constexpr uint32_t kErrNotRSA = 0x2200001bu;
// A key that cannot do the operation asked of it.
constexpr uint32_t kErrKeyKind = 0x22000005u;

// A Cryptoki failure: the code is the return value.
class Exception : public HxUtil::SimpleException {
public:
    Exception(CK_RV rv, const char* file, int32_t line) noexcept
        : HxUtil::SimpleException(static_cast<uint32_t>(rv), file, line) {}
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
};

// One attribute value of a template, kept with the template.
class Template {
public:
    Template() = default;
    Template(const Template& other);
    Template& operator=(const Template&) = delete;
    Template& ULong(CK_ATTRIBUTE_TYPE type, CK_ULONG value);
    Template& Bool(CK_ATTRIBUTE_TYPE type, bool value);
    Template& Bytes(CK_ATTRIBUTE_TYPE type, const HxUtil::IConstMem& value);
    Template& Bytes(CK_ATTRIBUTE_TYPE type, const void* value, size_t length);
    // Wiped when the template goes.
    Template& Secret(CK_ATTRIBUTE_TYPE type, const HxUtil::IConstMem& value);
    ~Template();
    CK_ATTRIBUTE* data() { return attrs_.data(); }
    CK_ULONG size() const { return attrs_.size(); }
    // The first count attributes.
    Template First(size_t count) const;
    // The value of the attribute replaced by a CK_ULONG.
    void SetULong(CK_ATTRIBUTE_TYPE type, CK_ULONG value);

private:
    void Rebuild();
    struct Value {
        CK_ATTRIBUTE_TYPE type;
        std::vector<uint8_t> bytes;
        bool secret;
    };
    std::list<Value> values_;
    std::vector<CK_ATTRIBUTE> attrs_;
};

class Module : public HxUtil::CBase {
public:
    // Loads the library at path: kErrLoad, with the failure as its cause.
    explicit Module(const HxUtil::IConstText& path);
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    void unload();
    const HxUtil::CText& path() const { return path_; }
    CK_FUNCTION_LIST* functions() const { return functions_; }

    void getInfo(CK_INFO& info);
    void getSlotInfo(CK_SLOT_ID slot, CK_SLOT_INFO& info);
    void getTokenInfo(CK_SLOT_ID slot, CK_TOKEN_INFO& info);
    void setPIN(CK_SESSION_HANDLE session, const HxUtil::IConstMem& oldPin,
                const HxUtil::IConstMem& newPin);
    CK_SESSION_HANDLE openSession(CK_SLOT_ID slot, CK_FLAGS flags);
    void closeSession(CK_SESSION_HANDLE session);
    void getSessionInfo(CK_SESSION_HANDLE session, CK_SESSION_INFO& info);
    void login(CK_SESSION_HANDLE session, CK_USER_TYPE user, const uint8_t* pin, CK_ULONG length);
    void logout(CK_SESSION_HANDLE session);
    CK_OBJECT_HANDLE createObject(CK_SESSION_HANDLE session, Template& tmpl);
    void findObjectsInit(CK_SESSION_HANDLE session, Template& tmpl);
    CK_ULONG findObjects(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE* out, CK_ULONG max);
    void findObjectsFinal(CK_SESSION_HANDLE session);
    void destroyObject(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object);
    CK_OBJECT_HANDLE generateKey(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                                 Template& tmpl);
    CK_OBJECT_HANDLE unwrapKey(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                               CK_OBJECT_HANDLE unwrappingKey, const HxUtil::IConstMem& wrapped,
                               Template& tmpl);

    // Empty when the object has no such attribute or its length is unavailable.
    HxUtil::CMemBlob getAttributeValue(CK_SESSION_HANDLE session, CK_OBJECT_HANDLE object,
                                       CK_ATTRIBUTE_TYPE type);
    // 0 when none is found.
    CK_OBJECT_HANDLE findFirstObject(CK_SESSION_HANDLE session, Template& tmpl);
    std::vector<CK_OBJECT_HANDLE> findAllObjects(CK_SESSION_HANDLE session, Template& tmpl);
    HxUtil::CMemBlob encrypt(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                             CK_OBJECT_HANDLE key, const HxUtil::IConstMem& data);
    HxUtil::CMemBlob decrypt(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism,
                             CK_OBJECT_HANDLE key, const HxUtil::IConstMem& data);
    HxUtil::CMemBlob sign(CK_SESSION_HANDLE session, CK_MECHANISM& mechanism, CK_OBJECT_HANDLE key,
                          const HxUtil::IConstMem& data);

    // The slots with a token: cached, read on first use.
    const std::vector<CK_SLOT_ID>& slots();
    const std::vector<CK_SLOT_ID>& currentSlots() const { return slots_; }
    void refreshSlots();

private:
    void load();
    // C_FindObjectsInit, one object at a time up to most, C_FindObjectsFinal.
    std::vector<CK_OBJECT_HANDLE> search(CK_SESSION_HANDLE session, Template& tmpl, size_t most);
    void* library_ = nullptr;
    HxUtil::CText path_;
    CK_FUNCTION_LIST* functions_ = nullptr;
    std::vector<CK_SLOT_ID> slots_;
};

using ModuleList = std::list<std::unique_ptr<Module>>;
using ModuleIterator = HxUtil::CIterator<Module>;

// The module of that path: loaded and put first in the process-wide list when no module of
// an equal path is there.
ModuleIterator openModule(const HxUtil::IConstText& path);
ModuleIterator modulesBegin();
ModuleIterator modulesEnd();
// The module an iterator of the list stands at; null at the end or for a foreign iterator.
Module* moduleAt(const ModuleIterator& it);
// Unloads every module and empties the list (process exit).
void clearModules();

// One credential on a token: its objects and the certificate, read on first use.
class CredInfo {
public:
    CredInfo(Module* module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE certificate,
             CK_OBJECT_HANDLE publicKey, CK_OBJECT_HANDLE privateKey)
        : module(module), session(session), certificate(certificate), publicKey(publicKey),
          privateKey(privateKey) {}
    CredInfo(const CredInfo& other);
    CredInfo& operator=(const CredInfo&) = delete;

    const HxCrypt::CCert& getCertificate() const;
    // The private key, the certificate, and the public key when there is one.
    void destroy();

    Module* module;
    CK_SESSION_HANDLE session;
    CK_OBJECT_HANDLE certificate;
    CK_OBJECT_HANDLE publicKey; // 0 for none
    CK_OBJECT_HANDLE privateKey;

private:
    mutable std::unique_ptr<HxCrypt::CCert> cert_;
};

// The credentials of the session, in the order of their private keys.
std::vector<CredInfo> findCredentials(Module& module, CK_SESSION_HANDLE session);
// The certificate object equal in all its attributes, else a new one (created set).
CK_OBJECT_HANDLE storeCertificate(Module& module, CK_SESSION_HANDLE session,
                                  const HxCrypt::CCert& cert, bool& created);
// Puts the certificate, its public key and the private key on the token (objects already
// there are used); what this call created is destroyed again when a later step fails.
CredInfo importCredential(Module& module, CK_SESSION_HANDLE session, const HxCrypt::CCert& cert,
                          const HxCrypt::CPrivateKey& key, bool sensitive, bool extractable);

// A key on a token.  It does not own the session.
class PrivateKey : public HxUtil::CBase, public HxCrypt::IPrivateKey {
public:
    PrivateKey(Module* module, CK_SESSION_HANDLE session, CK_OBJECT_HANDLE key)
        : module_(module), session_(session), key_(key) {}
    HxUtil::CMemBlob decrypt(const HxUtil::IConstMem& bytes) override;
    HxUtil::CMemBlob sign(HxUtil::IDataSource& data,
                          const HxCrypt::CAlgorithmID& digestAlgorithm) const override;
    HxCrypt::CAlgorithmID getAlgorithmID() const override;

private:
    Module* module_;
    CK_SESSION_HANDLE session_;
    CK_OBJECT_HANDLE key_;
};

} // namespace PKCS11

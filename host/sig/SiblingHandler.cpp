/*
 * Fills a handler record with C callbacks that share one Engine, and connects it to the signature
 * layer found through the host's table lookup. UseID puts the certificate, the key identifier and
 * the file's bytes into the Engine; a password log-in later adds the key that signing needs.
 * Signing and validating start alike: ReadSigned gathers the covered bytes, then OpenSSL makes or
 * checks a detached CMS value over them. A callback that answers -1 leaves a sentence in the
 * Engine for the caller to fetch. UseID must come before a log-in and a log-in before signing;
 * validating needs neither.
 */
#include "SiblingHandler.h"

#include "Sig.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "os/KeychainFile.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvRizOreHFT.h>
#include <TarvTelvorHFT.h>

#include <osutil/SecretBytes.h>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <cstring>

namespace tarv::host::sig {

struct SiblingHandler::Engine {
    std::string certificate; // DER; empty without an ID
    // UseID drops the parsed file, so this is how a log-in finds the matching key again.
    std::string keyId;       // the local key identifier of its key
    // Kept whole because each log-in with a cabinet parses the file anew with the password it was
    // given.
    std::string p12;
    keychain::PKey key; // while logged in
    std::vector<PasswordLogin> logins;
    std::string exception; // the last failure, for the text property "exception"
};

namespace {

using Engine = SiblingHandler::Engine;
constexpr TarvExtensionID kExtension = 0x54585342; // "TXSB"
// The length in bytes that Sibling_Sign answers when asked for the size only, before a signature
// exists.
constexpr uint32_t kValueSize = 16384;
constexpr int32_t kValid = 7, kInvalid = 6; // the signature layer's "digest" states
constexpr int32_t kIdentityValid = 4;         // its "id" state of a trusted signer

// Does not test for null: the pointer must be the one the constructor stored in the record.
Engine& E(void* engine) {
    return *static_cast<Engine*>(engine);
}

// Looked up afresh on each call and possibly null, so callers test the result before using an
// entry.
TarvHFT SignatureLayer() {
    Host& h = Host::Get();
    return h.Lookup(h.Atom("RizOreHFT"), 0x10000, "Core");
}

// The signed bytes of the record: from its buffer in memory mode, else from the document's
// file through the signature plug-in's stream entries (2 to 4); false when they cannot be read.
bool ReadSigned(const ByteRangeRecord* source, std::string& out) {
    if (!source || source->rangeCount < 1 || source->rangeCount > 3) return false;
    TarvHFT t = source->stream ? Host::Get().Find("TelvorHFT")->Hft() : nullptr;
    // Stream ranges are read in pieces of at most 65536 bytes: with full reads, a range of 150000
    // bytes comes as 65536, 65536 and 18928.
    std::string chunk(1 << 16, '\0');
    for (int i = 0; i < source->rangeCount; ++i) {
        const ByteRange& r = source->ranges[i];
        if (r.start < 0 || r.end < r.start) return false;
        if (!source->stream) {
            if (!source->buffer || r.end > source->bufferSize) return false;
            out.append(reinterpret_cast<const char*>(source->buffer) + r.start,
                       static_cast<size_t>(r.end - r.start));
            continue;
        }
        // The position is set once per range; the reads below rely on the stream moving on by
        // itself.
        TarvEntry<TarvTelvor::StreamSetPosProc>(t, TarvTelvor::kStreamSetPos)(source->stream,
                                                                             r.start);
        auto read = TarvEntry<TarvTelvor::StreamReadProc>(t, TarvTelvor::kStreamRead);
        for (int32_t left = r.end - r.start; left > 0;) {
            const int32_t n = read(source->stream, chunk.data(),
                                   left < static_cast<int32_t>(chunk.size())
                                       ? left
                                       : static_cast<int32_t>(chunk.size()));
            // A short read is fine, since only n is taken off what is left. Zero or less must end
            // the loop, or it would never finish.
            if (n <= 0) return false;
            out.append(chunk.data(), static_cast<size_t>(n));
            left -= n;
        }
    }
    return true;
}

// A null cabinet is skipped silently, so the callbacks can pass on a request's cabinets without
// testing them.
void PutValue(TarvCab handle, const char* key, cab::Value v) {
    if (handle) cab::Put(cab::Resolve(handle), key, v);
}
void PutInt(TarvCab handle, const char* key, int32_t i) {
    cab::Value v;
    v.type = kTarvCabInt;
    v.i = i;
    PutValue(handle, key, v);
}
void PutBinary(TarvCab handle, const char* key, const std::string& bytes) {
    cab::Value v;
    v.type = kTarvCabBinary;
    v.block = cab::HostBlock(bytes);
    v.size = static_cast<int32_t>(bytes.size());
    PutValue(handle, key, v);
}

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
struct CmsFree {
    void operator()(CMS_ContentInfo* c) const { CMS_ContentInfo_free(c); }
};
struct X509Free {
    void operator()(X509* x) const { X509_free(x); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

// The BIO reads straight from the string's memory without copying it, so the string must outlive
// the BIO and stay unchanged meanwhile.
Bio MemoryOf(const std::string& bytes) {
    return Bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// A detached CMS signature (SHA-256, the signer's certificate in it) over data; empty when
// OpenSSL cannot make one.
std::string SignDetached(const Engine& e, const std::string& data) {
    // d2i_X509 moves the pointer it is given, hence a local one. An empty certificate yields no
    // X509 and so an empty result.
    const auto* p = reinterpret_cast<const unsigned char*>(e.certificate.data());
    std::unique_ptr<X509, X509Free> cert(
        d2i_X509(nullptr, &p, static_cast<long>(e.certificate.size())));
    Bio in = MemoryOf(data);
    if (!cert || !in || !e.key) return {};
    // CMS_BINARY keeps OpenSSL from translating line endings, which would change the digest of the
    // document's bytes; VerifyDetached has to pass the same flag.
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
        CMS_sign(cert.get(), e.key.get(), nullptr, in.get(), CMS_DETACHED | CMS_BINARY));
    // Starting from null makes i2d_CMS_ContentInfo allocate the buffer, which is ours to free once
    // copied; OPENSSL_free accepts the null left by a failure.
    unsigned char* der = nullptr;
    const int n = cms ? i2d_CMS_ContentInfo(cms.get(), &der) : 0;
    std::string out = n > 0 ? std::string(reinterpret_cast<char*>(der), static_cast<size_t>(n))
                            : std::string();
    OPENSSL_free(der);
    return out;
}

// Whether the CMS value signs data: the signer's signature and the message digest check out
// (who the signer is, the signature layer and the user's trusted identities judge).
bool VerifyDetached(const uint8_t* value, uint32_t length, const std::string& data) {
    const unsigned char* p = value;
    std::unique_ptr<CMS_ContentInfo, CmsFree> cms(
        value ? d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(length)) : nullptr);
    Bio in = MemoryOf(data);
    if (!cms || !in) return false;
    // No extra certificates are passed, so the signer's must be inside the CMS value itself. No
    // store is needed because the chain check is switched off.
    return CMS_verify(cms.get(), nullptr, nullptr, in.get(), nullptr,
                      CMS_DETACHED | CMS_BINARY | CMS_NO_SIGNER_CERT_VERIFY) == 1;
}

// Whether the user's trusted identities trust the signer (certificate "0"), as the signature
// layer's table tells a sibling plug-in (entry 17); not when it cannot be asked.
bool SignerTrusted(TarvCab certificates) {
    TarvHFT t = SignatureLayer();
    const cab::Entry* signer = certificates ? cab::Find(cab::Resolve(certificates), "0") : nullptr;
    if (!t || !signer || signer->value.type != kTarvCabBinary || !signer->value.block) return false;
    return TarvEntry<TarvRizOreEx::TrustBitProc>(t, TarvRizOreEx::kGetCertificateTrustBit)(
               reinterpret_cast<const uint8_t*>(signer->value.block), signer->value.size) != 0;
}

// A null name matches nothing, so the property callbacks need no test of their own.
bool Named(const char* name, const char* wanted) {
    return name && std::strcmp(name, wanted) == 0;
}

extern "C" TarvBool32 Sibling_BoolProperty(void*, const char* name, TarvBool32) {
    for (const char* yes : {"signVisible", "signInvisible", "signPKCS7", "hashSHA256",
                            "signPKCS7DetachedDigest"})
        if (Named(name, yes)) return 1;
    return 0; // no PKCS#1, no other digest, no encryption, no contacts of its own
}
extern "C" TarvAtom Sibling_AtomProperty(void*, const char* name) {
    if (Named(name, "TelvorHandlerName") || Named(name, "RizOreHandlerName"))
        return Host::Get().Atom(SiblingHandler::kName);
    if (Named(name, "SubFilter")) return Host::Get().Atom("orvq.pkcs7.detached");
    return kTarvNullAtom;
}
// Knows no integer property and hands back the caller's default, unlike the boolean callback,
// which ignores its default and answers 0 for unknown names.
extern "C" int32_t Sibling_Int32Property(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* Sibling_TextProperty(void* engine, const char* name, int32_t) {
    if (Named(name, "uiName")) return SiblingHandler::kUiName;
    // The pointer leads into the Engine's string and holds only until the next callback changes
    // that string.
    if (Named(name, "exception") && engine) return E(engine).exception.c_str();
    return nullptr;
}
extern "C" int32_t Sibling_Begin(void*, void*, int32_t, uintptr_t, uintptr_t, uint16_t) {
    return 1;
}
extern "C" void Sibling_End(void*, int32_t) {}
extern "C" TarvBool32 Sibling_Available(void*, int32_t) {
    return 1;
}

// The signer: its certificate, ready once logged in, else waiting for a password log-in.
extern "C" int32_t Sibling_Authenticate(void* engine, SigningRequest* r) {
    Engine& e = E(engine);
    if (e.certificate.empty()) {
        e.exception = "The sibling signer has no digital ID.";
        r->status = 0;
        return -1;
    }
    // The certificate is handed over even before a log-in, as it needs no password; only
    // loginState tells the two cases apart, 1 with the key and 3 without.
    PutBinary(r->certificates, "0", e.certificate);
    r->status = 1;
    r->loginState = e.key ? 1 : 3;
    return 1;
}

// The password under "password" opens the file's key; without a cabinet, whether a password
// given before did.
extern "C" int32_t Sibling_LoginWithPassword(void* engine, void*, TarvCab parameters,
                                             uint16_t flags) {
    Engine& e = E(engine);
    SiblingHandler::PasswordLogin call;
    call.cabinet = parameters != nullptr;
    call.flags = flags;
    if (parameters) {
        cab::Cab& c = cab::Resolve(parameters);
        call.keys = static_cast<int32_t>(c.entries.size());
        const cab::Entry* found = cab::Find(c, "password");
        osutil::SecretBytes password;
        if (found && found->value.type == kTarvCabText && text::IsText(found->value.text)) {
            call.text = found->value.text;
            std::string utf8 = text::ToUTF8(text::Units(found->value.text));
            password.Assign(utf8.data(), utf8.size());
            // The plain UTF-8 copy is wiped as soon as SecretBytes holds the password, so it does
            // not linger in freed memory.
            osutil::Cleanse(utf8.data(), utf8.size());
        }
        keychain::KeychainFile file;
        // Dropped before the attempt: a wrong password, or a cabinet without one, also ends an
        // earlier log-in. A call without a cabinet leaves the key alone.
        e.key.reset();
        if (found && keychain::ReadKeychainFile(e.p12, &password, file) == 0)
            for (const auto& k : file.keys)
                if (k->key && k->keyId == e.keyId) e.key = k->key;
        e.exception = e.key ? "" : "The password is not correct.";
    }
    call.accepted = e.key != nullptr;
    e.logins.push_back(call);
    return e.key ? 1 : 0;
}

extern "C" int32_t Sibling_Sign(void* engine, SignatureSizeRequest* r) {
    Engine& e = E(engine);
    if (r->subFilterKind != kTarvSubFilterPkcs7Detached) {
        e.exception = "The sibling signer makes orvq.pkcs7.detached signatures only.";
        return -1;
    }
    // Two kinds of call: without the sign flag only the size to reserve is answered, which works
    // before a log-in; with it the value is made and length becomes its real size.
    if (!r->sign) {
        r->length = kValueSize;
        return 1;
    }
    std::string data, value;
    if (!e.key) {
        e.exception = "The sibling signer is not logged in.";
        return -1;
    }
    if (!ReadSigned(r->source, data) || (value = SignDetached(e, data)).empty()) {
        // Empties the thread's OpenSSL error queue, so that leftovers are not taken for the
        // failure of some later call.
        ERR_clear_error();
        e.exception = "The sibling signer could not sign the document.";
        return -1;
    }
    // Taken from the host's allocator and not freed here; the request carries it back to the
    // caller.
    r->value = static_cast<uint8_t*>(Host::Get().Alloc(static_cast<uint32_t>(value.size())));
    std::memcpy(r->value, value.data(), value.size());
    r->length = static_cast<uint32_t>(value.size());
    return 1;
}

extern "C" int32_t Sibling_Validate(void* engine, VerifyRequest* r) {
    std::string data;
    const bool read = ReadSigned(r->source, data);
    const bool valid = read && r->subFilterKind == kTarvSubFilterPkcs7Detached &&
                       VerifyDetached(r->value, r->valueLength, data);
    ERR_clear_error();
    // Unreadable bytes are an error, not a bad signature: sigInfo stays unwritten. A wrong value
    // or another subfilter still answers 1, with the digest marked invalid.
    if (!read) {
        E(engine).exception = "The signed bytes cannot be read.";
        return -1;
    }
    PutInt(r->sigInfo, "digest", valid ? kValid : kInvalid);
    // Trust is asked only for a valid signature. Valid and trusted gives digest 7 and id 4, valid
    // but untrusted 7 and 1, invalid 6 and 1.
    PutInt(r->sigInfo, "id", valid && SignerTrusted(r->certificates) ? kIdentityValid : 1);
    return 1;
}

// The cast erases the signature, so the compiler cannot check that a callback fits its slot; a
// changed parameter list must be matched by hand.
template <class F> TarvCallback Cb(F f) {
    return reinterpret_cast<TarvCallback>(f);
}

} // namespace

bool RegisterHandlerRecord(TarvExtensionID ext, TarvSecurityHandlerRec& record) {
    TarvHFT t = SignatureLayer();
    if (!t) return false;
    return TarvEntry<TarvRizOre::RegisterSecurityHandlerProc>(
               t, TarvRizOre::kRegisterSecurityHandler)(ext, &record) != 0;
}

// Takes the record by the address it was registered under, so a record must not move in between.
void UnregisterHandlerRecord(TarvSecurityHandlerRec& record) {
    if (TarvHFT t = SignatureLayer())
        TarvEntry<TarvRizOre::UnregisterSecurityHandlerProc>(
            t, TarvRizOre::kUnregisterSecurityHandler)(&record);
}

SiblingHandler::SiblingHandler() : engine_(std::make_unique<Engine>()) {
    rec_.size = sizeof rec_;
    // A raw pointer into what engine_ owns; engine_ must not be replaced while the record is
    // registered.
    rec_.engine = engine_.get();
    rec_.getBoolProperty = Cb(&Sibling_BoolProperty);
    rec_.getAtomProperty = Cb(&Sibling_AtomProperty);
    rec_.getInt32Property = Cb(&Sibling_Int32Property);
    rec_.getTextProperty = Cb(&Sibling_TextProperty);
    rec_.selectCredential = Cb(&Sibling_Begin);
    rec_.performOperation = Cb(&Sibling_End);
    rec_.isOperationAvailable = Cb(&Sibling_Available);
    rec_.authenticateSigner = Cb(&Sibling_Authenticate);
    rec_.loginWithPassword = Cb(&Sibling_LoginWithPassword);
    rec_.beginSignSession = Cb(&Sibling_Sign);
    rec_.validateSignature = Cb(&Sibling_Validate);
}

SiblingHandler::~SiblingHandler() {
    // Runs before the members are destroyed, so the layer lets go of the record while it and the
    // Engine still exist.
    Unregister();
}

bool SiblingHandler::UseID(std::string_view p12, std::string& why) {
    keychain::KeychainFile file;
    // Read without a password, just to see what the file shows openly. Each failure returns before
    // the Engine is touched, so a former ID stays in use.
    if (keychain::ReadKeychainFile(p12, nullptr, file) != 0) {
        why = "it is not a PKCS#12 file";
        return false;
    }
    if (file.certs.empty() || file.keys.empty()) {
        why = file.keys.empty() ? "it holds no private key"
                                : "its certificate is encrypted (make it with openssl pkcs12 "
                                  "-export -certpbe NONE)";
        return false;
    }
    // The first identity whose certificate may sign, else the first identity.
    const keychain::CertItem* chosen = nullptr;
    const keychain::KeyItem* key = nullptr;
    // With certificate A not meant for signing and B meant for it, both with keys, the first pass
    // takes B; if neither may sign, the second takes A. Once chosen is set, the remaining turns
    // change nothing.
    for (bool signing : {true, false})
        for (const auto& c : file.certs)
            for (const auto& k : file.keys)
                if (!chosen && c->keyId == k->keyId &&
                    (!signing || (c->usage & kTarvKcKeyUseSign))) {
                    chosen = c.get();
                    key = k.get();
                }
    if (!chosen) {
        why = "none of its certificates belongs to its key";
        return false;
    }
    // Copied out, because chosen and key point into the local file, which ends with this call.
    engine_->certificate = chosen->der;
    engine_->keyId = key->keyId;
    engine_->p12.assign(p12.data(), p12.size());
    // A key of the former ID must not sign under the new certificate, so a new log-in is needed.
    engine_->key.reset();
    return true;
}

bool SiblingHandler::Register() {
    if (registered_) return true;
    registered_ = RegisterHandlerRecord(kExtension, rec_);
    // Asks for handlers only after the layer accepted the record; repeated calls return early and
    // do not ask again.
    if (registered_) LookForHandlers();
    return registered_;
}

void SiblingHandler::Unregister() {
    // Makes a second call harmless, such as the destructor's after an explicit Unregister.
    if (!registered_) return;
    UnregisterHandlerRecord(rec_);
    registered_ = false;
}

bool SiblingHandler::LoggedIn() const {
    return engine_->key != nullptr;
}

const std::vector<SiblingHandler::PasswordLogin>& SiblingHandler::Logins() const {
    return engine_->logins;
}

} // namespace tarv::host::sig

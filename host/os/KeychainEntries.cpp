// The "TarvKeychain" table: keychain references, searches, lock states, callbacks and the CSSM
// contexts that sign and decrypt with OpenSSL.  Every entry records its call; its fail switch
// makes it answer the switch's code (a platform failure is an answer here, not a raise).
#include "KeychainState.h"

#include "core/Host.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <unistd.h>

// The CSSM objects a key hands out: its key and its access credentials.
struct TarvCSSMKey {
    // The KeyRef that contains this object, not owned. MakeContext compares it through the
    // cssmKeys map, never through this field, and the object ends with that reference.
    tarv::host::keychain::Ref* owner;
};
// One object for each pair of operation and type asked of a key. MakeContext holds the operation
// against the kind of context wanted, and the type decides whether a locked keychain may prompt.
struct TarvCSSMAccessCredentials {
    tarv::host::keychain::Ref* owner;
    uint32_t operation;
    uint32_t type;
};

namespace tarv::host::keychain {
namespace {

constexpr const char* kTable = "TarvKeychain";

// A list of keychains fixed when the reference is made, so a later change of the search list does
// not alter an array already handed out.
struct ArrayRef : Ref {
    explicit ArrayRef(std::vector<KeychainPtr> k) : Ref(RefKind::Array), keychains(std::move(k)) {}
    std::vector<KeychainPtr> keychains;
};

struct KeychainRef : Ref {
    explicit KeychainRef(KeychainPtr k) : Ref(RefKind::Keychain), keychain(std::move(k)) {}
    KeychainPtr keychain;
};

struct IdentityRef : Ref {
    explicit IdentityRef(Identity i) : Ref(RefKind::Identity), id(std::move(i)) {}
    Identity id;
};

// The matches are collected when the search is made; next is the index of the one to hand out, and
// a search at the end stays there.
struct IdentitySearchRef : Ref {
    explicit IdentitySearchRef(std::vector<Identity> f)
        : Ref(RefKind::IdentitySearch), found(std::move(f)) {}
    std::vector<Identity> found;
    size_t next = 0;
};

struct CertRef : Ref {
    CertRef(KeychainPtr k, std::shared_ptr<CertItem> c)
        : Ref(RefKind::Certificate), keychain(std::move(k)), cert(std::move(c)) {}
    KeychainPtr keychain;
    std::shared_ptr<CertItem> cert;
};

// The CertRef objects here only carry keychain and certificate pairs. They are not in the table of
// references, so SearchCopyNext makes a registered one for each answer.
struct ItemSearchRef : Ref {
    explicit ItemSearchRef(std::vector<CertRef> f)
        : Ref(RefKind::ItemSearch), found(std::move(f)) {}
    std::vector<CertRef> found;
    size_t next = 0;
};

// A private key with the CSSM objects handed out for it. Their addresses are entered in cssmKeys,
// so the object must stay where it was built, and the destructor has to take out each address
// again or a later lookup would lead to a freed key.
struct KeyRef : Ref {
    explicit KeyRef(Identity i) : Ref(RefKind::Key), id(std::move(i)) {
        St().cssmKeys[&cssm] = this;
    }
    ~KeyRef() override {
        St().cssmKeys.erase(&cssm);
        for (auto& c : credentials)
            St().cssmKeys.erase(c.get());
    }
    Identity id;
    TarvCSSMKey cssm{this};
    // Held by pointer so that growth of the vector leaves the credentials at the addresses that
    // callers and cssmKeys already have.
    std::vector<std::unique_ptr<TarvCSSMAccessCredentials>> credentials;
};

// Turns a pointer from the plug-in into a reference of the expected kind. The pointer is looked up
// as a plain address and only the object found in the table is read, so a released or foreign
// pointer gives null. The kind has to match before the static_cast is valid.
template <class R> R* As(const void* p, RefKind kind) {
    auto it = St().refs.find(p);
    if (!p || it == St().refs.end() || it->second->kind != kind) return nullptr;
    return static_cast<R*>(it->second.get());
}

// A keychain or an array of keychains; null is the search list.
bool KeychainsOf(CFTypeRef ref, std::vector<KeychainPtr>& out) {
    if (!ref) {
        out = LoadSearchList();
        return true;
    }
    if (auto* a = As<ArrayRef>(ref, RefKind::Array)) {
        out = a->keychains;
        return true;
    }
    if (auto* k = As<KeychainRef>(ref, RefKind::Keychain)) {
        out = {k->keychain};
        return true;
    }
    // An identity, a key or any other reference gives false, which both searches answer with
    // kTarvKcErrParam.
    return false;
}

// The result is borrowed from the reference and is null for one of another kind.
Keychain* KeychainOf(SecKeychainRef ref) {
    auto* k = As<KeychainRef>(ref, RefKind::Keychain);
    return k ? k->keychain.get() : nullptr;
}

// --- keychain services ---

OSStatus CopySearchList(CFArrayRef* out) {
    if (!out) return kTarvKcErrParam;
    *out = reinterpret_cast<CFArrayRef>(NewRef<ArrayRef>(LoadSearchList()));
    return 0;
}

// Collects the identities whose certificate allows every use in the mask: asking for sign and
// decrypt together skips a certificate that can only sign, and a mask of 0 takes all. No match is
// not an error here; the search is made empty and the first IdentitySearchCopyNext answers
// kTarvKcErrItemNotFound.
OSStatus IdentitySearchCreate(CFTypeRef list, uint32_t usage, SecIdentitySearchRef* out) {
    std::vector<KeychainPtr> keychains;
    if (!out || !KeychainsOf(list, keychains)) return kTarvKcErrParam;
    std::vector<Identity> found;
    for (const KeychainPtr& kc : keychains)
        for (Identity& id : IdentitiesOf(kc))
            if ((id.cert->usage & usage) == usage) found.push_back(std::move(id));
    *out = reinterpret_cast<SecIdentitySearchRef>(NewRef<IdentitySearchRef>(std::move(found)));
    return 0;
}

// Each answer is a new reference that the caller releases by itself; it does not depend on the
// search staying alive.
OSStatus IdentitySearchCopyNext(SecIdentitySearchRef search, SecIdentityRef* out) {
    auto* s = As<IdentitySearchRef>(search, RefKind::IdentitySearch);
    if (!s || !out) return kTarvKcErrParam;
    if (s->next >= s->found.size()) return kTarvKcErrItemNotFound;
    *out = reinterpret_cast<SecIdentityRef>(NewRef<IdentityRef>(s->found[s->next++]));
    return 0;
}

// Works on a locked keychain too, because the lock is only looked at in OpenKey when a context
// starts. Every call makes a new KeyRef with its own CSSM objects, so the key of one and the
// credentials of another do not go together in MakeContext, even for the same identity.
OSStatus IdentityCopyPrivateKey(SecIdentityRef identity, SecKeyRef* out) {
    auto* i = As<IdentityRef>(identity, RefKind::Identity);
    if (!i || !out) return kTarvKcErrParam;
    *out = reinterpret_cast<SecKeyRef>(NewRef<KeyRef>(i->id));
    return 0;
}

OSStatus IdentityCopyCertificate(SecIdentityRef identity, SecCertificateRef* out) {
    auto* i = As<IdentityRef>(identity, RefKind::Identity);
    if (!i || !out) return kTarvKcErrParam;
    *out = reinterpret_cast<SecCertificateRef>(NewRef<CertRef>(i->id.keychain, i->id.cert));
    return 0;
}

OSStatus CertificateGetData(SecCertificateRef certificate, CSSM_DATA* data) {
    auto* c = As<CertRef>(certificate, RefKind::Certificate);
    if (!c || !data) return kTarvKcErrParam;
    // Points into the stored certificate without a copy: the caller must not free or change the
    // bytes, and may use them only while the certificate is held.
    data->Length = static_cast<uint32_t>(c->cert->der.size());
    data->Data = reinterpret_cast<uint8_t*>(c->cert->der.data());
    return 0;
}

OSStatus SearchCreateFromAttributes(CFTypeRef list, uint32_t itemClass, const void* attributes,
                                    SecKeychainSearchRef* out) {
    std::vector<KeychainPtr> keychains;
    // Only a search for all certificates is supported; a filter by attributes is refused rather
    // than ignored, since ignoring it would return items the caller did not ask for.
    if (!out || attributes || itemClass != kTarvKcCertificateClass || !KeychainsOf(list, keychains))
        return kTarvKcErrParam;
    std::vector<CertRef> found;
    for (const KeychainPtr& kc : keychains)
        for (const auto& cert : kc->content.certs)
            found.emplace_back(kc, cert);
    *out = reinterpret_cast<SecKeychainSearchRef>(NewRef<ItemSearchRef>(std::move(found)));
    return 0;
}

OSStatus SearchCopyNext(SecKeychainSearchRef search, SecKeychainItemRef* out) {
    auto* s = As<ItemSearchRef>(search, RefKind::ItemSearch);
    if (!s || !out) return kTarvKcErrParam;
    if (s->next >= s->found.size()) return kTarvKcErrItemNotFound;
    const CertRef& c = s->found[s->next++];
    *out = reinterpret_cast<SecKeychainItemRef>(NewRef<CertRef>(c.keychain, c.cert));
    return 0;
}

// Takes a key or a certificate. A reference has one kind, so at most one of the two lookups
// succeeds, and kc stays null for everything else.
OSStatus ItemCopyKeychain(SecKeychainItemRef item, SecKeychainRef* out) {
    KeychainPtr kc;
    if (auto* k = As<KeyRef>(item, RefKind::Key)) kc = k->id.keychain;
    if (auto* c = As<CertRef>(item, RefKind::Certificate)) kc = c->keychain;
    if (!kc || !out) return kTarvKcErrParam;
    *out = reinterpret_cast<SecKeychainRef>(NewRef<KeychainRef>(kc));
    return 0;
}

// Readable and writable are reported for every keychain; only the unlocked bit depends on its
// state.
OSStatus GetStatus(SecKeychainRef keychain, uint32_t* status) {
    Keychain* kc = KeychainOf(keychain);
    if (!kc || !status) return kTarvKcErrParam;
    *status =
        kTarvKcStatusReadable | kTarvKcStatusWritable | (kc->unlocked ? kTarvKcStatusUnlocked : 0);
    return 0;
}

OSStatus KeychainUnlock(SecKeychainRef keychain, uint32_t length, const void* password,
                        TarvBool32 usePassword) {
    Keychain* kc = KeychainOf(keychain);
    // An empty password may come as a null pointer with length 0. A null pointer with length 8 is
    // an error, but only when the password is to be used at all.
    if (!kc || (usePassword && !password && length)) return kTarvKcErrParam;
    // A given password is passed on even when the keychain is already unlocked; only the call
    // without a password returns early in that case, which spares the user a needless prompt.
    if (usePassword) return UnlockWith(*kc, osutil::SecretBytes(password, length));
    if (kc->unlocked) return 0;
    return UnlockByPrompt(*kc);
}

// A procedure can be registered once, whatever its mask or context. RemoveCallback relies on this:
// it gets only the procedure and stops at the first match.
OSStatus AddCallback(SecKeychainCallback proc, uint32_t mask, void* context) {
    if (!proc) return kTarvKcErrParam;
    for (const CallbackEntry& c : St().callbacks)
        if (c.proc == proc) return kTarvKcErrDuplicate;
    St().callbacks.push_back({proc, mask, context});
    return 0;
}

OSStatus RemoveCallback(SecKeychainCallback proc) {
    auto& list = St().callbacks;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->proc != proc) continue;
        // The erase invalidates the iterator, so the loop has to end here.
        list.erase(it);
        return 0;
    }
    return kTarvKcErrItemNotFound;
}

// The object is part of the KeyRef, so the pointer holds until the key reference is released and
// is not released by itself.
OSStatus KeyGetCSSMKey(SecKeyRef key, const CSSM_KEY** out) {
    auto* k = As<KeyRef>(key, RefKind::Key);
    if (!k || !out) return kTarvKcErrParam;
    *out = &k->cssm;
    return 0;
}

OSStatus KeyGetCredentials(SecKeyRef key, uint32_t operation, uint32_t type,
                           const CSSM_ACCESS_CREDENTIALS** out) {
    auto* k = As<KeyRef>(key, RefKind::Key);
    bool known = operation == kTarvKcAuthSign || operation == kTarvKcAuthDecrypt;
    bool kind = type == kTarvKcCredentialsNoUI || type == kTarvKcCredentialsPromptAllowed;
    if (!k || !out || !known || !kind) return kTarvKcErrParam;
    // A repeated request gets the same object again, so a key has at most four: two operations
    // times two types.
    for (const auto& c : k->credentials) {
        if (c->operation != operation || c->type != type) continue;
        *out = c.get();
        return 0;
    }
    k->credentials.push_back(
        std::make_unique<TarvCSSMAccessCredentials>(TarvCSSMAccessCredentials{k, operation, type}));
    // Without this entry MakeContext would not recognise the credentials and would answer
    // kTarvCSSMErrBadHandle.
    St().cssmKeys[k->credentials.back().get()] = k;
    *out = k->credentials.back().get();
    return 0;
}

OSStatus GetCSPHandle(SecKeychainRef keychain, CSSM_CSP_HANDLE* out) {
    Keychain* kc = KeychainOf(keychain);
    if (!kc || !out) return kTarvKcErrParam;
    *out = kc->csp;
    return 0;
}

// --- CSSM ---

CSSM_RETURN Init(const CSSM_VERSION* version, uint32_t scope, const CSSM_GUID* guid,
                 uint32_t hierarchy, uint32_t* pvc, const void* reserved) {
    // Accepts exactly version 2.0, the one privilege scope, hierarchy 0 and no reserved data. The
    // guid and pvc pointers must be given, but neither is read or written.
    if (!version || version->Major != 2 || version->Minor != 0 ||
        scope != kTarvCSSMPrivilegeScope || !guid || hierarchy != 0 || !pvc || reserved)
        return kTarvCSSMErrBadInit;
    // The count goes up also when the answer is kTarvCSSMAlreadyInitialized, so that answer too
    // must be matched by a Terminate.
    return ++St().cssmInits == 1 ? 0 : kTarvCSSMAlreadyInitialized;
}

// Undoes one Init. After two calls of Init the first Terminate brings the count from 2 to 1 and
// keeps the contexts; the second brings it to 0 and deletes them all, finished or not.
CSSM_RETURN Terminate() {
    State& s = St();
    if (s.cssmInits == 0) return kTarvCSSMErrNotInitialized;
    if (--s.cssmInits == 0) s.contexts.clear();
    return 0;
}

// Null means that the algorithm is not supported. CreateSignatureContext tests for this, so
// SignDataInit never passes OpenSSL a null digest, which would let it choose a default one.
const EVP_MD* DigestOf(uint32_t algorithm) {
    switch (algorithm) {
    case kTarvCSSMAlgMD5WithRSA:
        return EVP_md5();
    case kTarvCSSMAlgSHA1WithRSA:
        return EVP_sha1();
    case kTarvCSSMAlgSHA256WithRSA:
        return EVP_sha256();
    case kTarvCSSMAlgSHA384WithRSA:
        return EVP_sha384();
    case kTarvCSSMAlgSHA512WithRSA:
        return EVP_sha512();
    default:
        return nullptr;
    }
}

} // namespace

// One signature or decryption. It moves from Made to Open with the Init call and to Done with the
// Final call or a failed OpenSSL operation on the data; nothing leads back from Done, so the next
// operation needs a new context.
struct CssmContext {
    bool sign = false;
    uint32_t algorithm = 0;
    // A copy of the key's identity, whose shared pointers keep the keychain and its items alive
    // after the plug-in releases the key reference.
    Identity id;
    bool prompt = false;
    enum class Step { Made, Open, Done } step = Step::Made;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> digest{nullptr, EVP_MD_CTX_free};
    std::unique_ptr<EVP_PKEY_CTX, void (*)(EVP_PKEY_CTX*)> cipher{nullptr, EVP_PKEY_CTX_free};
    std::string pending; // ciphertext short of a whole block
};

namespace {

// Checks everything the two create entries have in common and stores the context under a new
// handle. Nothing is unlocked and no key is used yet; that waits for the Init call of the
// operation.
CSSM_RETURN MakeContext(bool sign, CSSM_CSP_HANDLE csp, uint32_t algorithm,
                        const CSSM_ACCESS_CREDENTIALS* credentials, const CSSM_KEY* key,
                        CSSM_CC_HANDLE* out) {
    State& s = St();
    if (s.cssmInits == 0) return kTarvCSSMErrNotInitialized;
    if (!out || !credentials || !key) return kTarvCSSMErrBadPointer;
    auto k = s.cssmKeys.find(key);
    auto c = s.cssmKeys.find(credentials);
    // Both pointers must be registered and lead to the same KeyRef. Keys and credentials share one
    // map, so the last test makes sure that what was passed as the key is the key object and not a
    // set of credentials.
    if (k == s.cssmKeys.end() || c == s.cssmKeys.end() || k->second != c->second ||
        key != &static_cast<KeyRef*>(k->second)->cssm)
        return kTarvCSSMErrBadHandle;
    auto* owner = static_cast<KeyRef*>(k->second);
    if (credentials->operation != (sign ? kTarvKcAuthSign : kTarvKcAuthDecrypt))
        return kTarvCSSMErrBadHandle;
    // The handle must be that of the keychain the key lives in. The map holds the keychain weakly;
    // one that is gone locks to null and does not match.
    auto kc = s.csps.find(csp);
    if (kc == s.csps.end() || kc->second.lock() != owner->id.keychain) return kTarvCSSMErrBadHandle;
    auto ctx = std::make_unique<CssmContext>();
    ctx->sign = sign;
    ctx->algorithm = algorithm;
    ctx->id = owner->id;
    ctx->prompt = credentials->type == kTarvKcCredentialsPromptAllowed;
    *out = s.nextContext++;
    s.contexts[*out] = std::move(ctx);
    return 0;
}

CSSM_RETURN CreateSignatureContext(CSSM_CSP_HANDLE csp, uint32_t algorithm,
                                   const CSSM_ACCESS_CREDENTIALS* credentials, const CSSM_KEY* key,
                                   CSSM_CC_HANDLE* out) {
    if (!DigestOf(algorithm)) return kTarvCSSMErrUnknownAlgorithm;
    return MakeContext(true, csp, algorithm, credentials, key, out);
}

CSSM_RETURN CreateAsymmetricContext(CSSM_CSP_HANDLE csp, uint32_t algorithm,
                                    const CSSM_ACCESS_CREDENTIALS* credentials, const CSSM_KEY* key,
                                    uint32_t padding, CSSM_CC_HANDLE* out) {
    // The padding is not stored in the context, since PKCS#1 is the only one let through and
    // DecryptDataInit sets it itself.
    if (algorithm != kTarvCSSMAlgRSA || padding != kTarvCSSMPaddingPKCS1)
        return kTarvCSSMErrUnknownAlgorithm;
    return MakeContext(false, csp, algorithm, credentials, key, out);
}

// The pointer belongs to the map and ends with DeleteContext or the last Terminate.
CssmContext* Context(CSSM_CC_HANDLE handle) {
    auto it = St().contexts.find(handle);
    return it == St().contexts.end() ? nullptr : it->second.get();
}

// A context of that kind at that step, or the answer that refuses the call.
CSSM_RETURN Expect(CSSM_CC_HANDLE handle, bool sign, CssmContext::Step step, CssmContext*& out) {
    out = Context(handle);
    // A signing call on a decryption context counts as a bad handle, like an unknown one. A right
    // context at the wrong time, such as an Update before Init or after Final, is a bad state.
    if (!out || out->sign != sign) return kTarvCSSMErrBadHandle;
    return out->step == step ? 0 : kTarvCSSMErrBadState;
}

// The key of the context, open: the keychain is unlocked first, asking the user when the
// credentials allow it.
CSSM_RETURN OpenKey(CssmContext& ctx, EVP_PKEY*& key) {
    Keychain& kc = *ctx.id.keychain;
    if (!kc.unlocked) {
        // Credentials without UI fail here at once, so the user sees no prompt.
        if (!ctx.prompt) return kTarvCSSMErrAuthFailed;
        OSStatus st = UnlockByPrompt(kc);
        if (st == kTarvKcErrUserCanceled) return kTarvCSSMErrUserCanceled;
        if (st) return kTarvCSSMErrAuthFailed;
    }
    // Fetched after the unlocking, because a key item read without the password has no key in it.
    key = ctx.id.key->key.get();
    if (!key) return kTarvCSSMErrInternal;
    // Other key types are refused, as the signature algorithms and the padding used here are all
    // for RSA.
    return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA ? 0 : kTarvCSSMErrKeyUsage;
}

CSSM_RETURN SignDataInit(CSSM_CC_HANDLE handle) {
    CssmContext* ctx;
    if (CSSM_RETURN rc = Expect(handle, true, CssmContext::Step::Made, ctx)) return rc;
    // The refused algorithms and the certificate's usage are tested before OpenKey, so the user is
    // not asked for a password for a signature that cannot be made. A refusal leaves the context
    // at Made, and SignDataInit can be called again, for instance once the keychain is unlocked.
    if (ctx->id.keychain->refused.count(ctx->algorithm)) return kTarvCSSMErrAlgorithmRefused;
    if (!(ctx->id.cert->usage & kTarvKcKeyUseSign)) return kTarvCSSMErrKeyUsage;
    EVP_PKEY* key = nullptr;
    if (CSSM_RETURN rc = OpenKey(*ctx, key)) return rc;
    ctx->digest.reset(EVP_MD_CTX_new());
    if (!ctx->digest ||
        EVP_DigestSignInit(ctx->digest.get(), nullptr, DigestOf(ctx->algorithm), nullptr, key) != 1)
        return kTarvCSSMErrInternal;
    ctx->step = CssmContext::Step::Open;
    return 0;
}

CSSM_RETURN SignDataUpdate(CSSM_CC_HANDLE handle, const CSSM_DATA* data, uint32_t count) {
    CssmContext* ctx;
    if (CSSM_RETURN rc = Expect(handle, true, CssmContext::Step::Open, ctx)) return rc;
    if (count && !data) return kTarvCSSMErrBadPointer;
    for (uint32_t i = 0; i < count; ++i) {
        // A part of length 0 may have a null pointer.
        if (data[i].Length && !data[i].Data) return kTarvCSSMErrBadPointer;
        if (EVP_DigestSignUpdate(ctx->digest.get(), data[i].Data, data[i].Length) != 1) {
            // After a failed update the digest no longer stands for the data, so the context is
            // closed to a Final.
            ctx->step = CssmContext::Step::Done;
            return kTarvCSSMErrInternal;
        }
    }
    return 0;
}

CSSM_RETURN SignDataFinal(CSSM_CC_HANDLE handle, CSSM_DATA* signature) {
    CssmContext* ctx;
    if (CSSM_RETURN rc = Expect(handle, true, CssmContext::Step::Open, ctx)) return rc;
    if (!signature) return kTarvCSSMErrBadPointer;
    // Set before the signature is made: OpenSSL finishes the digest only once, so the context is
    // used up whether or not the rest succeeds.
    ctx->step = CssmContext::Step::Done;
    size_t n = 0;
    // The first call, without a buffer, only asks for the largest size; the second writes the
    // signature and sets n to its real length.
    if (EVP_DigestSignFinal(ctx->digest.get(), nullptr, &n) != 1 || n == 0)
        return kTarvCSSMErrInternal;
    auto* out = static_cast<uint8_t*>(std::malloc(n));
    if (!out) return kTarvCSSMErrInternal;
    if (EVP_DigestSignFinal(ctx->digest.get(), out, &n) != 1) {
        std::free(out);
        return kTarvCSSMErrInternal;
    }
    // The buffer comes from malloc and passes to the caller, who has to free it.
    signature->Data = out;
    signature->Length = static_cast<uint32_t>(n);
    return 0;
}

CSSM_RETURN DecryptDataInit(CSSM_CC_HANDLE handle) {
    CssmContext* ctx;
    if (CSSM_RETURN rc = Expect(handle, false, CssmContext::Step::Made, ctx)) return rc;
    // As for signing, the usage is tested before the keychain may prompt.
    if (!(ctx->id.cert->usage & kTarvKcKeyUseDecrypt)) return kTarvCSSMErrKeyUsage;
    EVP_PKEY* key = nullptr;
    if (CSSM_RETURN rc = OpenKey(*ctx, key)) return rc;
    ctx->cipher.reset(EVP_PKEY_CTX_new(key, nullptr));
    if (!ctx->cipher || EVP_PKEY_decrypt_init(ctx->cipher.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx->cipher.get(), RSA_PKCS1_PADDING) != 1)
        return kTarvCSSMErrInternal;
    ctx->step = CssmContext::Step::Open;
    return 0;
}

// Gathers the ciphertext and decrypts as many whole RSA blocks as there are. With a 2048-bit key a
// block is 256 bytes: a first call with 300 bytes decrypts one and keeps 44, and a second with 212
// completes the next. All clear text goes into clear[0], however many buffers the caller offers.
CSSM_RETURN DecryptDataUpdate(CSSM_CC_HANDLE handle, const CSSM_DATA* cipher, uint32_t cipherCount,
                              CSSM_DATA* clear, uint32_t clearCount, uint32_t* decrypted) {
    CssmContext* ctx;
    if (CSSM_RETURN rc = Expect(handle, false, CssmContext::Step::Open, ctx)) return rc;
    if (!clear || clearCount < 1 || !decrypted || (cipherCount && !cipher))
        return kTarvCSSMErrBadPointer;
    for (uint32_t i = 0; i < cipherCount; ++i) {
        if (cipher[i].Length && !cipher[i].Data) return kTarvCSSMErrBadPointer;
        ctx->pending.append(reinterpret_cast<const char*>(cipher[i].Data), cipher[i].Length);
    }
    // The context holds its key, also when the keychain was locked since it started.
    const int size = EVP_PKEY_get_size(EVP_PKEY_CTX_get0_pkey(ctx->cipher.get()));
    if (size <= 0) return kTarvCSSMErrInternal;
    const auto block = static_cast<size_t>(size);
    osutil::SecretBytes plain;
    // Decrypted data is never longer than the block, so one buffer of that size serves every
    // round.
    osutil::SecretBytes part(block);
    size_t done = 0;
    // With 600 bytes pending and blocks of 256, done goes to 256 and 512; the 88 bytes left are
    // too few, and the erase below keeps just those.
    for (; ctx->pending.size() - done >= block; done += block) {
        // Set anew for each block, since OpenSSL reads it as the room available and overwrites it
        // with the length produced.
        size_t n = part.size();
        if (EVP_PKEY_decrypt(ctx->cipher.get(), part.data(), &n,
                             reinterpret_cast<const unsigned char*>(ctx->pending.data()) + done,
                             block) != 1) {
            ctx->step = CssmContext::Step::Done;
            return kTarvCSSMErrInternal;
        }
        plain.Append(part.data(), n);
    }
    ctx->pending.erase(0, done);
    clear->Length = static_cast<uint32_t>(plain.size());
    // When no block was complete the call still succeeds, with a null pointer and length 0.
    // Otherwise the buffer is from malloc and the caller frees it.
    clear->Data = nullptr;
    if (!plain.empty()) {
        clear->Data = static_cast<uint8_t*>(std::malloc(plain.size()));
        if (!clear->Data) return kTarvCSSMErrInternal;
        std::memcpy(clear->Data, plain.data(), plain.size());
    }
    *decrypted = clear->Length;
    return 0;
}

CSSM_RETURN DecryptDataFinal(CSSM_CC_HANDLE handle, CSSM_DATA* remaining) {
    CssmContext* ctx;
    if (CSSM_RETURN rc = Expect(handle, false, CssmContext::Step::Open, ctx)) return rc;
    if (!remaining) return kTarvCSSMErrBadPointer;
    ctx->step = CssmContext::Step::Done;
    // Leftover bytes mean that the ciphertext was not a multiple of the block size. Update has
    // already returned the clear text of every whole block, so on success nothing remains to hand
    // out.
    if (!ctx->pending.empty()) return kTarvCSSMErrInputLength;
    remaining->Length = 0;
    remaining->Data = nullptr;
    return 0;
}

CSSM_RETURN DeleteContext(CSSM_CC_HANDLE handle) {
    return St().contexts.erase(handle) ? 0 : kTarvCSSMErrBadHandle;
}

void Release(CFTypeRef ref) {
    ReleaseRef(ref);
}

// --- administration ---

OSStatus AddKeychainEntry(const char* path) {
    // The null test comes first because AddKeychain takes a std::string, which cannot be made from
    // a null pointer.
    return path ? AddKeychain(path) : kTarvKcErrParam;
}

OSStatus RemoveKeychainEntry(const char* name) {
    return name ? RemoveKeychain(name) : kTarvKcErrParam;
}

OSStatus AddIdentityEntry(const char* keychain, const void* pkcs12, uint32_t length,
                          const void* password, uint32_t passwordLength) {
    // The file must have content, while an empty password is allowed as a null pointer with length
    // 0.
    if (!keychain || !pkcs12 || !length || (!password && passwordLength)) return kTarvKcErrParam;
    return AddIdentity(keychain, {static_cast<const char*>(pkcs12), length},
                       osutil::SecretBytes(password, passwordLength));
}

OSStatus RemoveIdentityEntry(const char* keychain, const void* certificate, uint32_t length) {
    if (!keychain || !certificate || !length) return kTarvKcErrParam;
    return RemoveIdentity(keychain, {static_cast<const char*>(certificate), length});
}

// The procedure of an entry: logs the call and answers the fail switch's code instead of
// running; what OpenSSL left on its error queue is cleared.
template <auto Fn> struct Answering;
// Takes the result and argument types from the function itself, so Call has exactly the signature
// that the table's caller expects. Each entry function gets its own instance and with it its own
// state pointer.
template <class R, class... A, R (*Fn)(A...)> struct Answering<Fn> {
    // Set by Define before the procedure goes into the table; Call reads it without a test.
    static inline EntryState* state = nullptr;
    static R Call(A... a) {
        // Noted before the fail switch is looked at, so calls that are made to fail are recorded
        // too.
        NoteEntryCall(*state, a...);
        if constexpr (std::is_void_v<R>) {
            // An entry without a result cannot answer a code; its fail switch just leaves the work
            // undone.
            if (!state->failCode) Fn(a...);
            ERR_clear_error();
        } else {
            if (state->failCode) return static_cast<R>(*state->failCode);
            R answer = Fn(a...);
            ERR_clear_error();
            return answer;
        }
    }
};

// Borrows the entry's state from the table, so each new host has to run this again to point the
// procedures at its own table.
template <auto Fn> void Define(Table& t, unsigned n) {
    Answering<Fn>::state = &t.State(n);
    t.SetRaw(n, reinterpret_cast<TarvProc>(&Answering<Fn>::Call));
}

// Returns the pointer by reference so that Install and St can replace it.
State*& Current() {
    static State* state = nullptr;
    return state;
}

void Install(Host& h) {
    // The old state goes with the old host; it is made anew, never destroyed at exit.
    delete Current();
    // The new state is in place even when the host has no such table, as the functions of
    // Keychain.h use it without the table.
    Current() = new State;
    Table* t = h.Find(kTable);
    if (!t) return;
    using namespace TarvKeychain;
    Define<&CopySearchList>(*t, kSecKeychainCopySearchList);
    Define<&IdentitySearchCreate>(*t, kSecIdentitySearchCreate);
    Define<&IdentitySearchCopyNext>(*t, kSecIdentitySearchCopyNext);
    Define<&IdentityCopyPrivateKey>(*t, kSecIdentityCopyPrivateKey);
    Define<&IdentityCopyCertificate>(*t, kSecIdentityCopyCertificate);
    Define<&CertificateGetData>(*t, kSecCertificateGetData);
    Define<&SearchCreateFromAttributes>(*t, kSecKeychainSearchCreateFromAttributes);
    Define<&SearchCopyNext>(*t, kSecKeychainSearchCopyNext);
    Define<&ItemCopyKeychain>(*t, kSecKeychainItemCopyKeychain);
    Define<&GetStatus>(*t, kSecKeychainGetStatus);
    Define<&KeychainUnlock>(*t, kSecKeychainUnlock);
    Define<&AddCallback>(*t, kSecKeychainAddCallback);
    Define<&RemoveCallback>(*t, kSecKeychainRemoveCallback);
    Define<&KeyGetCSSMKey>(*t, kSecKeyGetCSSMKey);
    Define<&KeyGetCredentials>(*t, kSecKeyGetCredentials);
    Define<&GetCSPHandle>(*t, kSecKeychainGetCSPHandle);
    Define<&Init>(*t, kCSSM_Init);
    Define<&Terminate>(*t, kCSSM_Terminate);
    Define<&CreateSignatureContext>(*t, kCSSM_CSP_CreateSignatureContext);
    Define<&SignDataInit>(*t, kCSSM_SignDataInit);
    Define<&SignDataUpdate>(*t, kCSSM_SignDataUpdate);
    Define<&SignDataFinal>(*t, kCSSM_SignDataFinal);
    Define<&CreateAsymmetricContext>(*t, kCSSM_CSP_CreateAsymmetricContext);
    Define<&DecryptDataInit>(*t, kCSSM_DecryptDataInit);
    Define<&DecryptDataUpdate>(*t, kCSSM_DecryptDataUpdate);
    Define<&DecryptDataFinal>(*t, kCSSM_DecryptDataFinal);
    Define<&DeleteContext>(*t, kCSSM_DeleteContext);
    Define<&Release>(*t, kCFRelease);
    Define<&AddKeychainEntry>(*t, kAddKeychain);
    Define<&RemoveKeychainEntry>(*t, kRemoveKeychain);
    Define<&AddIdentityEntry>(*t, kAddIdentity);
    Define<&RemoveIdentityEntry>(*t, kRemoveIdentity);
}

const HostModule module("TarvKeychain", &Install);

} // namespace

// St() still returns this object while it is being deleted, so the KeyRef destructors reach the
// right cssmKeys. Clearing the references here, and not leaving it to the order of the members,
// guarantees that the map still exists at that point.
State::~State() {
    // References first: a key takes its CSSM objects out of cssmKeys as it goes.
    contexts.clear();
    refs.clear();
}

// Makes a state on demand for a caller that comes before Install, which then replaces it.
State& St() {
    if (!Current()) Current() = new State;
    return *Current();
}

void ReleaseRef(const void* ref) {
    auto& refs = St().refs;
    auto it = refs.find(ref);
    // Null and unknown pointers are ignored; Notify depends on this when it has no item or
    // keychain to release.
    if (it == refs.end()) return;
    if (--it->second->count > 0) return;
    // Taken out of the table first and destroyed at the end of the function, so a destructor that
    // goes back to the state finds the entry already gone.
    std::unique_ptr<Ref> gone = std::move(it->second);
    refs.erase(it);
}

// Tells the registered callbacks of an event. The list is copied because a callback may add or
// remove entries, which would upset a loop over the list itself; one added during the round is
// first called for the next event.
void Notify(uint32_t event, const KeychainPtr& keychain, const std::shared_ptr<CertItem>& item) {
    const std::vector<CallbackEntry> callbacks = St().callbacks;
    SecKeychainCallbackInfo info{0, nullptr, nullptr, static_cast<int32_t>(getpid())};
    // These references are made for this round and released after it, so the callbacks can use
    // them only during the call.
    if (keychain) info.keychain = reinterpret_cast<SecKeychainRef>(NewRef<KeychainRef>(keychain));
    if (keychain && item)
        info.item = reinterpret_cast<SecKeychainItemRef>(NewRef<CertRef>(keychain, item));
    for (const CallbackEntry& c : callbacks) {
        // Bit n of the mask stands for event n: event 3 is delivered when the mask contains 8.
        if (!(c.mask & (1u << event))) continue;
        // A callback that an earlier one removed is not called.
        bool registered = false;
        for (const CallbackEntry& now : St().callbacks)
            registered = registered || (now.proc == c.proc && now.context == c.context);
        if (registered) c.proc(event, &info, c.context);
    }
    ReleaseRef(info.item);
    ReleaseRef(info.keychain);
}

size_t LiveReferences() {
    return St().refs.size();
}

uint32_t CSSMInitCount() {
    return St().cssmInits;
}

size_t LiveContexts() {
    return St().contexts.size();
}

} // namespace tarv::host::keychain

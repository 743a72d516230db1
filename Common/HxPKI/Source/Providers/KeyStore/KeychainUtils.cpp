#include "KeychainUtils.h"

#include "KeychainDeps.h"
#include "KeychainPlatform.h"

#include "Internal.h"

#include <HxPKI/Errors.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/SecretBytes.h>

#include <HostFrame.h>

#include <cstdlib>
#include <cstring>
#include <utility>

TarvHFT KeychainOS::Table() {
    return HX_HOST_CALL("KeychainUtils", HostGetTable(HostAtom("TarvKeychain"), 1));
}

namespace KeychainUtils {

using namespace KeychainOS;

namespace {

constexpr const char* kFile = "KeychainUtils";

// The system's own caller GUID and PVC policy word.
constexpr CSSM_GUID kCallerGuid{
    0x51564B4C, 0x4B43, 0x0001, {'Q', 'v', 'k', 'l', 'i', 'n', 'e', '1'}};
constexpr CSSM_VERSION kVersion{2, 0};
uint32_t gPVCPolicy = 0;
uint32_t gInitCount = 0;

} // namespace

// --- CSSM data ---

CCSSMData::CCSSMData(const HxUtil::IConstMem& bytes) {
    if (bytes.Size() == 0) return;
    data_.Data = static_cast<uint8_t*>(std::malloc(bytes.Size()));
    if (!data_.Data) HxPKI::Throw(0x10000002u, kFile, __LINE__);
    std::memcpy(data_.Data, bytes.Data(), bytes.Size());
    data_.Length = bytes.Size();
}

void CCSSMData::free() {
    if (data_.Data) {
        HxUtil::Cleanse(data_.Data, data_.Length);
        std::free(data_.Data);
    }
    data_ = CSSM_DATA{0, nullptr};
}

HxUtil::CMemBlob CCSSMData::blob(uint32_t count) const {
    if (count > size()) count = size();
    return count ? HxUtil::CMemBlob(data_.Data, count) : HxUtil::CMemBlob();
}

// --- CSSM initialisations ---

bool initCSSM() {
    const CSSM_RETURN rc =
        CSSM_Init(&kVersion, kTarvCSSMPrivilegeScope, &kCallerGuid, 0, &gPVCPolicy, nullptr);
    if (rc != 0 && rc != kTarvCSSMAlreadyInitialized) return false;
    ++gInitCount;
    return true;
}

void terminateCSSM() {
    if (gInitCount != 0 && CSSM_Terminate() == 0) --gInitCount;
}

uint32_t cssmInitCount() {
    return gInitCount;
}

CCSSMInit::CCSSMInit() : counted_(initCSSM()) {}

CCSSMInit::~CCSSMInit() {
    if (!counted_) return;
    try {
        terminateCSSM();
    } catch (...) {
        HxPKI::LogAbsorbed(kFile, __LINE__, "Ending a CSSM initialisation failed.");
    }
}

// --- identity records ---

CIdentityRecord::CIdentityRecord(SecIdentityRef id, std::shared_ptr<CCSSMInit> cssm)
    : identity(id), cssm_(std::move(cssm)) {}

CIdentityRecord::~CIdentityRecord() {
    try {
        CFRelease(certificate);
        CFRelease(privateKey);
        CFRelease(identity);
    } catch (...) {
        HxPKI::LogAbsorbed(kFile, __LINE__, "Releasing a keychain identity failed.");
    }
}

bool CIdentityRecord::resolve() {
    if (SecIdentityCopyPrivateKey(identity, &privateKey) != 0 || !privateKey) return false;
    keyItem = privateKey; // a key is its own keychain item
    if (SecIdentityCopyCertificate(identity, &certificate) != 0 || !certificate) return false;
    if (SecCertificateGetData(certificate, &certData) != 0) certData = CSSM_DATA{0, nullptr};
    return usable();
}

HxUtil::CMemBlob CIdentityRecord::certificateBytes() const {
    return usable() ? HxUtil::CMemBlob(certData.Data, certData.Length) : HxUtil::CMemBlob();
}

bool CIdentityRecord::sameCertificate(const CIdentityRecord& other) const {
    return certData.Length == other.certData.Length &&
           std::memcmp(certData.Data, other.certData.Data, certData.Length) == 0;
}

// --- identity searches and lists ---

CIdentitySearch::~CIdentitySearch() {
    try {
        CFRelease(search_);
        CFRelease(searchList_);
    } catch (...) {
        HxPKI::LogAbsorbed(kFile, __LINE__, "Releasing a keychain search failed.");
    }
}

bool CIdentitySearch::open() {
    if (search_) return true;
    if (finished_) return false;
    if (!searchList_ && (SecKeychainCopySearchList(&searchList_) != 0 || !searchList_)) {
        searchList_ = nullptr;
        return false;
    }
    if (SecIdentitySearchCreate(searchList_, keyUsage_, &search_) != 0) search_ = nullptr;
    return search_ != nullptr;
}

void CIdentitySearch::collect(CIdentityList& list) {
    if (!open()) return;
    SecIdentityRef identity = nullptr;
    while (SecIdentitySearchCopyNext(search_, &identity) == 0 && identity) {
        auto record = std::make_shared<CIdentityRecord>(identity, list.cssm());
        identity = nullptr;
        if (record->resolve()) list.add(std::move(record));
    }
    finished_ = true;
}

CIdentityList::CIdentityList() : cssm_(std::make_shared<CCSSMInit>()) {}

CIdentityList::~CIdentityList() {
    records_.clear();
    cssm_.reset();
    searches_.clear();
}

bool CIdentityList::add(IdentityRecordPtr record) {
    for (const IdentityRecordPtr& r : records_)
        if (r->sameCertificate(*record)) return false;
    records_.push_back(std::move(record));
    return true;
}

bool findIdentities(CIdentityList& list) {
    for (uint32_t usage : {kTarvKcKeyUseSign, kTarvKcKeyUseDecrypt}) {
        list.searches().push_back(std::make_unique<CIdentitySearch>(usage));
        list.searches().back()->collect(list);
    }
    return true;
}

// --- certificates ---

void findCertificates(const HxPKI::CertQuery& query, HxPKI::CertSink& sink,
                      const HxPKI::CertInfo& info) {
    const std::unique_ptr<ICertMatcher> matcher = compileCertQuery(query);
    CFArrayRef list = nullptr;
    if (SecKeychainCopySearchList(&list) != 0 || !list) return;
    SecKeychainSearchRef search = nullptr;
    if (SecKeychainSearchCreateFromAttributes(list, kTarvKcCertificateClass, nullptr, &search) !=
            0 ||
        !search) {
        CFRelease(list);
        return;
    }
    struct Release {
        CFTypeRef a, b;
        ~Release() {
            try {
                CFRelease(a);
                CFRelease(b);
            } catch (...) {
                HxPKI::LogAbsorbed(kFile, __LINE__, "Releasing a certificate search failed.");
            }
        }
    } release{search, list};
    SecKeychainItemRef item = nullptr;
    while (SecKeychainSearchCopyNext(search, &item) == 0 && item) {
        CSSM_DATA data{0, nullptr};
        if (SecCertificateGetData(item, &data) == 0 && data.Data && data.Length) {
            const HxUtil::CMemBlob der(data.Data, data.Length);
            try {
                // Named in full: a lookup in the sink's element types would need the record's
                // class.
                if (matcher->Matches(HxCrypt::CCert(der)))
                    KeychainUtils::putCertificate(sink, der, info);
            } catch (const HxUtil::SimpleException&) {
                // A certificate that cannot be read answers no query.
            }
        }
        CFRelease(std::exchange(item, nullptr));
    }
}

// --- keychains of keys ---

CKeychainRef::CKeychainRef(IdentityRecordPtr record) : record_(std::move(record)) {
    valid_ = record_ && SecKeychainItemCopyKeychain(record_->keyItem, &keychain_) == 0 && keychain_;
}

CKeychainRef::~CKeychainRef() {
    try {
        CFRelease(keychain_);
    } catch (...) {
        HxPKI::LogAbsorbed(kFile, __LINE__, "Releasing a keychain failed.");
    }
}

bool isKeychainUnlocked(CKeychainRef& keychain) {
    if (!keychain.valid()) return false;
    uint32_t status = 0;
    if (SecKeychainGetStatus(keychain.keychain(), &status) != 0) {
        keychain.invalidate();
        return false;
    }
    return (status & kTarvKcStatusUnlocked) != 0;
}

bool unlockKeychain(CKeychainRef& keychain) {
    return keychain.valid() && SecKeychainUnlock(keychain.keychain(), 0, nullptr, 0) == 0;
}

bool unlockKeychain(CKeychainRef& keychain, const HxUtil::SecretBytes& password) {
    return keychain.valid() &&
           SecKeychainUnlock(keychain.keychain(), static_cast<uint32_t>(password.size()),
                             password.data(), 1) == 0;
}

// --- events ---

namespace {
void* gCallbackContext = nullptr;
ChangeHandler gChangeHandler = nullptr;
} // namespace

void addKeychainCallback(void* context, ChangeHandler handler) {
    gCallbackContext = context;
    gChangeHandler = handler;
    SecKeychainAddCallback(&keychainCallback, kEventMask, context);
}

void removeKeychainCallback() {
    SecKeychainRemoveCallback(&keychainCallback);
    gCallbackContext = nullptr;
    gChangeHandler = nullptr;
}

OSStatus keychainCallback(uint32_t, SecKeychainCallbackInfo*, void* context) {
    if (context && gChangeHandler) {
        try {
            gChangeHandler(context);
        } catch (...) {
            HxPKI::LogAbsorbed(kFile, __LINE__, "Handling a keychain change failed.");
        }
    }
    return 0;
}

// --- private-key contexts ---

uint32_t signatureAlgorithmFor(const HxCrypt::CAlgorithmID& digest) {
    if (digest.is(HxCrypt::OIDRow::kMd5)) return kTarvCSSMAlgMD5WithRSA;
    if (digest.is(HxCrypt::OIDRow::kSha1)) return kTarvCSSMAlgSHA1WithRSA;
    if (digest.is(HxCrypt::OIDRow::kSha256)) return kTarvCSSMAlgSHA256WithRSA;
    if (digest.is(HxCrypt::OIDRow::kSha384)) return kTarvCSSMAlgSHA384WithRSA;
    if (digest.is(HxCrypt::OIDRow::kSha512)) return kTarvCSSMAlgSHA512WithRSA;
    HxPKI::Throw(kErrDigestNotSupported, kFile, __LINE__);
}

CPrivateKeyContext::CPrivateKeyContext(IdentityRecordPtr record, uint32_t algorithm,
                                       uint32_t authorization)
    : record_(std::move(record)), algorithm_(algorithm), authorization_(authorization) {
    if (!record_ || !record_->privateKey) return;
    privateKey_ = record_->privateKey;
    if (SecKeyGetCSSMKey(privateKey_, &key_) != 0 || !key_) return;
    if (SecKeychainItemCopyKeychain(record_->keyItem, &keychain_) != 0 || !keychain_) return;
    if (SecKeychainGetCSPHandle(keychain_, &csp_) != 0 || !csp_) return;
    if (SecKeyGetCredentials(privateKey_, authorization_, kTarvKcCredentialsPromptAllowed,
                             &credentials_) != 0 ||
        !credentials_)
        return;
    valid_ = true;
}

CPrivateKeyContext::~CPrivateKeyContext() {
    try {
        CFRelease(keychain_);
        if (handle_) CSSM_DeleteContext(handle_);
    } catch (...) {
        HxPKI::LogAbsorbed(kFile, __LINE__, "Ending a CSSM context failed.");
    }
}

bool CSigningContext::init() {
    if (!valid_) return false;
    if (initialised_) return true;
    if (CSSM_CSP_CreateSignatureContext(csp_, algorithm_, credentials_, key_, &handle_) != 0 ||
        !handle_) {
        valid_ = false;
        return false;
    }
    const CSSM_RETURN rc = CSSM_SignDataInit(handle_);
    if (rc == 0) return initialised_ = true;
    if (rc == kTarvCSSMErrAlgorithmRefused) HxPKI::Throw(kErrDigestNotSupported, kFile, __LINE__);
    valid_ = false;
    return false;
}

bool CSigningContext::update(const CCSSMData& data) {
    if (!initialised_ || !data.get()->Data) return false;
    if (CSSM_SignDataUpdate(handle_, data.get(), 1) == 0) return true;
    valid_ = initialised_ = false;
    return false;
}

bool CSigningContext::final(CCSSMData& signature) {
    if (!initialised_) return false;
    initialised_ = false;
    signature.free();
    const CSSM_RETURN rc = CSSM_SignDataFinal(handle_, signature.get());
    if (rc == 0) return true;
    if (rc == kTarvCSSMErrInternal) HxPKI::Throw(kErrSigningFailed, kFile, __LINE__);
    valid_ = false;
    return false;
}

bool CDecryptContext::init() {
    if (!valid_) return false;
    if (initialised_) return true;
    if (CSSM_CSP_CreateAsymmetricContext(csp_, algorithm_, credentials_, key_,
                                         kTarvCSSMPaddingPKCS1, &handle_) != 0 ||
        !handle_) {
        valid_ = false;
        return false;
    }
    if (CSSM_DecryptDataInit(handle_) == 0) return initialised_ = true;
    valid_ = false;
    return false;
}

bool CDecryptContext::update(const CCSSMData& in, CCSSMData& out) {
    if (!initialised_ || !in.get()->Data) return false;
    out.free();
    uint32_t count = 0;
    if (CSSM_DecryptDataUpdate(handle_, in.get(), 1, out.get(), 1, &count) != 0) return false;
    out.get()->Length = count;
    return true;
}

bool CDecryptContext::final(CCSSMData& out) {
    if (!initialised_) return false;
    initialised_ = false;
    out.free();
    return CSSM_DecryptDataFinal(handle_, out.get()) == 0;
}

} // namespace KeychainUtils

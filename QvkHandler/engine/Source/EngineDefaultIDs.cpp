// The default and last-used digital IDs of each use, kept in the handler preferences and for the
// session.
#include "EngineInternal.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>

#include <cstring>

using namespace QvkHandler;

bool QvkHandler::UsageAllows(const HxCrypt::CCert& cert, int32_t use) {
    const auto* usage = HxCrypt::getCertExtension<HxCrypt::CUsageBits>(cert);
    return !usage ||
           (use == kUseEncrypt ? usage->isSet(2) : usage->isSet(0) || usage->isSet(1));
}

std::unique_ptr<HxPKI::Credential>& CQvkHandlerEngineImpl::LastUsed(int32_t use) {
    return use == kUseEncrypt ? lastUsedCrypt_ : lastUsedSign_;
}

bool CQvkHandlerEngineImpl::IsDefaultCredential(const HxPKI::Credential& id, int32_t use) {
    return id.GetContext() == context_.get() && StoredIDMatches(DefaultKey(use), id);
}

void CQvkHandlerEngineImpl::SetDefaultCredential(const HxPKI::Credential& id, int32_t use) {
    if (!*DefaultKey(use) || IsDefaultCredential(id, use)) return;
    std::optional<HxPKI::Credential> previous;
    const HxUtil::CMemBlob digest = StoredDigest(DefaultKey(use));
    if (digest.Size()) previous = FindCredentialByDigest(digest);
    StoreID(DefaultKey(use), id);
    HxPKI::NotifyCredentialChanged(id);
    if (previous) HxPKI::NotifyCredentialChanged(*previous);
}

void CQvkHandlerEngineImpl::ClearDefaultCredential(int32_t use) {
    if (!*DefaultKey(use)) return;
    std::optional<HxPKI::Credential> previous;
    const HxUtil::CMemBlob digest = StoredDigest(DefaultKey(use));
    if (digest.Size()) previous = FindCredentialByDigest(digest);
    RemoveStoredID(DefaultKey(use));
    if (previous) HxPKI::NotifyCredentialChanged(*previous);
}

bool CQvkHandlerEngineImpl::IsLastUsedCredential(const HxPKI::Credential& id, int32_t use) {
    if (!*DefaultKey(use)) return false;
    const auto& held = LastUsed(use);
    return held && HxPKI::IsSameCredential(*held, id);
}

void CQvkHandlerEngineImpl::SetLastUsedCredential(const HxPKI::Credential& id, int32_t use) {
    std::unique_ptr<HxPKI::Credential> previous;
    if (*DefaultKey(use)) {
        previous = std::move(LastUsed(use));
        LastUsed(use) = std::make_unique<HxPKI::Credential>(id);
    }
    HxPKI::NotifyCredentialChanged(id);
    if (previous) HxPKI::NotifyCredentialChanged(*previous);
    if (*DefaultKey(use)) StoreID(LastUsedKey(use), id);
}

void CQvkHandlerEngineImpl::NotifyLastUsedCredentialChanged(int32_t use) {
    if (!*DefaultKey(use)) return;
    if (const auto& held = LastUsed(use)) {
        const HxPKI::Credential copy(*held);
        HxPKI::NotifyCredentialChanged(copy);
    }
}

bool CQvkHandlerEngineImpl::IsStoredLastUsedCredential(const HxPKI::Credential& id, int32_t use) {
    return id.GetContext() == context_.get() && StoredIDMatches(LastUsedKey(use), id);
}

std::optional<HxPKI::Credential>
CQvkHandlerEngineImpl::FindCredentialByDigest(const HxUtil::IConstMem& digest) {
    for (HxPKI::Credential& id : DigitalIDs()) {
        const HxUtil::CMemBlob have = CertSHA1(id);
        if (have.Size() == digest.Size() &&
            std::memcmp(have.Data(), digest.Data(), have.Size()) == 0)
            return id;
    }
    return std::nullopt;
}

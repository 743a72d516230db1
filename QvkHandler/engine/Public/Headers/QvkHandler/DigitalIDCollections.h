// The user's digital IDs as a collection for the engine's callers and dialogs: every ID of the
// engine's PKI context (DirectDigitalIDs) or a chosen few (IndirectDigitalIDs); both forward the
// per-use defaults and last-used IDs to the engine and ask its context to rediscover.
#pragma once
#include "QvkHandler/Engine.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/Credential.h>

#include <cstdint>
#include <optional>
#include <vector>

class ICredConstraints;

namespace QvkHandler {

class HxPKIDigitalIDs {
public:
    virtual ~HxPKIDigitalIDs() = default;
    virtual std::vector<HxPKI::Credential> Credentials() = 0;
    virtual void Include(const HxPKI::Credential& id) = 0;
    // Uses: 0 signing, 1 encryption, 2 certifying.
    virtual std::optional<HxPKI::Credential> GetDefault(int32_t use) = 0;
    virtual void SetDefault(const HxPKI::Credential& id, int32_t use) = 0;
    virtual void ClearDefault(int32_t use) = 0;
    virtual bool IsLastUsed(const HxPKI::Credential& id, int32_t use) = 0;
    virtual void SetLastUsed(const HxPKI::Credential& id, int32_t use) = 0;
    virtual void NotifyLastUsed(int32_t use) = 0;
    // True when the add-digital-ID wizard finished.
    virtual bool AddDigitalID(const ICredConstraints& constraints) = 0;
    virtual void Refresh(bool force) = 0;
};

class DirectDigitalIDs : public HxPKIDigitalIDs {
public:
    // The engine must be the default handler's (std::bad_cast otherwise); refresh asks the
    // context to rediscover its IDs at once.
    DirectDigitalIDs(CQvkHandlerEngine& engine, bool refresh);

    std::vector<HxPKI::Credential> Credentials() override { return engine_.DigitalIDs(); }
    void Include(const HxPKI::Credential&) override {}
    std::optional<HxPKI::Credential> GetDefault(int32_t use) override;
    void SetDefault(const HxPKI::Credential& id, int32_t use) override {
        engine_.SetDefaultCredential(id, use);
    }
    void ClearDefault(int32_t use) override { engine_.ClearDefaultCredential(use); }
    // In memory, or stored by an earlier run: the last-used ID outlives the run.
    bool IsLastUsed(const HxPKI::Credential& id, int32_t use) override {
        return engine_.IsLastUsedCredential(id, use) || engine_.IsStoredLastUsedCredential(id, use);
    }
    void SetLastUsed(const HxPKI::Credential& id, int32_t use) override {
        engine_.SetLastUsedCredential(id, use);
    }
    void NotifyLastUsed(int32_t use) override { engine_.NotifyLastUsedCredentialChanged(use); }
    // The add-digital-ID wizard installed (SetAddDigitalIDWizard); false without one.
    bool AddDigitalID(const ICredConstraints& constraints) override;
    void Refresh(bool force) override;

protected:
    CQvkHandlerEngineImpl& engine_;
};

class IndirectDigitalIDs : public DirectDigitalIDs {
public:
    explicit IndirectDigitalIDs(CQvkHandlerEngine& engine) : DirectDigitalIDs(engine, false) {}
    std::vector<HxPKI::Credential> Credentials() override { return ids_; }
    void Include(const HxPKI::Credential& id) override { ids_.push_back(id); }

private:
    std::vector<HxPKI::Credential> ids_;
};

// The first ID of the collection whose certificate is cert.
std::optional<HxPKI::Credential> FindCredentialByCertificate(HxPKIDigitalIDs& ids,
                                                             const HxCrypt::CCert& cert);

} // namespace QvkHandler

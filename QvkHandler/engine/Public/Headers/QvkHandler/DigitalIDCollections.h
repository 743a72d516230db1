// The user's digital IDs as a collection for the engine's callers and dialogs: every ID of the
// engine's PKI context (DirectDigitalIDs) or a chosen few (IndirectDigitalIDs); both forward the
// per-use defaults and last-used IDs to the engine and ask its context to rediscover.  Beside
// them: what a list shows for one ID, and the start of an operation that needs the user's IDs.
#pragma once
#include "QvkHandler/Engine.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/Credential.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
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

    // The login state last read for an ID while its display item was made.
    void NoteLoginState(const HxPKI::Credential& id, uint32_t state);
    std::optional<uint32_t> NotedLoginState(const HxPKI::Credential& id) const;

private:
    std::vector<std::pair<HxPKI::Credential, uint32_t>> loginStates_;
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

// What a list shows for one ID of a collection: its certificate, the name the user gave it in
// the certificate's extended information ("FriendlyName"), else the ID's own name, and whether
// it waits for its password (never for a signing-server account, whose server decides).
class CredentialDisplayItem {
public:
    // Reads the ID's login state and notes it in the collection.
    static std::unique_ptr<CredentialDisplayItem> Make(HxPKIDigitalIDs& collection,
                                                       const HxPKI::Credential& id);
    CredentialDisplayItem(const HxUtil::IConstMem& certificate, std::string name, bool locked,
                          HxPKIDigitalIDs& collection)
        : certificate_(certificate), name_(std::move(name)), locked_(locked),
          collection_(collection) {}

    const HxCrypt::CCert& Certificate() const { return certificate_; }
    // UTF-8.
    const std::string& Name() const { return name_; }
    bool Locked() const { return locked_; }
    HxPKIDigitalIDs& Collection() const { return collection_; }

private:
    HxCrypt::CCert certificate_;
    std::string name_;
    bool locked_;
    HxPKIDigitalIDs& collection_;
};

// Begins an operation of the engine that needs no document, prompt or parameters (11: the
// user's encryption IDs) and keeps the engine's answer; ending the operation
// (PerformOperation) is the caller's once Selected().
class CredentialOperationGuard {
public:
    CredentialOperationGuard(CQvkHandlerEngineImpl& engine, int32_t operation,
                             int32_t interactive)
        : engine_(engine), answer_(engine.SelectCredential(nullptr, operation, nullptr, nullptr,
                                                           interactive)),
          operation_(operation) {}
    CredentialOperationGuard(const CredentialOperationGuard&) = delete;
    CredentialOperationGuard& operator=(const CredentialOperationGuard&) = delete;

    // The operation may go on.
    bool Selected() const { return answer_ != 0; }
    int32_t Answer() const { return answer_; }
    int32_t Operation() const { return operation_; }
    CQvkHandlerEngineImpl& Engine() const { return engine_; }

private:
    CQvkHandlerEngineImpl& engine_;
    int32_t answer_;
    int32_t operation_;
};

} // namespace QvkHandler

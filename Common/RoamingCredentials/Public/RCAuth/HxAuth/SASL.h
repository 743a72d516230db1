// The client side of SASL: one conversation with a server (an exchange, whose steps travel
// in a way its subclass decides), the mechanism interface, and the engine that negotiates a
// mechanism with the server.
#pragma once
#include <HxPKI/SPI.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/PImpl.h>
#include <HxUtil/Text.h>
#include <HxUtil/VirtualDestructor.h>
#include <HxUtil/Workflow.h>

#include <HxAuth/AuthException.h>

#include <cstdint>
#include <memory>

namespace RC {
class RCString;
}

namespace HxAuth {

enum SASLStatus : uint32_t { Continue = 0, OK = 1, Abort = 2 };

using MechanismNames = HxUtil::STLVector<HxUtil::STLBasicString>;

struct SASLStepRequest {
    HxUtil::CMemBlob data;
    MechanismNames mechanisms;
};

struct SASLStepResult {
    SASLStatus status = Continue;
    AuthError error;
    HxUtil::CMemBlob challenge;
    HxUtil::CMemBlob token;
    MechanismNames mechanisms;
};

inline constexpr const char* kExchangeKey = "HXAUTH_SASL_EXCHANGE";

class SASLExchange;

class ISASLMechanism : public HxPKI::IFace {
public:
    // The SASL mechanism name, compared byte for byte.
    const char* GetID() const override = 0;
    // The mechanism first sends a request without data to get the server's challenge.
    virtual bool NeedsChallenge(const SASLExchange& exchange) = 0;
    // 1: the mechanism can complete the exchange without the user.
    virtual int32_t CanAuthenticateSilently(SASLExchange& exchange) = 0;
    virtual void AuthenticateSilently(SASLExchange& exchange) = 0;
    virtual bool HasCredentials(SASLExchange&) { return false; }
    virtual void Respond(SASLExchange&, const HxUtil::IConstText&) {}
    // The mechanism's data travel as XML text rather than as base64 bytes.
    virtual bool IsXmlPayload() const = 0;
    // Stores the exchange in the workflow and adds the mechanism's steps to it.
    virtual bool CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow) = 0;
};

// Forwards to another mechanism, which it never owns.
class CSASLMechanism : public HxUtil::CBase, public ISASLMechanism {
public:
    explicit CSASLMechanism(ISASLMechanism* mechanism) : mechanism_(mechanism) {}
    CSASLMechanism(const CSASLMechanism& other) = default;
    const char* GetID() const override { return mechanism_->GetID(); }
    bool NeedsChallenge(const SASLExchange& x) override { return mechanism_->NeedsChallenge(x); }
    int32_t CanAuthenticateSilently(SASLExchange& x) override { return mechanism_->CanAuthenticateSilently(x); }
    void AuthenticateSilently(SASLExchange& x) override { mechanism_->AuthenticateSilently(x); }
    bool HasCredentials(SASLExchange& x) override { return mechanism_->HasCredentials(x); }
    void Respond(SASLExchange& x, const HxUtil::IConstText& s) override { mechanism_->Respond(x, s); }
    bool IsXmlPayload() const override { return mechanism_->IsXmlPayload(); }
    bool CreateSteps(SASLExchange& x, HxUtil::Workflow& w) override { return mechanism_->CreateSteps(x, w); }
    ISASLMechanism* Target() const { return mechanism_; }

private:
    ISASLMechanism* mechanism_;
};

class SASLExchange : public HxUtil::CBase, public HxUtil::VirtualDestructor {
public:
    explicit SASLExchange(const HxUtil::CCab& properties);
    ~SASLExchange() override;
    SASLExchange(const SASLExchange&) = delete;
    SASLExchange& operator=(const SASLExchange&) = delete;

    virtual ISASLMechanism* GetMechanism() const { return mechanism_; }
    virtual void SetMechanism(ISASLMechanism* mechanism) { mechanism_ = mechanism; }
    // A new exchange of the same kind with another server and cabinet; the caller owns it.
    virtual SASLExchange* CreateExchange(const HxUtil::CCab& properties, const RC::RCString& serverURL) = 0;
    virtual void DoStep(const SASLStepRequest& request, SASLStepResult& result) = 0;
    virtual void DoAbort() = 0;
    virtual void DoReset() = 0;

    HxUtil::CCab& Properties() { return properties_; }
    const HxUtil::CCab& Properties() const { return properties_; }
    const SASLStepResult* CurrentStep() const { return current_.get(); }
    bool IsComplete() const { return current_ && current_->status == OK; }

    SASLStatus Step(const SASLStepRequest& request);
    // A step with data for the current mechanism.
    SASLStatus SendStep(const HxUtil::CMemBlob& data);
    void Abort();
    void Reset();
    void Restart();

    static void StoreInCab(HxUtil::Workflow& workflow, SASLExchange& exchange);
    static SASLExchange* FromCab(HxUtil::Workflow& workflow);
    class SASLExchangeRefHolder;
    static std::unique_ptr<SASLExchangeRefHolder> TakeFromCab(HxUtil::Workflow& workflow);

private:
    HxUtil::CCab properties_;
    ISASLMechanism* mechanism_ = nullptr;
    std::unique_ptr<SASLStepResult> current_;
};

// What a workflow stores: the exchange belongs to whoever created it.
class SASLExchange::SASLExchangeRefHolder : public HxUtil::CBase, public HxUtil::VirtualDestructor {
public:
    explicit SASLExchangeRefHolder(SASLExchange* exchange) : exchange(exchange) {}
    SASLExchange* exchange;
};
using SASLExchangeRefHolder = SASLExchange::SASLExchangeRefHolder;

class SASLEngineImpl;

class SASLEngine : public HxUtil::CBase, public HxUtil::PImpl<SASLEngineImpl> {
public:
    SASLEngine();
    virtual ~SASLEngine();

    // Takes ownership; a mechanism whose name is registered already is deleted at once.
    void AddMechanism(ISASLMechanism* mechanism);
    // Tries the mechanisms that need no user, then negotiates one of the others.
    void Step(SASLExchange& exchange, bool tryExternal);
    bool CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow);
    void Respond(SASLExchange& exchange, const HxUtil::IConstText& secret);
    // The registered mechanism of that name, or null.
    ISASLMechanism* Find(const char* name) const;
    size_t Count() const;
};

} // namespace HxAuth

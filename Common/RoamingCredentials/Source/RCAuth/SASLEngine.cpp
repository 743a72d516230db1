// The SASL exchange and the engine that negotiates a mechanism.
#include "HxAuth/SASL.h"

#include <cstring>
#include <vector>

namespace HxAuth {

namespace {

bool SameName(const char* a, const char* b) {
    return a && b && std::strcmp(a, b) == 0;
}

template <class List> ISASLMechanism* Lookup(const List& list, const char* name) {
    for (const auto& m : list)
        if (SameName(m->GetID(), name)) return &*m;
    return nullptr;
}

SASLStepRequest Request(std::initializer_list<const char*> names) {
    SASLStepRequest r;
    for (const char* n : names) r.mechanisms.emplace_back(n);
    return r;
}

} // namespace

SASLExchange::SASLExchange(const HxUtil::CCab& properties) : properties_(properties) {}

SASLExchange::~SASLExchange() = default;

SASLStatus SASLExchange::Step(const SASLStepRequest& request) {
    auto fresh = std::make_unique<SASLStepResult>();
    try {
        DoStep(request, *fresh);
    } catch (...) {
        DoAbort();
        throw;
    }
    current_ = std::move(fresh);
    return current_->status;
}

SASLStatus SASLExchange::SendStep(const HxUtil::CMemBlob& data) {
    SASLStepRequest request;
    request.data = data;
    if (mechanism_) request.mechanisms.emplace_back(mechanism_->GetID());
    return Step(request);
}

void SASLExchange::Abort() {
    DoAbort();
}

void SASLExchange::Reset() {
    DoReset();
    mechanism_ = nullptr;
    current_.reset();
}

void SASLExchange::Restart() {
    DoReset();
    current_.reset();
    if (mechanism_ && mechanism_->NeedsChallenge(*this)) Step(Request({mechanism_->GetID()}));
}

void SASLExchange::StoreInCab(HxUtil::Workflow& workflow, SASLExchange& exchange) {
    workflow.put(kExchangeKey, new SASLExchangeRefHolder(&exchange));
}

SASLExchange* SASLExchange::FromCab(HxUtil::Workflow& workflow) {
    auto* holder = dynamic_cast<SASLExchangeRefHolder*>(workflow.find(kExchangeKey));
    return holder ? holder->exchange : nullptr;
}

std::unique_ptr<SASLExchangeRefHolder> SASLExchange::TakeFromCab(HxUtil::Workflow& workflow) {
    std::unique_ptr<HxUtil::VirtualDestructor> taken = workflow.takeUntyped(kExchangeKey);
    if (!taken) return nullptr;
    if (auto* holder = dynamic_cast<SASLExchangeRefHolder*>(taken.get())) {
        taken.release();
        return std::unique_ptr<SASLExchangeRefHolder>(holder);
    }
    return nullptr;
}

class SASLEngineImpl : public HxUtil::CBase {
public:
    std::vector<std::unique_ptr<ISASLMechanism>> mechanisms;
};

SASLEngine::SASLEngine() : HxUtil::PImpl<SASLEngineImpl>(HxUtil::HostNew<SASLEngineImpl>()) {}

SASLEngine::~SASLEngine() = default;

void SASLEngine::AddMechanism(ISASLMechanism* mechanism) {
    std::unique_ptr<ISASLMechanism> owned(mechanism);
    if (!owned || Find(owned->GetID())) return;
    get()->mechanisms.push_back(std::move(owned));
}

ISASLMechanism* SASLEngine::Find(const char* name) const {
    return Lookup(get()->mechanisms, name);
}

size_t SASLEngine::Count() const {
    return get()->mechanisms.size();
}

void SASLEngine::Step(SASLExchange& x, bool tryExternal) {
    std::vector<std::unique_ptr<CSASLMechanism>> candidates, interactive;
    for (const auto& m : get()->mechanisms) candidates.push_back(std::make_unique<CSASLMechanism>(m.get()));

    if (tryExternal) {
        x.Step(Request({"EXTERNAL"}));
        if (x.IsComplete()) return;
        x.Reset();
    }
    for (const auto& c : candidates) {
        if (c->CanAuthenticateSilently(x) == 1) {
            x.SetMechanism(c->Target());
            c->AuthenticateSilently(x);
            if (x.IsComplete()) return;
            x.Reset();
        } else {
            interactive.push_back(std::make_unique<CSASLMechanism>(*c));
        }
    }
    if (interactive.size() == 1) {
        ISASLMechanism* chosen = Find(interactive.front()->GetID());
        x.SetMechanism(chosen);
        if (!chosen->NeedsChallenge(x)) return;
        x.Step(Request({chosen->GetID()}));
        const SASLStepResult* r = x.CurrentStep();
        bool fits = r && (r->status == Continue || r->status == OK) && !r->mechanisms.empty() &&
                    Lookup(interactive, r->mechanisms.front().c_str());
        if (!fits) x.Abort();
        return;
    }
    SASLStepRequest offer;
    for (const auto& m : interactive) offer.mechanisms.emplace_back(m->GetID());
    x.Step(offer);
    const SASLStepResult* r = x.CurrentStep();
    if (r && r->status == Continue && !r->mechanisms.empty()) {
        ISASLMechanism* named = Lookup(interactive, r->mechanisms.front().c_str());
        x.SetMechanism(named ? Find(named->GetID()) : nullptr);
        return;
    }
    x.Abort();
}

bool SASLEngine::CreateSteps(SASLExchange& x, HxUtil::Workflow& w) {
    ISASLMechanism* m = x.GetMechanism() ? Find(x.GetMechanism()->GetID()) : nullptr;
    return m ? m->CreateSteps(x, w) : false;
}

void SASLEngine::Respond(SASLExchange& x, const HxUtil::IConstText& secret) {
    if (ISASLMechanism* m = x.GetMechanism() ? Find(x.GetMechanism()->GetID()) : nullptr) m->Respond(x, secret);
}

} // namespace HxAuth

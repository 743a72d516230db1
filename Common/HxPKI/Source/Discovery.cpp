/*
 * Lets a user find or create credentials through workflow steps that are prepared, validated and
 * completed in that order. The first step asks the context's providers what they can offer; its
 * choice leads to a step listing find locations or self-signed destinations, to the roaming
 * provider's own workflow, or to a refresh whose findings an observer collects. An offer that is
 * picked then starts its own workflow. The credentials found and the certificate specification
 * travel as keyed entries of the workflow, taken out to be changed and put back afterwards.
 */
#include <HxPKI/Discovery.h>

#include <HxPKI/Context.h>
#include <HxPKI/Errors.h>

#include <HxUtil/Logger.h>

#include <cstring>

namespace HxPKI {

namespace {
constexpr const char* kSource = "Discovery";

// Puts each offer given at the end of a list, which owns it from then on.
template <class T> class OfferSink : public HxUtil::CBase, public HxUtil::IOutputIterator<T*> {
public:
    explicit OfferSink(HxUtil::CPtrList<T>& list) : list_(&list) {}
    // A clone points at the same list, so offers put through either sink end up together.
    HxUtil::IOutputIterator<T*>* Clone() const override { return new OfferSink(*this); }
    void Put(T* const& offer) override { list_->push_back(offer); }

private:
    HxUtil::CPtrList<T>* list_;
};
} // namespace

Context& WorkflowContext(HxUtil::Workflow& workflow) {
    // A workflow with no context, or with one of another type, gives null here and throws
    // kErrInternal, so callers use the reference unchecked.
    auto* context = dynamic_cast<Context*>(workflow.getContext());
    if (!context) Throw(kErrInternal, kSource, __LINE__);
    return *context;
}

void StartDiscoveryWorkflow(HxUtil::Workflow& workflow, bool selfSignedAllowed) {
    HxUtil::AppendStep(workflow, std::make_unique<ChooseDiscoveryWorkflowStep>(selfSignedAllowed));
}

void AddDiscoveryResult(HxUtil::Workflow& workflow, const Credential& credential) {
    // Taking the list removes it from the workflow, so it has to be put back below even when it
    // existed before. The first result finds no list and starts one.
    std::unique_ptr<CredDiscoveryResults> results =
        workflow.take<CredDiscoveryResults>(kCredDiscoveryResultsKey);
    if (!results) results = std::make_unique<CredDiscoveryResults>();
    results->push_back(new Credential(credential));
    workflow.put(kCredDiscoveryResultsKey, results.release());
}

// --- the first choice ---

void ChooseDiscoveryWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<ChooseDiscoveryWorkflowStep>(*this, visitor);
}
void ChooseDiscoveryWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const ChooseDiscoveryWorkflowStep>(*this, visitor);
}

void ChooseDiscoveryWorkflowStep::prepare(HxUtil::Workflow& workflow) {
    Context& context = WorkflowContext(workflow);
    // Both are worked out afresh, so preparing the step again keeps no option from an earlier
    // provider list.
    options_ = 0;
    roaming_ = nullptr;
    const auto end = context.CredProvidersEnd();
    for (auto it = context.CredProvidersBegin(); !(it == end); ++it) {
        // One capable provider is enough to offer the option, so the search stops at the first.
        if (it->CanFindLocations(context)) {
            options_ |= kDiscoverAtLocation;
            break;
        }
    }
    if (selfSignedAllowed_) {
        for (auto it = context.CredProvidersBegin(); !(it == end); ++it) {
            if (it->CanCreateSelfSigned(context)) {
                options_ |= kDiscoverSelfSigned;
                break;
            }
        }
    }
    for (auto it = context.CredProvidersBegin(); !(it == end); ++it) {
        if (std::strcmp(it->GetID(), kRoamingProviderID) == 0) {
            // Points into the context's provider list without owning it; the provider must still
            // be there when complete uses it.
            roaming_ = &*it;
            options_ |= kDiscoverRoaming;
            break;
        }
    }
    // A choice made beforehand survives only if its bits are all offered. For example,
    // kDiscoverSelfSigned is reset to kDiscoverNone when selfSignedAllowed_ is false.
    if (choice_ != kDiscoverNone && (choice_ & options_) != choice_) choice_ = kDiscoverNone;
}

// A flag of 0 refuses the step. A refresh is exempt from the test against options_, because
// prepare sets no option for it; it is carried out right here, and its outcome decides the answer.
HxUtil::StepValidation ChooseDiscoveryWorkflowStep::validate(HxUtil::Workflow& workflow) {
    HxUtil::StepValidation result;
    // A choice the providers did not offer (self-signed IDs when they are not allowed) is not
    // taken, whoever set it after prepare.
    if (choice_ == kDiscoverNone ||
        (choice_ != kDiscoverByRefresh && (choice_ & options_) != choice_)) {
        result.flag = 0;
        return result;
    }
    if (choice_ == kDiscoverByRefresh) {
        Context& context = WorkflowContext(workflow);
        // The step registers itself as an observer when built, so it must exist before the refresh
        // starts; built later, it would miss the credentials reported meanwhile.
        auto step = std::make_unique<RefreshResultsStep>(context);
        RefreshCredentials(context, false);
        // Nothing was reported: the step is destroyed on return, which unregisters it, and the
        // reason tells the user why the choice was refused.
        if (step->Count() == 0) {
            result.flag = 0;
            result.reason = HxUtil::CText(kNoCredentialsFound);
            return result;
        }
        // The step is appended here because complete has no case for a refresh.
        HxUtil::AppendStep(workflow, std::move(step));
    }
    return result;
}

namespace {
// A single offer adds its steps at once; otherwise the choice comes as a step of its own.
template <class Step> void ChooseOrAppend(HxUtil::Workflow& workflow) {
    // The probe never joins the workflow; it is prepared to count the offers. With none, with two
    // or more, or when the single one is refused, a new step is appended instead, which gathers
    // the offers again in its own prepare.
    Step probe;
    probe.prepare(workflow);
    if (probe.Count() == 1) {
        probe.Select(0);
        if (probe.validate(workflow).flag) {
            probe.complete(workflow);
            return;
        }
    }
    HxUtil::AppendStep(workflow, std::make_unique<Step>());
}
} // namespace

void ChooseDiscoveryWorkflowStep::complete(HxUtil::Workflow& workflow) {
    switch (choice_) {
    case kDiscoverAtLocation:
        ChooseOrAppend<ChooseFindLocationStep>(workflow);
        break;
    case kDiscoverSelfSigned:
        ChooseOrAppend<ChooseSelfSignedDestinationStep>(workflow);
        break;
    case kDiscoverRoaming:
        if (roaming_) roaming_->StartAddWorkflow(workflow);
        break;
    default:
        break;
    }
}

// --- choices among offers ---

template <class Offer> void ChooseOfferStep<Offer>::prepare(HxUtil::Workflow& workflow) {
    // Offers already gathered are kept, so coming back to the step neither duplicates them nor
    // loses the selection. An empty list is asked for again.
    if (!offers_.empty()) return;
    Context& context = WorkflowContext(workflow);
    const auto end = context.CredProvidersEnd();
    for (auto it = context.CredProvidersBegin(); !(it == end); ++it) {
        OfferSink<Offer> sink(offers_);
        Gather(*it, context, sink);
    }
    // The first offer is preselected. With no offers this equals RawEnd, which validate refuses
    // and GetSelection reports as null.
    selection_ = offers_.RawBegin();
}

template <class Offer> HxUtil::StepValidation ChooseOfferStep<Offer>::validate(HxUtil::Workflow&) {
    HxUtil::StepValidation result;
    result.flag = selection_ != offers_.RawEnd() ? 1 : 0;
    return result;
}

template <class Offer> void ChooseOfferStep<Offer>::complete(HxUtil::Workflow& workflow) {
    if (Offer* offer = GetSelection()) offer->StartWorkflow(workflow);
}

template <class Offer> void ChooseOfferStep<Offer>::Select(size_t index) {
    selection_ = offers_.RawBegin();
    // An index past the last offer stops at RawEnd and so selects nothing: with two offers, index
    // 5 ends there just as index 2 does.
    for (size_t i = 0; i < index && selection_ != offers_.RawEnd(); ++i)
        ++selection_;
}

template <class Offer> Offer* ChooseOfferStep<Offer>::GetSelection() const {
    return selection_ == const_cast<Offers&>(offers_).RawEnd() ? nullptr
                                                               : static_cast<Offer*>(*selection_);
}

// The member templates are defined in this source file, so other sources can link against them
// only for the offer types instantiated here.
template class ChooseOfferStep<IFindLocation>;
template class ChooseOfferStep<ISelfSignedDestination>;

void ChooseFindLocationStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<ChooseFindLocationStep>(*this, visitor);
}
void ChooseFindLocationStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const ChooseFindLocationStep>(*this, visitor);
}
void ChooseFindLocationStep::Gather(ICredProvider& provider, Context& context,
                                    HxUtil::IOutputIterator<IFindLocation*>& sink) {
    provider.GetFindLocations(context, sink);
}

void ChooseSelfSignedDestinationStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<ChooseSelfSignedDestinationStep>(*this, visitor);
}
void ChooseSelfSignedDestinationStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const ChooseSelfSignedDestinationStep>(*this, visitor);
}
void ChooseSelfSignedDestinationStep::Gather(
    ICredProvider& provider, Context& context,
    HxUtil::IOutputIterator<ISelfSignedDestination*>& sink) {
    provider.GetSelfSignedDestinations(context, sink);
}

// --- the certificate specification ---

CollectSelfSignedAttributesStep::CollectSelfSignedAttributesStep()
    : spec_(std::make_unique<HxUtil::CCab>()) {}
CollectSelfSignedAttributesStep::~CollectSelfSignedAttributesStep() = default;

void CollectSelfSignedAttributesStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<CollectSelfSignedAttributesStep>(*this, visitor);
}
void CollectSelfSignedAttributesStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const CollectSelfSignedAttributesStep>(*this, visitor);
}

void CollectSelfSignedAttributesStep::prepare(HxUtil::Workflow& workflow) {
    // A specification left by an earlier step is taken over, so its values can be edited further.
    // A missing or empty holder leads to a new, empty one.
    std::unique_ptr<CertSpecHolder> holder = workflow.take<CertSpecHolder>(kCertSpecKey);
    if (holder && holder->get()) {
        spec_.reset(holder->release());
        return;
    }
    spec_ = std::make_unique<HxUtil::CCab>();
}

void CollectSelfSignedAttributesStep::complete(HxUtil::Workflow& workflow) {
    // Completing hands spec_ over and leaves it null. Completing again without a prepare in
    // between therefore puts an empty specification under the key.
    if (!spec_) spec_ = std::make_unique<HxUtil::CCab>();
    auto holder = std::make_unique<CertSpecHolder>(spec_.release());
    workflow.put(kCertSpecKey, holder.release());
}

// --- results ---

void SelectAndAddCredentialsStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs<SelectAndAddCredentialsStep>(*this, visitor);
}
void SelectAndAddCredentialsStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs<const SelectAndAddCredentialsStep>(*this, visitor);
}

// The session is kept by pointer for unregistering later, so it must outlive this step.
RefreshResultsStep::RefreshResultsStep(HxUtil::MultiSession& observed) : observed_(&observed) {
    AddCredObserver(observed, this);
}

RefreshResultsStep::~RefreshResultsStep() {
    // An exception leaving a destructor would end the program, so a failure to unregister is
    // logged and absorbed.
    try {
        RemoveCredObserver(*observed_, this);
    } catch (...) {
        HxUtil::LogAbsorbed(kSource, __LINE__, "Unregistering a credential observer failed.");
    }
}

void RefreshResultsStep::AddResult(const Credential& credential) {
    // Just the certificate is kept, not the credential itself.
    results_.push_back(credential.GetCertificate());
}

namespace {
using ResultIter =
    HxUtil::CSTLIterator<const HxCrypt::CCert, std::vector<HxCrypt::CCert>::const_iterator>;
}

// The iterators run over the results_ vector, so a result added during the walk can invalidate
// them.
RefreshResultsStep::CertIterator RefreshResultsStep::CertificatesBegin() const {
    return CertIterator(new ResultIter(results_.cbegin()));
}
RefreshResultsStep::CertIterator RefreshResultsStep::CertificatesEnd() const {
    return CertIterator(new ResultIter(results_.cend()));
}

} // namespace HxPKI

// Credential discovery: the workflow that brings new digital IDs to the user.  It starts with
// one choice (find existing IDs at a place a provider offers, the roaming provider, a new
// self-signed ID at a provider's destination, or what refreshing every provider brings up),
// goes on with a choice of location or destination, and for a self-signed ID collects the
// certificate's specification.  Providers add their own steps behind their locations and
// destinations; the IDs found are recorded in the workflow's store.
#pragma once
#include <HxPKI/Credential.h>
#include <HxPKI/SPI.h>

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <HxUtil/HolderPtr.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Workflow.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace HxPKI {

class Context;

// Names in the workflow's store.
constexpr const char* kCredDiscoveryResultsKey = "HxPKI.CredDiscoveryResults";
constexpr const char* kCertSpecKey = "Orvane_CertSpec";
// The reason of a refresh that found nothing.
constexpr const char* kNoCredentialsFound = "NO_CREDENTIALS_FOUND";
constexpr const char* kRoamingProviderID = "Orvane_RoamingCredentialProvider";

// The discovery choices.
enum DiscoveryOption : uint32_t {
    kDiscoverNone = 0,
    kDiscoverAtLocation = 1,
    kDiscoverRoaming = 2,
    kDiscoverSelfSigned = 4,
    kDiscoverByRefresh = 8,
};

// A place where a provider looks for existing IDs.
class IFindLocation : public IFace {
public:
    // The location's kind; 3 unless the location says otherwise.
    virtual uint32_t GetKind() const { return 3; }
    // Appends the steps that search the location.
    virtual void StartWorkflow(HxUtil::Workflow& workflow) = 0;
};

// A place where a provider creates a new self-signed ID.
class ISelfSignedDestination : public IFace {
public:
    virtual void StartWorkflow(HxUtil::Workflow& workflow) = 0;
};

// The IDs a workflow found, in the order they were added.
class CredDiscoveryResults : public HxUtil::VirtualDestructor, public HxUtil::CPtrList<Credential> {
public:
    CredDiscoveryResults() : HxUtil::CPtrList<Credential>(true) {}
};

// The certificate specification as it travels in the store under kCertSpecKey.
using CertSpecHolder = HxUtil::VirtualHolderPtr<HxUtil::CCab>;

// The PKI context a workflow runs in; 0x10000001 when it has none.
Context& WorkflowContext(HxUtil::Workflow& workflow);

// Appends the first step of a discovery run.
void StartDiscoveryWorkflow(HxUtil::Workflow& workflow, bool selfSignedAllowed);
// Appends a copy of the credential to the results in the store (made when absent).
void AddDiscoveryResult(HxUtil::Workflow& workflow, const Credential& credential);

class ChooseDiscoveryWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    explicit ChooseDiscoveryWorkflowStep(bool selfSignedAllowed)
        : selfSignedAllowed_(selfSignedAllowed ? 1u : 0u) {}

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    // Finds the options the context's providers offer; a choice no longer offered is reset.
    void prepare(HxUtil::Workflow& workflow) override;
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;

    uint32_t GetOptions() const { return options_; }
    uint32_t GetChoice() const { return choice_; }
    void SetChoice(uint32_t choice) { choice_ = choice; }
    ICredProvider* GetRoamingProvider() const { return roaming_; }

private:
    uint32_t options_ = 0;
    uint32_t choice_ = 0;
    uint32_t selfSignedAllowed_;
    ICredProvider* roaming_ = nullptr;
};

// The choice among offers (find locations or self-signed destinations) of every provider.
// The list is gathered once per step; the selection starts at the first offer.
template <class Offer> class ChooseOfferStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    using Offers = HxUtil::CPtrList<Offer>;

    ChooseOfferStep() : selection_(offers_.RawEnd()) {}
    ChooseOfferStep(const ChooseOfferStep&) = delete;
    ChooseOfferStep& operator=(const ChooseOfferStep&) = delete;

    // Asks every provider of the context, in the context's order, when the list is empty.
    void prepare(HxUtil::Workflow& workflow) override;
    // Ready when an offer is selected.
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    // The selected offer appends its steps.
    void complete(HxUtil::Workflow& workflow) override;

    const Offers& GetOffers() const { return offers_; }
    size_t Count() const { return offers_.size(); }
    // The offer at the index; an index past the list selects nothing.
    void Select(size_t index);
    Offer* GetSelection() const;

protected:
    virtual void Gather(ICredProvider& provider, Context& context,
                        HxUtil::IOutputIterator<Offer*>& sink) = 0;

private:
    Offers offers_;
    typename Offers::iterator selection_;
};

class ChooseFindLocationStep : public ChooseOfferStep<IFindLocation> {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;

protected:
    void Gather(ICredProvider& provider, Context& context,
                HxUtil::IOutputIterator<IFindLocation*>& sink) override;
};

class ChooseSelfSignedDestinationStep : public ChooseOfferStep<ISelfSignedDestination> {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;

protected:
    void Gather(ICredProvider& provider, Context& context,
                HxUtil::IOutputIterator<ISelfSignedDestination*>& sink) override;
};

// Collects the new certificate's specification (the keys the self-signed builder reads);
// the user interface or the headless driver fills the cabinet between prepare and complete.
class CollectSelfSignedAttributesStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    CollectSelfSignedAttributesStep();
    ~CollectSelfSignedAttributesStep() override;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    // Takes the specification stored under kCertSpecKey, or starts an empty one.
    void prepare(HxUtil::Workflow& workflow) override;
    // Puts the specification back under kCertSpecKey; the step keeps none.
    void complete(HxUtil::Workflow& workflow) override;

    // Null after complete.
    HxUtil::CCab* GetCertSpec() const { return spec_.get(); }

private:
    std::unique_ptr<HxUtil::CCab> spec_;
};

// A step that shows the certificates of the IDs it adds or found.
class SelectAndAddCredentialsStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    using CertIterator = HxUtil::CIterator<const HxCrypt::CCert>;

    // Both Accept forms visit as SelectAndAddCredentialsStep, whatever the subclass.
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual CertIterator CertificatesBegin() const = 0;
    virtual CertIterator CertificatesEnd() const = 0;
    // Leaving IDs out is not offered: both do nothing.
    virtual void Exclude(const CertIterator&) {}
    virtual void Include(const CertIterator&) {}
};

// Records the certificate of every credential announced as added while it lives; it is a
// credential observer of the context for exactly that long.
class RefreshResultsStep : public SelectAndAddCredentialsStep, public ICredObserver {
public:
    explicit RefreshResultsStep(HxUtil::MultiSession& observed);
    ~RefreshResultsStep() override;
    RefreshResultsStep(const RefreshResultsStep&) = delete;
    RefreshResultsStep& operator=(const RefreshResultsStep&) = delete;

    CertIterator CertificatesBegin() const override;
    CertIterator CertificatesEnd() const override;
    void AddResult(const Credential& credential);
    void CredentialAdded(const Credential& credential) override { AddResult(credential); }
    size_t Count() const { return results_.size(); }

private:
    HxUtil::MultiSession* observed_;
    std::vector<HxCrypt::CCert> results_;
};

} // namespace HxPKI

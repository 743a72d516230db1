// The roaming provider's discovery steps: the server address and friendly name of a new
// account with the start of its login, and the finish that shows the account's certificates
// (or its enrollment page) and keeps the account; and the headless forms of these steps and
// of the PLAIN login step for a run without a user interface.
#pragma once
#include "RC/RCCredentialProvider.h"

#include <HxPKI/Discovery.h>
#include <HxUtil/Text.h>
#include <HxUtil/Workflow.h>

#include <memory>
#include <vector>

namespace RC {

inline constexpr const char* kNewAccountKey = "Orvane_NewRCServerAccount";
inline constexpr const char* kReasonEmptyURL = "EMPTY_URL";
inline constexpr const char* kReasonNameDupe = "NAME_DUPE";
inline constexpr const char* kReasonOtherError = "OTHER_ERR";

class GetNewServerURLStep : public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override { HxUtil::AcceptAs<GetNewServerURLStep>(*this, visitor); }
    void Accept(HxUtil::BaseVisitor& visitor) const override {
        HxUtil::AcceptAs<const GetNewServerURLStep>(*this, visitor);
    }
    virtual void SetServerURL(const HxUtil::CText& url) = 0;
    virtual void SetFriendlyName(const HxUtil::CText& name) = 0;
    virtual HxUtil::CText GetServerURL() const = 0;
    virtual HxUtil::CText GetFriendlyName() const = 0;
};

class GetNewServerURLStepImpl : public HxUtil::CBase, public GetNewServerURLStep {
public:
    GetNewServerURLStepImpl() = default;
    ~GetNewServerURLStepImpl() override;
    // "RCURL" and "RCNAME" of the workflow, else the default server for a session without accounts.
    void prepare(HxUtil::Workflow& workflow) override;
    bool requiresInteraction() override { return HxUtil::IsEmpty(serverURL_); }
    // Makes the account and starts its login; the account goes into the workflow.
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    void SetServerURL(const HxUtil::CText& url) override { serverURL_ = url; }
    void SetFriendlyName(const HxUtil::CText& name) override { friendlyName_ = name; }
    HxUtil::CText GetServerURL() const override { return serverURL_; }
    HxUtil::CText GetFriendlyName() const override { return friendlyName_; }

private:
    HxUtil::CText serverURL_;
    HxUtil::CText friendlyName_;
    std::unique_ptr<HxPKI::LoginHandle> loginHandle_;
};

class FinishCredentialDiscoveryStep : public HxPKI::SelectAndAddCredentialsStep {
public:
    // As this class when the visitor knows it, else as the shown list of certificates.
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual bool IsNotEnrolled() const = 0;
    virtual bool Refresh() = 0;
    virtual HxUtil::CText GetEnrollURL() const = 0;
};

class FinishCredentialDiscoveryStepImpl : public FinishCredentialDiscoveryStep {
public:
    void prepare(HxUtil::Workflow& workflow) override;
    bool requiresInteraction() override { return notEnrolled_; }
    void complete(HxUtil::Workflow& workflow) override;
    CertIterator CertificatesBegin() const override;
    CertIterator CertificatesEnd() const override;
    bool IsNotEnrolled() const override { return notEnrolled_; }
    // Until a refresh finds the account enrolled; returns the not-enrolled flag.
    bool Refresh() override;
    HxUtil::CText GetEnrollURL() const override { return enrollURL_; }

private:
    RCPAccount* account_ = nullptr;
    std::vector<HxCrypt::CCert> certificates_;
    HxUtil::CText enrollURL_;
    bool notEnrolled_ = true;
};

// The headless forms of the server-address and PLAIN login steps ("cURI", "cUserId",
// "cPassword"), for the headless workflow driver.
void RegisterHeadlessSteps();

} // namespace RC

// What the roaming login pages need of the roaming-credential and authentication libraries.
// The login steps (PLAIN, questions and answers, the enrolment choice), the SASL exchange of
// the login in progress and the server's presentation data ("RC_AuthExtraInfo" in the
// exchange's cabinet) are the login library's own, and so is the ArcotID step.  The
// server-address step belongs to a library not here yet: the pages see it through the
// interface below, which tests implement.
#pragma once
#include <HxAuth/ArcotID.h>
#include <HxAuth/Mechanisms.h>
#include <HxAuth/QnASteps.h>
#include <HxAuth/SASL.h>
#include <HxCrypt/Cert.h>
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Text.h>
#include <HxUtil/Workflow.h>
#include <RC/AuthExtraInfo.h>

#include <string>
#include <vector>

namespace RC {
// The pages' own view of a step whose library is not here yet.
inline namespace pages {

class GetNewServerURLStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& v) override { HxUtil::AcceptAs<GetNewServerURLStep>(*this, v); }
    void Accept(HxUtil::BaseVisitor& v) const override {
        HxUtil::AcceptAs<const GetNewServerURLStep>(*this, v);
    }
    virtual HxUtil::CText getURL() const = 0;
    virtual HxUtil::CText getFriendlyName() const = 0;
    virtual void setURL(const HxUtil::IConstText& url) = 0;
    virtual void setFriendlyName(const HxUtil::IConstText& name) = 0;
};

// Reasons the server-address step refuses.
constexpr const char* kReasonEmptyURL = "EMPTY_URL";
constexpr const char* kReasonNameDupe = "NAME_DUPE";

} // namespace pages
} // namespace RC

namespace HxAuth {
inline namespace pages {

constexpr const char* kReasonArcotIDRenewed = "ArcotIDRenewed";

constexpr const char* kReasonMore = "MORE";

} // namespace pages
} // namespace HxAuth

// What the roaming login pages need of the roaming-credential and authentication libraries.
// The login steps (PLAIN, questions and answers, the enrolment choice), the SASL exchange of
// the login in progress and the server's presentation data ("RC_AuthExtraInfo" in the
// exchange's cabinet) are the login library's own.  The server-address step and the ArcotID
// step belong to libraries not here yet: the pages see them through the interfaces below,
// which tests implement.
#pragma once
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

// The choice of an ArcotID soft-token ID and its password; IDs are picked up or renewed
// from the server.
class ArcotIDWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& v) override {
        HxUtil::AcceptAs<ArcotIDWorkflowStep>(*this, v);
    }
    void Accept(HxUtil::BaseVisitor& v) const override {
        HxUtil::AcceptAs<const ArcotIDWorkflowStep>(*this, v);
    }
    virtual HxUtil::CText getSelectedID() const = 0;
    virtual bool hasIDChoice() const = 0;
    virtual bool canPickUpID() const = 0;
    virtual bool canShowCertificate() const = 0;
    // The reason of the login, empty for none.
    virtual HxUtil::CText getMessage() const = 0;
    // The certificate of the selected ID.
    virtual HxCrypt::CCert getCertificate() const = 0;
    // The display names of the IDs, in order.
    virtual std::vector<HxUtil::CText> getIDs() const = 0;
    virtual void setSelectedID(const HxUtil::IConstText& name) = 0;
    virtual void setPassword(const HxUtil::IConstText& password) = 0;
    // Picks up a new ID (pickUp) or renews the named one; true when one was obtained.
    virtual bool pickUpOrRenewID(const HxUtil::IConstText& name, HxUtil::Workflow& workflow,
                                 bool pickUp) = 0;
};
constexpr const char* kReasonArcotIDRenewed = "ArcotIDRenewed";

constexpr const char* kReasonMore = "MORE";

} // namespace pages
} // namespace HxAuth

// What the roaming login pages need of the roaming-credential and authentication libraries:
// the server-address step, the plain-login step, the SASL exchange of the login in progress
// (found in the workflow's store) with its property cabinet, and the server's presentation
// data kept in that cabinet under "RC_AuthExtraInfo".  The libraries implement the steps;
// until then tests put in steps of their own.
#pragma once
#include <HxCrypt/Cert.h>
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Text.h>
#include <HxUtil/VirtualDestructor.h>
#include <HxUtil/Workflow.h>

#include <string>
#include <vector>

namespace RC {
// The pages' own view of the steps, apart from the login library's classes of these names.
inline namespace pages {

// The signing server's presentation data for its login pages.
class AuthExtraInfo : public HxUtil::VirtualDestructor {
public:
    AuthExtraInfo() : imageData(64, 64) {}
    AuthExtraInfo(const AuthExtraInfo&) = default;
    AuthExtraInfo& operator=(const AuthExtraInfo&) = default;

    HxUtil::CText enrollmentURL, authServerURL, authURL, authServerHost, imageFormat;
    HxUtil::CMemBlob imageData;
    HxUtil::CText headerText, managementURL;
};
constexpr const char* kAuthExtraInfoKey = "RC_AuthExtraInfo";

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

// The login conversation in progress, as its pages read it: its property cabinet.
class SASLExchange : public HxUtil::VirtualDestructor {
public:
    HxUtil::CCab& Properties() { return properties_; }
    // The exchange kept in the workflow's store, or null.
    static SASLExchange* FromCab(HxUtil::Workflow& workflow) {
        return dynamic_cast<SASLExchange*>(workflow.find("HXAUTH_SASL_EXCHANGE"));
    }

private:
    HxUtil::CCab properties_;
};

class PlainAuthWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& v) override {
        HxUtil::AcceptAs<PlainAuthWorkflowStep>(*this, v);
    }
    void Accept(HxUtil::BaseVisitor& v) const override {
        HxUtil::AcceptAs<const PlainAuthWorkflowStep>(*this, v);
    }
    virtual void setUserName(const HxUtil::IConstText& user) = 0;
    // The password stays in the step's wiped buffers.
    virtual void setPassword(const HxUtil::IConstText& password) = 0;
};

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

// One question of a question-and-answer login.
class OneQnA {
public:
    virtual ~OneQnA() = default;
    virtual HxUtil::CText getQuestion() const = 0;
    // The answer is known in advance and may not be changed.
    virtual bool isFixed() const = 0;
    virtual void setAnswer(const HxUtil::IConstText& answer) = 0;
    virtual HxUtil::CText getAnswer() const = 0;
};

// The server's questions; validate answers "MORE" when it has further ones.
class QnAWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& v) override { HxUtil::AcceptAs<QnAWorkflowStep>(*this, v); }
    void Accept(HxUtil::BaseVisitor& v) const override {
        HxUtil::AcceptAs<const QnAWorkflowStep>(*this, v);
    }
    virtual std::string getHeader() const = 0; // 8-bit texts of the server
    virtual std::string getFooter() const = 0;
    // The questions in order, owned by the step.
    virtual std::vector<OneQnA*> getQuestions() = 0;
    virtual void clearQuestions() = 0;
};
constexpr const char* kReasonMore = "MORE";

// Enrol on the server's web page, or go on at once.
class QnAEnrollChoiceWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& v) override {
        HxUtil::AcceptAs<QnAEnrollChoiceWorkflowStep>(*this, v);
    }
    void Accept(HxUtil::BaseVisitor& v) const override {
        HxUtil::AcceptAs<const QnAEnrollChoiceWorkflowStep>(*this, v);
    }
};

} // namespace pages
} // namespace HxAuth

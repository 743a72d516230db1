// The SASL mechanisms of the roaming client: "PLAIN", "Tqrv-QnA" and "Tqrv-Kerberos", and the
// workflow step through which the user gives a PLAIN login's name and password.
#pragma once
#include <HxAuth/SASL.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/SecretBytes.h>

namespace HxAuth {

class PlainAuthMechanism : public HxUtil::CBase, public ISASLMechanism {
public:
    const char* GetID() const override { return "PLAIN"; }
    bool NeedsChallenge(const SASLExchange&) override { return false; }
    int32_t CanAuthenticateSilently(SASLExchange&) override { return 0; }
    void AuthenticateSilently(SASLExchange&) override {}
    // A "principal" record of this mechanism that names a principal.
    bool HasCredentials(SASLExchange& exchange) override;
    // Sends the PLAIN message of the recorded principal and the secret.
    void Respond(SASLExchange& exchange, const HxUtil::IConstText& secret) override;
    bool IsXmlPayload() const override { return false; }
    bool CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow) override;

    // authorization id, 0x00, principal, 0x00, password, each as UTF-8, no terminator.
    static HxUtil::SecretBytes BuildMessage(const HxUtil::IConstText& authorizationId,
                                            const HxUtil::IConstText& principal,
                                            const HxUtil::IConstText& password);
    static HxUtil::SecretBytes BuildMessage(const HxUtil::IConstText& authorizationId,
                                            const HxUtil::IConstText& principal,
                                            const HxCrypt::CSecData& password);
};

class QnAAuthMechanism : public ISASLMechanism {
public:
    const char* GetID() const override { return "Tqrv-QnA"; }
    // True unless the latest step continued with a challenge.
    bool NeedsChallenge(const SASLExchange& exchange) override;
    int32_t CanAuthenticateSilently(SASLExchange&) override { return 0; }
    void AuthenticateSilently(SASLExchange&) override {}
    bool IsXmlPayload() const override { return true; }
    // The enrolment choice when the server offers enrolment, else the question step.
    bool CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow) override;
};

// Kerberos without the user; the token primitives here produce empty tokens, for a platform
// that has Kerberos to replace.
class TqrvKerberosAuthMechanism : public ISASLMechanism {
public:
    explicit TqrvKerberosAuthMechanism(const HxUtil::STLBasicString& servicePrincipal)
        : servicePrincipal_(servicePrincipal) {}
    const char* GetID() const override { return "Tqrv-Kerberos"; }
    bool NeedsChallenge(const SASLExchange&) override { return servicePrincipal_.empty(); }
    int32_t CanAuthenticateSilently(SASLExchange&) override { return IsAvailable(); }
    // The Kerberos loop, at most kMaxRounds token steps after the first.
    void AuthenticateSilently(SASLExchange& exchange) override;
    bool IsXmlPayload() const override { return false; }
    bool CreateSteps(SASLExchange&, HxUtil::Workflow&) override { return true; }

    virtual int32_t IsAvailable() { return 1; }
    virtual void* CreateContext() { return new int(0); }
    virtual HxUtil::CMemBlob InitialToken(const HxUtil::STLBasicString&, void*) { return {}; }
    virtual HxUtil::CMemBlob NextToken(const HxUtil::STLBasicString&, const HxUtil::CMemBlob&, void*) { return {}; }
    virtual void ReleaseContext(void* context) { delete static_cast<int*>(context); }

    const HxUtil::STLBasicString& ServicePrincipal() const { return servicePrincipal_; }
    // A server that answers Continue for ever gets no more than this many further tokens.
    static constexpr int kMaxRounds = 16;

private:
    HxUtil::STLBasicString servicePrincipal_;
};

class PlainAuthWorkflowStep : public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual void SetPrincipal(const HxUtil::CText& principal) = 0;
    virtual void SetAuthorizationId(const HxUtil::CText& authorizationId) = 0;
    // The password is kept masked; the text given is the caller's to clear.
    virtual void SetPassword(const HxUtil::CText& password) = 0;
};

class PlainAuthWorkflowStepImpl : public HxUtil::CBase, public PlainAuthWorkflowStep {
public:
    void SetPrincipal(const HxUtil::CText& principal) override { principal_ = principal; }
    void SetAuthorizationId(const HxUtil::CText& id) override { authorizationId_ = id; }
    void SetPassword(const HxUtil::CText& password) override;
    bool isValid(HxUtil::Workflow&) override { return false; }
    void prepare(HxUtil::Workflow&) override;
    // Sends the PLAIN message: 1 when the login succeeded, 0 (nothing sent) without a name or
    // password; a refusal throws the server's fault after restarting the exchange.
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;

private:
    HxUtil::CText principal_;
    HxUtil::CText authorizationId_;
    HxCrypt::CSecData password_;
};

// The "principal" record of an exchange's cabinet.
void RecordPrincipal(HxUtil::CCab& properties, const char* mechanism, const HxUtil::IConstText& principal);

} // namespace HxAuth

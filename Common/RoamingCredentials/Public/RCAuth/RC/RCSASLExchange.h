// The SASL exchange with a signing server: every step is one SASLAuthenticate call, and every
// answer is checked against the protocol before the engine and the mechanisms read it.
#pragma once
#include <HxAuth/SASL.h>
#include <HxUtil/PImpl.h>

#include "RC/SoapTypes.h"

namespace RC {

class SASLCrednChal;
class SecurityToken;

class RCSASLExchangeImpl : public HxUtil::CBase {
public:
    RCSASLExchangeImpl(soap* mainContext, soap* utilityContext, const RCString& serverURL)
        : mainContext(mainContext), utilityContext(utilityContext), serverURL(serverURL) {}
    virtual ~RCSASLExchangeImpl() = default;
    soap* mainContext;
    soap* utilityContext;
    RCString serverURL;
    RCString sessionId;
};

class RCSASLExchange : public HxAuth::SASLExchange, public HxUtil::PImpl<RCSASLExchangeImpl> {
public:
    // The call travels over mainContext ("main_SOAP"); messages are built in utilityContext.
    RCSASLExchange(soap* mainContext, soap* utilityContext, const RCString& serverURL,
                   const HxUtil::CCab& properties);
    ~RCSASLExchange() override;

    HxAuth::SASLExchange* CreateExchange(const HxUtil::CCab& properties, const RCString& serverURL) override;
    void DoStep(const HxAuth::SASLStepRequest& request, HxAuth::SASLStepResult& result) override;
    void DoAbort() override;
    void DoReset() override;

    const RCString& SessionId() const { return get()->sessionId; }

    // "OK", "Continue", "Abort"; any other text: SoapException code 5 "Status".
    static HxAuth::SASLStatus StatusFromText(const RCString& text);
    static HxUtil::CMemBlob ChallengeData(soap* context, const SASLCrednChal& challenge);
    // The token as the XML of tqrv:SecurityToken: the received element's own bytes when the
    // context is reading an answer (RC/XmlCut.h), else the token written anew.
    static HxUtil::CMemBlob TokenXml(soap* context, SecurityToken& token);
};

} // namespace RC

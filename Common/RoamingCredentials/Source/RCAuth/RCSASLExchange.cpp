// The SASLAuthenticate exchange with a signing server.
#include "RC/RCSASLExchange.h"

#include "RC/SASL.h"
#include "RC/SoapContext.h"
#include "RC/SoapErrors.h"
#include "RC/XmlCut.h"

#include <HxUtil/SecretBytes.h>

namespace RC {

namespace {

constexpr const char* kFile = "RCSASLExchange";
constexpr const char* kAction = "urn:orvane:names:tarvix:tqrv";
constexpr const char* kTqrvNamespace = "urn:orvane:names:tarvix:tqrv";

HxAuth::AuthError ErrorOf(const Error& e) {
    HxAuth::AuthError out;
    out.code = HxAuth::AuthException::CodeOfFault(e.GetCode().c_str());
    out.reason = HxUtil::CText(e.GetReason().Str());
    out.url = e.GetURL().Str();
    return out;
}

// Wipes the credentials sent: the step's own, the message's, and what the message wrote.
class SentCredentials {
public:
    SentCredentials(SASLCrednChal* own, SASLRequest* request) : own_(own), request_(request) {}
    ~SentCredentials() {
        if (own_) own_->Wipe();
        if (request_) request_->WipeCredentials();
    }

private:
    SASLCrednChal* own_;
    SASLRequest* request_;
};

} // namespace

RCSASLExchange::RCSASLExchange(soap* mainContext, soap* utilityContext, const RCString& serverURL,
                               const HxUtil::CCab& properties)
    : HxAuth::SASLExchange(properties),
      HxUtil::PImpl<RCSASLExchangeImpl>(HxUtil::HostNew<RCSASLExchangeImpl>(mainContext, utilityContext, serverURL)) {}

RCSASLExchange::~RCSASLExchange() = default;

HxAuth::SASLExchange* RCSASLExchange::CreateExchange(const HxUtil::CCab& properties, const RCString& serverURL) {
    return new RCSASLExchange(get()->mainContext, get()->utilityContext, serverURL, properties);
}

void RCSASLExchange::DoAbort() {
    get()->sessionId = RCString();
}

void RCSASLExchange::DoReset() {
    get()->sessionId = RCString();
}

HxAuth::SASLStatus RCSASLExchange::StatusFromText(const RCString& text) {
    if (text == RCString("OK")) return HxAuth::OK;
    if (text == RCString("Continue")) return HxAuth::Continue;
    if (text == RCString("Abort")) return HxAuth::Abort;
    throw SoapExceptionImpl(nullptr, SOAP_SYNTAX_ERROR, "Status", kFile, 190);
}

HxUtil::CMemBlob RCSASLExchange::ChallengeData(soap* context, const SASLCrednChal& challenge) {
    if (challenge.GetBase64().Size()) return challenge.GetBase64();
    if (const AnyType* xml = challenge.GetXml()) {
        if (const QnAChallenge* qna = xml->GetQnAChallenge()) {
            QnAChallenge copy(*qna);
            return WriteSoapXml(context, copy.ToSoap(), "tqrv:QnAChallenge");
        }
        if (const ArcotIDChallenge* arcot = xml->GetArcotIDChallenge()) {
            ArcotIDChallenge copy(*arcot);
            return WriteSoapXml(context, copy.ToSoap(), "tqrv:ArcotIDChallenge");
        }
    }
    return {};
}

HxUtil::CMemBlob RCSASLExchange::TokenXml(soap* context, SecurityToken& token) {
    if (const HxUtil::IConstMem* source = ReadSource(context)) {
        std::string_view text(reinterpret_cast<const char*>(source->Data()), source->Size());
        HxUtil::CMemBlob cut = CutElement(text, kTqrvNamespace, "SecurityToken");
        if (cut.Size()) return cut;
    }
    return WriteSoapXml(context, token.ToSoap(), "tqrv:SecurityToken");
}

void RCSASLExchange::DoStep(const HxAuth::SASLStepRequest& request, HxAuth::SASLStepResult& result) {
    RCSASLExchangeImpl& d = *get();
    soap* c = d.utilityContext;
    HxUtil::CMemBlob data(request.data);
    std::unique_ptr<SASLCrednChal> credentials;
    if (data.Size()) {
        if (!GetMechanism()) return;
        if (GetMechanism()->IsXmlPayload()) {
            std::string_view xml = WithoutXmlDeclaration(
                std::string_view(reinterpret_cast<const char*>(data.Data()), data.Size()));
            xml = xml.substr(0, xml.find('\0'));
            std::string text(xml);
            AnyType payload(c, RCString(text));
            std::fill(text.begin(), text.end(), '\0');
            credentials = std::make_unique<SASLCrednChal>(c, nullptr, &payload);
            WipeShared(HxUtil::CConstMem(payload.GetRawXml().c_str(), payload.GetRawXml().Length()));
        } else {
            credentials = std::make_unique<SASLCrednChal>(c, &data, nullptr);
        }
    }
    HxUtil::STLBasicString names;
    for (const HxUtil::STLBasicString& n : request.mechanisms) {
        if (!names.empty()) names += ' ';
        names += n;
    }
    SASLRequest message(c, credentials.get(), RCString(names), d.sessionId);
    SentCredentials wipe(credentials.get(), &message);
    _tqrv__SASLResponse* generated = SoapNew(c, soap_new__tqrv__SASLResponse);
    KeepingAnswers keep(d.mainContext);
    int rc = soap_call___tqrv__SASLAuthenticate(d.mainContext, d.serverURL.c_str(), kAction, message.ToSoap(),
                                                generated);
    HxUtil::CMemBlob body = keep.Take();
    struct WipeBody {
        HxUtil::CMemBlob& b;
        ~WipeBody() { WipeShared(b); }
    } wipeBody{body};
    if (rc != SOAP_OK) ThrowSoapError(d.mainContext, rc, kFile, 201);

    // An answer naming no mechanism is a protocol fault unless it reports an error; the check
    // comes before the message's own, which would call it a malformed message.
    if (generated->mechanisms.empty() && !generated->Error) throw RCClientExceptionImpl(0, kFile, 257);
    ReadingFrom reading(c, body);
    SASLResponse response(c, generated);
    if (!d.sessionId.IsEmpty() && !(d.sessionId == response.GetSessionId()))
        throw RCClientExceptionImpl(1, kFile, 234);
    d.sessionId = response.GetSessionId();
    const RCString& named = response.GetMechanisms();
    if (!named.IsEmpty()) result.mechanisms.push_back(named.Str());
    result.status = StatusFromText(response.GetStatus());
    if (const SASLCrednChal* challenge = response.GetSASLChallenge();
        challenge && (challenge->GetBase64().Size() || challenge->GetXml()))
        result.challenge = ChallengeData(c, *challenge);
    if (response.GetSecurityToken()) {
        SecurityToken token(*response.GetSecurityToken());
        result.token = TokenXml(c, token);
    }
    if (const Error* error = response.GetError()) result.error = ErrorOf(*error);
    if (!named.IsEmpty()) {
        bool offered = false;
        for (const HxUtil::STLBasicString& n : request.mechanisms) offered = offered || n == named.Str();
        if (!offered) throw RCClientExceptionImpl(5, kFile, 246);
    } else {
        result.status = HxAuth::Abort;
        if (!response.GetError()) throw RCClientExceptionImpl(0, kFile, 257);
    }
    if (result.challenge.Size() && result.status != HxAuth::Continue) throw RCClientExceptionImpl(3, kFile, 262);
    if (result.token.Size() && (result.status == HxAuth::Abort || result.status == HxAuth::Continue))
        throw RCClientExceptionImpl(2, kFile, 268);
    // An error with OK is reported as such: a token cannot come with an error, so checking the
    // missing token first would leave this case unreachable.
    if (result.status == HxAuth::OK && response.GetError()) throw RCClientExceptionImpl(4, kFile, 275);
    if (result.status == HxAuth::OK && !result.token.Size()) throw RCClientExceptionImpl(2, kFile, 271);
    if (result.status == HxAuth::Abort) DoAbort();
}

} // namespace RC

// The enrollment registry, HTML-form enrollment and the enrollment-page lookup.
#include "RC/RCEnroll.h"

#include "RC/RCServerProxy.h"

#include <RC/SoapContext.h>
#include <RC/SoapErrors.h>

namespace RC {

namespace {

// Keeps a map from enrollment type names to creation functions and supplies the HTML-form handler
// that is registered in it. A handler's Start opens a conversation with the server and keeps its
// session id and page address; Poll sends that id again and reports whether the enrollment goes
// on, is done or was aborted. Both run through Guarded, which settles what callers see of a
// failure. LookUpEnrollURL joins the two halves: it goes through the server's enrollment entries
// and starts a registered handler to learn its page.
constexpr const char* kFile = "RCEnroll";
constexpr uint32_t kEnrollFailure = 0x21000038;
constexpr uint32_t kCancelled = 0x10000014;

EnrollFactory* gEnrollFactory = nullptr;

// Runs a step of the conversation: the user's cancel is Aborted, every failure the
// enrollment's own code with the reason below it.
template <class F> EnrollState Guarded(F step, int32_t line) {
    try {
        return step();
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancelled) return Aborted;
        HxUtil::ThrowChained(kEnrollFailure, kFile, line, e);
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(kEnrollFailure, kFile, line, e);
    } catch (...) {
        throw HxUtil::SimpleException(kEnrollFailure, kFile, line);
    }
}

// Never returns, which lets DoStart use form after its null test without another branch.
[[noreturn]] void Refuse(int32_t reason, int32_t line) {
    throw HTMLFormEnrollExceptionImpl(kFile, line, reason);
}

enum Reason : int32_t { kBadChallenge = 0, kBadFirstStatus = 1, kUnexpectedToken = 2, kSessionMismatch = 3 };

} // namespace

EnrollFactory& EnrollFactory::Instance() {
    if (!gEnrollFactory) gEnrollFactory = new EnrollFactory(); // lives until the process ends
    return *gEnrollFactory;
}

void EnrollFactory::Init() {
    Instance();
    HTMLEnrollHandler::Register();
}

void EnrollFactory::Register(const HxUtil::STLBasicString& name, EnrollCreateFn create) {
    // emplace leaves an existing entry alone, so the first function registered for a name stays
    // and a repeated Init changes nothing.
    Instance().creators_.emplace(std::string(name.data(), name.size()), create);
}

bool EnrollFactory::IsRegistered(const HxUtil::STLBasicString& name) {
    return Instance().creators_.count(std::string(name.data(), name.size())) != 0;
}

std::unique_ptr<IEnroll> EnrollFactory::Create(HxPKI::Context& context, const HxUtil::STLBasicString& name,
                                               const HxPKI::URL& server) {
    auto found = Instance().creators_.find(std::string(name.data(), name.size()));
    if (found == Instance().creators_.end()) throw HxUtil::SimpleException(0x22000035, kFile, 120);
    std::unique_ptr<IEnroll> made;
    found->second(made, context, name, server);
    return made;
}

HTMLEnrollHandler::HTMLEnrollHandler(HxPKI::Context& context, const HxUtil::STLBasicString& mechanism,
                                     const HxPKI::URL& server)
    : context_(&context), mechanism_(mechanism), server_(server) {}

// The SOAP context pointers are copied as pointers, so a clone shares both contexts and carries
// the same session id.
HTMLEnrollHandler::HTMLEnrollHandler(const HTMLEnrollHandler& other)
    : HxUtil::CBase(), IEnroll(), context_(other.context_), main_(other.main_), utility_(other.utility_),
      mechanism_(other.mechanism_), server_(other.server_), sessionId_(other.sessionId_), pageURL_(other.pageURL_),
      inBand_(other.inBand_), state_(other.state_), token_(other.token_) {}

HTMLEnrollHandler* HTMLEnrollHandler::Clone() const {
    return new HTMLEnrollHandler(*this);
}

void HTMLEnrollHandler::Register() {
    EnrollFactory::Register(kHTMLFormsEnrollment, &HTMLEnrollHandler::Create);
}

void HTMLEnrollHandler::Create(std::unique_ptr<IEnroll>& result, HxPKI::Context& context,
                               const HxUtil::STLBasicString& name, const HxPKI::URL& server) {
    result.reset(new HTMLEnrollHandler(context, name, server));
}

EnrollResponse HTMLEnrollHandler::Exchange(const HxUtil::STLBasicString& sessionId) {
    // Request and answer are built in the utility context while the call itself runs over the main
    // one; DoStart must have set both pointers.
    EnrollRequest request(utility_, nullptr, sessionId);
    _tqrv__EnrollResponse* answer = SoapNew(utility_, soap_new__tqrv__EnrollResponse);
    HxUtil::STLBasicString endpoint = server_.GetText();
    int rc = soap_call___tqrv__Enroll(main_, endpoint.c_str(), kServerAction, request.ToSoap(), answer);
    if (rc != SOAP_OK) ThrowSoapError(main_, rc, kFile, 200);
    return EnrollResponse(utility_, answer);
}

EnrollState HTMLEnrollHandler::Start() {
    inBand_ = 0;
    sessionId_.clear();
    pageURL_.clear();
    // Set before the attempt: if DoStart throws, the assignment below never happens and the
    // handler is left Aborted, with no session id from an earlier run.
    state_ = Aborted;
    token_.reset();
    return state_ = Guarded([&] { return DoStart(); }, 300);
}

EnrollState HTMLEnrollHandler::DoStart() {
    main_ = GetSoapContext(*context_, "main_SOAP", 1);
    utility_ = GetSoapContext(*context_, "utility_SOAP", 0);
    EnrollResponse response = Exchange(HxUtil::STLBasicString());
    // A reported error is raised before the other checks, so that its details are not hidden by a
    // complaint about a missing challenge.
    if (const Error* error = response.GetError()) throw RCServerExceptionImpl(*error, kFile, 320);
    const AnyType* challenge = response.GetEnrollChallenge();
    const HTMLEnroll* form = challenge ? challenge->GetHTMLFormEnrollChallenge() : nullptr;
    if (!form) Refuse(kBadChallenge, 324);
    if (response.GetStatus() != "Continue") Refuse(kBadFirstStatus, 326);
    if (response.GetEnrollToken()) Refuse(kUnexpectedToken, 328);
    // Stored only after the checks above have passed, so a refused reply leaves the id empty and
    // DoPoll will not run with it.
    sessionId_ = response.GetSessionId();
    pageURL_ = form->GetURL();
    inBand_ = form->GetInBandEnroll() ? 1 : 0;
    EndSoapContext(main_);
    EndSoapContext(utility_);
    return inBand_ ? ContinueInBand : ContinueOutOfBand;
}

EnrollState HTMLEnrollHandler::Poll() {
    // When DoPoll throws, state_ keeps the value it had before.
    return state_ = Guarded([&] { return DoPoll(); }, 400);
}

EnrollState HTMLEnrollHandler::DoPoll() {
    if (!main_ || sessionId_.empty()) throw HxUtil::SimpleException(0x10000001, kFile, 410);
    // An earlier token must not outlive a reply that brings none.
    token_.reset();
    EnrollResponse response = Exchange(sessionId_);
    if (const Error* error = response.GetError()) throw RCServerExceptionImpl(*error, kFile, 420);
    if (response.GetSessionId() != sessionId_) Refuse(kSessionMismatch, 422);
    // The challenge belongs to the first reply alone; a later one is refused.
    if (response.GetEnrollChallenge()) Refuse(kBadChallenge, 424);
    EnrollState next;
    const HxUtil::STLBasicString& status = response.GetStatus();
    if (status == "OK") {
        next = Done;
        // The token is optional: Done without one is accepted.
        if (response.GetEnrollToken()) token_.reset(new SecurityToken(*response.GetEnrollToken()));
    } else if (status == "Continue") {
        next = inBand_ ? ContinueInBand : ContinueOutOfBand;
    } else if (status == "Abort") {
        next = Aborted;
    } else {
        throw SoapExceptionImpl(main_, SOAP_SYNTAX_ERROR, "Status", kFile, 440);
    }
    EndSoapContext(main_);
    EndSoapContext(utility_);
    return next;
}

HxUtil::STLBasicString LookUpEnrollURL(HxPKI::Context& context, RCServerProxy& proxy) {
    const ServerConfigResponse& config = proxy.GetServerConfig(nullptr);
    // The server's order decides. With three entries, the first of an unregistered type, the
    // second throwing in Start and the third starting, the third's page is returned; when no entry
    // gets that far the result is empty. A failure of GetServerConfig lies outside the try and
    // reaches the caller.
    for (const EnrollServerConfig& entry : config.GetEnrollServers()) {
        if (!EnrollFactory::IsRegistered(entry.GetType().Str())) continue;
        try {
            std::unique_ptr<IEnroll> mechanism =
                EnrollFactory::Create(context, entry.GetType().Str(), HxPKI::URL(entry.GetURL().c_str()));
            mechanism->Start();
            return mechanism->GetEnrollURL();
        } catch (...) {
            // A mechanism that cannot start, whatever it raises, leaves the next entry to try.
        }
    }
    return HxUtil::STLBasicString();
}

} // namespace RC

// The roaming exceptions: kinds, fault codes, copies and comparisons.
#include "RC/SoapErrors.h"

#include "RC/Error.h"

#include <cstdio>
#include <cstring>

namespace RC {

namespace {

// Builds the roaming exceptions from gSOAP error codes, fault names and received faults, and lets
// them be copied, compared and visited. Library errors are reduced to a kind by KindOf, while
// server faults get a code from CodeOf, which is the position of the name in this table.
// Reordering or inserting names therefore changes the codes. Each Matches compares what identifies
// the error and leaves out the file and line where it was thrown.
constexpr const char* kFaultNames[] = {
    "Tqrv:MalformedRequest",      "Tqrv:ProtocolVersionNotSupported",
    "Tqrv:LanguageNotSupported",  "Tqrv:ServerConfigRequestError",
    "Tqrv:InvalidSessionId",      "Tqrv:AuthMechNotAccepted",
    "Tqrv:InvalidCredentials",    "Tqrv:AuthMechSpecificError",
    "Tqrv:AuthInfoMissing",       "Tqrv:FreshAuthenticationRequired",
    "Tqrv:UserNotAuthorized",     "Tqrv:UserIdMismatch",
    "Tqrv:ReissuedCredential",    "Tqrv:CredTypeNotSupported",
    "Tqrv:CorruptedCredential",   "Tqrv:NotEnrolled",
    "Tqrv:CredentialNotFound",    "Tqrv:MultipleCredentialsFound",
    "Tqrv:UnsupportedSignatureType", "Tqrv:UnsupportedDigestAlgorithm",
    "Tqrv:MetaDataProcessing",    "Tqrv:TimestampUnsupported",
    "Tqrv:RevInfoUnsupported",    "Tqrv:UnsupportedOption",
    "Tqrv:TemporaryError",        "Tqrv:InternalError",
};
// Position of "Tqrv:InternalError", the last of the names numbered 0 to 25. An unrecognized fault
// thus looks the same as an internal error, and this value must follow if that entry moves.
constexpr int32_t kUnknownFault = 25;

// Joins the three texts with blanks, and missing ones still leave their blank: "X" alone becomes
// "X" followed by two blanks. When all are null or empty, the number in the message comes from
// context->error, not from the code the exception was built with. With no context either, the
// message is empty.
HxUtil::CText MessageOf(soap* context, const char* a, const char* b, const char* c) {
    bool none = !(a && *a) && !(b && *b) && !(c && *c);
    if (none) {
        if (!context) return HxUtil::CText();
        // The fixed part takes 18 characters and a 32-bit int at most 11, so 48 bytes leave room
        // to spare.
        char text[48];
        std::snprintf(text, sizeof text, "gSOAP Error code :%d", context->error);
        return HxUtil::CText(text);
    }
    HxUtil::STLBasicString s(a ? a : "");
    s += ' ';
    s += b ? b : "";
    s += ' ';
    s += c ? c : "";
    return HxUtil::CText(s);
}

// Gives null for a null pointer as well as for another exception type, so the Matches methods need
// just one test.
template <class T> const T* Same(const HxUtil::ChainedException* other) {
    return dynamic_cast<const T*>(other);
}

} // namespace

// The body is repeated in each exception class because *this has the type of the class it is
// written in; an inherited body would present the object to the visitor as its base.
void SoapException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void SoapException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
void RCServerException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void RCServerException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
void RCClientException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void RCClientException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
void HTMLFormEnrollException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void HTMLFormEnrollException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

// Codes not listed here share kind 7, so two different unlisted codes are told apart only by their
// messages.
int32_t SoapExceptionImpl::KindOf(int code) {
    switch (code) {
    case SOAP_NO_METHOD: return 0;
    case SOAP_EOM: return 1;
    case SOAP_SYNTAX_ERROR: return 2;
    case SOAP_TCP_ERROR: return 3;
    case SOAP_HTTP_ERROR: return 4;
    case SOAP_SSL_ERROR: return 5;
    case SOAP_VERSIONMISMATCH: return 6;
    default: return 7;
    }
}

SoapExceptionImpl::SoapExceptionImpl(soap* context, int code, const char* text1,
                                     const char* text2, const char* text3, const char* file,
                                     int32_t line)
    : SoapException(file, line), kind_(KindOf(code)),
      message_(MessageOf(context, text1, text2, text3)) {}

// The copy is a new heap object that the caller must take over.
HxUtil::ChainedException* SoapExceptionImpl::Clone() const {
    return new SoapExceptionImpl(*this);
}

bool SoapExceptionImpl::Matches(const HxUtil::ChainedException* other) const {
    auto* o = Same<SoapExceptionImpl>(other);
    return o && o->kind_ == kind_ && HxUtil::EqualText(o->message_, message_);
}

// Compares the whole name, prefix and case included: "Tqrv:InvalidCredentials" gives 6, but
// "InvalidCredentials" gives 25, as does a null name.
int32_t RCServerExceptionImpl::CodeOf(const char* faultName) {
    if (!faultName) return kUnknownFault;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kFaultNames)); ++i)
        if (std::strcmp(kFaultNames[i], faultName) == 0) return i;
    return kUnknownFault;
}

RCServerExceptionImpl::RCServerExceptionImpl(const char* faultName, const HxUtil::CText& reason,
                                             const char* url, const char* file, int32_t line)
    : RCServerException(file, line), code_(CodeOf(faultName)), reason_(reason),
      url_(url ? url : "") {}

RCServerExceptionImpl::RCServerExceptionImpl(const Error& error, const char* file, int32_t line)
    : RCServerException(file, line), code_(CodeOf(error.GetCode().c_str())),
      reason_(error.GetReason().Str()), url_(error.GetURL().Str()) {}

RCServerExceptionImpl::RCServerExceptionImpl(soap* context, const char* file, int32_t line)
    : RCServerException(file, line) {
    // Without a fault the members keep their default values.
    if (!context || !context->fault) return;
    const SOAP_ENV__Fault* fault = context->fault;
    const SOAP_ENV__Detail* detail = fault->SOAP_ENV__Detail;
    // With no usable detail the fault's reason text is the best information there is, and the code
    // stays at its default. A detail that holds something other than the error element leaves the
    // reason at its default too.
    if (!detail || (!detail->tqrv__Error && !detail->fault && !detail->__any)) {
        const char* text = fault->SOAP_ENV__Reason ? fault->SOAP_ENV__Reason->SOAP_ENV__Text : nullptr;
        if (text) reason_ = HxUtil::CText(text);
        return;
    }
    if (!detail->tqrv__Error) return;
    // Reading the element can throw. That must not escape, or the caller would get a parsing error
    // in place of the server's fault.
    try {
        Error error(context, detail->tqrv__Error);
        code_ = CodeOf(error.GetCode().c_str());
        reason_ = HxUtil::CText(error.GetReason().Str());
        url_ = error.GetURL().Str();
    } catch (const HxUtil::ChainedException&) {
        // A malformed error element leaves the defaults.
    }
}

HxUtil::ChainedException* RCServerExceptionImpl::Clone() const {
    return new RCServerExceptionImpl(*this);
}

bool RCServerExceptionImpl::Matches(const HxUtil::ChainedException* other) const {
    auto* o = Same<RCServerExceptionImpl>(other);
    // The URL takes no part, so faults that differ only there are equal.
    return o && o->code_ == code_ && HxUtil::EqualText(o->reason_, reason_);
}

HxUtil::ChainedException* RCClientExceptionImpl::Clone() const {
    return new RCClientExceptionImpl(*this);
}

bool RCClientExceptionImpl::Matches(const HxUtil::ChainedException* other) const {
    auto* o = Same<RCClientExceptionImpl>(other);
    // Only the code decides here, unlike in the server exception.
    return o && o->code_ == code_;
}

HxUtil::ChainedException* HTMLFormEnrollExceptionImpl::Clone() const {
    return new HTMLFormEnrollExceptionImpl(*this);
}

bool HTMLFormEnrollExceptionImpl::Matches(const HxUtil::ChainedException* other) const {
    auto* o = Same<HTMLFormEnrollExceptionImpl>(other);
    return o && o->reason_ == reason_;
}

} // namespace RC

// A failed SOAP call turned into the roaming exception that names its cause.
#include "RC/SoapContext.h"
#include "RC/SoapErrors.h"
#include "Transport/TransportRecords.h"

namespace RC {

// Throws on each path and never returns, so callers may go on as if the failed step had succeeded.
// Fault codes become a server exception read from the context, a transport failure becomes the
// exception kept in the session, and the rest becomes a SoapExceptionImpl.
void ThrowSoapError(soap* context, int code, const char* file, int32_t line) {
    switch (code) {
    case SOAP_CLI_FAULT:
    case SOAP_SVR_FAULT:
    case SOAP_MUSTUNDERSTAND:
    case SOAP_FAULT:
    case SOAP_VERSIONMISMATCH: throw RCServerExceptionImpl(context, file, line);
    case kTransportFailure:
        if (context && context->user) {
            HxUtil::MultiSession* session = static_cast<RCSoapUserRecord*>(context->user)->session;
            auto* stored = session ? session->Find<CErrDerivedFromVirtualDestructor>(kStoredFailureKey)
                                   : nullptr;
            // Throws a copy, so the stored failure stays with the session. Without one the general
            // exception below is used.
            if (stored && stored->err) throw HxUtil::SimpleException(*stored->err);
        }
        break;
    default: break;
    }
    throw SoapExceptionImpl(context, code, file, line);
}

} // namespace RC

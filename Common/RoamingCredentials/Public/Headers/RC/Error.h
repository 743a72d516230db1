// The server's error report, tqrv:Error: a code, a reason and a URL.
#pragma once
#include <HxUtil/PImpl.h>

#include "RC/SoapTypes.h"

namespace RC {

class ErrorImpl : public CSoapBase {
public:
    explicit ErrorImpl(soap* context);
    ErrorImpl(const ErrorImpl&) = default;

    RCString code;
    RCString reason;
    RCString url;
    _tqrv__Error soapValue;
};

// Built on PImpl directly and not on MessageValue, so its accessors go through get() where the
// other values use d().
class Error : public virtual HxUtil::CBase, public HxUtil::PImpl<ErrorImpl> {
public:
    Error(soap* context, const _tqrv__Error* value);
    // Declaring this copy constructor suppresses the implicit move, so moving an Error ends up
    // here too.
    Error(const Error& other);
    virtual ~Error() = default;

    void Validate() const;
    _tqrv__Error* ToSoap();
    // The code is text, so compare it as a string and not as a number.
    const RCString& GetCode() const { return get()->code; }
    const RCString& GetReason() const { return get()->reason; }
    const RCString& GetURL() const { return get()->url; }
};

} // namespace RC

// The challenge of HTML-form enrollment (tqrv:HTMLFormEnrollChallenge): the address of the
// enrollment page and whether its form is in band.  It travels as one option of a bag.
#pragma once
#include "RC/MessageValue.h"
#include "RC/SoapTypes.h"

namespace RC {

class HTMLEnrollImpl : public CSoapBase {
public:
    explicit HTMLEnrollImpl(soap* context);
    HTMLEnrollImpl(const HTMLEnrollImpl&) = default;
    int32_t inBandEnroll = 0;
    HxUtil::STLBasicString url;
    _tqrv__HTMLFormEnrollChallenge soapValue;
};

class HTMLEnroll : public MessageValue<HTMLEnrollImpl> {
public:
    // Without a generated challenge the challenge stays empty and unchecked.
    HTMLEnroll(soap* context, const _tqrv__HTMLFormEnrollChallenge* value);
    HTMLEnroll(soap* context, bool inBandEnroll, const HxUtil::STLBasicString& url);
    // An empty URL: SoapException code 5 "HTMLFormEnrollChallenge:URL".
    void Validate() const;
    _tqrv__HTMLFormEnrollChallenge* ToSoap();
    bool GetInBandEnroll() const { return d().inBandEnroll != 0; }
    const HxUtil::STLBasicString& GetURL() const { return d().url; }
};

} // namespace RC

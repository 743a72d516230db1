// A SAML assertion as the server issued it: its XML bytes, kept byte for byte so that a signed
// assertion still verifies where the server reads it back.  It checks nothing of its content.
#pragma once
#include <HxUtil/MemBlob.h>

#include "RC/SoapTypes.h"

namespace RC {

class SamlAssertion : public HxUtil::CBase {
public:
    explicit SamlAssertion(const HxUtil::CMemBlob& xml) : xml_(xml) {}
    void Validate() const {}
    // The saml:Assertion element's bytes, with the namespace declarations it uses.
    const HxUtil::CMemBlob& GetXml() const { return xml_; }

private:
    HxUtil::CMemBlob xml_;
};

} // namespace RC

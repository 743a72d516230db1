// authorityInfoAccess: one pair per AccessDescription, type accessMethod, value the
// accessLocation general name (OCSPAccessDescription for id-ad-ocsp).
#pragma once
#include <HxCrypt/Certificates/GeneralName.h>
#include <HxCrypt/Certificates/TVPair.h>

#include <optional>

namespace HxCrypt {

class CAuthorityInfoAccess : public CCodecSequenceOf<CTVPair> {
public:
    using CCodecSequenceOf<CTVPair>::CCodecSequenceOf;
    ICodec* clone() const override { return new CAuthorityInfoAccess(*this); }
    // The URI of the first id-ad-ocsp location that is a URI; installs the typed locations.
    std::optional<HxUtil::CText> ocspURI();
};

} // namespace HxCrypt

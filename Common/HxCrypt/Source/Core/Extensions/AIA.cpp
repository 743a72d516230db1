// authorityInfoAccess.
#include <HxCrypt/Extensions/AIA.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/CMS/TypeValue.h>

namespace HxCrypt {

// Returns the first OCSP location that is a URI. OCSP entries with another kind of name are
// skipped and the search goes on; nullopt means none was found.
std::optional<HxUtil::CText> CAuthorityInfoAccess::ocspURI() {
    for (CTVPair* pair : *this) {
        if (!pair->getType().is(OIDRow::kIdAdOcsp)) continue;
        const OCSPAccessDescription* location =
            getTypedValue<OCSPAccessDescription>(*pair, OIDRow::kIdAdOcsp);
        if (location && location->type() == CGeneralName::kURI) return location->getURI();
    }
    return std::nullopt;
}

} // namespace HxCrypt

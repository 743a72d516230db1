// Names in CRL checking: a general name that is a given directory name, and a distribution
// point's relative name appended to its issuer's.
#include <HxPKI/Providers/CRLRevChecker.h>

namespace HxCrypt {

bool IsDirectoryNameOf(const CGeneralName& general, const CCertName& name) {
    return general.type() == CGeneralName::kDirectoryName && general.getDirectoryName() == name;
}

CCertName AppendRDN(const CCertName& name, const CCertName& relative) {
    CCertNameImpl joined;
    for (const auto& a : name.impl().attributes())
        joined.append(std::make_unique<CCertNameImpl::RDNAttribute>(*a));
    bool first = true;
    for (const auto& a : relative.impl().attributes()) {
        auto copy = std::make_unique<CCertNameImpl::RDNAttribute>(*a);
        copy->setContinuesRDN(!first);
        first = false;
        joined.append(std::move(copy));
    }
    return CCertName(BER::encodeToBlob(joined.encodeFromAttributes()));
}

} // namespace HxCrypt

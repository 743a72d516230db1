// The provider registry: one instance per process, made on first use.
#include <HxPKI/CertSource.h>
#include <HxPKI/Credential.h>
#include <HxPKI/SPI.h>

namespace HxPKI {
namespace {
SPIRegistry* gRegistry = nullptr;
}

HxUtil::CText IFace::GetName() const {
    return HxUtil::CText();
}
HxUtil::CText IFace::GetDescription() const {
    return HxUtil::CText();
}

SPIRegistry::SPIRegistry() = default;
SPIRegistry::~SPIRegistry() = default;

SPIRegistry& SPIRegistry::Instance() {
    if (!gRegistry) gRegistry = new SPIRegistry();
    return *gRegistry;
}

void SPIRegistry::Create() {
    Instance();
}

void SPIRegistry::Destroy() {
    delete gRegistry;
    gRegistry = nullptr;
}

template <class T> void SPIRegistry::Register(HxUtil::CPtrList<T> SPIRegistry::*list, T* provider) {
    SPIRegistry& r = Instance();
    const IFace* face = provider;
    if (!r.ids_.emplace(HxUtil::STLBasicString(face->GetID()), const_cast<IFace*>(face)).second)
        return;
    try {
        (r.*list).push_back(provider);
    } catch (...) {
        r.ids_.erase(HxUtil::STLBasicString(face->GetID()));
        throw;
    }
}

void SPIRegistry::RegisterChainBuilder(ICertGraphBuilder* p) {
    Register(&SPIRegistry::chainBuilders_, p);
}
void SPIRegistry::RegisterRevocationChecker(IRevocationChecker* p) {
    Register(&SPIRegistry::revocationCheckers_, p);
}
void SPIRegistry::RegisterCredProvider(ICredProvider* p) {
    Register(&SPIRegistry::credProviders_, p);
}
void SPIRegistry::RegisterDirProvider(IDirectoryProvider* p) {
    Register(&SPIRegistry::dirProviders_, p);
}
void SPIRegistry::RegisterAuthPropProvider(IAuthPropProvider* p) {
    Register(&SPIRegistry::authPropProviders_, p);
}
void SPIRegistry::RegisterUnauthPropProvider(IUnauthPropProvider* p) {
    Register(&SPIRegistry::unauthPropProviders_, p);
}
void SPIRegistry::RegisterIFace(IFace* p) {
    Register(&SPIRegistry::ifaces_, p);
}

void SPIRegistry::UnregisterDirProvider(IDirectoryProvider* provider) {
    SPIRegistry& r = Instance();
    const HxUtil::STLBasicString id(static_cast<const IFace*>(provider)->GetID());
    r.ids_.erase(id);
    auto& list = r.dirProviders_;
    for (auto it = list.RawBegin(); it != list.RawEnd();) {
        const IFace* face = static_cast<IDirectoryProvider*>(*it);
        it = id == face->GetID() ? list.erase(it) : std::next(it);
    }
}

#define HXPKI_REGISTRY_RANGE(Name, T, member)                                                      \
    SPIRegistry::Iter<T> SPIRegistry::Name##Begin() {                                              \
        return Instance().member.IterBegin();                                                      \
    }                                                                                              \
    SPIRegistry::Iter<T> SPIRegistry::Name##End() {                                                \
        return Instance().member.IterEnd();                                                        \
    }

HXPKI_REGISTRY_RANGE(ChainBuilders, ICertGraphBuilder, chainBuilders_)
HXPKI_REGISTRY_RANGE(RevocationCheckers, IRevocationChecker, revocationCheckers_)
HXPKI_REGISTRY_RANGE(PublicKeyOperations, IPublicKeyOperations, publicKeyOperations_)
HXPKI_REGISTRY_RANGE(CredProviders, ICredProvider, credProviders_)
HXPKI_REGISTRY_RANGE(DirProviders, IDirectoryProvider, dirProviders_)
HXPKI_REGISTRY_RANGE(AuthPropProviders, IAuthPropProvider, authPropProviders_)
HXPKI_REGISTRY_RANGE(UnauthPropProviders, IUnauthPropProvider, unauthPropProviders_)
HXPKI_REGISTRY_RANGE(IFaces, IFace, ifaces_)

#undef HXPKI_REGISTRY_RANGE

} // namespace HxPKI

// Providers and their registry.  Every service behind the PKI layer (chain builder,
// revocation checkers, signature-property providers, credential and directory providers,
// authentication mechanisms) is an IFace with a name, a description and an identifier; the
// process-wide SPIRegistry lists the providers of each kind in registration order and keeps
// identifiers unique (the first provider of an identifier keeps it).  The registry never owns
// a provider.
#pragma once
#include <HxUtil/Base.h>
#include <HxUtil/Cab.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>
#include <HxUtil/PtrList.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>
#include <HxUtil/VirtualDestructor.h>

#include <HxPKI/Errors.h>

#include <cstdint>

namespace HxCrypt {
class CAttrCert;
class CCert;
class COID;
} // namespace HxCrypt

namespace HxUtil {
class ISession;
class MultiSession;
} // namespace HxUtil

namespace HxPKI {

class Context;
class ICertGraph;
class ICertSource;
class IChainLink;
class ICredProvider;
class IDirectoryProvider;
class IPrefContext;
class IPropAttributes;

class IFace : public HxUtil::VirtualDestructor {
public:
    // Display name and one-line description; empty unless a provider gives them.
    virtual HxUtil::CText GetName() const;
    virtual HxUtil::CText GetDescription() const;
    // A constant text that names the provider for the life of the process: its registry
    // key, the name of its preference section and the key of its sessions in a context.
    virtual const char* GetID() const = 0;
};

class SPI : public IFace {
public:
    // Registers the provider in the registry list of its kind.
    virtual void Register() = 0;
};

// A kind with registry and context lists but no providers and no registration.
class IPublicKeyOperations : public SPI {};

using LinkIterator = HxUtil::CIterator<IChainLink>;

class ICertGraphBuilder : public SPI {
public:
    // Adds the candidate chains of the certificate to an empty graph.
    virtual void BuildGraph(Context& context, const HxCrypt::CCert& cert, ICertSource& source,
                            ICertGraph& graph) = 0;
    virtual void BuildACGraph(Context& context, const HxCrypt::CAttrCert& cert, ICertSource& source,
                              ICertGraph& graph) = 0;
    // Path validation of the links [first, end), writing into the chain's results.
    virtual void ValidateChain(Context& context, IPrefContext& prefs, LinkIterator first,
                               LinkIterator end, ICertSource& trust, HxUtil::CCab& chainResults,
                               const HxUtil::CTime& time) = 0;
};

class IRevocationChecker : public SPI {
public:
    // The order value: checkers are asked in ascending order.
    virtual uint8_t GetCapabilities() const = 0;
    // "CRL", "OCSP": the protocol written into results.
    virtual const char* GetProtocolID() const = 0;
    // The checker's use-counted session in the store, made (use count 0) when absent and
    // counted once more otherwise.
    virtual HxUtil::ISession* BeginSession(HxUtil::MultiSession& store,
                                           const HxUtil::CTime& time) = 0;
    // Counts one user less; the last one removes the session.  No session: nothing.
    virtual void EndSession(HxUtil::MultiSession& store) = 0;
    // Judges the links after start and writes their revocation records.
    virtual void CheckChain(Context& context, IPrefContext& prefs, ICertSource& source,
                            LinkIterator first, LinkIterator start, LinkIterator end,
                            HxUtil::CCab& evidence) = 0;
};

// Signature-property providers: the attribute they make and check.  The graph may be null.
class IPropProvider : public SPI {
public:
    virtual HxCrypt::COID GetAttrType() const = 0;
    virtual HxUtil::CIterator<const HxCrypt::COID> AttrOIDsBegin() const = 0;
    virtual HxUtil::CIterator<const HxCrypt::COID> AttrOIDsEnd() const = 0;
    virtual bool IsEnabled(Context& context, IPrefContext& prefs, ICertGraph* graph) = 0;
    // The space to reserve in a signature for the attribute.
    virtual uint32_t GetMaxSize(Context& context, IPrefContext& prefs, ICertGraph* graph) = 0;
    // The attribute value's DER, for the active signing session.
    virtual HxUtil::CMemBlob CreateAttribute(Context& context, IPrefContext& prefs,
                                             ICertGraph* graph) = 0;
    // Checks a signature's attribute value and writes the verdict into result.
    virtual void CheckAttribute(Context& context, IPrefContext& prefs, ICertGraph* graph,
                                ICertSource* source, const HxUtil::IConstMem& value,
                                IPropAttributes& result) = 0;
};

class IAuthPropProvider : public IPropProvider {};
class IUnauthPropProvider : public IPropProvider {};

class ITSPPropProvider : public IUnauthPropProvider {
public:
    // A time-stamp token of the configured authority.
    virtual HxUtil::CMemBlob FetchTimeStamp(Context& context, IPrefContext& prefs,
                                            ICertGraph* graph) = 0;
    virtual int32_t VerifyTimeStamp(Context& context, IPrefContext& prefs,
                                    const HxUtil::IConstMem& token, IPropAttributes& result) = 0;
};

// The output side of a selection: puts providers of kind T at the end of a list.
template <class T>
class CPtrListSPIConsumer : public HxUtil::CBase, public HxUtil::IOutputIterator<const IFace> {
public:
    explicit CPtrListSPIConsumer(HxUtil::CPtrList<T>& target) : target_(&target) {}
    HxUtil::IOutputIterator<const IFace>* Clone() const override {
        return new CPtrListSPIConsumer(*this);
    }
    // A provider of another kind is refused with 0x10000001.
    void Put(const IFace& face) override {
        auto* p = dynamic_cast<const T*>(&face);
        if (!p) Throw(kErrInternal, "SPIRegistry", __LINE__);
        target_->push_back(const_cast<T*>(p));
    }

private:
    HxUtil::CPtrList<T>* target_;
};

// The process-wide registry.  Every operation makes it on first use.
class SPIRegistry : public HxUtil::CBase {
public:
    template <class T> using Iter = HxUtil::CIterator<T>;

    static SPIRegistry& Instance();
    static void Create();
    // Deletes the registry (no provider is deleted); a later call makes a new, empty one.
    static void Destroy();

    // A provider whose identifier is taken (by a provider of any kind) is not listed.
    static void RegisterChainBuilder(ICertGraphBuilder* provider);
    static void RegisterRevocationChecker(IRevocationChecker* provider);
    static void RegisterCredProvider(ICredProvider* provider);
    static void RegisterDirProvider(IDirectoryProvider* provider);
    static void RegisterAuthPropProvider(IAuthPropProvider* provider);
    static void RegisterUnauthPropProvider(IUnauthPropProvider* provider);
    static void RegisterIFace(IFace* provider);
    // Frees the identifier and removes every directory entry with that identifier.
    static void UnregisterDirProvider(IDirectoryProvider* provider);

    static Iter<ICertGraphBuilder> ChainBuildersBegin();
    static Iter<ICertGraphBuilder> ChainBuildersEnd();
    static Iter<IRevocationChecker> RevocationCheckersBegin();
    static Iter<IRevocationChecker> RevocationCheckersEnd();
    static Iter<IPublicKeyOperations> PublicKeyOperationsBegin();
    static Iter<IPublicKeyOperations> PublicKeyOperationsEnd();
    static Iter<ICredProvider> CredProvidersBegin();
    static Iter<ICredProvider> CredProvidersEnd();
    static Iter<IDirectoryProvider> DirProvidersBegin();
    static Iter<IDirectoryProvider> DirProvidersEnd();
    static Iter<IAuthPropProvider> AuthPropProvidersBegin();
    static Iter<IAuthPropProvider> AuthPropProvidersEnd();
    static Iter<IUnauthPropProvider> UnauthPropProvidersBegin();
    static Iter<IUnauthPropProvider> UnauthPropProvidersEnd();
    static Iter<IFace> IFacesBegin();
    static Iter<IFace> IFacesEnd();

    SPIRegistry(const SPIRegistry&) = delete;
    SPIRegistry& operator=(const SPIRegistry&) = delete;

private:
    SPIRegistry();
    ~SPIRegistry();
    template <class T> static void Register(HxUtil::CPtrList<T> SPIRegistry::*list, T* provider);

    HxUtil::STLMap<HxUtil::STLBasicString, IFace*> ids_;
    HxUtil::CPtrList<ICertGraphBuilder> chainBuilders_{false};
    HxUtil::CPtrList<IRevocationChecker> revocationCheckers_{false};
    HxUtil::CPtrList<IPublicKeyOperations> publicKeyOperations_{false};
    HxUtil::CPtrList<ICredProvider> credProviders_{false};
    HxUtil::CPtrList<IDirectoryProvider> dirProviders_{false};
    HxUtil::CPtrList<IAuthPropProvider> authPropProviders_{false};
    HxUtil::CPtrList<IUnauthPropProvider> unauthPropProviders_{false};
    HxUtil::CPtrList<IFace> ifaces_{false};
};

} // namespace HxPKI

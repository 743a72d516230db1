// The operation context: provider selection from the registry, the credential providers'
// sessions, and the stacks of active sessions.
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxPKI/PrefContext.h>
#include <HxPKI/Sessions.h>

#include "Internal.h"

#include <algorithm>
#include <strings.h>

namespace HxPKI {
namespace {

constexpr const char* kFile = "Context";

template <class T> using List = HxUtil::CPtrList<T>;

bool SameID(const IFace& a, const IFace& b) {
    return strcasecmp(a.GetID(), b.GetID()) == 0;
}

// The texts of a list of identifiers stored under "0" to "n-1".
HxUtil::STLVector<HxUtil::STLBasicString> ListedIDs(const HxUtil::CCab& listed) {
    HxUtil::STLVector<HxUtil::STLBasicString> ids;
    const uint32_t n = listed.NumKeys();
    for (uint32_t i = 0; i < n; ++i) {
        const HxUtil::CCabKey key(static_cast<unsigned long>(i));
        if (!listed.KnownKey(key)) continue;
        switch (listed.GetType(key)) {
        case HxUtil::CCab::kString:
            ids.emplace_back(listed.GetString(key));
            break;
        case HxUtil::CCab::kText:
            ids.push_back(HxUtil::ToString(listed.GetText(key)));
            break;
        default:
            break;
        }
    }
    return ids;
}

// Fills target from the registry range of one kind as the configuration says.
template <class T>
void SelectKind(const HxUtil::CCab& config, const char* kind, int32_t defaultMode,
                HxUtil::CIterator<T> (*begin)(), HxUtil::CIterator<T> (*end)(), List<T>& target) {
    CPtrListSPIConsumer<T> out(target);
    const HxUtil::CIterator<T> last = end();
    const bool present = config.KnownKey(kind);
    if (present && config.GetType(kind) == HxUtil::CCab::kCab) {
        const auto ids = ListedIDs(config.GetCab(kind));
        for (HxUtil::CIterator<T> it = begin(); !(it == last); ++it)
            for (const auto& id : ids)
                if (strcasecmp(static_cast<const IFace&>(*it).GetID(), id.c_str()) == 0) {
                    out.Put(*it);
                    break;
                }
        return;
    }
    const int32_t mode =
        present && config.GetType(kind) == HxUtil::CCab::kInt ? config.GetInt(kind) : defaultMode;
    if (mode != 1 && mode != 2) return;
    for (HxUtil::CIterator<T> it = begin(); !(it == last); ++it) {
        out.Put(*it);
        if (mode == 1) break;
    }
}

using ProviderVector = HxUtil::STLVector<ICredProvider*>;

ProviderVector SortedByID(const List<ICredProvider>& list) {
    ProviderVector v(list.begin(), list.end());
    std::stable_sort(v.begin(), v.end(), [](const ICredProvider* a, const ICredProvider* b) {
        return strcasecmp(a->GetID(), b->GetID()) < 0;
    });
    return v;
}

// The providers of a whose identifier is not in b.
ProviderVector Without(const ProviderVector& a, const ProviderVector& b) {
    ProviderVector out;
    for (ICredProvider* p : a)
        if (std::none_of(b.begin(), b.end(),
                         [&](const ICredProvider* q) { return SameID(*p, *q); }))
            out.push_back(p);
    return out;
}

int32_t gVerifyLimit = -1; // unread

template <class S> bool EraseSession(HxUtil::STLVector<S*>& stack, const S* session) {
    auto it = std::find(stack.begin(), stack.end(), session);
    if (it == stack.end()) return false;
    stack.erase(it);
    return true;
}

} // namespace

class ContextImpl : public HxUtil::CBase {
public:
    HxUtil::STLVector<IDocSigSession*> sigSessions;
    HxUtil::STLVector<IDocVerSession*> verSessions;
    List<ICertGraphBuilder> chainBuilders{false};
    List<IRevocationChecker> revocationCheckers{false};
    List<IPublicKeyOperations> publicKeyOperations{false};
    List<ICredProvider> credProviders{false};
    List<IDirectoryProvider> dirProviders{false};
    List<IAuthPropProvider> authPropProviders{false};
    List<IUnauthPropProvider> unauthPropProviders{false};
    List<IFace> unknown{false};
};

Context::Context() : Context(HxUtil::CCab()) {}

Context::Context(const HxUtil::CCab& configuration) : impl_(HxUtil::HostNew<ContextImpl>()) {
    Setup(configuration);
}

Context::~Context() {
    for (ICredProvider* provider : impl_->credProviders) {
        try {
            provider->CloseSession(*this);
        } catch (...) {
            LogAbsorbed(kFile, __LINE__, "Closing a credential provider's session failed.");
        }
    }
}

HxUtil::CCab Context::EmptyConfiguration() {
    HxUtil::CCab cab;
    for (const char* kind :
         {Kind::kCertGraphBuilder, Kind::kRevocationChecker, Kind::kPublicKeyOperations,
          Kind::kCredProvider, Kind::kDirectoryProvider, Kind::kAuthPropProvider,
          Kind::kUnauthPropProvider, Kind::kAuthMechanisms, Kind::kUnknown})
        cab.PutInt(kind, 0);
    return cab;
}

HxUtil::CCab Context::WithMode(const HxUtil::CCab& configuration, const char* kind, int32_t mode) {
    HxUtil::CCab copy(configuration);
    copy.PutInt(kind, mode);
    return copy;
}

void Context::Setup(const HxUtil::CCab& config) {
    ContextImpl& m = *impl_;
    const ProviderVector previous = SortedByID(m.credProviders);
    m.chainBuilders.clear();
    m.revocationCheckers.clear();
    m.publicKeyOperations.clear();
    m.credProviders.clear();
    m.dirProviders.clear();
    m.authPropProviders.clear();
    m.unauthPropProviders.clear();
    m.unknown.clear();

    using R = SPIRegistry;
    SelectKind(config, Kind::kCertGraphBuilder, 1, &R::ChainBuildersBegin, &R::ChainBuildersEnd,
               m.chainBuilders);
    SelectKind(config, Kind::kRevocationChecker, 2, &R::RevocationCheckersBegin,
               &R::RevocationCheckersEnd, m.revocationCheckers);
    SelectKind(config, Kind::kPublicKeyOperations, 1, &R::PublicKeyOperationsBegin,
               &R::PublicKeyOperationsEnd, m.publicKeyOperations);
    SelectKind(config, Kind::kCredProvider, 2, &R::CredProvidersBegin, &R::CredProvidersEnd,
               m.credProviders);
    SelectKind(config, Kind::kDirectoryProvider, 2, &R::DirProvidersBegin, &R::DirProvidersEnd,
               m.dirProviders);
    SelectKind(config, Kind::kAuthPropProvider, 2, &R::AuthPropProvidersBegin,
               &R::AuthPropProvidersEnd, m.authPropProviders);
    SelectKind(config, Kind::kUnauthPropProvider, 2, &R::UnauthPropProvidersBegin,
               &R::UnauthPropProvidersEnd, m.unauthPropProviders);
    SelectKind(config, Kind::kUnknown, 2, &R::IFacesBegin, &R::IFacesEnd, m.unknown);

    const ProviderVector current = SortedByID(m.credProviders);
    m.credProviders.clear();
    for (ICredProvider* p : current)
        m.credProviders.push_back(p);

    // kept = current and previous; added = current without kept; removed = previous without
    // kept.  Comparing by identifier, "without kept" is "without the other list".
    for (ICredProvider* p : Without(current, previous))
        p->OpenSession(*this);
    for (ICredProvider* p : Without(previous, current))
        p->CloseSession(*this);
}

#define HXPKI_CONTEXT_RANGE(Name, T, member)                                                       \
    Context::Iter<T> Context::Name##Begin() const {                                                \
        return impl_->member.IterBegin();                                                          \
    }                                                                                              \
    Context::Iter<T> Context::Name##End() const {                                                  \
        return impl_->member.IterEnd();                                                            \
    }

HXPKI_CONTEXT_RANGE(CertGraphBuilders, ICertGraphBuilder, chainBuilders)
HXPKI_CONTEXT_RANGE(RevocationCheckers, IRevocationChecker, revocationCheckers)
HXPKI_CONTEXT_RANGE(PublicKeyOperations, IPublicKeyOperations, publicKeyOperations)
HXPKI_CONTEXT_RANGE(CredProviders, ICredProvider, credProviders)
HXPKI_CONTEXT_RANGE(DirProviders, IDirectoryProvider, dirProviders)
HXPKI_CONTEXT_RANGE(AuthPropProviders, IAuthPropProvider, authPropProviders)
HXPKI_CONTEXT_RANGE(UnauthPropProviders, IUnauthPropProvider, unauthPropProviders)
HXPKI_CONTEXT_RANGE(UnknownProviders, IFace, unknown)

#undef HXPKI_CONTEXT_RANGE

IDocSigSession* Context::PushActiveSigSession(IDocSigSession* session) {
    IDocSigSession* previous = GetActiveSigSession();
    impl_->sigSessions.push_back(session);
    return previous;
}

IDocSigSession* Context::GetActiveSigSession() const {
    return impl_->sigSessions.empty() ? nullptr : impl_->sigSessions.back();
}

IDocSigSession* Context::PopActiveSigSession() {
    if (impl_->sigSessions.empty()) Throw(kErrInternal, kFile, __LINE__);
    IDocSigSession* top = impl_->sigSessions.back();
    impl_->sigSessions.pop_back();
    return top;
}

bool Context::RemoveActiveSigSession(const IDocSigSession* session) {
    return EraseSession(impl_->sigSessions, session);
}

uint32_t Context::VerifySessionLimit() {
    if (gVerifyLimit < 0) {
        const int32_t pref = DefaultPrefContext().GetInt("HxPKI", "Verify:MaxVerifySession", 5);
        gVerifyLimit = pref < 0 || static_cast<uint32_t>(pref) > kMaxVerifySessionBound
                           ? static_cast<int32_t>(kMaxVerifySessionBound)
                           : pref;
    }
    return static_cast<uint32_t>(gVerifyLimit);
}

void Context::ResetVerifySessionLimit() {
    gVerifyLimit = -1;
}

IDocVerSession* Context::PushActiveVerSession(IDocVerSession* session) {
    if (impl_->verSessions.size() >= VerifySessionLimit()) Throw(kErrNestingLimit, kFile, 354);
    IDocVerSession* previous = GetActiveVerSession();
    impl_->verSessions.push_back(session);
    return previous;
}

IDocVerSession* Context::GetActiveVerSession() const {
    return impl_->verSessions.empty() ? nullptr : impl_->verSessions.back();
}

IDocVerSession* Context::PopActiveVerSession() {
    auto& stack = impl_->verSessions;
    if (stack.empty()) Throw(kErrInternal, kFile, __LINE__);
    IDocVerSession* top = stack.back();
    stack.pop_back();
    if (!stack.empty())
        stack.back()->GetSigVerInfo().copyOriginalTimeStamp(&top->GetSigVerInfo().Cab());
    return top;
}

bool Context::RemoveActiveVerSession(const IDocVerSession* session) {
    return EraseSession(impl_->verSessions, session);
}

uint32_t Context::ActiveVerSessionCount() const {
    return static_cast<uint32_t>(impl_->verSessions.size());
}

} // namespace HxPKI

// The operation context: every operation that needs providers makes one, works through it
// and lets it go.  It selects the registered providers it may use, kind by kind, from a
// configuration cabinet; it is the operation's session store, where credential providers open
// their sessions while they are selected; and it keeps the stacks of active signing and
// verification sessions, so that code deep below an operation finds the session it serves.
//
// Configuration: under a kind name ("CertGraphBuilder", "RevocationChecker",
// "PublicKeyOperations", "CredProvider", "DirectoryProvider", "AuthPropProvider",
// "UnauthPropProvider", "Unknown") either a mode (0 none, 1 the first registered, 2 all,
// other values none) or a sub-cabinet of provider identifiers under "0", "1", ... (compared
// ignoring case).  An absent kind takes its default: 1 for chain builders and public-key
// operations, 2 for the others.  Credential providers are kept in identifier order.
#pragma once
#include <HxPKI/MultiSession.h>
#include <HxPKI/SPI.h>

#include <HxUtil/Cab.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/PImpl.h>

#include <cstdint>

namespace HxPKI {

class ContextImpl;
class ICredProvider;
class IDocSigSession;
class IDocVerSession;

// Configuration kind names, and the key of a configuration that the selection ignores.
namespace Kind {
constexpr const char* kCertGraphBuilder = "CertGraphBuilder";
constexpr const char* kRevocationChecker = "RevocationChecker";
constexpr const char* kPublicKeyOperations = "PublicKeyOperations";
constexpr const char* kCredProvider = "CredProvider";
constexpr const char* kDirectoryProvider = "DirectoryProvider";
constexpr const char* kAuthPropProvider = "AuthPropProvider";
constexpr const char* kUnauthPropProvider = "UnauthPropProvider";
constexpr const char* kUnknown = "Unknown";
constexpr const char* kAuthMechanisms = "AuthMechanisms";
} // namespace Kind

// Session-store keys of the PKI services.
constexpr const char* kSigSessionID = "HxPKI.SigSessionID";
constexpr const char* kVerSessionID = "HxPKI.VerSessionID";
constexpr const char* kSigCreatorID = "Orvane_HxPKI_SigCreator";

// The nesting bound that no preference lifts.
constexpr uint32_t kMaxVerifySessionBound = 64;

class Context : public HxUtil::MultiSession {
public:
    template <class T> using Iter = HxUtil::CIterator<T>;

    // Every kind takes its default.
    Context();
    explicit Context(const HxUtil::CCab& configuration);
    // Closes the session of every selected credential provider (failures are logged), then
    // deletes what the store holds.
    ~Context() override;

    // A configuration that selects nothing: 0 under every kind name and "AuthMechanisms".
    static HxUtil::CCab EmptyConfiguration();
    // A copy of configuration with mode under the kind name.
    static HxUtil::CCab WithMode(const HxUtil::CCab& configuration, const char* kind, int32_t mode);

    // Selects the providers again; credential providers that join open their sessions,
    // those that leave close them.
    void Setup(const HxUtil::CCab& configuration);

    Iter<ICertGraphBuilder> CertGraphBuildersBegin() const;
    Iter<ICertGraphBuilder> CertGraphBuildersEnd() const;
    Iter<IRevocationChecker> RevocationCheckersBegin() const;
    Iter<IRevocationChecker> RevocationCheckersEnd() const;
    Iter<IPublicKeyOperations> PublicKeyOperationsBegin() const;
    Iter<IPublicKeyOperations> PublicKeyOperationsEnd() const;
    Iter<ICredProvider> CredProvidersBegin() const;
    Iter<ICredProvider> CredProvidersEnd() const;
    Iter<IDirectoryProvider> DirProvidersBegin() const;
    Iter<IDirectoryProvider> DirProvidersEnd() const;
    Iter<IAuthPropProvider> AuthPropProvidersBegin() const;
    Iter<IAuthPropProvider> AuthPropProvidersEnd() const;
    Iter<IUnauthPropProvider> UnauthPropProvidersBegin() const;
    Iter<IUnauthPropProvider> UnauthPropProvidersEnd() const;
    Iter<IFace> UnknownProvidersBegin() const;
    Iter<IFace> UnknownProvidersEnd() const;

    // Makes the session the innermost one; answers the one it covers, or null.
    IDocSigSession* PushActiveSigSession(IDocSigSession* session);
    IDocSigSession* GetActiveSigSession() const;
    // Removes the innermost session and answers it; an empty stack: 0x10000001.
    IDocSigSession* PopActiveSigSession();
    // Takes the session off the stack wherever it sits; whether it was there.
    bool RemoveActiveSigSession(const IDocSigSession* session);

    // Refused with 0x30000243 when the stack is full: "Verify:MaxVerifySession" of section
    // "HxPKI" (5 when absent, read once per process) sessions, never more than 64.
    IDocVerSession* PushActiveVerSession(IDocVerSession* session);
    IDocVerSession* GetActiveVerSession() const;
    // Removes the innermost session, hands its original time stamp to the one below, and
    // answers it; an empty stack: 0x10000001.
    IDocVerSession* PopActiveVerSession();
    bool RemoveActiveVerSession(const IDocVerSession* session);
    uint32_t ActiveVerSessionCount() const;

    // The nesting limit in force.
    static uint32_t VerifySessionLimit();
    // For tests: the next push reads the preference again.
    static void ResetVerifySessionLimit();

private:
    HxUtil::PImpl<ContextImpl> impl_;
};

} // namespace HxPKI

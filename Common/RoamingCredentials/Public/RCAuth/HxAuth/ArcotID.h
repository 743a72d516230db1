// The ArcotID login: the "Tqrv-ArcotID" mechanism, whose card of one of the user's wallets
// signs the server's challenge with its PIN-protected key, the workflow step that chooses the
// wallet and takes the PIN, and the download of a missing or renewed ArcotID from the roaming
// server named in the challenge.
#pragma once
#include <HxAuth/SASL.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxPKI/Context.h>
#include <HxUtil/Allocator.h>
#include <HxUtil/Text.h>

#include "RC/ArcotID.h"

#include <memory>

namespace ArcotCrypto {
class ArcotWallet;
}
namespace HxPKI {
class Credential;
}

namespace HxAuth {

using WalletList = HxUtil::STLVector<ArcotCrypto::ArcotWallet*>;
using TextList = HxUtil::STLVector<HxUtil::CText>;

// What the ArcotID login uses of the process's wallet store; the wallets belong to the store.
class IArcotIDWalletStore {
public:
    virtual ~IArcotIDWalletStore() = default;
    // The current store's wallets in store order, after the store was fetched (reading the
    // wallet files when they were not read yet) or, with reload, rebuilt from disk.
    virtual WalletList Wallets(bool reload) = 0;
    // Adds a delivered wallet, replacing older copies (saved unless save is false); null when
    // it has no card.
    virtual ArcotCrypto::ArcotWallet* AddWallet(const HxUtil::CMemBlob& der, const HxUtil::STLBasicString& userId,
                                                const HxUtil::STLBasicString& domain, bool save) = 0;
    // The registrable, lowercased part of a host name, as the store's "domain" attribute has it.
    virtual HxUtil::CMemBlob GetDomain(const HxUtil::STLBasicString& host) = 0;
    // The store's attribute filter: names with the wanted values ("principal" is the display
    // name, other names the first card's attributes).
    virtual bool Matches(ArcotCrypto::ArcotWallet* wallet, const TextList& names, const TextList& values) = 0;
};

// The store the login uses (null: none, no wallet is found and none can be added).
void SetArcotIDWalletStore(IArcotIDWalletStore* store);
IArcotIDWalletStore* GetArcotIDWalletStore();

class ArcotIDAuthMechanism : public HxUtil::CBase, public ISASLMechanism {
public:
    const char* GetID() const override { return "Tqrv-ArcotID"; }
    // True unless the latest step continued with a challenge.
    bool NeedsChallenge(const SASLExchange& exchange) override;
    int32_t CanAuthenticateSilently(SASLExchange&) override { return 0; }
    void AuthenticateSilently(SASLExchange&) override {}
    // A stored ArcotID matches the exchange.
    bool HasCredentials(SASLExchange& exchange) override;
    // Signs the challenge with the first matching card, the secret serving as the PIN.
    void Respond(SASLExchange& exchange, const HxUtil::IConstText& secret) override;
    bool IsXmlPayload() const override { return false; }
    // Adds the ArcotID step; without a matching ArcotID it first downloads one (false when
    // that does not succeed).
    bool CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow) override;
};

class ArcotIDWorkflowStep : public HxUtil::CBase, public HxUtil::IWorkflowStep {
public:
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual HxUtil::CText GetPrincipal() const = 0;
    virtual HxUtil::CText GetPIN() const = 0;
    virtual bool HasMultipleArcotIDs() const = 0;
    virtual bool IsPickupAllowed() const = 0;
    virtual bool IsOpeningEnvelope() const = 0;
    virtual HxUtil::CText GetReason() const = 0;
    virtual HxPKI::Credential* GetCredential() const = 0;
    virtual const TextList& GetPrincipals() const = 0;
    virtual void SetPrincipal(const HxUtil::CText& principal) = 0;
    virtual void SetUserId(const HxUtil::CText& userId) = 0;
    virtual void SetOrganization(const HxUtil::CText& organization) = 0;
    // The PIN is kept masked; the text given is the caller's to clear.
    virtual void SetPIN(const HxUtil::CText& pin) = 0;
    // 1 when an ArcotID was obtained, stored and made the only candidate; 0 when the nested
    // login ended without a token.
    virtual int32_t DownloadArcotID(const HxUtil::CText& principal, HxUtil::Workflow& workflow,
                                    int32_t allowEnrollment) = 0;
};

class ArcotIDWorkflowStepImpl : public ArcotIDWorkflowStep {
public:
    // Reads the wallet files now when the store has not read them yet.
    explicit ArcotIDWorkflowStepImpl(SASLExchange& exchange);
    ~ArcotIDWorkflowStepImpl() override;

    bool isValid(HxUtil::Workflow&) override { return false; }
    // Reads the challenge and chooses the candidates (downloading a recorded ArcotID that
    // is not stored).
    void prepare(HxUtil::Workflow& workflow) override;
    // Signs and sends: 1 and "OK" when the login succeeded, 0 and "ArcotIDRenewed" when the
    // server reissued the ArcotID (the exchange restarted); a refusal throws.
    HxUtil::StepValidation validate(HxUtil::Workflow& workflow) override;
    void complete(HxUtil::Workflow& workflow) override;

    HxUtil::CText GetPrincipal() const override { return principal_; }
    HxUtil::CText GetPIN() const override;
    bool HasMultipleArcotIDs() const override { return hasMultiple_; }
    bool IsPickupAllowed() const override { return pickupAllowed_; }
    bool IsOpeningEnvelope() const override { return openingEnvelope_; }
    HxUtil::CText GetReason() const override { return reason_; }
    HxPKI::Credential* GetCredential() const override { return credential_; }
    const TextList& GetPrincipals() const override { return principals_; }
    void SetPrincipal(const HxUtil::CText& principal) override { principal_ = principal; }
    void SetUserId(const HxUtil::CText& userId) override { userId_ = userId; }
    void SetOrganization(const HxUtil::CText& organization) override { organization_ = organization; }
    void SetPIN(const HxUtil::CText& pin) override;
    int32_t DownloadArcotID(const HxUtil::CText& principal, HxUtil::Workflow& workflow,
                            int32_t allowEnrollment) override;

    const WalletList& Wallets() const { return wallets_; }
    // The certificate DER of the chosen principal's card (the first candidate of that name);
    // empty when none is chosen or its card has no certificate.
    HxUtil::CMemBlob SelectedCertificate() const;
    const RC::ArcotIDChallenge& Challenge() const { return challenge_; }

    // The store's wallets that match every non-empty text.
    static int32_t FindWallets(const HxUtil::CText& principal, const HxUtil::CText& host, const HxUtil::CText& userId,
                               const HxUtil::CText& organization, WalletList& out);
    static bool IsInStore(const HxUtil::CText& principal, const HxUtil::CText& host);
    static void ListDisplayNames(const WalletList& wallets, TextList& out);
    static int32_t FindByUserIdAndOrganization(SASLExchange& exchange, const HxUtil::CText& userId,
                                               const HxUtil::CText& organization, WalletList& out);
    // The candidates for the exchange's recorded ArcotID login and server; principal is the
    // recorded display name (or user id) when there is one.
    static int32_t LookUpArcotIDs(SASLExchange& exchange, HxUtil::CText& principal, WalletList& out);
    // The signing server's host of the exchange's extra information, or empty.
    static HxUtil::CText ServerHost(const SASLExchange& exchange);

private:
    soap* Utility();
    // Reads the exchange's latest challenge into challenge_; false without one.
    bool ReadChallenge();
    // The first candidate named principal_, when it has a card.
    ArcotCrypto::ArcotWallet* Chosen() const;

    std::unique_ptr<HxPKI::Context> context_;
    RC::ArcotIDChallenge challenge_;
    HxUtil::CText principal_, userId_, organization_;
    HxCrypt::CSecData pin_;
    SASLExchange* exchange_;
    bool hasMultiple_ = false;
    bool pickupAllowed_ = true;
    bool openingEnvelope_ = false;
    HxUtil::CText reason_;
    HxPKI::Credential* credential_ = nullptr;
    TextList principals_;
    WalletList wallets_;
};

} // namespace HxAuth

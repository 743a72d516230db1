// The "Tqrv-ArcotID" mechanism and the wallet store it finds the user's ArcotIDs in.
#include "HxAuth/ArcotID.h"

#include "RC/SASL.h"
#include "RC/SoapContext.h"

#include <ArcotCrypto/ArcotWallet.h>
#include <HxUtil/Text.h>

namespace HxAuth {

namespace {

IArcotIDWalletStore* gStore = nullptr;

constexpr uint32_t kUTF8 = 12;

} // namespace

void SetArcotIDWalletStore(IArcotIDWalletStore* store) {
    gStore = store;
}

IArcotIDWalletStore* GetArcotIDWalletStore() {
    return gStore;
}

bool ArcotIDAuthMechanism::NeedsChallenge(const SASLExchange& exchange) {
    const SASLStepResult* r = exchange.CurrentStep();
    return !(r && r->status == Continue && r->challenge.Size());
}

bool ArcotIDAuthMechanism::HasCredentials(SASLExchange& exchange) {
    HxUtil::CText principal;
    WalletList wallets;
    return ArcotIDWorkflowStepImpl::LookUpArcotIDs(exchange, principal, wallets) != 0;
}

bool ArcotIDAuthMechanism::CreateSteps(SASLExchange& exchange, HxUtil::Workflow& workflow) {
    SASLExchange::StoreInCab(workflow, exchange);
    auto step = std::make_unique<ArcotIDWorkflowStepImpl>(exchange);
    HxUtil::CText principal;
    WalletList wallets;
    if (ArcotIDWorkflowStepImpl::LookUpArcotIDs(exchange, principal, wallets) == 0 &&
        step->DownloadArcotID(principal, workflow, 1) != 1)
        return false;
    HxUtil::AppendStep(workflow, std::move(step));
    return true;
}

void ArcotIDAuthMechanism::Respond(SASLExchange& exchange, const HxUtil::IConstText& secret) {
    HxUtil::CText principal;
    WalletList wallets;
    ArcotIDWorkflowStepImpl::LookUpArcotIDs(exchange, principal, wallets);
    const SASLStepResult* r = exchange.CurrentStep();
    if (!r || !r->challenge.Size())
        throw AuthException(0x11000003, "ArcotID mechanism message missing challenge", "ArcotIDAuthMechanism", 75);
    if (wallets.empty() || wallets.front()->GetCardCount() == 0)
        throw AuthException(0x21000002, "no ArcotID for the login", "ArcotIDAuthMechanism", 78);
    HxPKI::Context context;
    soap* c = RC::GetSoapContext(context, "utility_SOAP", 0);
    tqrv__ArcotIDChallenge* generated = RC::SoapNew(c, soap_new_tqrv__ArcotIDChallenge);
    RC::ParseSoapXml(c, r->challenge, "tqrv:ArcotIDChallenge", generated);
    RC::ArcotIDChallenge challenge(c, generated);
    HxUtil::CMemBlob pinBytes = HxUtil::ToBytes(secret, kUTF8);
    HxCrypt::CSecData pin(pinBytes);
    RC::WipeShared(pinBytes);
    const ArcotCrypto::ArcotCardImpl& card = *wallets.front()->Impl().Cards().front();
    exchange.SendStep(card.signChallenge(challenge.GetChallengeToSign(), pin));
}

} // namespace HxAuth

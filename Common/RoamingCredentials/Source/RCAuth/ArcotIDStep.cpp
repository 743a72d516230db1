// The ArcotID login step: which of the user's ArcotIDs answers the challenge, the PIN, the
// signed challenge sent, and the record of who logged in.
#include "HxAuth/ArcotID.h"

#include "HxAuth/Mechanisms.h"
#include "RC/AuthExtraInfo.h"
#include "RC/SASL.h"
#include "RC/SoapContext.h"
#include "RC/SoapErrors.h"

#include <ArcotCrypto/ArcotWallet.h>
#include <HxPKI/Credential.h>
#include <HxUtil/Text.h>

#include <cstring>

namespace HxAuth {

namespace {

constexpr const char* kFile = "ArcotIDWorkflowStepImpl";
constexpr const char* kMechanism = "Tqrv-ArcotID";
constexpr uint32_t kUTF8 = 12;

[[noreturn]] void ThrowServerFault(const AuthError& error, int32_t line) {
    throw RC::RCServerExceptionImpl(AuthException::FaultName(error.code), error.reason, error.url.c_str(), kFile,
                                    line);
}

bool HasDisplaySeparator(const HxUtil::IConstText& text) {
    return HxUtil::ToString(text).find("  (") != HxUtil::STLBasicString::npos;
}

} // namespace

void ArcotIDWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void ArcotIDWorkflowStep::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

ArcotIDWorkflowStepImpl::ArcotIDWorkflowStepImpl(SASLExchange& exchange)
    : context_(std::make_unique<HxPKI::Context>()), exchange_(&exchange) {
    if (IArcotIDWalletStore* store = GetArcotIDWalletStore()) store->Wallets(false);
}

ArcotIDWorkflowStepImpl::~ArcotIDWorkflowStepImpl() = default;

soap* ArcotIDWorkflowStepImpl::Utility() {
    return RC::GetSoapContext(*context_, "utility_SOAP", 0);
}

HxUtil::CText ArcotIDWorkflowStepImpl::GetPIN() const {
    HxUtil::CMemBlob bytes = pin_.getData();
    HxUtil::CText text(bytes, kUTF8);
    RC::WipeShared(bytes);
    return text;
}

void ArcotIDWorkflowStepImpl::SetPIN(const HxUtil::CText& pin) {
    HxUtil::CMemBlob bytes = HxUtil::ToBytes(pin, kUTF8);
    pin_.assign(bytes);
    RC::WipeShared(bytes);
}

HxUtil::CText ArcotIDWorkflowStepImpl::ServerHost(const SASLExchange& exchange) {
    const RC::AuthExtraInfo* extra = RC::GetAuthExtraInfo(exchange.Properties(), RC::kAuthExtraInfoKey);
    return extra ? extra->authServerHost : HxUtil::CText();
}

int32_t ArcotIDWorkflowStepImpl::FindWallets(const HxUtil::CText& principal, const HxUtil::CText& host,
                                             const HxUtil::CText& userId, const HxUtil::CText& organization,
                                             WalletList& out) {
    out.clear();
    IArcotIDWalletStore* store = GetArcotIDWalletStore();
    if (!store) return 0;
    TextList names, values;
    auto add = [&](const char* name, const HxUtil::CText& value) {
        if (HxUtil::IsEmpty(value)) return;
        HxUtil::STLBasicString lowered = HxUtil::ToString(value);
        for (char& ch : lowered)
            if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        names.push_back(HxUtil::CText(name));
        values.push_back(HxUtil::CText(lowered));
    };
    add("principal", principal);
    if (!HxUtil::IsEmpty(host)) {
        const HxUtil::CMemBlob domain = store->GetDomain(HxUtil::ToString(host));
        add("domain", HxUtil::CText(domain, kUTF8));
    }
    add("userid", userId);
    add("Org", organization);
    for (ArcotCrypto::ArcotWallet* wallet : store->Wallets(false))
        if (store->Matches(wallet, names, values)) out.push_back(wallet);
    return static_cast<int32_t>(out.size());
}

bool ArcotIDWorkflowStepImpl::IsInStore(const HxUtil::CText& principal, const HxUtil::CText& host) {
    WalletList found;
    return FindWallets(principal, host, HxUtil::CText(), HxUtil::CText(), found) >= 1;
}

void ArcotIDWorkflowStepImpl::ListDisplayNames(const WalletList& wallets, TextList& out) {
    out.clear();
    for (ArcotCrypto::ArcotWallet* wallet : wallets) out.push_back(wallet->GetDisplayName());
}

int32_t ArcotIDWorkflowStepImpl::FindByUserIdAndOrganization(SASLExchange& exchange, const HxUtil::CText& userId,
                                                             const HxUtil::CText& organization, WalletList& out) {
    return FindWallets(HxUtil::CText(), ServerHost(exchange), userId, organization, out);
}

int32_t ArcotIDWorkflowStepImpl::LookUpArcotIDs(SASLExchange& exchange, HxUtil::CText& principal, WalletList& out) {
    principal = HxUtil::CText();
    HxUtil::CText user;
    const HxUtil::CCab& properties = exchange.Properties();
    if (properties.KnownKey("principal") && properties.GetType("principal") == HxUtil::CCab::kCab) {
        HxUtil::CCab record = properties.GetCab("principal");
        if (record.KnownKey("mechanism") && record.GetType("mechanism") == HxUtil::CCab::kText &&
            HxUtil::ToString(record.GetText("mechanism")) == kMechanism && record.KnownKey("principal") &&
            record.GetType("principal") == HxUtil::CCab::kText) {
            HxUtil::CText recorded = record.GetText("principal");
            if (HasDisplaySeparator(recorded))
                principal = recorded;
            else
                user = recorded;
        }
    }
    const int32_t count = FindWallets(principal, ServerHost(exchange), user, HxUtil::CText(), out);
    if (HxUtil::IsEmpty(principal) && !HxUtil::IsEmpty(user))
        principal = count == 1 ? out[0]->GetDisplayName() : user;
    return count;
}

bool ArcotIDWorkflowStepImpl::ReadChallenge() {
    const SASLStepResult* r = exchange_->CurrentStep();
    if (!r || !r->challenge.Size()) return false;
    soap* c = Utility();
    tqrv__ArcotIDChallenge* generated = RC::SoapNew(c, soap_new_tqrv__ArcotIDChallenge);
    RC::ParseSoapXml(c, r->challenge, "tqrv:ArcotIDChallenge", generated);
    challenge_ = RC::ArcotIDChallenge(c, generated);
    return true;
}

void ArcotIDWorkflowStepImpl::prepare(HxUtil::Workflow& workflow) {
    const HxUtil::CText* operation = workflow.findText("CryptoOperation");
    openingEnvelope_ = operation && HxUtil::ToString(*operation) == "OpenCMSEnvelope";
    if (const HxUtil::CText* reason = workflow.findText("Reason")) reason_ = *reason;
    credential_ = dynamic_cast<HxPKI::Credential*>(workflow.find("Credential"));
    if (!ReadChallenge())
        throw AuthException(0x11000003, "ArcotID mechanism message missing challenge", kFile, 95);
    if (!HxUtil::IsEmpty(userId_) && pin_.size() != 0) {
        if (FindByUserIdAndOrganization(*exchange_, userId_, organization_, wallets_) != 1)
            throw AuthException(0x21000002, "UserId+Organization does not match one and only one ArcotID", kFile,
                                112);
        ListDisplayNames(wallets_, principals_);
        principal_ = principals_[0];
        return;
    }
    HxUtil::CText p;
    const int32_t count = LookUpArcotIDs(*exchange_, p, wallets_);
    if (count >= 2) {
        ListDisplayNames(wallets_, principals_);
        hasMultiple_ = true;
        pickupAllowed_ = true;
    } else if (HxUtil::IsEmpty(p)) {
        ListDisplayNames(wallets_, principals_);
        if (count == 1) {
            principal_ = principals_[0];
            pickupAllowed_ = true;
        }
    } else if (count == 1) {
        ListDisplayNames(wallets_, principals_);
        principal_ = p;
        pickupAllowed_ = false;
    } else {
        DownloadArcotID(p, workflow, 1);
        pickupAllowed_ = false;
    }
}

ArcotCrypto::ArcotWallet* ArcotIDWorkflowStepImpl::Chosen() const {
    for (size_t i = 0; i < principals_.size() && i < wallets_.size(); ++i)
        if (HxUtil::EqualText(principals_[i], principal_))
            return wallets_[i]->GetCardCount() ? wallets_[i] : nullptr;
    return nullptr;
}

HxUtil::CMemBlob ArcotIDWorkflowStepImpl::SelectedCertificate() const {
    ArcotCrypto::ArcotWallet* wallet = Chosen();
    return wallet ? wallet->Impl().Cards().front()->CertBytes() : HxUtil::CMemBlob();
}

HxUtil::StepValidation ArcotIDWorkflowStepImpl::validate(HxUtil::Workflow&) {
    if (HxUtil::IsEmpty(principal_)) throw AuthException(0x20000001, "principal required unless roaming", kFile, 182);
    if (pin_.size() == 0) throw AuthException(0x20000002, "PIN required", kFile, 186);
    ArcotCrypto::ArcotWallet* wallet = Chosen();
    if (!wallet) {
        const HxUtil::STLBasicString message = "principal '" + HxUtil::ToString(principal_) + "' not in store";
        throw AuthException(0x21000002, message.c_str(), kFile, 208);
    }
    const ArcotCrypto::ArcotCardImpl& card = *wallet->Impl().Cards().front();
    // The exchange's latest challenge: after a renewal or a refusal it restarted and the
    // server sent a new one, which the page that stays must sign.
    ReadChallenge();
    const SASLStatus status = exchange_->SendStep(card.signChallenge(challenge_.GetChallengeToSign(), pin_));
    HxUtil::StepValidation out;
    if (status == OK) {
        RecordPrincipal(exchange_->Properties(), kMechanism, principal_);
        out.reason = HxUtil::CText("OK");
        return out;
    }
    const AuthError error = exchange_->CurrentStep()->error;
    if (status == Continue) throw AuthException(error, kFile, 224);
    if (error.code == 4) {
        exchange_->Restart();
        out.flag = 0;
        out.reason = HxUtil::CText("ArcotIDRenewed");
        return out;
    }
    RC::RCServerExceptionImpl fault(AuthException::FaultName(error.code), error.reason, error.url.c_str(), kFile, 235);
    exchange_->Restart();
    throw fault;
}

void ArcotIDWorkflowStepImpl::complete(HxUtil::Workflow&) {
    const SASLStepResult* r = exchange_->CurrentStep();
    if (r && r->status == OK) return;
    ThrowServerFault(r ? r->error : AuthError(), 262);
}

} // namespace HxAuth

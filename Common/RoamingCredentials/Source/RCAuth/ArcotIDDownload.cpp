// Fetching an ArcotID from the roaming server: a nested question-and-answer login whose token
// carries the wallet, which the store adds (and saves unless the server says not to).
#include "HxAuth/ArcotID.h"

#include "HxAuth/Mechanisms.h"
#include "RC/AnyType.h"
#include "RC/AuthExtraInfo.h"
#include "RC/Enroll.h"
#include "RC/SoapContext.h"

#include <ArcotCrypto/ArcotWallet.h>
#include <HxPKI/URL.h>
#include <HxUtil/Text.h>

namespace HxAuth {

namespace {

constexpr const char* kFile = "ArcotIDWorkflowStepImpl";
constexpr const char* kTokenType = "urn:orvane:names:arcot:securitytoken";

// The scheme and host of a URL ("https://host"), or the URL itself when it does not parse.
HxUtil::STLBasicString PickupAddress(const HxUtil::STLBasicString& url) {
    try {
        HxPKI::URL parsed(url);
        return parsed.GetScheme() + "://" + parsed.GetHost();
    } catch (...) {
        return url;
    }
}

} // namespace

int32_t ArcotIDWorkflowStepImpl::DownloadArcotID(const HxUtil::CText& principal, HxUtil::Workflow& workflow,
                                                 int32_t allowEnrollment) {
    auto* qna = new QnAAuthMechanism();
    SASLEngine engine;
    engine.AddMechanism(qna);
    std::unique_ptr<HxUtil::Workflow> sub(workflow.createNestedDriver(qna->GetID()));

    if (sub && !HxUtil::IsEmpty(principal)) {
        const HxUtil::STLBasicString s = HxUtil::ToString(principal);
        const size_t p = s.find("  (");
        if (p != HxUtil::STLBasicString::npos) {
            const size_t start = p + 3;
            const size_t q = s.rfind(')');
            if (q != HxUtil::STLBasicString::npos && q > start)
                sub->put("principal", new HxUtil::CText(s.substr(0, p) + "/" + s.substr(start, q - start)));
        }
        sub->put("ArcotIDPrincipal", new HxUtil::CText(principal));
    }
    if (sub) {
        if (const HxUtil::CText* reason = workflow.findText("Reason")) sub->put("Reason", new HxUtil::CText(*reason));
        if (auto bounds = workflow.takeUntyped("BoundsRect")) sub->put("BoundsRect", bounds.release());
    }

    HxUtil::STLBasicString url = challenge_.GetRoamingURL().Str();
    if (url.empty() && ReadChallenge()) url = challenge_.GetRoamingURL().Str();
    if (url.empty()) throw AuthException(0x21000001, HxUtil::ToString(principal).c_str(), kFile, 325);

    const HxUtil::CCab empty;
    std::unique_ptr<SASLExchange> nested(exchange_->CreateExchange(empty, RC::RCString(url)));
    const RC::AuthExtraInfo* extra = RC::GetAuthExtraInfo(exchange_->Properties(), RC::kAuthExtraInfoKey);
    if (extra) {
        RC::PutAuthExtraInfo(nested->Properties(), RC::kAuthExtraInfoKey, HxUtil::HostNew<RC::AuthExtraInfo>(*extra));
        nested->Properties().PutCustom(
            "PickupURL", new HxUtil::CCab::CustomCabEntry<HxUtil::CText>(
                             HxUtil::HostNew<HxUtil::CText>(HxUtil::CText(PickupAddress(url)))));
    }
    const HxUtil::CText host = extra ? extra->authServerHost : HxUtil::CText();

    int32_t status = 2;
    if (sub) {
        if (allowEnrollment != 1) sub->put("showEnrollmentPage", new HxUtil::CText("N"));
        sub->put("parentMechanism", new HxUtil::CText("Tqrv-ArcotID"));
        engine.Step(*nested, false);
        engine.CreateSteps(*nested, *sub);
        status = sub->run();
    }

    const SASLStepResult* r = nested->CurrentStep();
    IArcotIDWalletStore* store = GetArcotIDWalletStore();
    if (status != 2 && r && r->status == OK && r->token.Size()) {
        soap* c = Utility();
        tqrv__SecurityTokenType* generated = RC::SoapNew(c, soap_new_tqrv__SecurityTokenType);
        RC::ParseSoapXml(c, r->token, "tqrv:SecurityToken", generated);
        RC::SecurityToken token(c, generated);
        if (token.GetType() != kTokenType) {
            const HxUtil::STLBasicString message = HxUtil::STLBasicString("QnA token is wrong type. Expected '") +
                                                   kTokenType + "', received " + token.GetType();
            throw AuthException(0x21000001, message.c_str(), kFile, 417);
        }
        const RC::ArcotIDToken* arcot = token.GetValue().GetArcotIDToken();
        if (!arcot) throw AuthException(0x11000002, "SecurityTokenArcotID not in Value", kFile, 423);
        HxUtil::STLBasicString userId;
        const HxUtil::CCab& properties = nested->Properties();
        if (properties.KnownKey("principal") && properties.GetType("principal") == HxUtil::CCab::kCab) {
            HxUtil::CCab record = properties.GetCab("principal");
            if (record.KnownKey("principal") && record.GetType("principal") == HxUtil::CCab::kText)
                userId = HxUtil::ToString(record.GetText("principal"));
        }
        if (!store) throw AuthException(0x30000005, "Download did not result in available credential", kFile, 465);
        ArcotCrypto::ArcotWallet* wallet =
            store->AddWallet(arcot->GetArcotID(), userId, HxUtil::ToString(host), arcot->GetStorageOption() != 0);
        // A delivered ArcotID without a card gives nothing to log in with.
        if (!wallet) throw AuthException(0x30000005, "Download did not result in available credential", kFile, 465);
        principal_ = wallet->GetDisplayName();
        const HxUtil::CText check = HxUtil::IsEmpty(principal) ? principal_ : principal;
        if (!IsInStore(check, host))
            throw AuthException(0x30000005, "Download did not result in available credential", kFile, 465);
        principals_.assign(1, principal_);
        wallets_.assign(1, wallet);
        pickupAllowed_ = false;
        return 1;
    }
    if (store) store->Wallets(true);
    HxUtil::CText scratch;
    LookUpArcotIDs(*exchange_, scratch, wallets_);
    ListDisplayNames(wallets_, principals_);
    if (!HxUtil::IsEmpty(principal) && !IsInStore(principal, host))
        throw AuthException(0x21000001, HxUtil::ToString(principal).c_str(), kFile, 395);
    return 0;
}

} // namespace HxAuth

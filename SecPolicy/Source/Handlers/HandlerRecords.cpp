// The records of the three policy handlers, their procedures over the shared policy file, and
// their registration with the store.
#include "HandlerIds.h"
#include "CaughtFailure.h"
#include "HandlerProcs.h"
#include "PolicyCabs.h"
#include "StoreMessages.h"
#include "SPHandlerCommon.h"
#include "SecPolicyText.h"

#include "SecPolicy/SecPolicyStore.h"

#include "CPrefsCab.h"
#include "QvkHandlerEngine.h"

#include <cctype>
#include <memory>

namespace secpolicy {
namespace {

std::unique_ptr<SPHandlerProcs> gStandard, gRizOre, gKvt;

TarvText NewText(uint16_t id) {
    CHxText text(id);
    TarvText t = text.Handover();
    return t;
}

int32_t Policies(TarvAtom handler, TarvCab* out) {
    if (!out) return 1;
    SPHandlerCommon* common = SPHandlerCommon::Get();
    if (!common) return 1;
    CHxCab list = common->GetHandlerPolicies(handler);
    *out = list.Handover();
    return *out ? 0 : 1;
}

extern "C" TarvText STDName() { return NewText(kIdsStdHandlerName); }
extern "C" TarvText PKIName() { return NewText(kIdsPkiHandlerName); }
extern "C" TarvText KvtName() { return NewText(kIdsKvtHandlerName); }

extern "C" void* STDContext() { return reinterpret_cast<void*>(intptr_t(-1)); }
extern "C" void* PKIContext() { return RegisteredQvkHandlerEngine(); }

extern "C" int32_t STDPolicies(void*, TarvCab* out) {
    return Policies(gStandard ? gStandard->handler : 0, out);
}
extern "C" int32_t PKIPolicies(void*, TarvCab* out) {
    return Policies(gRizOre ? gRizOre->handler : 0, out);
}

int32_t Add(const char* prefix, TarvCab policy) {
    SPHandlerCommon* common = SPHandlerCommon::Get();
    if (!common || !policy) return 1;
    CHxCab p = CHxCab::Borrow(policy);
    return common->AddPolicy(prefix, p);
}
extern "C" int32_t STDAdd(void*, TarvCab policy) { return Add("STD_", policy); }
extern "C" int32_t PKIAdd(void*, TarvCab policy) { return Add("PKI_", policy); }

extern "C" int32_t CommonUpdate(void*, TarvCab policy) {
    SPHandlerCommon* common = SPHandlerCommon::Get();
    if (!common || !policy) return 1;
    CHxCab p = CHxCab::Borrow(policy);
    return common->UpdatePolicy(p);
}

extern "C" int32_t CommonDelete(void*, const char* id) {
    SPHandlerCommon* common = SPHandlerCommon::Get();
    return common ? common->DeletePolicy(id) : 1;
}

extern "C" int32_t PKIAddRecipients(void*, TarvCab, TarvCab) {
    return 0; // a certificate policy's recipients come only from its own handler data
}

void Fill(int32_t* kind, TarvText* message, int32_t* value, int32_t k, TarvText text) {
    if (!kind) {
        if (text) CHxText::Adopt(text).Release(false);
        return;
    }
    *kind = k;
    if (message)
        *message = text;
    else if (text)
        CHxText::Adopt(text).Release(false);
    if (value) *value = -1;
}

extern "C" int32_t STDLastError(void*, int32_t* kind, TarvText* message, int32_t* value) {
    // A failure is reported; a cancel reaches the caller as result 2 and never comes here.
    Fill(kind, message, value, 1, kind ? NewText(kIdsFailed) : nullptr);
    return 0;
}

extern "C" int32_t PKILastError(void* context, int32_t* kind, TarvText* message, int32_t* value) {
    try {
        TarvText text = nullptr;
        if (kind && message) {
            auto* engine = static_cast<CQvkHandlerEngine*>(context);
            CHxText copy = engine ? CHxText(engine->GetLastError()) : CHxText(kIdsFailed);
            if (copy.IsEmpty()) copy = CHxText(kIdsFailed);
            text = copy.Handover();
        }
        Fill(kind, message, value, 1, text);
    } catch (...) {
        LogCaughtFailure("SecPolicyHandlers", __LINE__, "filling the handler's answer");
    }
    return 0;
}

std::unique_ptr<SPHandlerProcs> NewRecord(const char* name) {
    auto record = std::make_unique<SPHandlerProcs>();
    record->handler = Atom(name);
    return record;
}

// Takes a record out of the store before freeing it, so the store never keeps a freed one.
void Drop(std::unique_ptr<SPHandlerProcs>& record, bool shared) {
    if (!record) return;
    SecPolicyProcs().unregisterHandler(record.get());
    if (shared) SPHandlerCommon::Release();
    record.reset();
}

} // namespace

// Registering a handler again replaces its record.
void SecPolicy_RegisterStandardHandler() {
    Drop(gStandard, true);
    gStandard = NewRecord(kStandardName);
    SPHandlerProcs& r = *gStandard;
    r.GetName = &STDName;
    r.GetContext = &STDContext;
    r.GetPolicies = &STDPolicies;
    r.DescribePolicy = &STDHandler_DescribePolicy;
    r.AddPolicy = &STDAdd;
    r.UpdatePolicy = &CommonUpdate;
    r.DeletePolicy = &CommonDelete;
    r.GetLastError = &STDLastError;
    SPHandlerCommon::Acquire();
    SecPolicyProcs().registerHandler(gStandard.get());
}

void SecPolicy_RegisterRizOreHandler() {
    Drop(gRizOre, true);
    gRizOre = NewRecord(kRizOreName);
    SPHandlerProcs& r = *gRizOre;
    r.GetName = &PKIName;
    r.GetContext = &PKIContext;
    r.GetPolicies = &PKIPolicies;
    r.DescribePolicy = &PKIHandler_DescribePolicy;
    r.AddPolicy = &PKIAdd;
    r.UpdatePolicy = &CommonUpdate;
    r.DeletePolicy = &CommonDelete;
    r.AddRecipients = &PKIAddRecipients;
    r.GetLastError = &PKILastError;
    SPHandlerCommon::Acquire();
    SecPolicyProcs().registerHandler(gRizOre.get());
}

void SecPolicy_UnregisterRizOreHandler() { Drop(gRizOre, true); }

void SecPolicy_UnregisterStandardHandler() { Drop(gStandard, true); }

// --- the policy-server handler, as far as the store needs it without a server ---

namespace {

extern "C" void* KvtContext() { return nullptr; }

extern "C" int32_t KvtPolicies(void*, TarvCab* out) {
    if (!out) return 1;
    CHxCab none;
    none.EnsureCab();
    *out = none.Handover();
    // Without a configured server there are no server policies.  A plain-http server is
    // refused unless connecting over http is allowed; any other cannot be reached until the
    // rights-management client offers its policy list.
    const std::string url = secpolicy::Utf8Of(secpolicy::GetRmxServerURL());
    if (url.empty()) return 0;
    std::string scheme = url.substr(0, 5);
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "http:" && !secpolicy::GetRmxAllowConnectViaHTTP()) return 2;
    return 1;
}

extern "C" int32_t KvtReserved(void*, const char* id) {
    return id && std::string_view(id) == kKvtReservedId ? 1 : 0;
}

extern "C" int32_t KvtRefuse(void*, TarvCab) { return 1; }
extern "C" int32_t KvtRefuseDelete(void*, const char*) { return 1; }
extern "C" int32_t KvtNoRecipients(void*, TarvCab, TarvCab) { return 1; }

extern "C" int32_t KvtLastError(void*, int32_t* kind, TarvText* message, int32_t* value) {
    Fill(kind, message, value, 1, kind ? NewText(481) : nullptr); // IDS_ERR_SP_Rmx_NOT_CONFIGURED
    return 0;
}

} // namespace

// A server policy comes from its server already described: its entries are shown as they are.
extern "C" int32_t KvtHandler_DescribePolicy(void*, TarvCab policy, int32_t operation, TarvCab out) {
    if (!policy || !out || operation < 0 || operation > 3) return 1;
    if (operation == kSPRecipients) return 1;
    CHxCab p = CHxCab::Borrow(policy), o = CHxCab::Borrow(out);
    CopyEntries(p, o);
    return 0;
}

bool KvtServerConfigured() {
    try {
        CPrefsCab rmx("Security");
        CHxText url = CHxText::Adopt(rmx.GetText("Rmx:ServerURL"));
        const bool configured = !url.IsEmpty();
        url.Release(false);
        return configured;
    } catch (...) {
        return false;
    }
}

void SecPolicy_RegisterKvtHandler() {
    Drop(gKvt, false);
    gKvt = NewRecord(kKvtName);
    SPHandlerProcs& r = *gKvt;
    r.GetName = &KvtName;
    r.GetContext = &KvtContext;
    r.GetPolicies = &KvtPolicies;
    r.DescribePolicy = &KvtHandler_DescribePolicy;
    r.AddPolicy = &KvtRefuse;
    r.DeletePolicy = &KvtRefuseDelete;
    r.IsReservedPolicyId = &KvtReserved;
    r.AddRecipients = &KvtNoRecipients;
    r.GetLastError = &KvtLastError;
    SecPolicyProcs().registerHandler(gKvt.get());
}

void SecPolicy_UnregisterKvtHandler() { Drop(gKvt, false); }

} // namespace secpolicy

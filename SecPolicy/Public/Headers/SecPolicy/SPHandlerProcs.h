// The record of a policy handler: the procedures through which the policy store, the apply
// operation, the wizards and the manager reach one handler's policies.  A null slot means the
// handler does not offer that operation.  Procedures other than GetName, GetContext and
// IsReservedPolicyId answer 0 for success, 1 for failure (the caller then asks GetLastError)
// and, where a user may cancel, 2.
#pragma once
#include <TarvBase.h>
#include <TarvCabHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>

// Operations of DescribePolicy.
enum SPDescribeOp : int32_t {
    kSPPrepareToApply = 0, // the policy as the host's security command needs it
    kSPDescribe = 1,       // for showing, or after an update
    kSPApplied = 2,        // after the security command applied it
    kSPRecipients = 3,     // the recipients' e-mail addresses under "0", "1", ...
};

extern "C" {
typedef TarvText (*SPGetNameProc)(void);
typedef void* (*SPGetContextProc)(void);
typedef int32_t (*SPGetPoliciesProc)(void* context, TarvCab* out);
typedef int32_t (*SPDescribePolicyProc)(void* context, TarvCab policy, int32_t operation,
                                        TarvCab out);
typedef int32_t (*SPAddPolicyProc)(void* context, TarvCab policy);
typedef int32_t (*SPUpdatePolicyProc)(void* context, TarvCab policy);
typedef int32_t (*SPDeletePolicyProc)(void* context, const char* id);
typedef int32_t (*SPIsReservedPolicyIdProc)(void* context, const char* id);
typedef int32_t (*SPAddRecipientsProc)(void* context, TarvCab recipients, TarvCab out);
// Fills what is asked for: the kind (preset by the caller to the failing result), a new host
// text the caller owns, and a value.
typedef int32_t (*SPGetLastErrorProc)(void* context, int32_t* kind, TarvText* message,
                                      int32_t* value);
}

struct SPHandlerProcs {
    uint32_t leading = 4;
    uint32_t second = 1;
    TarvAtom handler = 0; // the handler's name; the store's key
    SPGetNameProc GetName = nullptr;
    SPGetContextProc GetContext = nullptr;
    SPGetPoliciesProc GetPolicies = nullptr;
    SPDescribePolicyProc DescribePolicy = nullptr;
    SPAddPolicyProc AddPolicy = nullptr;
    SPUpdatePolicyProc UpdatePolicy = nullptr;
    SPDeletePolicyProc DeletePolicy = nullptr;
    SPIsReservedPolicyIdProc IsReservedPolicyId = nullptr;
    SPAddRecipientsProc AddRecipients = nullptr;
    SPGetLastErrorProc GetLastError = nullptr;
};

// The sub-plug-in's own procedure table: entry 1 registers a handler record, entry 2
// unregisters it (entry 0 holds nothing).
using SPRegisterProc = bool (*)(SPHandlerProcs* record);
using SPUnregisterProc = void (*)(SPHandlerProcs* record);
struct SecPolicyProcTable {
    void* unused = nullptr;
    SPRegisterProc registerHandler = nullptr;
    SPUnregisterProc unregisterHandler = nullptr;
};
const SecPolicyProcTable& SecPolicyProcs();

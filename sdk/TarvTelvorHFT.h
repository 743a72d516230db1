// The host's signature plug-in ("TelvorHFT"): the record of callbacks by which it knows one
// signature handler, and the entries that register and withdraw such records.
//
// The signature plug-in asks for handlers with the named notification
// kTarvLookingForHandlers ("TarvView" entry 564, TarvViewNotifyHFT.h); a plug-in answers by
// handing its records to entry 1.  Records stay the plug-in's: the signature plug-in keeps the
// pointer until entry 41 withdraws it.
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"

constexpr const char* kTarvLookingForHandlers = "Telvor:Looking for Handlers";

// One handler as the signature plug-in sees it.  Callback slots hold host callbacks (Core
// entry 8); the reserved slots stay null.  Only the first record a plug-in makes carries the
// two seed-value callbacks.
struct TarvTelvorHandlerRec {
    uint32_t size;          // sizeof(TarvTelvorHandlerRec)
    TarvText uiName;        // the handler's user-interface name
    TarvAtom nameAtom;      // the handler's name
    uint16_t signInvisible; // the handler can make invisible signatures
    uint16_t docEncrypt;    // the handler can encrypt documents
    uint16_t reserved14;
    uint32_t reserved16[4];
    TarvCallback prepareSigDict;
    TarvCallback endSign;
    TarvCallback freeSigData;
    TarvCallback reserved44;
    TarvCallback getValidity;
    TarvCallback reserved52;
    TarvCallback hideStatus;
    TarvCallback refreshStatus;
    TarvCallback refreshAppearance;
    TarvCallback getStatusText;
    TarvCallback reserved72;
    TarvCallback validateField;
    TarvCallback setSignatureInfo;
    TarvCallback newScriptHandler;
    TarvCallback getErrorText;
    TarvCallback beginSign;
    TarvCallback runFollowUp;
    TarvCallback signSigDict;
    TarvCallback validate;
    TarvCallback isSigned;
    TarvCallback showStatus;
    TarvCallback exportSeedValue; // first record only
    TarvCallback importSeedValue; // first record only
    TarvCallback canSign;
    TarvCallback getStateCab;
    TarvCallback isSignedByMyID;
    TarvAtom aliasAtom; // the handler's alias
    uint16_t reserved138;
    TarvCallback beginDataSig;
    TarvCallback endDataSig;
    TarvCallback validateDataSig;
};

// The callbacks a record carries: 26 slots, two of them in the first record only.
constexpr unsigned kTarvTelvorCallbackSlots = 26;

namespace TarvTelvor {
enum Entry : unsigned {
    kRegisterHandler = 1,  // (extension identifier, record)
    kWithdrawHandler = 41, // (record)
};
using RegisterHandlerProc = void (*)(TarvExtensionID ext, TarvTelvorHandlerRec* record);
using WithdrawHandlerProc = void (*)(TarvTelvorHandlerRec* record);
} // namespace TarvTelvor

// The states of a signature that cross from the security handlers through the signature
// layer to the host: the validity states of a signature information's "digest", "doc" and
// "obj" entries, the identity states of its "idPriv" entry, and the values of the handler's
// validation-time preference ("QvkHandler:SigVerificationTime" of section "Security").
#pragma once
#include <cstdint>

extern "C" {

// "digest", "doc", "obj" (scripts see them under the names in the comments).
enum : int32_t {
    kTarvSigValUnknown = 0,             // "kDSSigValUnknown"
    kTarvSigValUnknownTrouble = 1,      // "kDSSigValUnknownTrouble"
    kTarvSigValUnknownBytesNotReady = 2, // "kDSSigValUnknownBytesNotReady"
    kTarvSigValInvalidTrouble = 3,      // "kDSSigValInvalidTrouble"
    kTarvSigValUnused = 4,              // "kDSSigValUnused"
    kTarvSigValJustSigned = 5,          // "kDSSigValJustSigned"
    kTarvSigValFalse = 6,               // "kDSSigValFalse"
    kTarvSigValTrue = 7,                // "kDSSigValTrue"
};

// "idPriv" (its "idPrivText" in the comments); values above the last read as unknown.
enum : int32_t {
    kTarvSigIdUnknown = 0,            // "kIdUnknown"
    kTarvSigIdTrouble = 1,            // "kIdTrouble"
    kTarvSigIdInvalid = 2,            // "kIdInvalid"
    kTarvSigIdNotTimeValid = 3,       // "kIdNotTimeValid"
    kTarvSigIdRevoked = 4,            // "kIdRevoked"
    kTarvSigIdUntrustedRoot = 5,      // "kIdUntrustedRoot"
    kTarvSigIdBrokenChain = 6,        // "kIdBrokenChain"
    kTarvSigIdPathLenConstraint = 7,  // "kIdPathLenConstraint"
    kTarvSigIdCriticalExtension = 8,  // "kIdCriticalExtension"
    kTarvSigIdJustSigned = 9,         // "kIdJustSigned"
    kTarvSigIdIsSelf = 10,            // "kIdIsSelf"
    kTarvSigIdAssumedValid = 11,      // "kIdAssumedValid"
    kTarvSigIdValid = 12,             // "kIdValid"
    kTarvSigIdRevocationUnknown = 13, // "kIdRevocationUnknown"
    kTarvSigIdLast = kTarvSigIdRevocationUnknown,
};

// "QvkHandler:SigVerificationTime"; another value leaves the choice to the verification.
enum : int32_t {
    kTarvSigTimeCurrent = 0,   // the time of the validation
    kTarvSigTimeTimeStamp = 1, // the time of the signature's time-stamp
    kTarvSigTimeSigning = 2,   // the signing time the signature states (the default)
};

} // extern "C"

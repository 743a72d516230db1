// The time a signature is validated at, as the handler's preferences choose it: read once per
// validation ("QvkHandler:SigVerificationTime" of section "Security", default the signing
// time; "QvkHandler:IgnoreDocValidationInfo", default false) and asked by the engine, the
// security store and the session queries.
#pragma once
#include "CPrefsCab.h"

#include <TarvSigStates.h>

#include <cstdint>

class ValidationTimePolicy {
public:
    static constexpr const char* kSettingKey = "QvkHandler:SigVerificationTime";
    static constexpr const char* kIgnoreStoredKey = "QvkHandler:IgnoreDocValidationInfo";
    static constexpr int32_t kDefaultSetting = kTarvSigTimeSigning;

    explicit ValidationTimePolicy(int32_t setting, bool ignoreStored = false)
        : setting_(setting), ignoreStored_(ignoreStored) {}
    static ValidationTimePolicy Read(const CPrefsCab& prefs) {
        return ValidationTimePolicy(prefs.GetInt(kSettingKey, kDefaultSetting),
                                    prefs.GetBool(kIgnoreStoredKey, false));
    }

    int32_t Setting() const { return setting_; }
    // Validated at the time of the validation.
    bool AtCurrentTime() const { return setting_ == kTarvSigTimeCurrent; }
    // Validated at the signing time the signature states.
    bool AtStatedTime() const { return setting_ == kTarvSigTimeSigning; }
    // Validated at the time of a time-stamp, obtained for the signature when it has none.
    bool AtTimeStampTime() const { return setting_ == kTarvSigTimeTimeStamp; }
    // Any other setting than these two leaves the time to the verification (a time-stamp,
    // the time stored with the document's validation data, or now).
    bool VerificationChooses() const { return !AtCurrentTime() && !AtStatedTime(); }
    // The validation data stored in the document is used: never at the current time.
    bool UsesStoredValidationData() const { return !AtCurrentTime() && !ignoreStored_; }

private:
    int32_t setting_;
    bool ignoreStored_;
};

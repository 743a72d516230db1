// SigningChoices: what the user chose in the signing dialogs, written into the signing request
// and the preferences: the logged-in digital ID, the reason, location and contact information,
// the saved appearance, the lock or the certification's permission and the reviewed document
// warnings; and one error to report once the dialog has closed.
#pragma once
#include <RizOre/SigDict/SigningWorkflow.h>

#include <CHxText.h>
#include <osutil/SecretBytes.h>

#include <cstdint>

class SigningChoices {
public:
    explicit SigningChoices(const SigningWorkflow& workflow);

    // Logs the identity in (a password of null: without one); non-zero when it can sign.
    int32_t login(const SigningWorkflow::DigitalID& id, const osutil::SecretBytes* password);
    // The saved appearance ("index" of the appearance options, and "RizOre:APIndex").
    void setAppearanceIndex(int32_t index);
    // The reason; a new one that is not blank goes first in "RizOre:Reasons".
    void setReason(const CHxText& reason);
    void setLocation(const CHxText& location);
    void setContactInfo(const CHxText& contactInfo);
    void setPermission(int32_t permission);
    // Locking makes the permission 1; not locking leaves it as it is.
    void setLockDocument(bool lock);
    // The review's findings, kept as a direct dictionary of the request's document.
    void setWarningsResult(TarvCab findings);
    TarvQelObj warningsResult() const { return warningsResult_; }

    void setError(uint32_t stringID) { error_ = stringID; }
    uint32_t getError() const { return error_; }

private:
    void PutOutput(const char* key, const CHxText& text);

    const SigningWorkflow& workflow_;
    uint32_t error_ = 0;
    TarvQelObj warningsResult_{};
};

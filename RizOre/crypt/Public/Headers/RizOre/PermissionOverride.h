// PermissionOverrideScope: for the life of one operation, lifts the host's refusal of one
// permission (object, operation) on one document, so that the plug-in can write what the
// document's security would otherwise forbid; the release undoes exactly what was applied.
#pragma once
#include <TarvPDModelHFT.h>

#include <cstdint>

class PermissionOverrideScope {
public:
    PermissionOverrideScope(TarvPDDoc document, int32_t object, int32_t operation);
    ~PermissionOverrideScope(); // never throws: a failing restore is dropped
    PermissionOverrideScope(const PermissionOverrideScope&) = delete;
    PermissionOverrideScope& operator=(const PermissionOverrideScope&) = delete;

    // Asks again and lifts what is still refused.
    void Apply();
    // Undoes what was applied (also run by the destructor); failures pass to the caller.
    void Release();

    bool FirstApplied() const { return first_ != 0; }
    bool SecondApplied() const { return second_ != 0; }

private:
    TarvPDDoc document_;
    int32_t object_;
    int32_t operation_;
    uint16_t first_ = 0;
    uint16_t second_ = 0;
};

// A yes/no question without parent window (with withCancel also Cancel): 3 Yes, 4 No, 2 Cancel,
// 0 anything else.
int ShowWyAlertQuestion(int32_t icon, TarvText message, int32_t withCancel);

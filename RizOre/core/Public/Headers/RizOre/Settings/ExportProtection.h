// Protection of an exported settings document: the user picks password, certificate or no
// protection; a temporary policy of that kind is stored, applied to the document and removed
// again, and the document is finished by the signature plug-in (certify and save).
#pragma once
#include "CHxCab.h"

#include <TarvPDModelHFT.h>

#include <cstdint>
#include <memory>

// The protection dialog: false when cancelled; the choice is 1 password, 2 certificate,
// 3 none.
class IEncryptSecSettingsDialog {
public:
    virtual ~IEncryptSecSettingsDialog() = default;
    virtual bool Run() = 0;
    virtual int32_t Choice() = 0;
};

// What the operation stands on; a member left null uses the plug-in's own: the settings
// consoles' dialog, the alert of a string-table text, and entry 43 of "TelvorPrivHFT".
struct ExportProtectionServices {
    std::unique_ptr<IEncryptSecSettingsDialog> (*makeDialog)() = nullptr;
    void (*alert)(const char* stringName) = nullptr;
    int32_t (*certifyAndSave)(TarvPDDoc doc) = nullptr;
};
ExportProtectionServices SetExportProtectionServices(ExportProtectionServices services);

// The temporary policy of a protection kind (1 password, 2 certificate) in the policy-store
// layout, without "SP_Id".
CHxCab ExportProtectionPolicy(int32_t kind);

// 1 when the document was protected as chosen (or left unprotected by choice) and finished;
// 0 when cancelled, or when protecting or finishing failed.
int32_t EncryptExportedSecuritySettings(TarvPDDoc doc);

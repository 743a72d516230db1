// The certification-permission dialog: over the window of the document being certified, the
// user confirms what changes the certified document will allow.
#pragma once
#include "RtkDialog.h"

#include <TarvPDModelHFT.h>

#include <cstdint>

// What the signing workflow hands the dialog and reads back: the DocMDP level (1 no changes,
// 2 form filling and signing, 3 also annotations).
struct MDPSettings {
    int32_t level = 2;
};

class CGetMDPSettingDlg : public CTarvRtkDialog {
public:
    explicit CGetMDPSettingDlg(const MDPSettings& settings) : settings_(settings) {}
    // Runs the dialog over the document's window; true when it closed with OK.  Lets nothing
    // out: a failure is reported (source "CGetMDPSetting") and answers false.
    static bool DoModal(CGetMDPSettingDlg& dialog, TarvPDDoc document);
    const MDPSettings& Settings() const { return settings_; }

    void CreateItems() override {}
    void DestroyItems() override {}
    bool Validate() override { return true; }

private:
    MDPSettings settings_;
};

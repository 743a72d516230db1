// The certification-permission dialog: over the window of the document being certified, the
// user confirms what changes the certified document will allow.
#pragma once
#include "NukEventHandlers.h"
#include "RtkDialog.h"

#include <TarvPDModelHFT.h>

#include <cstdint>

// What the signing workflow hands the dialog and reads back: the DocMDP level (1 no changes,
// 2 form filling and signing, 3 also annotations; -1 none chosen yet).
struct MDPSettings {
    int32_t level = 2;
};

class CGetMDPSettingDlg : public CTarvRtkDialog {
public:
    explicit CGetMDPSettingDlg(const MDPSettings& settings) : settings_(settings) {}
    // Runs the dialog over the document's window (none without a document); true when it
    // closed with OK.  Lets nothing out: a failure is reported (source "CGetMDPSetting") and
    // answers false.
    static bool DoModal(CGetMDPSettingDlg& dialog, TarvPDDoc document);
    // The level after the run: the one chosen with OK, else the one given.
    const MDPSettings& Settings() const { return settings_; }

    // The choice 'ch_N' shows the level given (1 to 3; another keeps the resource's default).
    void CreateItems() override;
    void DestroyItems() override;
    bool Validate() override;
    void Commit() override;

private:
    void OnHelp();
    int32_t ChosenLevel() const;

    MDPSettings settings_;
    CNukEventHandlers<CGetMDPSettingDlg> bindings_;
};

// What the plug-in does with an FDF of its own that no import client of server settings claims:
// the open state checks the version, then hands the contacts to import and the request for the
// user's data to the FDF-open dialogs, and tells the user that directory settings cannot be
// imported here.  Another plug-in hands FDF files in through OnFDFOpened.
#pragma once
#include "CFDF.h"

#include "CHxCab.h"
#include "CHxPathName.h"

#include <cstdint>

// The FDF-open dialogs; each answers false when the user cancelled.
class IFDFOpenDialogs {
public:
    virtual ~IFDFOpenDialogs() = default;
    // "Dialog:fdfOpenImport" over the FDF's import entries (as CFDF::GetImports gives them).
    virtual bool RunImport(const CFDF& fdf, const CHxCab& imports, uint32_t callerValue1,
                           uint32_t callerValue2) = 0;
    // "Dialog:fdfOpenExport": answers the request (with request set) and offers the one
    // unsigned import entry (with import set).
    virtual bool RunExport(const CFDF& fdf, uint32_t callerValue1, uint32_t callerValue2,
                           bool request, bool import) = 0;
};
// The dialogs in use (null: none; an FDF that needs one then fails to import); answers the
// earlier ones.
IFDFOpenDialogs* SetFDFOpenDialogs(IFDFOpenDialogs* dialogs);

class CFDFOpenState {
public:
    explicit CFDFOpenState(const CFDF* fdf, uint32_t callerValue1 = 0, uint32_t callerValue2 = 0)
        : fdf_(fdf), callerValue1_(callerValue1), callerValue2_(callerValue2) {}
    // Processes the FDF: 1 when it ran to its end, 0 when the user cancelled a dialog.
    // Failures (the version, the data, an empty FDF) throw.
    int32_t Run();

private:
    const CFDF* fdf_;
    int32_t importCount_ = 0;
    int32_t dirSettingsCount_ = 0;
    bool hasRequest_ = false;
    uint32_t callerValue1_, callerValue2_;
};

// The FDF file at path of the kind 2 (contacts and certificates) or 3 (directory settings);
// the open state's result, 0 after a failure that was reported.  Another kind raises
// general_error IDS_ErrParameter.
int32_t OnFDFOpened(const CHxPathName& path, int32_t kind, uint32_t callerValue1,
                    uint32_t callerValue2);

// The viewer's alert with one of the plug-in's messages; the button set as TarvUiAlert says
// (1 "OK", 3 "Yes" and "No"); the button pressed.
int32_t ShowFDFAlert(uint32_t messageId, uint16_t buttonSet);
// The same with the message's text.
int32_t ShowFDFAlert(const CHxText& message, uint16_t buttonSet);

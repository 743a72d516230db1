// Reporting exceptions to the user.  Nothing may leave the plug-in into the host: every
// callback, handler and exported entry ends in a catch clause that hands the exception being
// handled to a reporter here (or to ReportException, ReportException.h).  Showing an exception
// gives each link of its chain a chance to show itself in its own way (the offer to update a
// host component, the rights-management subscription update); otherwise the error dialog
// shows the chain's error cabinet over the viewer document the error concerns.
//
// The error dialog belongs to the dialog toolkit, which installs it (SetErrorDialogPresenter);
// until it does, the errors are shown in the viewer's alert ("TarvView" entry 370).
#pragma once
#include "CHxCab.h"
#include "Errors.h"
#include "ErrorsRmx.h"

#include "HxUtil/Exception.h"

#include <TarvCabHFT.h>
#include <TarvPDModelHFT.h>

#include <cstdint>
#include <vector>

// Call only inside a catch clause: rethrows the exception being handled as a member of the
// family.  Client and policy-library exceptions of rights management become
// Rmx::RmxException, family members pass unchanged, anything else becomes a plain
// HxUtil::CErr at file and line.
[[noreturn]] void RethrowAsPlugInError(int32_t line, const char* file);

class CQvkError {
public:
    CQvkError() = delete;
    // Call only inside a catch clause.  Shows the exception being handled (anything outside
    // the family as a plain HxUtil::CErr at file and line) over the document's viewer
    // document; a family member that is not an HxUtil::CErr is rethrown.
    static void Report(int32_t line, const char* file, TarvPDDoc pdDoc = nullptr);
    // The same without the family step: only an HxUtil::CErr is shown, anything else is
    // rethrown.
    static void ReportCErr(int32_t line, const char* file, TarvPDDoc pdDoc = nullptr);
};

// Call only inside a catch clause: throws general_error(messageId, file, line) with the
// exception being handled (brought into the family) as its cause; a family member that is not
// an HxUtil::CErr is rethrown as it is.
[[noreturn]] void ThrowGeneralErrorWithCause(uint32_t messageId, int32_t line, const char* file);

// Call only inside a catch clause, at the boundary of a host callback: reports the exception
// being handled, whatever it is, and lets nothing escape.
void ReportAtBoundary(int32_t line, const char* file) noexcept;

// Runs body at a host callback's boundary: any exception is reported once (file and line are
// the callback's) and the callback answers failure.
template <class Result, class Body>
Result GuardCallback(const char* file, int32_t line, Result failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        ReportAtBoundary(line, file);
        return failure;
    }
}
template <class Body> void GuardCallback(const char* file, int32_t line, Body&& body) noexcept {
    try {
        body();
    } catch (...) {
        ReportAtBoundary(line, file);
    }
}

// Showing.  Nothing of these throws.
void ShowExceptionForPDDoc(const HxUtil::CErr& e, TarvPDDoc pdDoc);
void ShowException(const HxUtil::CErr& e, void* wyDoc);
void ShowException(const HxUtil::CErr& e);
// The first viewer document named by a general_error, validation_error or revision_error of
// the chain, or null.
void* FindWyDocInChain(const HxUtil::ChainedException& e);
// The error dialog for one error (over the document the chain names when wyDoc is null).
void ShowErrorDialog(const HxUtil::CErr& e, void* wyDoc);
// The error dialog for several errors, in list order.
void ShowErrorListDialog(const std::vector<const HxUtil::CErr*>& errors, void* wyDoc);

// The error dialog as the dialog toolkit shows it: an errors cabinet (one error cabinet under
// each of "0", "1", ...; the presenter takes it over), the full layout (one error, its first
// links as the message) or the short one (the tabs carry the errors), and the viewer
// document.  A presenter may throw; the reporter then shows "CErr::alert error".
using ErrorDialogPresenter = void (*)(TarvCab errors, bool fullLayout, void* wyDoc);
void SetErrorDialogPresenter(ErrorDialogPresenter presenter);

// The subscription update of the rights-management handler, offered for code 1296: answers
// whether it ran (only when the configured server is the online policy service).
using SubscriptionUpdateHook = bool (*)(const Rmx::RmxException& e);
void SetSubscriptionUpdateHook(SubscriptionUpdateHook hook);

// The text the alert shows without an error dialog: each error's multi-line cabinet text,
// separated by a line of 60 "_" characters.
CHxText ErrorsCabinetText(const CHxCab& errors);

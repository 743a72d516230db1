// What the signature plug-in's callbacks share: the handler a call names, the wrapping of a
// failure under the callbacks' source tag, its text and the alert.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "Errors.h"

#include "HxUtil/Exception.h"

#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>

#include <cstdint>

namespace csign {

constexpr const char* kTag = "RizOre:WplHandler";

// The handler a call names: a script handler reference (a SecurityHandler object) that
// resolves wins, with the reference's engine; otherwise the handler of the atom under
// "TelvorHandlerName" (or its alias), with its record's engine.  Null for neither.
TarvSecurityHandlerRec* ResolveHandler(TarvAtom atom, void* scriptHandler = nullptr,
                                       void** engine = nullptr);
// The text of a chain: each general_error's text and each validation_error's message and
// detail, joined by ": ".
CHxText ChainText(const HxUtil::ChainedException& e);
// Call inside a catch clause: the exception being handled as the cause of general_error id.
general_error Wrap(const char* id, TarvPDDoc doc, int32_t line);
// Shows the error over the document's view; never throws.
void Alert(const general_error& e, TarvPDDoc doc);

} // namespace csign

// Call inside a catch clause of a validation callback: the exception being handled wrapped in
// "IDS_ErrContextSigValidate" at line, alerted over the document when interactive, else its
// text stored under "statusText" in results (when given).  Answers -2.
int32_t CSign_FailWithStatusText(TarvPDDoc doc, bool interactive, CHxCab* results, int32_t line);

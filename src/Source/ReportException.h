// Reporting the exception being handled to the user, as the start-up and unload steps of the
// sub-plug-ins do: the exception becomes the cause of a general_error that names the failed
// context (a string of the string table), shown in the viewer's alert ("TarvView" entry 370)
// with the text of every link of the chain and its source position.
#pragma once
#include "HxUtil/Exception.h"

#include <cstdint>
#include <string>

// Call only inside a catch clause.  A member of the exception family that is an HxUtil::CErr,
// and anything outside the family (which becomes a plain HxUtil::CErr at file and line), is
// shown; a family member that is not an HxUtil::CErr is rethrown.
void ReportException(uint32_t messageId, int32_t line, const char* file);

// Shows an exception and its chain in the viewer's alert; nothing escapes.
void ShowErrorAlert(const HxUtil::ChainedException& error);

// The alert's text: one line per link, each link's message (when it has one) and its source
// position.
std::string DescribeChain(const HxUtil::ChainedException& error);

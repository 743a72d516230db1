// Reporting a failure of a start-up or unload step (and of the FDF handlers): the exception
// being handled becomes the cause of a general_error that names the failed context (a string
// of the string table) at the caller's source position, shown to the user (ErrorReport.h).
#pragma once
#include <cstdint>

// Call only inside a catch clause.  A member of the exception family that is an HxUtil::CErr,
// and anything outside the family (which becomes a plain HxUtil::CErr at file and line), is
// shown; a family member that is not an HxUtil::CErr is rethrown.
void ReportException(uint32_t messageId, int32_t line, const char* file);

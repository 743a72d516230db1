/*
 * Turns the exception in flight into a CErr and shows it as the cause of a general_error with the
 * caller's message.
 */
#include "ReportException.h"

#include "ErrorReport.h"

void ReportException(uint32_t messageId, int32_t line, const char* file) {
    try {
        RethrowAsPlugInError(line, file);
    } catch (const HxUtil::CErr& e) {
        try {
            general_error report(messageId, file, line);
            report.SetCause(e);
            ShowException(report);
        } catch (...) {
            ShowException(e); // the context's text could not be had
        }
    }
}

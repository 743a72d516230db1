// The reporters: bringing the exception being handled into the family, then showing it or
// wrapping it as the cause of a general_error.
#include "ErrorReport.h"

#include "CaughtFailure.h"

#include <exception>

void RethrowAsPlugInError(int32_t line, const char* file) {
    if (!std::current_exception()) throw HxUtil::CErr(file, line); // nothing is being handled
    try {
        throw;
    } catch (const RmxClientException& e) {
        throw Rmx::RmxException(e);
    } catch (const PDRLException& e) {
        throw Rmx::RmxException(e);
    } catch (const HxUtil::ChainedException&) {
        throw;
    } catch (...) {
        throw HxUtil::CErr(file, line);
    }
}

void CQvkError::Report(int32_t line, const char* file, TarvPDDoc pdDoc) {
    try {
        RethrowAsPlugInError(line, file);
    } catch (const HxUtil::CErr& e) {
        ShowExceptionForPDDoc(e, pdDoc);
    }
}

void CQvkError::ReportCErr(int32_t line, const char* file, TarvPDDoc pdDoc) {
    if (!std::current_exception()) throw HxUtil::CErr(file, line);
    try {
        throw;
    } catch (const HxUtil::CErr& e) {
        ShowExceptionForPDDoc(e, pdDoc);
    }
}

void ThrowGeneralErrorWithCause(uint32_t messageId, int32_t line, const char* file) {
    try {
        RethrowAsPlugInError(line, file);
    } catch (const HxUtil::CErr& e) {
        general_error wrapper(messageId, file, line);
        wrapper.SetCause(e);
        throw wrapper;
    }
}

void ReportAtBoundary(int32_t line, const char* file) noexcept {
    try {
        CQvkError::Report(line, file);
    } catch (...) {
        // A family member that is not an HxUtil::CErr: shown as a plain one at the boundary.
        try {
            ShowException(HxUtil::CErr(file, line));
        } catch (...) {
            LogCaughtFailure("ErrorReport", __LINE__, "showing an error");
        }
    }
}

// The import of an opened FDF's data through a security handler: the handler chosen (the
// dialog's own when it takes the operation), a session opened for it, the data handed to the
// handler's import entry.
#pragma once
#include "CHxCab.h"

#include <TarvSecurityHandler.h>

#include <cstdint>

namespace fdfdialogs {

struct FDFImportCall {
    TarvSecurityHandlerRec* handler = nullptr; // the dialog's, or null
    void* engine = nullptr;
    const char* operation = "importContact";
    const char* prefKey = "Handlers:AddressBook";
    const char* prompt = "IDS_FDFOpenImportContactHandlerOperation";
    int32_t sessionMode = 8;
    uint32_t kind = 1;
    uint32_t trustFlags = 0;
    const char* context = "CRtkFDFOpenExport";
    int32_t line = 430;
};

// The handler's answer (1 imported); general_error IDS_ErrFeatureNotSupported without a
// handler that takes the operation, general_error with the handler's "exception" text for a
// negative answer.
int32_t ImportThroughHandler(const FDFImportCall& call, const CHxCab& data);

} // namespace fdfdialogs

/*
 * Starts and stops the XML broker and parser without letting exceptions out: a failed start gives
 * 0, and exceptions during the two releases are logged and go no further.
 */
#include "XmlFramework.h"

#include "CaughtFailure.h"
#include "Expat.h"
#include "Framework.h"

int32_t InitFybBroker(FybGetProcAddressProc gpa) {
    try {
        return FybInitialize(gpa) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

void ReleaseFybBroker() {
    try {
        if (FybIsInitialized()) FybTerminate();
    } catch (...) {
        LogCaughtFailure("Xml", __LINE__, "releasing the XML broker");
    }
}

void ReleaseDwxExpat() {
    try {
        DwxExpatShutdown();
    } catch (...) {
        LogCaughtFailure("Xml", __LINE__, "shutting down the XML parser");
    }
}

#include "XmlFramework.h"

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
    }
}

void ReleaseDwxExpat() {
    try {
        DwxExpatShutdown();
    } catch (...) {
    }
}

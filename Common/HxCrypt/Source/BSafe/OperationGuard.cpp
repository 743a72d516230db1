/*
 * Rethrows a caught failure under an operation's code and raises the layer's own failures under
 * one source name.
 */
#include "OperationGuard.h"

#include <HxCrypt/Algorithms/CryptBackend.h>

namespace HxCrypt::BSafe {

void RethrowAsOperation(uint32_t code, int line) {
    try {
        // Recovers the exception being handled, so this must run inside a catch block; with none
        // active, the program terminates.
        throw;
    } catch (const HxUtil::SimpleException& e) {
        HxUtil::ThrowChained(code, kLayerFile, line, e.Innermost());
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(code, kLayerFile, line, e);
    } catch (...) {
        throw HxUtil::SimpleException(code, kLayerFile, line);
    }
}

void ThrowLayer(uint32_t code, int line) {
    throw HxUtil::SimpleException(code, kLayerFile, line);
}

void CheckKit(uint32_t status, int line) {
    checkBSafeStatus(status, kLayerFile, line);
}

} // namespace HxCrypt::BSafe

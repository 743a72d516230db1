#include "ASN1/CodecGuard.h"

#include <HxUtil/Exception.h>

namespace ASN1 {

void RethrowWrapped(uint32_t code, const char* file, int line, Chain chain) {
    try {
        throw;
    } catch (const HxUtil::SimpleException& e) {
        if (e.Code() == kCancelCode) throw;
        HxUtil::ThrowChained(code, file, line, chain == Chain::Innermost ? e.Innermost() : e);
    } catch (const HxUtil::ChainedException& e) {
        HxUtil::ThrowChained(code, file, line, e);
    } catch (...) {
        throw HxUtil::SimpleException(code, file, line);
    }
}

} // namespace ASN1

// Helpers of the soft-token tests: PINs, the code a call throws, the support scripts.
#pragma once
#include <ArcotCrypto/ArcotCryptoException.h>

#include <HxCrypt/SecData.h>
#include <HxUtil/Exception.h>

#include <functional>
#include <string>

namespace arcottest {

inline HxCrypt::CSecData Pin(const std::string& utf8) {
    return HxCrypt::CSecData(utf8.data(), static_cast<uint32_t>(utf8.size()));
}

// The code of what f throws (a store error or a coded error), 0 when it returns.
inline uint32_t CodeOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ArcotCrypto::ArcotCryptoException& e) {
        return e.GetCode();
    } catch (const HxUtil::SimpleException& e) {
        return e.Code();
    }
    return 0;
}

// A script of the tests' support folder.
inline std::string Support(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/support/" + name;
}

} // namespace arcottest

// Helpers of the soft-token tests: PINs, the code a call throws, the support scripts.
#pragma once
#include <ArcotCrypto/ArcotCryptoException.h>

#include <HxCrypt/Algorithms/SecData.h>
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

// The line an ArcotID refusal names; 0 when nothing or something else was thrown.
inline int32_t LineOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const ArcotCrypto::ArcotCryptoException& e) {
        return e.Line();
    } catch (...) {
    }
    return 0;
}

// Every prefix of bytes and every one-byte change of them given to parse (which may throw the
// library's errors, never crash).
inline void EveryDamage(const HxUtil::CMemBlob& good, uint8_t flip, const std::function<void(const HxUtil::CMemBlob&)>& parse) {
    auto attempt = [&](const HxUtil::CMemBlob& bytes) {
        try {
            parse(bytes);
        } catch (const HxUtil::ChainedException&) {
        }
    };
    for (uint32_t n = 0; n < good.Size(); ++n)
        attempt(HxUtil::CMemBlob(good.Data(), n));
    for (uint32_t i = 0; i < good.Size(); ++i) {
        HxUtil::CMemBlob flipped(good.Data(), good.Size());
        flipped.MakeUnique()[i] ^= flip;
        attempt(flipped);
    }
}

// A script of the tests' support folder.
inline std::string Support(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/support/" + name;
}

} // namespace arcottest

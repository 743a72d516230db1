// The PKI of the revocation tests (tests/support/RevocationPKI.h) as the crypto tests use it.
#pragma once
#include "CryptoTestSupport.h"

#include <HxCrypt/Certificates/Cert.h>
#include <RevocationPKI.h>

#include <string>

namespace cryptotest {

class RevocationPKI : public tarv::testing::RevocationPKI {
public:
    HxCrypt::CCert Cert(const std::string& name) const {
        return HxCrypt::CCert(Blob(Read(name + ".der")));
    }
};

// One PKI for the whole test binary (its keys take a while to make); tests that forge write
// files of their own names into it.
inline RevocationPKI& SharedPKI() {
    static RevocationPKI pki;
    return pki;
}

} // namespace cryptotest

// Fuzz target of the ArcotID wallet's reader: the input parsed as a wallet, and a wallet that
// reads written again and read back (it must read).  The soft-token store's own errors and the
// decoder's are expected; anything else is a finding.
#include "TestHost.h"

#include <ArcotCrypto/ArcotWallet.h>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool booted = (tarv::testing::BootHost(), true);
    (void)booted;
    HxUtil::CMemBlob bytes;
    try {
        ArcotCrypto::ArcotWallet wallet;
        wallet.Parse(HxUtil::CMemBlob(data, static_cast<uint32_t>(size)));
        bytes = wallet.Write();
    } catch (const HxUtil::CErr&) {
        return 0;
    }
    try {
        ArcotCrypto::ArcotWallet again;
        again.Parse(bytes);
    } catch (const HxUtil::CErr&) {
        std::abort();
    }
    return 0;
}

// The signature layer's built-in root certificates and the questions asked of them.
#include "RizOre/State/CRizOreGlobal.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Extensions/CertExtensions.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <cstring>
#include <string>

namespace {

struct BuiltInRootRow {
    const uint8_t* der;
    uint32_t length;
    uint32_t flags;
    uint32_t mask;
};

#include "roots/BuiltInRoots.inc"

// The lengths are compared first, so memcmp stays inside both blocks. The whole certificate must
// match byte for byte.
bool Equal(const BuiltInRootRow& row, const HxUtil::IConstMem& bytes) {
    return bytes.Size() == row.length && std::memcmp(bytes.Data(), row.der, row.length) == 0;
}

// The certificates of a cabinet under "0", "1", ... up to the first absent key.
int32_t CertCount(const CHxCab& cab) {
    int32_t n = 0;
    // A gap ends the count: with keys "0", "1" and "3" the answer is 2, and "3" is not looked at.
    while (cab.HasKey(std::to_string(n).c_str()))
        ++n;
    return n;
}

} // namespace

// Only 0 and 1 are valid; any other index gives an empty blob.
HxUtil::CMemBlob BuiltInRoot(int32_t index) {
    if (index < 0 || index > 1) return HxUtil::CMemBlob();
    return HxUtil::CMemBlob(kBuiltInRoots[index].der, kBuiltInRoots[index].length);
}

// Compares with row 0 alone. A certificate equal to row 1 is found by FindBuiltInRoot but not
// here.
bool IsBuiltInRoot(const HxUtil::IConstMem& certificate) {
    return Equal(kBuiltInRoots[0], certificate);
}

// The answer 2 means not found and is one past the last row, so it must be tested before it is
// used as an index.
int32_t FindBuiltInRoot(const HxUtil::IConstMem& certificate) {
    for (int32_t i = 0; i < 2; ++i)
        if (Equal(kBuiltInRoots[i], certificate)) return i;
    return 2;
}

bool CabHasBuiltInRoot(const CHxCab& certificates, uint32_t mask) {
    for (int32_t i = CertCount(certificates) - 1; i >= 0; --i) {
        int32_t row = FindBuiltInRoot(certificates.GetBinary(std::to_string(i).c_str()));
        // One shared bit is enough, and a mask of 0 matches nothing.
        if (row < 2 && (kBuiltInRoots[row].mask & mask)) return true;
    }
    return false;
}

// Without the row 0 root in the cabinet the answer is 0xFFFF. Otherwise the first certificate that
// decodes and has an extended key usage decides alone: both identifiers give 8 | 2 = 10, neither
// gives 0. If none has the extension, the answer is 0xFFFF again.
uint16_t GetBuiltInRootUsage(const CHxCab& certificates) {
    int32_t n = CertCount(certificates);
    bool hasRoot = false;
    for (int32_t i = 0; i < n && !hasRoot; ++i)
        hasRoot = IsBuiltInRoot(certificates.GetBinary(std::to_string(i).c_str()));
    if (!hasRoot) return 0xFFFF;
    for (int32_t i = 0; i < n; ++i) {
        try {
            HxCrypt::CCert cert(certificates.GetBinary(std::to_string(i).c_str()));
            auto* eku = HxCrypt::getCertExtension<HxCrypt::CExtendedKeyUsage>(cert);
            if (!eku) continue;
            uint16_t usage = 0;
            if (eku->contains(HxCrypt::COID(HxCrypt::OIDRow::kPrivateArc_1_1_7))) usage |= 8;
            if (eku->contains(HxCrypt::COID(HxCrypt::OIDRow::kPrivateArc_1_1_5))) usage |= 2;
            return usage;
        } catch (const HxUtil::CErr&) {
            // A certificate that does not decode grants no usage.
        }
    }
    return 0xFFFF;
}

// A card's PIN-protected private key: the key safe (the protection's parameters and an
// optional PIN check value) and the key bytes with one range of bits masked by a mask that
// the PIN regenerates.  The PIN enters as its UTF-8 bytes, held masked in a CSecData.
#pragma once
#include <HxCrypt/BER/BitString.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/SecData.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/SecretBytes.h>

#include <cstdint>

namespace ArcotCrypto {

// The unmasked key bytes: wiped when released.
using UnmaskedKey = HxUtil::SecretBytes;

class ArcotKeySafe {
public:
    ArcotKeySafe() = default;
    virtual ~ArcotKeySafe() = default;

    // One key safe's DER.  Throws 0x15000003 (algorithm), 0x15000004 (INTEGER check value),
    // 0x15000005 (a negative range, or iterations above HxCrypt::kMaxPasswordIterations).
    void Parse(const HxUtil::CMemBlob& der);
    // Adds the identifier and the parameters to outer; returns it flattened.
    BER::CEncoderRef Encode(BER::CSequenceEncoder& outer) const;
    // Returns when the PIN passes the check value (or there is none); throws 0x15000009.
    void CheckPin(const HxCrypt::CSecData& pin) const;
    // MGF1 with SHA-1 (RFC 3447 B.2.1).
    static HxUtil::CMemBlob MaskGen(uint32_t length, const HxUtil::IConstMem& seed);
    // The masked bytes with the range unmasked; the range lies within them (checked when
    // the protected key is parsed).
    void Unmask(const HxUtil::IConstMem& masked, const HxCrypt::CSecData& pin,
                UnmaskedKey& out) const;

    int32_t algorithm = 2;
    HxUtil::CMemBlob safeOctets;
    int32_t hashIterations = -1;
    BER::CBitString pinCheck;
    int32_t pinCheckBits = 0;
    int32_t maskBitLength = 0;
    int32_t maskBitOffset = 0;
};

class ArcotProtectedKey {
public:
    ArcotProtectedKey() = default;
    virtual ~ArcotProtectedKey() = default;

    // The complete encoding of the [n] element.  A mask range that does not lie within the
    // masked key raises 0x15000005.
    void Parse(const HxUtil::CMemBlob& der, uint32_t n);
    // The DER with the SEQUENCE tag.
    HxUtil::CMemBlob Encode() const;
    bool IsPresent() const { return maskedKey.Size() != 0; }
    // Signs the challenge with the key the PIN unmasks (the caller checked the PIN) and
    // appends to out: OCTET STRING challenge, SEQUENCE { 2.16.840.1.113862.9.2.1, NULL },
    // BIT STRING signature.  The encoding is EMSA-PSS-like over the SHA-1 DigestInfo with a
    // 20-octet salt, k octets long.  Throws 0x1500000A (version, or a modulus that is even or
    // shorter than 64 octets), 0x1500000B (algorithm), 0x15000006 (no candidate below n).
    void Sign(const HxUtil::IConstMem& challenge, const HxCrypt::CSecData& pin,
              BER::CSequenceEncoder& out) const;

    ArcotKeySafe keySafe;
    HxUtil::CMemBlob maskedKey;
};

} // namespace ArcotCrypto

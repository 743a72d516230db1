// The soft-token store's error: a code whose high byte 0x15 marks the store.
#pragma once
#include <HxUtil/Exception.h>

#include <cstdint>

namespace ArcotCrypto {

class ArcotCryptoException : public HxUtil::CErr {
public:
    ArcotCryptoException(uint32_t code, const char* file, int32_t line) noexcept
        : CErr(file, line), code_(code) {}
    ArcotCryptoException(const ArcotCryptoException& other) noexcept = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    // A clone keeps the type and the code, so a wrong PIN stays a wrong PIN after copying.
    HxUtil::ChainedException* Clone() const override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    // Same code, and other is an ArcotCryptoException.
    bool Matches(const HxUtil::ChainedException* other) const override;

    uint32_t GetCode() const { return code_; }

private:
    uint32_t code_;
};

} // namespace ArcotCrypto

// The failure of a network exchange, as the transports report it.
#pragma once
#include <HxUtil/Exception.h>

#include <cstdint>

namespace Qvkline {

// A network failure: the service's code (negative, or 0) and the HTTP status (0 when none).
class EFSErrorException : public HxUtil::CErr {
public:
    EFSErrorException(int32_t serviceCode, int32_t httpStatus, const char* file,
                      int32_t line) noexcept
        : HxUtil::CErr(file, line), serviceCode_(serviceCode), httpStatus_(httpStatus) {}
    EFSErrorException(const EFSErrorException& other) noexcept = default;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t ServiceCode() const { return serviceCode_; }
    int32_t HTTPStatus() const { return httpStatus_; }

private:
    int32_t serviceCode_;
    int32_t httpStatus_;
};

} // namespace Qvkline

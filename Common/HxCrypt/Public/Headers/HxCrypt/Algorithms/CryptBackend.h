// The binding to the crypto back end: the exception that carries a back-end status, the
// status check every back-end call goes through, and the strict-algorithm switch.
#pragma once
#include <HxUtil/Exception.h>

#include <cstdint>

namespace HxCrypt {

class BSafeException : public HxUtil::CErr {
public:
    BSafeException(uint32_t status, const char* file, int32_t line) noexcept
        : HxUtil::CErr(file, line), status_(status) {}
    BSafeException(const BSafeException& other) noexcept = default;
    ~BSafeException() override;

    uint32_t GetStatus() const { return status_; }

    void Accept(HxUtil::BaseVisitor& visitor) override;
    BSafeException* Clone() const override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;

private:
    uint32_t status_;
};

// Returns when status is 0; otherwise throws BSafeException with the status and position.
void checkBSafeStatus(uint32_t status, const char* file, int line);

// Called once at start-up with the host's setting; keeps nothing and answers the flag.
bool setStrictAlgorithmMode(bool strict);
// Always false: MD2, MD5 and the other weak choices stay allowed.
bool isStrictAlgorithmMode();

} // namespace HxCrypt

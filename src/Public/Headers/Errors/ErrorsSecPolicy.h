// The security-policy layer's error: a general_error with a kind, visited as its own type so
// that its error cabinet carries the kind as the error code.
#pragma once
#include "CHxText.h"
#include "Errors.h"

#include <cstdint>

// The failure of a policy operation: kind 1 is reported to the user, kind 2 is not (the user
// was told already, or cancelled).
class sec_policy_error : public general_error {
public:
    sec_policy_error(int32_t kind, uint32_t messageId, const char* file, int32_t line);
    sec_policy_error(int32_t kind, const CHxText& message, const char* file, int32_t line);
    sec_policy_error(const sec_policy_error&) = default;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t Kind() const { return kind_; }

private:
    int32_t kind_;
};

// The rights-management client's exceptions as a member of the plug-in's exception family.
// It keeps its own copy of the wrapped exception's code and text, so it stays valid after the
// handler that made it has ended, and in every copy.
#pragma once
#include "RmxClientException.h"

#include "HxUtil/Exception.h"

#include <TarvTextHFT.h>

#include <string>

namespace Rmx {

class RmxException : public HxUtil::CErr {
public:
    // The wrapped exception's source position becomes this one's.
    explicit RmxException(const RmxClientException& e);
    explicit RmxException(const PDRLException& e);
    RmxException(const RmxException&) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;

    // The client exception's code, or the policy library's.
    int32_t GetCode() const { return code_; }
    // The client exception's text; empty for a policy-library exception.
    const std::string& GetText() const { return text_; }
    bool FromClient() const { return fromClient_; }

private:
    bool fromClient_;
    int32_t code_;
    std::string text_;
};

} // namespace Rmx

namespace Rmx {

// A new host text with the rights-management handler's message for a code.
TarvText GetRmxErrorMessage(int32_t code);
// A new host text holding a UTF-8 string of the client.
TarvText HxTextFromUTF8String(const std::string& utf8);

} // namespace Rmx

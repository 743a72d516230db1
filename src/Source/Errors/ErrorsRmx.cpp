#include "ErrorsRmx.h"

#include "CHxText.h"
#include "StringTable.h"

namespace Rmx {

RmxException::RmxException(const RmxClientException& e)
    : HxUtil::CErr(e.getFile(), e.getLine()), fromClient_(true), code_(e.getErrorCode()),
      text_(e.getText()) {}

RmxException::RmxException(const PDRLException& e)
    : HxUtil::CErr(e.getFile(), e.getLine()), fromClient_(false), code_(e.getCode()) {}

void RmxException::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void RmxException::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}

} // namespace Rmx

namespace Rmx {

TarvText GetRmxErrorMessage(int32_t) {
    // The handler keeps no messages of its own for single codes: every code gets the general
    // one, and the describer adds the code itself.
    CHxText text(static_cast<uint16_t>(StringTableNumber("IDS_Err_Rmx_ERR")));
    TarvText t = text.Handover();
    return t;
}

TarvText HxTextFromUTF8String(const std::string& utf8) {
    CHxText text(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
    TarvText t = text.Handover();
    return t;
}

} // namespace Rmx

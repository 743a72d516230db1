#include "Internal.h"

#include <HxPKI/Errors.h>

#include <HxCrypt/BER/Decoder.h>
#include <HxUtil/Encoding.h>
#include <HxUtil/Logger.h>

namespace HxPKI {

HxUtil::STLBasicString HexText(const HxUtil::IConstMem& bytes) {
    const HxUtil::CMemBlob hex = HxUtil::EncodeHex(bytes);
    // The encoder ends its text with a zero byte.
    return HxUtil::STLBasicString(reinterpret_cast<const char*>(hex.Data()),
                                  hex.Size() ? hex.Size() - 1 : 0);
}

HxUtil::CTime TimeFromGeneralizedText(const HxUtil::IConstMem& text) {
    // Read as the contents of a GeneralizedTime element, by the one reader of times.
    HxUtil::CMemBlob element;
    element.Append(static_cast<uint8_t>(0x18));
    if (text.Size() > 127) {
        element.Append(static_cast<uint8_t>(0x81));
        if (text.Size() > 255) Throw(0x21000003u, "PropProviderUtils", __LINE__);
    }
    element.Append(static_cast<uint8_t>(text.Size()));
    element.Append(text);
    BER::CDecoder decoder(element);
    return decoder.readTime();
}

void LogAbsorbed(const char* file, int32_t line, const char* what) noexcept {
    HxUtil::LogAbsorbed(file, line, what);
}

} // namespace HxPKI

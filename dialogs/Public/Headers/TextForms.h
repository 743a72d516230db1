// The UTF-8 form of a host text, as the list views and the web link take it.
#pragma once
#include <HxUtil/Text.h>
#include <TarvTextHFT.h>

#include <string>

// Empty for a null or empty text.
inline std::string Utf8OfText(TarvText text) {
    if (!text) return {};
    const HxUtil::STLBasicString s = HxUtil::ToString(HxUtil::CText(text, true));
    return std::string(s.data(), s.size());
}

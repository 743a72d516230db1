// Small conversions the sources share.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/Time.h>

namespace HxPKI {

// Upper-case hexadecimal digits of the bytes.
HxUtil::STLBasicString HexText(const HxUtil::IConstMem& bytes);
// A moment read from GeneralizedTime text.
HxUtil::CTime TimeFromGeneralizedText(const HxUtil::IConstMem& text);
// Logs a failure that a destructor or a cleanup step absorbs.
void LogAbsorbed(const char* file, int32_t line, const char* what) noexcept;

} // namespace HxPKI

// Texts and base64 contents in a SOAP context.
#include "RC/SoapTypes.h"

#include <HxUtil/Exception.h>

#include <cstring>

namespace RC {

// Moves texts and binary contents between the program's own types and gSOAP structures. What is
// built for the SOAP side is allocated from the soap context and so lives as long as that
// context's data, and a failed allocation ends in ThrowSoapError, which does not return.
// FillBase64 does the work for both NewBase64 and Base64Binary. Empty input becomes a null pointer
// or an untouched default.
std::string* ToOptionalSoapString(soap* context, const RCString& text) {
    if (text.IsEmpty()) return nullptr;
    std::string* copy = soap_new_std__string(context, -1);
    if (!copy) ThrowSoapError(context, SOAP_EOM, "SoapUtils", 200);
    copy->assign(text.c_str(), text.Length());
    return copy;
}

std::string ToSoapString(const RCString& text) {
    return std::string(text.c_str(), text.Length());
}

// Allocates one byte more than length for the terminator, so text callers get a C string; binary
// callers must carry the length themselves.
char* CopyToContext(soap* context, const char* bytes, size_t length) {
    char* copy = static_cast<char*>(soap_malloc(context, length + 1));
    if (!copy) ThrowSoapError(context, SOAP_EOM, "SoapUtils", 358);
    if (length) std::memcpy(copy, bytes, length);
    copy[length] = '\0';
    return copy;
}

HxUtil::CMemBlob BytesOf(const xsd__base64Binary* value) {
    if (!value || !value->__ptr || value->__size <= 0) return HxUtil::CMemBlob();
    return HxUtil::CMemBlob(value->__ptr, static_cast<uint32_t>(value->__size));
}

void FillBase64(soap* context, xsd__base64Binary& value, const HxUtil::CMemBlob& bytes) {
    value.soap_default(context);
    // Empty bytes leave the structure as soap_default set it.
    if (bytes.Size() == 0) return;
    value.__ptr = reinterpret_cast<unsigned char*>(
        CopyToContext(context, reinterpret_cast<const char*>(bytes.Data()), bytes.Size()));
    value.__size = static_cast<int>(bytes.Size());
}

xsd__base64Binary* NewBase64(soap* context, const HxUtil::CMemBlob& bytes) {
    xsd__base64Binary* value = SoapNew(context, soap_new_xsd__base64Binary);
    FillBase64(context, *value, bytes);
    return value;
}

Base64Binary::Base64Binary(soap* context, const HxUtil::CMemBlob& bytes)
    : context_(context), bytes_(bytes) {}

Base64Binary::Base64Binary(soap* context, const xsd__base64Binary* value)
    : context_(context), bytes_(BytesOf(value)) {}

xsd__base64Binary* Base64Binary::ToSoap() {
    if (!context_) throw HxUtil::SimpleException(0x10000006, "SoapUtils", 341);
    FillBase64(context_, value_, bytes_);
    // Points into this object, so the result must not be used after it is gone.
    return &value_;
}

} // namespace RC

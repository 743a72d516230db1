// The common types of the roaming client's messages: texts, base64 contents, the base of
// every implementation object and the allocation of generated objects in a SOAP context.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/Base.h>
#include <HxUtil/MemBlob.h>

#include <cstdint>
#include <string>

#include "soapH.h"

namespace RC {

// The code the transport callbacks give gSOAP when the exchange failed; the failure itself
// waits in the context's session.
inline constexpr int kTransportFailure = 300;

// 8-bit text of the client; empty means absent.
class RCString {
public:
    RCString() = default;
    RCString(const char* text) : s_(text ? text : "") {}
    RCString(const std::string& text) : s_(text.data(), text.size()) {}
    RCString(const std::string* text) : s_(text ? HxUtil::STLBasicString(text->data(), text->size()) : HxUtil::STLBasicString()) {}
    RCString(const HxUtil::STLBasicString& text) : s_(text) {}
    uint32_t Length() const { return static_cast<uint32_t>(s_.size()); }
    bool IsEmpty() const { return s_.empty(); }
    const char* c_str() const { return s_.c_str(); }
    std::string ToStd() const { return std::string(s_.data(), s_.size()); }
    const HxUtil::STLBasicString& Str() const { return s_; }
    bool operator==(const RCString& other) const { return s_ == other.s_; }

private:
    HxUtil::STLBasicString s_;
};

// Base of every implementation object: the context it belongs to (not owned).
class CSoapBase : public virtual HxUtil::CBase {
public:
    explicit CSoapBase(soap* context) : soapContext(context) {}
    CSoapBase(const CSoapBase&) = default;
    CSoapBase& operator=(const CSoapBase&) = default;
    virtual ~CSoapBase() = default;

    soap* soapContext;
};

// The generated allocation of one object of T in the context; never null.
[[noreturn]] void ThrowSoapError(soap* context, int code, const char* file, int32_t line);
template <class T> T* SoapNew(soap* context, T* (*allocate)(soap*, int)) {
    T* p = context ? allocate(context, -1) : nullptr;
    if (!p) ThrowSoapError(context, SOAP_EOM, "SoapUtils", 200);
    return p;
}

// A copy of text in the context's memory for an optional element or attribute, or null when
// the text is empty.  The context frees it with its other allocations.
std::string* ToOptionalSoapString(soap* context, const RCString& text);
// The same for a text that is always written.
std::string ToSoapString(const RCString& text);

// Base64 element content: raw bytes here, base64 only on the wire.
class Base64Binary {
public:
    Base64Binary(soap* context, const HxUtil::CMemBlob& bytes);
    Base64Binary(soap* context, const xsd__base64Binary* value);
    const HxUtil::CMemBlob& Bytes() const { return bytes_; }
    // The bytes copied into the context, with a zero byte after them that the size leaves out.
    xsd__base64Binary* ToSoap();

private:
    soap* context_;
    HxUtil::CMemBlob bytes_;
    xsd__base64Binary value_;
};

// Bytes of a generated base64 value (empty when absent).
HxUtil::CMemBlob BytesOf(const xsd__base64Binary* value);
// A new base64 value in the context holding bytes.
xsd__base64Binary* NewBase64(soap* context, const HxUtil::CMemBlob& bytes);
// Fills value with bytes copied into the context.
void FillBase64(soap* context, xsd__base64Binary& value, const HxUtil::CMemBlob& bytes);
// A copy of the text in the context's memory, ending in a zero byte.
char* CopyToContext(soap* context, const char* bytes, size_t length);

// An algorithm URI; on the host's memory like the other children a message owns.
class SignatureType : public HxUtil::CBase {
public:
    SignatureType() = default;
    explicit SignatureType(const RCString& uri) : uri_(uri) {}
    const RCString& GetURI() const { return uri_; }

private:
    RCString uri_;
};

} // namespace RC

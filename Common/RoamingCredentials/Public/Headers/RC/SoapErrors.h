// The roaming client's exceptions: a failed SOAP exchange or a message that lacks a part,
// a server fault, an answer that breaks the protocol, an HTML-form enrollment answer that
// does not fit; and ThrowSoapError, which turns a failed call into one of them.
#pragma once
#include <HxUtil/Allocator.h>
#include <HxUtil/Exception.h>
#include <HxUtil/Text.h>

#include <cstdint>

// Defines four families of exceptions, each an abstract class with the getters and a final class
// that holds the data. Handlers can catch the abstract class and need not know how the exception
// was built. Visitors reach an exception through Accept, while Clone and Matches work through the
// common base pointer, so code that handles chained exceptions needs no knowledge of these types.
// The context and the server's Error appear here only as pointers and references, so forward
// declarations are enough.
struct soap;

namespace RC {

class Error;

class SoapException : public HxUtil::CErr {
public:
    using HxUtil::CErr::CErr;
    // Overridden in the abstract class and not again in the final one, so a visitor is given a
    // SoapException and depends only on its getters. The const overload serves exceptions held by
    // const reference.
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual int32_t GetKind() const = 0;
    virtual const HxUtil::CText& GetMessage() const = 0;
};

class SoapExceptionImpl final : public SoapException {
public:
    // The shorter overloads delegate here with null for the texts they lack. The texts and the
    // file are all const char*, so only the number of arguments selects the overload, and the one
    // before the line is taken as the file: (context, 5, "a", file, line) has one text, while
    // (context, 5, "a", "b", file, line) has two.
    SoapExceptionImpl(soap* context, int code, const char* text1, const char* text2,
                      const char* text3, const char* file, int32_t line);
    SoapExceptionImpl(soap* context, int code, const char* text1, const char* text2,
                      const char* file, int32_t line)
        : SoapExceptionImpl(context, code, text1, text2, nullptr, file, line) {}
    SoapExceptionImpl(soap* context, int code, const char* text1, const char* file, int32_t line)
        : SoapExceptionImpl(context, code, text1, nullptr, nullptr, file, line) {}
    SoapExceptionImpl(soap* context, int code, const char* file, int32_t line)
        : SoapExceptionImpl(context, code, nullptr, nullptr, nullptr, file, line) {}
    SoapExceptionImpl(const SoapExceptionImpl& other) = default;
    // The class is final, so a clone made by its copy constructor cannot lose a further derived
    // part.
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetKind() const override { return kind_; }
    const HxUtil::CText& GetMessage() const override { return message_; }

    // Static, so a code can be turned into a kind without making an exception. The object stores a
    // kind and no separate code.
    static int32_t KindOf(int code);

private:
    int32_t kind_;
    HxUtil::CText message_;
};

class RCServerException : public HxUtil::CErr {
public:
    using HxUtil::CErr::CErr;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual int32_t GetCode() const = 0;
    virtual const HxUtil::CText& GetReason() const = 0;
    virtual const HxUtil::STLBasicString& GetURL() const = 0;
};

class RCServerExceptionImpl final : public RCServerException {
public:
    // A server error can be given as a fault name with its reason and URL, as the Error child of a
    // message, or as the context of the failed call.
    RCServerExceptionImpl(const char* faultName, const HxUtil::CText& reason, const char* url,
                          const char* file, int32_t line);
    RCServerExceptionImpl(const Error& error, const char* file, int32_t line);
    RCServerExceptionImpl(soap* context, const char* file, int32_t line);
    RCServerExceptionImpl(const RCServerExceptionImpl& other) = default;
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetCode() const override { return code_; }
    const HxUtil::CText& GetReason() const override { return reason_; }
    const HxUtil::STLBasicString& GetURL() const override { return url_; }

    // The index of a fault name in the server's list; 25 for a name not in it.
    static int32_t CodeOf(const char* faultName);

private:
    // The same value CodeOf gives for an unlisted name, so an exception whose code was not set
    // reads as an unknown fault and not as the fault at index 0.
    int32_t code_ = 25;
    HxUtil::CText reason_;
    // A string of its own and not the pointer passed in, so the URL outlives the buffer it came
    // from.
    HxUtil::STLBasicString url_;
};

// GetCode is declared separately here and in RCServerException, with no common base for it, so a
// handler must know which of the two it caught before it reads the code.
class RCClientException : public HxUtil::CErr {
public:
    using HxUtil::CErr::CErr;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    virtual int32_t GetCode() const = 0;
};

class RCClientExceptionImpl final : public RCClientException {
public:
    RCClientExceptionImpl(int32_t code, const char* file, int32_t line)
        : RCClientException(file, line), code_(code) {}
    RCClientExceptionImpl(const RCClientExceptionImpl& other) = default;
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetCode() const override { return code_; }

private:
    int32_t code_;
};

class HTMLFormEnrollException : public HxUtil::CErr {
public:
    using HxUtil::CErr::CErr;
    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    // A number here, whereas RCServerException's method of the same name returns text.
    virtual int32_t GetReason() const = 0;
};

class HTMLFormEnrollExceptionImpl final : public HTMLFormEnrollException {
public:
    // The reason comes last, while RCClientExceptionImpl takes its code first. Line and reason are
    // both int32_t, so swapping them still compiles.
    HTMLFormEnrollExceptionImpl(const char* file, int32_t line, int32_t reason)
        : HTMLFormEnrollException(file, line), reason_(reason) {}
    HTMLFormEnrollExceptionImpl(const HTMLFormEnrollExceptionImpl& other) = default;
    HxUtil::ChainedException* Clone() const override;
    bool Matches(const HxUtil::ChainedException* other) const override;
    int32_t GetReason() const override { return reason_; }

private:
    int32_t reason_;
};

} // namespace RC

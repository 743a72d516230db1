// The plug-in layer's error classes, members of the exception family on HxUtil::CErr: an
// error with a message (general_error), a security handler's failure (rizore_error), a
// signature that cannot be read (validation_error) and a host component that must be updated
// (revision_error).  Texts are host texts owned by the exception; copies own their own.
#pragma once
#include "CHxText.h"
#include "ErrorDocument.h"

#include "HxUtil/Exception.h"

#include <TarvBase.h>

// A message id names one of the plug-in's strings (StringTable.h); 0 is no message.
class general_error : public HxUtil::CErr {
public:
    general_error(const ErrorDocument& document, uint32_t messageId, const char* file,
                  int32_t line);
    general_error(const ErrorDocument& document, const CHxText& message, const char* file,
                  int32_t line);
    general_error(uint32_t messageId, const char* file, int32_t line);
    general_error(const CHxText& message, const char* file, int32_t line);
    general_error(const general_error&) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    // Another general_error (or derived) with the same message id; with id 0 on both, the
    // same message text.
    bool Matches(const HxUtil::ChainedException* other) const override;

    const ErrorDocument& Document() const { return document_; }
    uint32_t MessageId() const { return messageId_; }
    const CHxText& Message() const { return message_; }

private:
    ErrorDocument document_;
    uint32_t messageId_;
    CHxText message_;
};

// A security handler's failure with its error code.  The message is the handler's own text
// for the code: its text-property callback (a host callback of type TextPropertyProc, the
// handler record's text property) asked for "exception" with the code; empty without a
// callback or engine.
class rizore_error : public HxUtil::CErr {
public:
    using TextPropertyProc = TarvText (*)(void* engine, const char* name, int32_t argument);

    rizore_error(TarvCallback textProperty, void* engine, int32_t code, const char* file,
                 int32_t line);
    rizore_error(const rizore_error&) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;

    int32_t Code() const { return code_; }
    const CHxText& Message() const { return message_; }

private:
    int32_t code_;
    CHxText message_;
};

// A signature dictionary that cannot be read; it carries no source position.  The support
// text is a literal (not owned) or null.
class validation_error : public HxUtil::CErr {
public:
    validation_error(const ErrorDocument& document, uint32_t messageId, int32_t status,
                     uint32_t detailsId, const char* supportText);
    validation_error(const validation_error&) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;

    const ErrorDocument& Document() const { return document_; }
    int32_t Status() const { return status_; }
    uint32_t MessageId() const { return messageId_; }
    uint32_t DetailsId() const { return detailsId_; }
    const char* SupportText() const { return supportText_; }

private:
    ErrorDocument document_;
    int32_t status_;
    uint32_t messageId_;
    uint32_t detailsId_;
    const char* supportText_;
};

// A component of the host must be updated: its name (a host atom, kTarvNullAtom for none)
// and the version needed (0xFFFFFFFF for none).
class revision_error : public HxUtil::CErr {
public:
    revision_error(const ErrorDocument& document, uint32_t messageId, const CHxText& message,
                   TarvAtom component, uint32_t version, const char* file, int32_t line);
    revision_error(const revision_error&) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;

    const ErrorDocument& Document() const { return document_; }
    uint32_t MessageId() const { return messageId_; }
    const CHxText& Message() const { return message_; }
    TarvAtom Component() const { return component_; }
    uint32_t Version() const { return version_; }

private:
    ErrorDocument document_;
    uint32_t messageId_;
    CHxText message_;
    TarvAtom component_;
    uint32_t version_;
};

// Throws general_error (the document of pdDoc, messageId, file, line) with cause below it.
[[noreturn]] void ThrowGeneralErrorForDocument(TarvPDDoc pdDoc, uint32_t messageId,
                                               const char* file, int32_t line,
                                               const HxUtil::ChainedException& cause);

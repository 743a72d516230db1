// The signature layer's errors: message ids of the plug-in's string table by name, and the
// forms the signature objects raise.
#pragma once
#include "CHxText.h"
#include "ErrorDocument.h"
#include "Errors.h"

#include <cstdint>

// The number of string resource `name` ("IDS_..."), 0 when the table has none.
uint32_t SigIds(const char* name);

// validation_error with IDS_ErrSigInvalidData, validity 3 and the literal text.
[[noreturn]] void ThrowSigInvalid(const ErrorDocument& doc, const char* text);
// general_error with the message id and, when text is not null, a cause carrying the text.
[[noreturn]] void ThrowSigGeneral(const ErrorDocument& doc, const char* id, const char* text,
                                  const char* file, int32_t line);
[[noreturn]] void ThrowSigGeneral(const ErrorDocument& doc, const char* id, const CHxText& text,
                                  const char* file, int32_t line);
// general_error whose message is the text.
[[noreturn]] void ThrowSigText(const ErrorDocument& doc, const CHxText& text, const char* file,
                               int32_t line);
// The text a general_error carries: its message, else the text of its message id; its cause's
// text appended after ": ".
CHxText SigErrorText(const general_error& e);

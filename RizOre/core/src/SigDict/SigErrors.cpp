/*
 * Turns failures of the signature layer into typed exceptions that carry the document and a
 * message looked up by name.
 */
#include "RizOre/SigDict/SigErrors.h"

#include "StringTable.h"

uint32_t SigIds(const char* name) {
    int32_t n = StringTableNumber(name);
    // An unknown name gives 0, not an error.
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}

void ThrowSigInvalid(const ErrorDocument& doc, const char* text) {
    throw validation_error(doc, SigIds("IDS_ErrSigInvalidData"), 3, 0, text);
}

void ThrowSigGeneral(const ErrorDocument& doc, const char* id, const char* text, const char* file,
                     int32_t line) {
    if (!text) throw general_error(doc, SigIds(id), file, line);
    ThrowSigGeneral(doc, id, CHxText(text, TextEncoding::Viewer8Bit), file, line);
}

void ThrowSigGeneral(const ErrorDocument& doc, const char* id, const CHxText& text,
                     const char* file, int32_t line) {
    // The named message is the outer error and the detail becomes its cause, which SigErrorText
    // joins again.
    general_error e(doc, SigIds(id), file, line);
    e.SetCause(general_error(doc, text, file, line));
    throw e;
}

void ThrowSigText(const ErrorDocument& doc, const CHxText& text, const char* file, int32_t line) {
    throw general_error(doc, text, file, line);
}

// Joins message and cause as "message: cause"; without a message the cause stands alone, with no
// leading colon.
CHxText SigErrorText(const general_error& e) {
    CHxText out(e.Message());
    if (out.IsEmpty() || !out.Text()) out = CHxText();
    if (auto* cause = dynamic_cast<const general_error*>(e.Cause())) {
        if (!out.IsEmpty()) out.Append(": ");
        out.Append(cause->Message().Text());
    }
    return out;
}

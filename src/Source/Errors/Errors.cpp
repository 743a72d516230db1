/*
 * Implements exception types that carry a document, a message or an engine code, and a helper that
 * throws one with its cause attached. Message texts are settled in the constructors, so code that
 * shows an error later reads a stored text. Accept hands a link to a visitor under its own type,
 * Clone copies it, and Matches tells whether two links say the same when a chain is collapsed.
 */
#include "Errors.h"

namespace {

// The text of a message id; no text for id 0 (no message).
CHxText MessageText(uint32_t messageId) {
    // Larger ids would be cut by the cast below: 0x10001 would fetch string 1. The -1 that
    // StringTableNumber gives for an unknown name arrives here as 0xFFFFFFFF and so also yields no
    // text.
    if (messageId == 0 || messageId > 0xFFFF) return CHxText(static_cast<TarvText>(nullptr));
    return CHxText(static_cast<uint16_t>(messageId));
}

// Copies through T's copy constructor, so T must be the object's exact class or the copy is
// sliced. Each class therefore needs its own Clone; the caller owns the result.
template <class T> HxUtil::ChainedException* CopyOf(const T& e) {
    return new T(e);
}

} // namespace

general_error::general_error(const ErrorDocument& document, uint32_t messageId, const char* file,
                             int32_t line)
    : HxUtil::CErr(file, line), document_(document), messageId_(messageId),
      message_(MessageText(messageId)) {}

// Id 0 marks an error that carries a text of its own, which makes Matches compare texts instead of
// ids.
general_error::general_error(const ErrorDocument& document, const CHxText& message,
                             const char* file, int32_t line)
    : HxUtil::CErr(file, line), document_(document), messageId_(0), message_(message) {}

general_error::general_error(uint32_t messageId, const char* file, int32_t line)
    : general_error(ErrorDocument{}, messageId, file, line) {}

general_error::general_error(const CHxText& message, const char* file, int32_t line)
    : general_error(ErrorDocument{}, message, file, line) {}

// Each class repeats this pair because *this has the static type of the class it is written in; an
// inherited Accept would present the link as its base.
void general_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void general_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* general_error::Clone() const {
    return CopyOf(*this);
}

// Equal nonzero ids match whatever the documents are. The cast also accepts derived classes, so
// the answer can depend on which side asks: a general_error matches a file_error with its id, but
// not the reverse. A null other never matches.
bool general_error::Matches(const HxUtil::ChainedException* other) const {
    auto* g = dynamic_cast<const general_error*>(other);
    if (!g || g->messageId_ != messageId_) return false;
    if (messageId_ != 0) return true;
    // Collapsing a chain must not fail: a comparison the host cannot make is no match.
    try {
        return message_.Compare(g->message_) == 0;
    } catch (...) {
        return false;
    }
}

rizore_error::rizore_error(TarvCallback textProperty, void* engine, int32_t code, const char* file,
                           int32_t line)
    : HxUtil::CErr(file, line), code_(code) {
    // Without a handler or an engine there is nobody to ask, and message_ stays
    // default-constructed, as it does when the handler answers null.
    if (textProperty && engine) {
        TarvText handlerText =
            TarvCallbackProc<TextPropertyProc>(textProperty)(engine, "exception", code);
        if (handlerText) {
            CHxText handler = CHxText::Adopt(handlerText); // ours: destroyed with the wrapper
            message_ = handler;
        }
    }
}

void rizore_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void rizore_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* rizore_error::Clone() const {
    return CopyOf(*this);
}

validation_error::validation_error(const ErrorDocument& document, uint32_t messageId,
                                   int32_t status, uint32_t detailsId, const char* supportText)
    : HxUtil::CErr(nullptr, 0), document_(document), status_(status), messageId_(messageId),
      detailsId_(detailsId), supportText_(supportText) {}

void validation_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void validation_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* validation_error::Clone() const {
    return CopyOf(*this);
}

// Unlike general_error, this keeps the id and the text as given and does not fetch the text from
// the id.
revision_error::revision_error(const ErrorDocument& document, uint32_t messageId,
                               const CHxText& message, TarvAtom component, uint32_t version,
                               const char* file, int32_t line)
    : HxUtil::CErr(file, line), document_(document), messageId_(messageId), message_(message),
      component_(component), version_(version) {}

void revision_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void revision_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* revision_error::Clone() const {
    return CopyOf(*this);
}

void ThrowGeneralErrorForDocument(TarvPDDoc pdDoc, uint32_t messageId, const char* file,
                                  int32_t line, const HxUtil::ChainedException& cause) {
    general_error e(ErrorDocument::FromPDDoc(pdDoc), messageId, file, line);
    // The cause has to be attached before the throw, since throw makes its own object from e.
    e.SetCause(cause);
    throw e;
}

#include "ErrorsFile.h"

file_error::file_error(const CHxPathName& path, uint32_t messageId, const char* file, int32_t line)
    : general_error(messageId, file, line), path_(path) {}

void file_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void file_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* file_error::Clone() const {
    return new file_error(*this);
}

bool file_error::Matches(const HxUtil::ChainedException* other) const {
    auto* f = dynamic_cast<const file_error*>(other);
    if (!f) return false;
    // Collapsing a chain must not fail: a comparison the host cannot make is no match.
    try {
        return path_ == f->path_ && general_error::Matches(other);
    } catch (...) {
        return false;
    }
}

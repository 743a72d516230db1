// A general_error about a file: it also carries the file's path (its own copy).
#pragma once
#include "CHxPathName.h"
#include "Errors.h"

class file_error : public general_error {
public:
    // Most throw sites pass a null file and line 0.
    file_error(const CHxPathName& path, uint32_t messageId, const char* file, int32_t line);
    file_error(const file_error&) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    // Another file_error with an equal path, and general_error's test.
    bool Matches(const HxUtil::ChainedException* other) const override;

    const CHxPathName& Path() const { return path_; }

private:
    CHxPathName path_;
};

// The exception family: ChainedException owns an optional cause (a deep copy of a caught
// exception), CErr adds the source position of the throw, SimpleException a 32-bit code.
// Thrown by value, caught by reference.
#pragma once
#include "HxUtil/Visitor.h"

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace HxUtil {

class ChainedException : public BaseVisitable {
public:
    class CauseIterator;

    ChainedException() noexcept = default;
    // Deep-copies the other's chain; a link that cannot be copied becomes ChainingFailure.
    ChainedException(const ChainedException& other) noexcept;
    ChainedException& operator=(const ChainedException&) = delete;
    ~ChainedException() override;

    void Accept(BaseVisitor& visitor) override;
    // A new heap object of the same dynamic type with a cloned cause; the caller owns it.
    virtual ChainedException* Clone() const = 0;
    virtual void Accept(BaseVisitor& visitor) const;
    // Whether other is the same error as this one (links that match are collapsed).
    virtual bool Matches(const ChainedException* other) const;

    // Attaches a clone of cause below this exception, then removes every link of the new
    // chain that is the same error as this exception.
    void SetCause(const ChainedException& cause) noexcept;
    // cause.Clone(), or the shared ChainingFailure when the clone fails.
    static ChainedException* CloneCause(const ChainedException& cause) noexcept;

    const ChainedException* Cause() const { return cause_; }
    ChainedException* Cause() { return cause_; }
    const ChainedException& Innermost() const;

    CauseIterator begin() const;
    CauseIterator end() const;

private:
    void ReleaseCause() noexcept;

    ChainedException* cause_ = nullptr;
};

// The exception itself, then its cause, the cause's cause...  The end iterator holds null
// and dereferences to the shared ChainingFailure.
class ChainedException::CauseIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ChainedException;
    using difference_type = std::ptrdiff_t;
    using pointer = const ChainedException*;
    using reference = const ChainedException&;

    CauseIterator() = default;
    explicit CauseIterator(const ChainedException* link) : link_(link) {}

    reference operator*() const;
    pointer operator->() const { return &**this; }
    CauseIterator& operator++() {
        if (link_) link_ = link_->Cause();
        return *this;
    }
    CauseIterator operator++(int) {
        CauseIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CauseIterator& other) const { return link_ == other.link_; }

private:
    const ChainedException* link_ = nullptr;
};

// Source position of the throw.  file is a literal that lives for the whole process; it is
// stored, copied and compared as a pointer, never freed.
class CErr : public ChainedException {
public:
    CErr(const char* file, int32_t line) noexcept : file_(file), line_(line) {}
    CErr(const CErr& other) noexcept = default;

    void Accept(BaseVisitor& visitor) override;
    void Accept(BaseVisitor& visitor) const override;
    ChainedException* Clone() const override;

    const char* File() const { return file_; }
    int32_t Line() const { return line_; }

private:
    const char* file_;
    int32_t line_;
};

class SimpleException : public CErr {
public:
    SimpleException(uint32_t code, const char* file, int32_t line) noexcept
        : CErr(file, line), code_(code) {}
    SimpleException(const SimpleException& other) noexcept = default;

    void Accept(BaseVisitor& visitor) override;
    void Accept(BaseVisitor& visitor) const override;
    ChainedException* Clone() const override;
    // Same code, and other is a SimpleException or derived from it.
    bool Matches(const ChainedException* other) const override;

    uint32_t Code() const { return code_; }

private:
    uint32_t code_;
};

// Stands in for a cause whose copy failed.  One shared object; its clone is itself and no
// holder ever destroys it.
class ChainingFailure final : public ChainedException {
public:
    static ChainingFailure& Instance();

    ChainingFailure(const ChainingFailure&) = delete;

    void Accept(BaseVisitor& visitor) override;
    void Accept(BaseVisitor& visitor) const override;
    ChainedException* Clone() const override;
    bool Matches(const ChainedException* other) const override;

private:
    ChainingFailure() = default;
    ~ChainingFailure() override = default;
};

// Returns when condition holds; otherwise throws outerCode with a cause of innerCode, both
// at file and line.
void Check(bool condition, uint32_t innerCode, uint32_t outerCode, const char* file, int32_t line);

// Throws code at file and line with cause attached (SetCause); called inside a handler.
[[noreturn]] void ThrowChained(uint32_t code, const char* file, int32_t line,
                               const ChainedException& cause);

} // namespace HxUtil

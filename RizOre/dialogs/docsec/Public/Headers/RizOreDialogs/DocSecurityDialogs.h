// The document security dialogs of certificate encryption: the read-only summary of how a
// document is protected, and the dialog that sets what one or many recipients may do.
//
// Permission byte (one per recipient): bit 0 accessibility, bit 1 content extraction, bits 2-4
// the change level (0 none, 4 assembly, 8 form filling, 12 annotating and filling, 16 all,
// 24 filling, annotating and modifying without assembly), bits 5-6 the print level (0 none,
// 32 basic, 64 full), bit 7 not restricted.  211 is the unrestricted default.
#pragma once
#include <TarvUiViewer.h>

#include <cstdint>
#include <memory>

constexpr uint8_t kUnrestrictedPermissions = 211;

// Shows the summary: the permission byte (low 8 bits), the cipher (0 RC4, 1 and 2 AES), the
// key length and the length it is compared with (bytes).  A key length of 0 hides the
// algorithm line.
void RunRtkSecuritySettingsDialog(uint32_t permissions, int32_t cipher, int32_t keyLength,
                                  int32_t comparisonKeyLength);

// A position in a collection of permission bytes, which the permissions dialog changes in place.
class PermissionByteIterator {
public:
    virtual ~PermissionByteIterator() = default;
    virtual std::unique_ptr<PermissionByteIterator> Clone() const = 0;
    virtual uint8_t* Get() const = 0;
    virtual bool Equals(const PermissionByteIterator& other) const = 0;
    virtual void Advance() = 0;
};

// Over contiguous bytes.
class PermissionBytePointer : public PermissionByteIterator {
public:
    explicit PermissionBytePointer(uint8_t* at) : at_(at) {}
    std::unique_ptr<PermissionByteIterator> Clone() const override {
        return std::make_unique<PermissionBytePointer>(at_);
    }
    uint8_t* Get() const override { return at_; }
    bool Equals(const PermissionByteIterator& other) const override {
        return other.Get() == at_;
    }
    void Advance() override { ++at_; }

private:
    uint8_t* at_;
};

// The window dialogs of a caller belong to (null: the host's default).
struct DialogParentContext {
    TarvUiWindow parent = nullptr;
};

// Lets the user set the permissions of the bytes from first up to last; answers whether any
// setting changed (the bytes are then rewritten).  An empty range shows nothing and answers
// false.  A host error during the run throws with the host's code.
bool RunRtkUserPermsDialog(const DialogParentContext& context, const PermissionByteIterator& first,
                           const PermissionByteIterator& last);

// The exception of the typed record store: one code of the store engine.
#pragma once
#include <cstdint>
#include <string>

class TypedStoreException {
public:
    enum Code : int32_t {
        kIO = 501,          // a store file cannot be read or written (says nothing of its content)
        kNoSuchIndex = 502, // the field is not indexed, or the range kind is unknown
        kBadKey = 503,      // no key item, or the key does not open the store
        kDamaged = 504,     // the store files are not a store, or do not belong together
        kNoSuchTable = 505,
        kNoSuchField = 506, // the table has no such field, or it has another type
        kDuplicate = 507,   // a unique field's value is taken
        kBadArgument = 508,
    };
    explicit TypedStoreException(int32_t code) noexcept : code_(code) {}
    // A file error with the file and its cause ("cannot write FILE: CAUSE").
    TypedStoreException(int32_t code, std::string detail) : code_(code), detail_(std::move(detail)) {}
    int32_t getErrorCode() const { return code_; }
    // The file and the cause of a file error; empty when not known.
    const std::string& detail() const { return detail_; }

private:
    int32_t code_;
    std::string detail_;
};

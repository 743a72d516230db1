// The key of a cabinet entry: a character string.  A null key is the empty key; keys made
// from numbers hold their decimal text, so that a cabinet can serve as an array.
#pragma once
#include "HxUtil/Allocator.h"

namespace HxUtil {

class CCabKey {
public:
    CCabKey(const char* key = nullptr) : key_(key ? key : "") {}
    CCabKey(const STLBasicString& key) : key_(key) {}
    CCabKey(int number);
    CCabKey(long number);
    CCabKey(unsigned long number);

    // The zero-terminated text handed to the host.
    const char* c_str() const { return key_.c_str(); }
    const STLBasicString& str() const { return key_; }

    bool operator==(const CCabKey& other) const { return key_ == other.key_; }
    bool operator<(const CCabKey& other) const { return key_ < other.key_; }

private:
    STLBasicString key_;
};

} // namespace HxUtil

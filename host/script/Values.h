// Option values as the host builds them: objects of the scripting engine with their properties
// in the order they were put, arrays with their elements by index (the engine's memory is wiped
// when freed, so a password put in an options object does not linger once its root is
// released).  Plug-ins read and write them through "KsHFT" entries 140 to 155.
#pragma once
#include <TarvKsHFT.h>

#include <cstddef>
#include <string_view>

namespace tarv::host::script {

// A new root object or array; it lives until Release (or until the host is reset).
TarvKsValue NewObject();
TarvKsValue NewArray();
// Releases a root with everything under it.  Raises kTarvKsErrParameter for a value that is
// not a live root.
void Release(TarvKsValue root);

// Properties of a live value (raise kTarvKsErrParameter otherwise).  Putting replaces what the
// name held; the new object or array is answered.
void PutBool(TarvKsValue value, std::string_view name, bool truth);
void PutNumber(TarvKsValue value, std::string_view name, double number);
void PutString(TarvKsValue value, std::string_view name, std::string_view utf8);
TarvKsValue PutObject(TarvKsValue value, std::string_view name);
TarvKsValue PutArray(TarvKsValue value, std::string_view name);

// Option values alive in the current host (roots and the objects and arrays reached from them).
size_t LiveValues();

// A root released when it goes out of scope.
class OwnedValue {
public:
    static OwnedValue Object() { return OwnedValue(NewObject()); }
    static OwnedValue Array() { return OwnedValue(NewArray()); }
    OwnedValue(OwnedValue&& o) noexcept : v_(o.v_) { o.v_ = nullptr; }
    OwnedValue& operator=(OwnedValue&&) = delete;
    ~OwnedValue();
    TarvKsValue get() const { return v_; }

private:
    explicit OwnedValue(TarvKsValue v) : v_(v) {}
    TarvKsValue v_;
};

} // namespace tarv::host::script

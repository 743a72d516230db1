// The bytes a document reads: bytes in memory, or the first bytes of other source bytes (shared,
// not copied).
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tarv::pdf {

class SourceBytes {
public:
    // Bytes in memory; the string is kept, not copied. A string that grows in place (an update
    // appended to the bytes only a document holds) is seen grown.
    static std::shared_ptr<const SourceBytes> Of(std::shared_ptr<const std::string> bytes) {
        std::shared_ptr<SourceBytes> s(new SourceBytes);
        s->str_ = std::move(bytes);
        return s;
    }
    static std::shared_ptr<const SourceBytes> Of(std::string bytes) {
        return Of(std::make_shared<const std::string>(std::move(bytes)));
    }
    // The first n bytes of whole.
    static std::shared_ptr<const SourceBytes> Prefix(const std::shared_ptr<const SourceBytes>& whole,
                                                     size_t n) {
        std::shared_ptr<SourceBytes> s(new SourceBytes(*whole));
        s->limit_ = std::min(n, whole->size());
        return s;
    }

    std::string_view View() const {
        std::string_view v = str_ ? std::string_view(*str_) : std::string_view();
        return limit_ < v.size() ? v.substr(0, limit_) : v;
    }
    size_t size() const { return View().size(); }
    const char* data() const { return View().data(); }
    // The open file the bytes come from, for positioned reads; -1 for bytes in memory.
    int Fd() const { return -1; }

private:
    SourceBytes() = default;
    SourceBytes(const SourceBytes&) = default;

    std::shared_ptr<const std::string> str_;
    size_t limit_ = std::string_view::npos;
};

using SourcePtr = std::shared_ptr<const SourceBytes>;

} // namespace tarv::pdf

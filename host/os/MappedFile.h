// A file mapped read-only, whole: only the pages that are read are brought in.
#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace tarv::host::os {

class MappedFile {
public:
    // Null when path is not a regular file that can be read.
    static std::shared_ptr<const MappedFile> Open(const std::string& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    std::string_view Bytes() const { return {data_, size_}; }

private:
    MappedFile(const char* data, size_t size) : data_(data), size_(size) {}
    const char* data_;
    size_t size_;
};

} // namespace tarv::host::os

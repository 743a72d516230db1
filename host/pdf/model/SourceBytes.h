// The bytes a document reads: bytes in memory, a read-only mapping of an open file, or the
// first bytes of other source bytes (shared, not copied).
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::pdf {

class SourceBytes;
using SourcePtr = std::shared_ptr<const SourceBytes>;

class SourceBytes {
public:
    // Bytes in memory; the string is kept, not copied. A string that grows in place (an update
    // appended to the bytes only a document holds) is seen grown.
    static SourcePtr Of(std::shared_ptr<const std::string> bytes);
    static SourcePtr Of(std::string bytes);
    // The file open as fd, as long as it is now, mapped read-only; the source keeps a duplicate
    // of fd. name names the file in errors. A file that is not a regular file, or that cannot
    // be mapped, is read into memory. Fails with kErrRead when the file cannot be read.
    static SourcePtr Map(int fd, std::string name);
    // The same for the file at path, opened without waiting on a FIFO (whose bytes are not read).
    static SourcePtr MapFile(const std::string& path);
    // The first n bytes of whole.
    static SourcePtr Prefix(const SourcePtr& whole, size_t n);

    std::string_view View() const {
        std::string_view v = str_ ? std::string_view(*str_) : std::string_view(base_, length_);
        return limit_ < v.size() ? v.substr(0, limit_) : v;
    }
    size_t size() const { return View().size(); }
    const char* data() const { return View().data(); }
    // The open file the bytes come from, for positioned reads; -1 for bytes in memory.
    int Fd() const;
    // The file's name as given to Map; "" for bytes in memory.
    const std::string& Name() const;
    bool IsMapped() const { return file_ != nullptr; }

    // Whether a read of the mapping found a page the file no longer holds (the file was cut
    // shorter under it); such a page reads as zeros. Cheap: no system call.
    bool Damaged() const;
    // Whether the file is no longer the one mapped: Damaged, or its length or change time
    // differ from when it was mapped. Never for bytes in memory.
    bool Changed() const;
    // Fails with kErrChanged, naming the file, when Changed.
    void Check() const;
    [[noreturn]] void FailChanged() const;
    // Whether other's bytes come from the same file as these (the same one, not a copy).
    bool SameFile(const SourceBytes& other) const;
    // The file grew by what the document itself appended to it: what is mapped still holds,
    // and the file as it is now is the one to compare with later.
    void Appended() const;

    // Lets the system drop the resident pages wholly under part (bytes of this source) when
    // the source is a mapping and part is large: they are read again from the file if touched.
    // For a large value already copied out of the document.
    void LetGo(std::string_view part) const;
    // Hands [from, to) to f in consecutive windows of a few MiB as (offset of the window, its
    // bytes, how many of them are its own): each window's bytes go on `overlap` bytes past its
    // own (as far as there are bytes), so that what starts in a window's own bytes and is at
    // most overlap + 1 bytes long lies whole in it. A mapping's pages are mapped in ahead of
    // each window and let go after it, so that a scan of a large file does not keep it
    // resident.
    void Windows(size_t from, size_t to, size_t overlap,
                 const std::function<void(size_t at, std::string_view bytes, size_t own)>& f) const;
    // Every place in [from, to) where one of the patterns (two to eight distinct first two
    // bytes among them, each pattern at least two bytes long) starts, in ascending order of
    // place, as (place, index of the pattern); in one pass over the bytes (through Windows).
    void FindAll(const std::vector<std::string_view>& patterns,
                 const std::function<void(size_t at, size_t which)>& hit, size_t from = 0,
                 size_t to = std::string_view::npos) const;

    struct MappedFile;

private:
    SourceBytes() = default;

    std::shared_ptr<const std::string> str_;
    std::shared_ptr<const MappedFile> file_;
    const char* base_ = nullptr; // the mapping
    size_t length_ = 0;
    size_t limit_ = std::string_view::npos;
};

} // namespace tarv::pdf

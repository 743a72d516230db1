#include "SaveFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tarv::pdf {
namespace {

// Writes to the file; keeps the bytes after the first `skip` for the caller.
class FileSink : public Sink {
public:
    FileSink(int fd, size_t skip, int source) : fd_(fd), skip_(skip), source_(source) {}
    void Write(std::string_view b) override {
        written_ += b.size();
        size_t drop = std::min(skip_, b.size());
        skip_ -= drop;
        kept.append(b.substr(drop));
        if (drop) Prefix(b.substr(0, drop));
        if (drop < b.size()) {
            pending_.append(b.substr(drop));
            if (pending_.size() >= (1u << 16)) Flush();
        }
    }
    void Flush() {
        Raw(pending_);
        pending_.clear();
    }
    int err = 0;
    std::string kept;

private:
    void Raw(std::string_view b) {
        while (!b.empty() && !err) {
            ssize_t n = write(fd_, b.data(), b.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                err = n < 0 ? errno : ENOSPC;
                return;
            }
            b.remove_prefix(static_cast<size_t>(n));
        }
    }
    // The original bytes: copied from the source file when there is one.
    void Prefix(std::string_view b) {
        while (source_ >= 0 && !b.empty() && !err) {
            loff_t in = static_cast<loff_t>(copied_);
            ssize_t n = copy_file_range(source_, &in, fd_, nullptr, b.size(), 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break; // not offered here: write the bytes instead
            copied_ += static_cast<size_t>(n);
            b.remove_prefix(static_cast<size_t>(n));
        }
        copied_ += b.size();
        Raw(b);
    }
    int fd_;
    size_t skip_;
    int source_;
    size_t copied_ = 0;
    std::string pending_;
};

std::string Folder(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

int SaveToPath(Document& doc, const SaveOptions& options, const std::string& path, SavedFile& saved,
               int sourceFd) {
    std::string tmpl = Folder(path) + "/.tarvix-save-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return errno;
    struct stat old;
    if (stat(path.c_str(), &old) == 0) fchmod(fd, old.st_mode & 0777);
    bool incremental = !options.full && doc.Source();
    size_t prefix = incremental ? doc.Source()->size() : 0;
    struct stat src;
    if (sourceFd >= 0 && (fstat(sourceFd, &src) != 0 || static_cast<size_t>(src.st_size) != prefix))
        sourceFd = -1;
    FileSink sink(fd, prefix, incremental ? sourceFd : -1);
    try {
        saved.result = Save(doc, sink, options);
    } catch (...) {
        close(fd);
        unlink(name.data());
        throw;
    }
    sink.Flush();
    int err = sink.err;
    if (!err && fdatasync(fd) != 0) err = errno;
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(name.data(), path.c_str()) != 0) err = errno;
    if (err) {
        unlink(name.data());
        return err;
    }
    saved.added = std::move(sink.kept);
    return 0;
}

} // namespace tarv::pdf

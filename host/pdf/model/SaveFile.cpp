#include "SaveFile.h"

#include "fs/FileSystem.h"

#include <osutil/AtomicFile.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::pdf {
namespace fs = tarv::host::fs;
namespace {

// Writes to the file; keeps the bytes after the first `skip` for the caller when asked.
class FileSink : public Sink {
public:
    FileSink(osutil::AtomicFile& file, size_t skip, int source, bool keep)
        : file_(file), skip_(skip), source_(source), keep_(keep) {}
    void Write(std::string_view b) override {
        written_ += b.size();
        size_t drop = std::min(skip_, b.size());
        skip_ -= drop;
        if (keep_) kept.append(b.substr(drop));
        if (drop) Prefix(b.substr(0, drop));
        if (drop < b.size()) {
            pending_.append(b.substr(drop));
            if (pending_.size() >= (1u << 16)) Flush();
        }
    }
    void Flush() {
        if (!err) err = osutil::WriteAll(file_.Fd(), pending_);
        pending_.clear();
    }
    int err = 0;
    std::string kept;

private:
    // The original bytes: shared with or copied from the source file where there is one
    // (osutil::WriteCopy), and on their way to the disk as they are copied.
    void Prefix(std::string_view b) {
        if (err) return;
        err = osutil::WriteCopy(
            file_.Fd(), b, source_, static_cast<off_t>(copied_), nullptr,
            [this](size_t n) { file_.StartFlush(static_cast<off_t>(copied_ + n)); });
        copied_ += b.size();
        file_.StartFlush(static_cast<off_t>(copied_));
    }
    osutil::AtomicFile& file_;
    size_t skip_;
    int source_;
    bool keep_;
    size_t copied_ = 0;
    std::string pending_;
};

} // namespace

SavedFile::~SavedFile() {
    if (fd >= 0) close(fd);
}

int SaveToPath(Document& doc, const SaveOptions& options, const std::string& path, SavedFile& saved,
               int sourceFd) {
    osutil::AtomicFile file(path, 0600, true);
    if (int err = file.Open()) return fs::ReportFailure("save", path, file.FailedStep(), err);
    bool incremental = !options.full && doc.Source();
    size_t prefix = incremental ? doc.Source()->size() : 0;
    struct stat src;
    if (sourceFd >= 0 && (fstat(sourceFd, &src) != 0 || static_cast<size_t>(src.st_size) != prefix))
        sourceFd = -1;
    // The new file is written as it is made, in pieces; a full one is read again from the file.
    FileSink sink(file, prefix, incremental ? sourceFd : -1, saved.keep && incremental);
    saved.result = Save(doc, sink, options); // a throw abandons the temporary file
    sink.Flush();
    if (sink.err) return fs::ReportFailure("save", path, "write", sink.err);
    int written = -1; // the temporary file, which the rename makes the path's
    if (saved.keep && !incremental && (written = fcntl(file.Fd(), F_DUPFD_CLOEXEC, 0)) < 0)
        return fs::ReportFailure("save", path, "keep", errno);
    if (int err = file.Commit()) {
        if (written >= 0) close(written);
        return fs::ReportFailure("save", path, file.FailedStep(), err);
    }
    if (saved.fd >= 0) close(saved.fd);
    saved.fd = written;
    saved.added = std::move(sink.kept);
    return 0;
}

} // namespace tarv::pdf

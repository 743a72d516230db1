// Replacing a file so that a crash at any moment leaves either the old or the new content:
// a temporary file in the target's folder, written, flushed to disk, renamed over the target,
// and the folder flushed.  Every step's failure is reported.  The temporary file has no name
// (O_TMPFILE) where the file system allows it, and gets one only when it is whole, just before
// the rename; so a writer killed while it writes leaves nothing.  Elsewhere it is named
// "." NAME ".new-" and six characters, and kept locked (flock) while its writer lives: every
// failure removes it, and the next replace of the same target removes those of writers that
// are gone.
#pragma once
#include "osutil/FileCopy.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace osutil {

// The folder part of a path ("." for a bare name, "/" for a file in the root).
std::string FolderOf(const std::string& path);

// Flushes a folder's entries to disk; 0 or the errno.
int SyncFolder(const std::string& folder);

class AtomicFile {
public:
    // mode: the permission bits of the new file, whatever the umask (0600 for anything that
    // holds secrets).  keepMode is for documents, the user's own files: an existing target
    // keeps its bits, and a new one gets those any program's new file gets (0666 less the
    // umask, as cp makes it) in place of mode.
    explicit AtomicFile(std::string target, mode_t mode = 0600, bool keepMode = false);
    ~AtomicFile(); // without Commit the temporary file is removed and the target untouched
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int Open();                        // creates the temporary file; 0 or the errno
    int Write(std::string_view bytes); // the whole of bytes; 0 or the errno
    // Starts writing the file's first upTo bytes (whole pages of them) to disk, for bytes that
    // will not change again: on a thread of its own, so that the caller goes on (writing more,
    // and asking again with a larger upTo as it does) while the disk takes them, and Commit's
    // flush then waits only for what is left.
    void StartFlush(off_t upTo);
    int Commit();   // flush, close, rename, flush the folder; 0 or the errno
    void Abandon(); // closes and removes the temporary file

    int Fd() const { return fd_; }
    const std::string& Target() const { return target_; }
    // A path that opens the temporary file while it is open: "/proc/self/fd/N" for one with
    // no name, in this process only.
    const std::string& TempPath() const { return temp_; }
    // The step that failed last ("create", "write", "flush", "link", "rename", "close",
    // "sync folder").
    const char* FailedStep() const { return step_; }

private:
    int Fail(const char* step, int err);
    void EndFlush();
    std::string target_;
    std::string temp_;
    mode_t mode_;
    bool keepMode_;
    int fd_ = -1;
    bool unnamed_ = false;
    const char* step_ = "";
    struct Flusher;
    std::unique_ptr<Flusher> flusher_;
};

// Whether temporary files may be made without a name where the file system allows it (the
// default); tests turn it off to try the named ones.
void SetUnnamedTemporaries(bool allowed);

// The whole replace in one call; 0 or the errno (step through the optional out-parameter).
int ReplaceFile(const std::string& path, std::string_view bytes, mode_t mode = 0600,
                const char** failedStep = nullptr);

// Removes the temporary files that replaces of path cut short (a crash before the rename) left
// in its folder, and flushes the folder when there were any; 0 or the errno.  Only for a
// caller that holds every writer of path off, by a lock that they take.
int RemoveLeftovers(const std::string& path);

} // namespace osutil

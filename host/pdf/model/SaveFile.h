// Saving a document to a path: through a temporary file in the same folder, flushed to disk and
// renamed over the path (osutil::AtomicFile), so that the old file stays whole until the new
// one is complete.
#pragma once
#include "Writer.h"

#include <memory>
#include <string>

namespace tarv::pdf {

struct SavedFile {
    bool keep = true; // in: keep what the document reads after the save (a copy needs none)
    SaveResult result;
    // Kept for an incremental save: what was written after the source.
    std::string added;
    // Kept for a full save, which is never held in memory: the file written, open for reading
    // (-1 when not kept); closed with the SavedFile.
    int fd = -1;

    SavedFile() = default;
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;
    ~SavedFile();
};

// Answers 0, or the errno of the step that failed, which is also written to stderr with the
// path and the step (the path is then unchanged, unless only the flush of its folder failed).
// An existing file's permission bits are kept; a new file gets 0600.  sourceFd, when not -1, is a
// file that holds exactly the document's source bytes: an incremental save shares its blocks
// where the file system can, else copies them from it inside the kernel.
int SaveToPath(Document& doc, const SaveOptions& options, const std::string& path, SavedFile& saved,
               int sourceFd = -1);

} // namespace tarv::pdf

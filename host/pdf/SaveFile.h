// Saving a document to a path: through a temporary file in the same folder, flushed to disk and
// renamed over the path (osutil::AtomicFile), so that the old file stays whole until the new
// one is complete.
#pragma once
#include "Writer.h"

#include <memory>
#include <string>

namespace tarv::pdf {

struct SavedFile {
    bool keep = true; // in: keep `added` (a copy of the file written needs none)
    SaveResult result;
    std::string added; // what was written after the source (all of the file for a full save)
};

// Answers 0, or the errno of the step that failed, which is also written to stderr with the
// path and the step (the path is then unchanged, unless only the flush of its folder failed).
// An existing file's permission bits are kept; a new file gets 0600.  sourceFd, when not -1, is a
// file that holds exactly the document's source bytes: an incremental save shares its blocks
// where the file system can, else copies them from it inside the kernel.
int SaveToPath(Document& doc, const SaveOptions& options, const std::string& path, SavedFile& saved,
               int sourceFd = -1);

} // namespace tarv::pdf

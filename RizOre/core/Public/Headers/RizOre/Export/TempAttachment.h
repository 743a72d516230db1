// A file to attach to a mail: created exclusively in a new private folder of the host's
// temporary folder, so that nobody can have put a file or a link there first.  Kept, the file
// and its folder go when the signature layer shuts down; otherwise (a failure on the way) they
// go with the object.
#pragma once
#include "CHxPathName.h"

#include <string>

class TempAttachment {
public:
    TempAttachment() = default;
    ~TempAttachment();
    TempAttachment(const TempAttachment&) = delete;
    TempAttachment& operator=(const TempAttachment&) = delete;

    // Makes the folder (its name begins with prefix) and the empty file name in it; false when
    // either cannot be made (nothing is left behind).
    bool Make(const std::string& prefix, const std::string& name);
    const std::string& File() const { return file_; }
    const std::string& Folder() const { return folder_; }
    // Hands the file and its folder to the removal at shut-down.
    void Keep();

private:
    void Remove();

    std::string folder_, file_;
    bool kept_ = false;
};

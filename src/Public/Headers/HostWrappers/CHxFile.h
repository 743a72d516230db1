// CHxFile: the plug-in's handle on one open host file (TarvSupport file entries).  Files are
// closed only by Close; the destructor leaves an open file alone.  Host raises become
// asraise_error ("CHxFile"); failures about a file's path become asfileraise_error.
#pragma once
#include "CHxPathName.h"
#include "HostFrame.h"

#include "HxUtil/ConstMem.h"
#include "HxUtil/MemBlob.h"

#include <TarvFileHFT.h>

#include <cstdint>
#include <functional>
#include <string>

class CHxFile {
public:
    CHxFile() = default;
    CHxFile(const CHxFile&) = delete;
    CHxFile& operator=(const CHxFile&) = delete;

    bool Open(const CHxPathName& path, int32_t mode);
    void Close();
    int32_t Read(void* buffer, int32_t count);
    int32_t Write(const void* buffer, int32_t count);
    void Seek(int32_t position);
    int32_t GetEOF() const;
    void SetEOF(int32_t size);
    // A read stream over the open file, owned by the caller.
    TarvStream OpenReadStream(int16_t parameter);
    CHxPathName GetPathName() const;

    TarvFile File() const { return file_; }
    bool IsOpen() const { return file_ != nullptr; }

    // The whole file, when it is not larger than maximum.  The file is closed on every path.
    HxUtil::CMemBlob ReadAll(const CHxPathName& path, int32_t maximum);
    // The same, read straight into the string (whatever it held is replaced).
    void ReadAll(const CHxPathName& path, int32_t maximum, std::string& into);
    // The data as the whole content of the file; 0 when the path is not on disk.  The file is
    // closed on every path.
    int32_t WriteAll(const CHxPathName& path, const HxUtil::IConstMem& data);
    // Copies this open file into the open destination; true when both end with the same size.
    bool CopyContentsTo(CHxFile& destination);

private:
    // Opens the file, refuses it when larger than maximum, and reads it whole into the
    // storage that sized(length) gives; closed on every path.
    void ReadWhole(const CHxPathName& path, int32_t maximum,
                   const std::function<void*(uint32_t)>& sized);

    TarvFile file_ = nullptr;
};

// Closes the file, when it is still open, as the scope is left; a failure of that close is not
// reported (an error on its way out is the one to report).
struct CHxFileCloseGuard {
    CHxFile& file;
    ~CHxFileCloseGuard();
};

// A host file error about a path: the code names the host's message, the path is the
// exception's own copy.
class asfileraise_error : public HxUtil::CErr {
public:
    asfileraise_error(const CHxPathName& path, uint32_t code, const char* file, int32_t line);
    asfileraise_error(const asfileraise_error&) = default;

    void Accept(HxUtil::BaseVisitor& visitor) override;
    void Accept(HxUtil::BaseVisitor& visitor) const override;
    HxUtil::ChainedException* Clone() const override;
    // Another asfileraise_error with the same code and an equal path.
    bool Matches(const HxUtil::ChainedException* other) const override;

    uint32_t Code() const { return code_; }
    const CHxPathName& Path() const { return path_; }

private:
    uint32_t code_;
    CHxPathName path_;
};

// The host's file service over POSIX: file systems, paths, open files, streams, folder
// iterations and path forms, each a record the host keeps in a registry so that a handle it
// did not hand out (or one already released) raises instead of being used.
#pragma once
#include <TarvFileHFT.h>
#include <osutil/AtomicFile.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct TarvPathRec {
    TarvFileSys fs;
    std::string path; // absolute and normalised
};

struct TarvFileRec {
    uint64_t id = 0; // this file's own, never given to another file of the process
    int fd = -1;
    int32_t mode = 0;
    TarvFileSys fs = nullptr;
    std::string path;
    // A file opened to be written from scratch (write and create, without read): fd is a
    // temporary file beside path, holding path's old content at first, that replaces path
    // when the file is closed.  Null for a file written in place.
    std::unique_ptr<osutil::AtomicFile> replacing;
    int32_t failed = 0; // the code of a write to a replacing file that failed
    int uncaughtAtOpen = 0; // exceptions in flight when it was opened
    // Mode bits that callers set and read back (TarvSupport entry 54); they change nothing here.
    uint16_t modeBits = 0;
    // Where the signature layer's byte stream over the file reads next, and the file's length
    // as that stream last saw it (a file only grows; -1 before it looked).  They go with the
    // file when it closes.
    int64_t streamPosition = 0;
    int64_t streamLength = -1;
};

// A read stream: files, memory, procedures and the object layer's stream data.
struct TarvStreamRec {
    virtual ~TarvStreamRec() = default;
    // Up to count bytes into buffer; 0 at the end.
    virtual size_t Read(void* buffer, size_t count) = 0;
};

namespace tarv::host::fs {

TarvFileSys DiskFileSys();
TarvFileSys AltFileSys();
// A file system named "EWHFileSys": the plug-in treats it as not on disk.
TarvFileSys EmbeddedFileSys();
bool IsFileSys(TarvFileSys fs);

// A file system that another area of the host serves (the network service): the path and
// file entries hand its paths and files to these procedures.  Its paths are ordinary path
// records of this registry; its files are the area's own handles.
struct ForeignFileSys {
    TarvPath (*makePath)(TarvAtom kind, const void* data, const void* extra);
    void (*releasePath)(TarvPath path); // before the path record goes
    int32_t (*open)(TarvPath path, int32_t mode, TarvFile* file);
    bool (*ownsFile)(TarvFile file);
    int32_t (*close)(TarvFile file);
    int32_t (*read)(TarvFile file, void* buffer, int32_t count);
    int32_t (*write)(TarvFile file, const void* buffer, int32_t count);
};
// fs and procs stay valid for the process; adding the same fs again replaces its procedures.
void AddForeignFileSys(TarvFileSys fs, const ForeignFileSys* procs);
const ForeignFileSys* ForeignOf(TarvFileSys fs);
const ForeignFileSys* ForeignOwnerOf(TarvFile file);

// Raises kTarvErrFileParameter (a host raise).
[[noreturn]] void BadHandle();
// Says on stderr that the host cannot do what to path: "cannot <what> <path>: <step>:
// <cause of err>".  Answers err.
int ReportFailure(const char* what, const std::string& path, const char* step, int err);

// Paths.
TarvPath NewPath(TarvFileSys fs, std::string absolute);
const TarvPathRec& PathRec(TarvPath path); // raises for an unknown handle
void ReleasePath(TarvPath path);
// Lexically normalised absolute path ("." and ".." resolved, no repeated or trailing "/");
// relative paths are taken against the working folder.
std::string Normalise(const std::string& path);
// Whether name is one path component that names an item.
bool IsItemName(const std::string& name);
std::string JoinName(const std::string& folder, const std::string& name);
std::string ParentOf(const std::string& path);
std::string NameOf(const std::string& path);

// Files.
TarvFileRec& FileRec(TarvFile file);
// Whether file is still the open file whose record has id (a handle whose file was closed may
// be handed to a file opened later).
bool IsOpenFile(TarvFile file, uint64_t id);
// Opens path in the host's mode bits; answers a file error code.  Write and create without
// read open a replacing file (see TarvFileRec): the path keeps its old content, whole, until
// the file is closed.
int32_t OpenFile(TarvFileSys fs, const std::string& path, int32_t mode, TarvFile* out);
// A write to the file failed with code: a replacing file then leaves its path as it was.
void WriteFailed(TarvFileRec& file, int32_t code);
// Closes the file; answers a file error code.  A replacing file replaces its path now, unless
// a write to it failed or the caller is leaving by an exception thrown since the file was
// opened (an abandoned write; a file written whole during an unwinding that began before, as by
// a destructor's save, still replaces its path): then its
// temporary file is removed and the path keeps its old content.  A replace that fails is
// written to stderr and raised, since the caller believes the write done.
int32_t CloseFile(TarvFile file);

// Streams.
TarvStream AddStream(std::unique_ptr<TarvStreamRec> stream);
TarvStreamRec& StreamRec(TarvStream stream);
void CloseStream(TarvStream stream);

// The profile root: $TARVIX_HOME, else $XDG_CONFIG_HOME/tarvix, else $HOME/.config/tarvix.
std::string ProfileRoot();
// Creates a folder (and, when asked, its parents) with mode 0700; an existing folder is fine.
int32_t MakeFolder(const std::string& path, bool parents);

// Type and creator codes set through TarvSupport entry 77.
std::optional<std::pair<uint32_t, uint32_t>> TypeAndCreator(const std::string& path);
void SetTypeAndCreator(const std::string& path, uint32_t type, uint32_t creator);

// Records alive in the current host (for leak checks in tests).
size_t LivePaths();
size_t LiveFiles();
size_t LiveStreams();
size_t LiveIterations();

// Drops every record (a new host starts with none; open files are closed).
void ResetFileSystem();

// Folder iterations and path forms.
struct FolderIter {
    TarvFileSys fs;
    std::string folder;
    std::vector<std::string> names;
    size_t next = 0;
};
TarvFolderIter AddIteration(std::unique_ptr<FolderIter> iter);
FolderIter& IterationRec(TarvFolderIter iter);
void EndIteration(TarvFolderIter iter);
TarvPathForm AddPathForm(std::string text);
const std::string& PathFormText(TarvPathForm form);
void ReleasePathForm(TarvPathForm form);

// Fills props (within its size) for the item at path; answers a file error code.
int32_t ItemProps(const std::string& path, TarvItemProps* props);

} // namespace tarv::host::fs

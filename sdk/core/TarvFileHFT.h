// Files, paths, streams and folders: the file entries of the host's support table
// "TarvSupport", the standard folders and name splitting of "TarvView", and the user's named
// files of "TarvViewUserInterface".
//
// Handles.  A file system is a pointer to a record that the host owns and never frees.  A path
// names an item (file or folder) of one file system; every path an entry hands out belongs to
// the caller, who releases it with kReleasePath (null does nothing).  An open file, a stream, a
// folder iteration and a path form belong to the caller until it closes or ends them.  Handles
// the host does not know (stale or made up) raise kTarvErrFileParameter.
//
// Codes.  Entries that answer a code answer 0 for success and one of the file error codes
// below otherwise; entries without a code raise that code.  The same numbers name the messages
// of the host's file errors.
//
// Strings.  8-bit strings are zero-terminated bytes; paths on the stand-in host are POSIX
// paths in UTF-8.  Strings an entry returns "in host memory" come from TarvSupport entry 1 and
// are freed by the caller with TarvSupport entry 3.
#pragma once
#include "TarvBase.h"
#include "TarvTextHFT.h"

extern "C" {
typedef struct TarvPathRec* TarvPath;
typedef struct TarvFileRec* TarvFile;
typedef struct TarvStreamRec* TarvStream;
typedef struct TarvFolderIterRec* TarvFolderIter;
typedef struct TarvPathFormRec* TarvPathForm;
typedef const struct TarvFileSysRec* TarvFileSys;

// Compares two paths of the file system; answers a value greater than zero when both name the
// same item, 0 otherwise.  flags: 0.
typedef int32_t (*TarvFileSysCompareProc)(uint32_t flags, TarvPath a, TarvPath b);
// The atom of the file system's name.
typedef TarvAtom (*TarvFileSysNameProc)(void);

// A file system's record.  The host fills every field; the plug-in calls comparePaths and
// fileSysName and reads no other procedure.
struct TarvFileSysRec {
    uint32_t size; // sizeof(TarvFileSysRec)
    TarvProc openFile;
    TarvProc closeFile;
    TarvProc flushFile;
    TarvProc setPosition;
    TarvProc getPosition;
    TarvProc setLength;
    TarvProc getLength;
    TarvProc readFile;
    TarvProc writeFile;
    TarvProc removeItem;
    TarvProc renameItem;
    TarvFileSysCompareProc comparePaths;
    TarvProc itemName;
    TarvProc tempPath;
    TarvProc copyPath;
    TarvProc pathToDI;
    TarvProc pathFromDI;
    TarvProc releasePath;
    TarvFileSysNameProc fileSysName;
};

// Properties of an item (TarvSupport entries 58 to 60).  The caller zeroes the record and sets
// size; the host fills the fields that lie within size (at least exists and type).
struct TarvItemProps {
    uint32_t size;   // sizeof(TarvItemProps) = 72
    uint16_t exists; // non-zero: the item exists
    int16_t type;    // 0 a file, 1 a folder, 2 something else
    uint32_t flags;  // kTarvItemReadOnly, kTarvItemHidden
    uint32_t reserved;
    int64_t length;   // a file's length in bytes
    int64_t modified; // seconds since 1970-01-01 UTC
    int64_t created;  // seconds since 1970-01-01 UTC (the last status change where unknown)
    uint8_t reserved2[32];
};

// Called for every item of a folder iteration by the plug-in's own iterator; the host does not
// call it.
typedef int32_t (*TarvFolderItemProc)(TarvFileSys fs, TarvPath item, const TarvItemProps* props,
                                      void* data);

// A procedure stream's record (TarvSupport entry 83).
typedef int32_t (*TarvProcStreamReadProc)(void* buffer, int32_t count, void* state);
typedef void (*TarvProcStreamReleaseProc)(void* state);
struct TarvProcStreamRec {
    uint32_t size; // sizeof(TarvProcStreamRec)
    TarvProcStreamReadProc read;
    TarvProcStreamReleaseProc release;
    TarvProc reserved1;
    TarvProc reserved2;
    uint32_t bufferSize; // the host's read size; 0: 1,024
};
} // extern "C"

static_assert(sizeof(TarvItemProps) == 72, "the item-properties record is 72 bytes");

constexpr uint32_t kTarvItemReadOnly = 1;
constexpr uint32_t kTarvItemHidden = 2;

// File error codes.
enum TarvFileError : int32_t {
    kTarvFileOK = 0,
    kTarvFileErrGeneral = 1,      // an input or output error of the system
    kTarvFileErrNotFound = 2,     // no such file or folder
    kTarvFileErrAccess = 3,       // permission denied
    kTarvFileErrExists = 4,       // the item exists already
    kTarvFileErrDiskFull = 5,     // no space left
    kTarvFileErrTooMany = 6,      // too many open files
    kTarvFileErrRead = 7,         // fewer bytes read than expected
    kTarvFileErrWrite = 8,        // fewer bytes written than expected
    kTarvFileErrPosition = 9,     // a position beyond the end of the file
    kTarvFileErrBadFile = 10,     // the file is not open in a mode that allows this
    kTarvFileErrIsFolder = 11,    // a folder where a file was expected, or the reverse
    kTarvFileErrBadName = 12,     // a name or path that cannot be used
    kTarvFileErrNotEmpty = 13,    // the folder is not empty
    kTarvFileErrUnknownKind = 14, // unknown path kind, path form or folder kind
    kTarvFileErrNoFileSys = 15,   // the operation is not offered by this file system
    kTarvFileErrReadOnly = 16,    // the file may not be changed
    kTarvFileErrTooLarge = 25,    // the file is larger than the entry can express or allow
};
// Raised for a null or unknown handle, or a negative count or size.
constexpr uint32_t kTarvErrFileParameter = 0x40000001;

// Open modes (bits).  Read and write may be combined; create makes a missing file (mode
// 0600) and needs write.  Opening never truncates: writers set the length themselves.
constexpr int32_t kTarvFileRead = 1;
constexpr int32_t kTarvFileWrite = 2;
constexpr int32_t kTarvFileCreate = 4;
// With write and create (a replacing write): the file is a store of the profile.  It is made
// 0600 whatever the umask, and a link at the path is replaced by the file, never written
// through.
constexpr int32_t kTarvFilePrivate = 8;

// Folder creation flags (TarvSupport entry 72).
constexpr uint32_t kTarvFolderWithParents = 1; // also make missing parent folders

namespace TarvFiles {
enum Entry : unsigned {
    kDefaultFileSys = 21,  // () -> the default (on-disk) file system
    kCopyPath = 24,        // (fs, path) -> new path naming the same item
    kReleasePath = 25,     // (fs, path)
    kOpen = 26,            // (fs, path, mode, out file) -> code; the file is null on failure
    kRemove = 27,          // (fs, path) -> code: deletes a file or an empty folder
    kClose = 29,           // (file) -> code
    kSeek = 30,            // (file, position): raises kTarvFileErrPosition beyond the end
    kSetLength = 32,       // (file, length): truncates or extends; needs write
    kGetLength = 33,       // (file) -> length; raises kTarvFileErrTooLarge at 2 GiB and more
    kRead = 34,            // (file, buffer, count) -> bytes read at the position
    kWrite = 35,           // (file, buffer, count) -> bytes written at the position
    kFilePath = 37,        // (file) -> new path of the open file
    kFileFileSys = 38,     // (file) -> its file system
    kOpenFileStream = 40,  // (file, buffer size) -> read stream over the file from its start
    kOpenMemStream = 41,   // (bytes, length) -> read stream over the caller's bytes (not copied)
    kStreamRead = 43,      // (stream, buffer, item size, item count) -> whole items read
    kStreamClose = 45,     // (stream)
    kMakePath = 52,        // (fs, kind atom, data, extra) -> new path or null (see below)
    kSetMode = 54,         // (file, bits, mask) -> the bits before; those under mask become bits'
    kItemProps = 58,       // (fs, path, record) -> code; kTarvFileErrNotFound when missing
    kFolderFirst = 59,     // (fs, folder, record, out item path) -> iteration or null
    kFolderNext = 60,      // (fs, iteration, record, out item path) -> non-zero when one more
    kFolderEnd = 61,       // (fs, iteration)
    kParent = 62,          // (fs, path) -> new path of the folder holding it, null at the root
    kGetName = 64,         // (fs, path, buffer, size) -> code: the last component
    kTempPath = 65,        // (fs, sibling or null) -> new path of a fresh, empty temporary file
    kPlatformPath = 70,    // (fs, path) -> the platform path in host memory
    kCreateFolder = 72,    // (fs, path, flags) -> code
    kSetTypeCreator = 77,  // (fs, path, type, creator) -> code
    kProcStream = 83,      // (record, state) -> read stream over the record's procedures
    kPathForm = 90,        // (fs, form atom, path) -> path form or null
    kPathFormRelease = 91, // (form)
    kPathFormText = 97,    // (form) -> its text, valid until the form is released
    kNameText = 98,        // (fs, path, text) -> code: the last component into the text
    kDisplayText = 99,     // (fs, path, text) -> code: the full path as shown to the user
    kDIPathText = 105,     // (fs, path, relative-to or null, text) -> code
    kAltFileSys = 120,     // () -> the host's second file system
};
using DefaultFileSysProc = TarvFileSys (*)(void);
using CopyPathProc = TarvPath (*)(TarvFileSys fs, TarvPath path);
using ReleasePathProc = void (*)(TarvFileSys fs, TarvPath path);
using OpenProc = int32_t (*)(TarvFileSys fs, TarvPath path, int32_t mode, TarvFile* file);
using RemoveProc = int32_t (*)(TarvFileSys fs, TarvPath path);
using CloseProc = int32_t (*)(TarvFile file);
using SeekProc = void (*)(TarvFile file, int32_t position);
using SetLengthProc = void (*)(TarvFile file, int32_t length);
using GetLengthProc = int32_t (*)(TarvFile file);
using ReadProc = int32_t (*)(TarvFile file, void* buffer, int32_t count);
using WriteProc = int32_t (*)(TarvFile file, const void* buffer, int32_t count);
using FilePathProc = TarvPath (*)(TarvFile file);
using FileFileSysProc = TarvFileSys (*)(TarvFile file);
using SetModeProc = uint16_t (*)(TarvFile file, uint16_t bits, uint16_t mask);
using OpenFileStreamProc = TarvStream (*)(TarvFile file, int16_t bufferSize);
using OpenMemStreamProc = TarvStream (*)(const void* bytes, int32_t length);
using StreamReadProc = int32_t (*)(TarvStream stream, void* buffer, int32_t itemSize,
                                   int32_t count);
using StreamCloseProc = void (*)(TarvStream stream);
using MakePathProc = TarvPath (*)(TarvFileSys fs, TarvAtom kind, const void* data,
                                  const void* extra);
using ItemPropsProc = int32_t (*)(TarvFileSys fs, TarvPath path, TarvItemProps* props);
using FolderFirstProc = TarvFolderIter (*)(TarvFileSys fs, TarvPath folder, TarvItemProps* props,
                                           TarvPath* item);
using FolderNextProc = TarvBool32 (*)(TarvFileSys fs, TarvFolderIter iter, TarvItemProps* props,
                                      TarvPath* item);
using FolderEndProc = void (*)(TarvFileSys fs, TarvFolderIter iter);
using ParentProc = TarvPath (*)(TarvFileSys fs, TarvPath path);
using GetNameProc = int32_t (*)(TarvFileSys fs, TarvPath path, void* buffer, int32_t size);
using TempPathProc = TarvPath (*)(TarvFileSys fs, TarvPath sibling);
using PlatformPathProc = char* (*)(TarvFileSys fs, TarvPath path);
using CreateFolderProc = int32_t (*)(TarvFileSys fs, TarvPath path, uint32_t flags);
using SetTypeCreatorProc = int32_t (*)(TarvFileSys fs, TarvPath path, uint32_t type,
                                       uint32_t creator);
using ProcStreamProc = TarvStream (*)(const TarvProcStreamRec* record, void* state);
using PathFormProc = TarvPathForm (*)(TarvFileSys fs, TarvAtom form, TarvPath path);
using PathFormReleaseProc = void (*)(TarvPathForm form);
using PathFormTextProc = const char* (*)(TarvPathForm form);
using NameTextProc = int32_t (*)(TarvFileSys fs, TarvPath path, TarvText text);
using DisplayTextProc = int32_t (*)(TarvFileSys fs, TarvPath path, TarvText text);
using DIPathTextProc = int32_t (*)(TarvFileSys fs, TarvPath path, TarvPath relativeTo,
                                   TarvText text);
using AltFileSysProc = TarvFileSys (*)(void);
} // namespace TarvFiles

// Path kinds of TarvSupport entry 52 (names of atoms) and what data and extra hold.
//   "Cstring"                  data: platform path (relative: to the working folder); extra: null
//   "DIPath"                   data: device-independent path (absolute); extra: null
//   "DIPathWithHxText"         data: device-independent path as a host text; extra: null
//   "FolderPathName"           data: folder path; extra: item name (8-bit)
//   "FolderPathNameWithHxText" data: folder path; extra: item name as a host text
// An item name is one component: empty names, "." and "..", and names holding "/" or a zero
// byte make no path.  Device-independent paths are absolute POSIX paths on this host.
//
// Path forms of TarvSupport entry 90 (names of atoms): "POSIXPath" (a folder's ends in "/"),
// "Cstring" and "DIPath".
//
// File-system names (atoms answered by fileSysName): "TarvDiskFileSys" (the default),
// "TarvAltFileSys" (entry 120; same disk, a file system of its own).

// Standard folders of "TarvView" and the user's named files of "TarvViewUserInterface".
//
// Folders lie under the profile root: $TARVIX_HOME, else $XDG_CONFIG_HOME/tarvix, else
// $HOME/.config/tarvix.  Category 0 (the user's) maps to "<root>/User/<name>", category 1 (the
// application's) to "<root>/Application/<name>".  Folders are made with mode 0700.
namespace TarvStandardFolder {
enum Kind : int32_t {
    kRoot = 0,               // ""
    kPreferences = 1,        // "Preferences"
    kPlugIns = 2,            // "Plug-ins"
    kTemp = 3,               // "Temp"
    kDocuments = 4,          // "Documents"
    kStamps = 5,             // "Stamps"
    kForms = 6,              // "Forms"
    kJavaScripts = 7,        // "JavaScripts"
    kDictionaries = 8,       // "Dictionaries"
    kFonts = 9,              // "Fonts"
    kHelp = 10,              // "Help"
    kEnvelopes = 11,         // "Envelopes"
    kCache = 12,             // "Cache"
    kSequences = 13,         // "Sequences"
    kCollections = 14,       // "Collections"
    kSignatures = 15,        // "Signatures"
    kMultimedia = 16,        // "Multimedia"
    kSecurity = 17,          // "Security"
    kSpelling = 18,          // "Spelling"
    kTemplates = 19,         // "Templates"
    kSecurityResources = 20, // "Resources/Security" (its parent also holds "IDTemplates")
    kUpdates = 21,           // "Updates"
    kTasks = 22,             // "Tasks"
    kEnvelopeTemplates = 23, // "Envelopes/Templates"
    kColor = 24,             // "Color"
    kServices = 29,          // "Services"
};
enum Entry : unsigned {
    kFolder = 335,        // (category, kind, create, out fs, out path) -> code
    kFileInFolder = 336,  // (category, kind, item name, out fs, out path) -> code
    kSplitName = 341,     // (fs, path, extension count, extensions, out base, out extension) -> n
    kSplitNameText = 487, // (fs, path, flags, extension count, extensions, base text, out ext) -> n
};
// kFolder: 0 and the folder's path when it exists (made first when create is non-zero);
// kTarvFileErrNotFound and nulls when it does not; kTarvFileErrUnknownKind for a kind or
// category not listed.  kFileInFolder: the named item's path inside the folder (the item need
// not exist; the folder must); a name that is not one component gives kTarvFileErrBadName.
using FolderProc = int32_t (*)(int32_t category, int32_t kind, int16_t create, TarvFileSys* fs,
                               TarvPath* path);
using FileInFolderProc = int32_t (*)(int32_t category, int32_t kind, const char* name,
                                     TarvFileSys* fs, TarvPath* path);
// Splits the last component at its last dot: the extension is what follows it, unless the dot
// is the component's first or last character.  The caller's extension list names extensions
// it relies on; the stand-in host splits every extension alike.  Answers 2 when an extension
// was split off, 1 when the name has none (the extension out is then null), 0 for a path
// without a name; base and extension are new 8-bit strings in host memory (either out may be
// null).
using SplitNameProc = int32_t (*)(TarvFileSys fs, TarvPath path, int32_t count,
                                  const char* const* extensions, char** base, char** extension);
// As kSplitName, with the base name written into a host text and the extension in host memory.
using SplitNameTextProc = int32_t (*)(TarvFileSys fs, TarvPath path, uint32_t flags, int32_t count,
                                      const char* const* extensions, TarvText base,
                                      char** extension);
} // namespace TarvStandardFolder

namespace TarvUserFile {
enum Entry : unsigned {
    kFileInUserFolder = 462, // (kind, name text, out fs, out path) -> code, category 0
};
using FileInUserFolderProc = int32_t (*)(int32_t kind, TarvText name, TarvFileSys* fs,
                                         TarvPath* path);
} // namespace TarvUserFile

// CHxPathName: the plug-in's handle on one host path name (TarvSupport path entries).  It
// pairs the path with its file system (the default one when none is given) and owns the path:
// copies make new host paths, and the path is released when replaced or destroyed.  Host
// errors become asraise_error with the source "CHxPathName".
//
// CHxFolderIterator walks the items of a folder through a plain callback.
#pragma once
#include <TarvFileHFT.h>
#include <TarvTextHFT.h>

#include <cstdint>
#include <string>

// The file-name extensions the host is told to recognise when it splits a name, set when the
// signature layer starts (none before).
extern const char* const* gPathNameExtensions;
extern int32_t gPathNameExtensionCount;

class CHxFile;

class CHxPathName {
public:
    CHxPathName(TarvPath path = nullptr, TarvFileSys fs = nullptr);
    CHxPathName(const CHxPathName& other);
    CHxPathName(const char* pathText, bool deviceIndependent);
    explicit CHxPathName(const CHxFile& file); // the path of the open file, or empty
    ~CHxPathName();

    CHxPathName& operator=(const CHxPathName& other);
    bool operator==(const CHxPathName& other) const;

    void Release();
    void Set(TarvPath path, TarvFileSys fs = nullptr);    // holds a copy of path
    void Attach(TarvPath path, TarvFileSys fs = nullptr); // takes path over
    TarvPath Detach(); // the path, now the caller's; this name is left without one
    TarvPath GetCopy() const;

    TarvPath Path() const { return path_; }
    TarvFileSys FileSys() const { return fs_; }
    bool IsEmpty() const { return path_ == nullptr; }

    void SetFromString(const char* pathText, bool deviceIndependent);
    void SetFromText(TarvText text, bool deviceIndependent);
    int32_t SetToStandardFolder(int32_t category, int32_t kind, bool create);
    int32_t SetToFileInStandardFolder(int32_t category, int32_t kind, const char* name);
    int32_t SetToFileInStandardFolder(int32_t kind, TarvText name);
    bool SetToTempPath();

    // Text kinds: 0 display, 1 and 2 device independent, 3 platform, 4 name, 5 name without
    // extension, 6 extension.  A new text the caller owns, or null.
    TarvText GetText(int32_t kind) const;
    // The platform's own bytes of the path, as the file system takes them ("" for none).
    std::string PlatformPath() const;
    std::string GetName() const;
    // Base and extension in host memory, owned by the caller (TarvSupport entry 3).
    bool SplitName(char** base, char** extension) const;
    bool SplitName(std::string& base, std::string& extension) const;
    std::string GetExtension() const;
    CHxPathName GetParent() const;
    bool GetItemProperties(TarvItemProps& props) const;
    bool IsFolder() const;
    bool IsFile() const;
    bool IsOnDiskFileSystem() const;
    // kind 0: PDF, 1: FDF, 2: either.
    bool IsPDFOrFDF(bool checkHeader, int32_t kind) const;

    void AppendName(const char* name);
    void AppendName(const char* name, const char* extension);
    void AppendName(TarvText name, const char* extension);
    void ReplaceName(const char* name, const char* extension);
    void ReplaceName(TarvText name, const char* extension);
    bool CreateFolder(int16_t flags);
    void Remove();
    void SetTypeAndCreator(uint32_t type, uint32_t creator);

private:
    TarvFileSys EnsureFileSys();
    TarvFileSys UsedFileSys() const;
    void Hold(TarvPath made); // releases the old path and holds made

    TarvFileSys fs_ = nullptr;
    TarvPath path_ = nullptr;
};

class CHxFolderIterator {
public:
    CHxFolderIterator();
    ~CHxFolderIterator();
    CHxFolderIterator(const CHxFolderIterator&) = delete;
    CHxFolderIterator& operator=(const CHxFolderIterator&) = delete;

    void Reset();
    // 0 when every item was visited, else the first non-zero answer of the callback.
    int32_t Enumerate(TarvFileSys fs, TarvPath folder, TarvFolderItemProc callback, void* data,
                      bool recurse);

private:
    TarvItemProps props_;
    TarvFileSys fs_ = nullptr;
    TarvPath folder_ = nullptr;
    TarvPath item_ = nullptr;
    TarvFolderIter iter_ = nullptr;
};

// The host's default file system (TarvSupport entry 21).
TarvFileSys DefaultFileSys();

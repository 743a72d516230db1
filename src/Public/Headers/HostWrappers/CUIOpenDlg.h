// CUIOpenDlg: one run of the host's standard file dialogs (open one or more existing files, save
// a new file, choose a folder).  It collects the title, the starting folder and file name and
// the file-type filters in host memory, runs the dialog through the viewer ("TarvView" 489,
// 490, 491) and keeps the chosen paths.
//
//     CUIOpenFileDlg dlg(1, 1);
//     dlg.flags = 4;
//     dlg.SetStartingPath(folder, nullptr);
//     dlg.SetTitle(StringTableNumber("IDS_..."));
//     dlg.AddFilter(StringTableNumber("IDS_FileType_..."), "fdf", 0, 0);
//     if (dlg.Run()) use(dlg.GetPath(0));
//
// Filters and file types are added in order, within the capacities given to the constructor;
// beyond them, or with an extension that does not fit its 32 bytes, an add is refused (false)
// and the dialog stays as it was.  A host raise while the dialog runs becomes asraise_error
// with the source "CUIOpenDlg"; the results then keep what the previous run left.
#pragma once
#include "CHxPathName.h"
#include "CHxText.h"

#include <TarvFileDialogHFT.h>

#include <cstdint>
#include <vector>

class CUIOpenDlg {
public:
    enum Mode : int32_t { kOpen = 0, kSave = 1, kFolder = 2 };

    // Raises HxUtil::SimpleException 0x10000002 when the host has no memory for the filters,
    // std::bad_alloc when it raises while giving it.
    CUIOpenDlg(int32_t mode, int32_t filterCapacity, int32_t typeCapacity);
    ~CUIOpenDlg();
    CUIOpenDlg(const CUIOpenDlg&) = delete;
    CUIOpenDlg& operator=(const CUIOpenDlg&) = delete;

    // The starting folder becomes a copy of path; the proposed file name a copy of fileName,
    // or none.
    void SetStartingPath(const CHxPathName& path, TarvText fileName);
    // The string of the plug-in's table with that number (refilling the title there is).
    void SetTitle(uint16_t stringNumber);
    // A copy of the text, or no title.
    void SetTitle(TarvText text);
    bool AddFilter(uint16_t stringNumber);
    // The next type of the current filter: the extension (a host string: 8-bit, or UTF-16BE
    // beginning FE FF) copied with its terminator, and the Mac OS codes.
    bool AddFileType(const char* extension, uint32_t type, uint32_t creator);
    bool AddFilter(uint16_t stringNumber, const char* extension, uint32_t type, uint32_t creator);

    // Runs the dialog; true when the user chose.  Each run replaces the results.
    bool Run();
    // A copy of the chosen path at index; an empty path outside the results.
    CHxPathName GetPath(int32_t index) const;
    size_t PathCount() const { return results_.size(); }

    int32_t Mode() const { return mode_; }
    int32_t FilterCount() const { return currentFilter_ + 1; }
    const TarvFileDialogFilter* Filter(int32_t index) const;
    TarvText Title() const { return title_.Text(); }
    const CHxPathName& StartingPath() const { return startPath_; }

    // Bits 0x1 to 0x10 go to the host (every dialog of the plug-in sets 4).
    uint32_t flags = 0;
    // In and out for open and save dialogs: the filter shown first, then the one chosen.
    int16_t chosenFilter = 0;
    // Passed to the host unchanged.
    void* parent = nullptr;

private:
    void FillParams(TarvFileDialogParams& p) const;
    void FreeFilters();

    int32_t mode_;
    int32_t filterCapacity_;
    int32_t typeCapacity_;
    int32_t currentFilter_ = -1;
    TarvFileDialogFilter** filters_ = nullptr;
    CHxPathName startPath_;
    CHxText startName_{static_cast<TarvText>(nullptr)};
    CHxText title_{static_cast<TarvText>(nullptr)};
    CHxText second_{static_cast<TarvText>(nullptr)}; // never set by the plug-in
    std::vector<CHxPathName> results_;
};

class CUIOpenFileDlg : public CUIOpenDlg {
public:
    CUIOpenFileDlg(int32_t filterCapacity, int32_t typeCapacity)
        : CUIOpenDlg(kOpen, filterCapacity, typeCapacity) {}
};
class CUISaveFileDlg : public CUIOpenDlg {
public:
    CUISaveFileDlg(int32_t filterCapacity, int32_t typeCapacity)
        : CUIOpenDlg(kSave, filterCapacity, typeCapacity) {}
};
class CUIChooseFolderDlg : public CUIOpenDlg {
public:
    CUIChooseFolderDlg(int32_t filterCapacity, int32_t typeCapacity)
        : CUIOpenDlg(kFolder, filterCapacity, typeCapacity) {}
};

// The open dialog of one file of one type: starting folder, title and filter from the
// plug-in's strings; the chosen path afterwards.
class FileOpenDialog {
public:
    FileOpenDialog() : dlg_(1, 1) { dlg_.flags = 4; }
    void SetStartingFolder(const CHxPathName& folder) { dlg_.SetStartingPath(folder, nullptr); }
    void SetTitle(uint16_t stringNumber) { dlg_.SetTitle(stringNumber); }
    bool AddFileType(uint16_t nameNumber, const char* extension) {
        return dlg_.AddFilter(nameNumber, extension, 0, 0);
    }
    bool Run() { return dlg_.Run() && dlg_.PathCount() > 0; }
    CHxPathName GetPath() const { return dlg_.GetPath(0); }
    CUIOpenDlg& Dialog() { return dlg_; }

private:
    CUIOpenFileDlg dlg_;
};

// The viewer's file dialogs and its FDF import ("TarvView" entries 485 and 489 to 491), and
// the FDF callbacks of the forms layer ("Forms" entry 21).
//
// File dialogs.  The caller fills a parameter record: flags, the parent window, the title, a
// second text, the starting folder (file system and path) and file name, and its filters, each
// a label and file types (an extension without its dot, and Mac OS type and creator codes).
// The host shows the dialog and answers a value above 0 when the user chose, 0 when the user
// cancelled.  Paths it hands out belong to the caller (TarvFileHFT.h, kReleasePath); the open
// dialog's array of paths is in host memory, freed with TarvSupport entry 3, and may hold null
// slots, which the caller skips.  The chosen-filter argument is in and out: the filter shown
// first, then the one the user chose.
//
// FDF import.  Entry 485 opens a file whose header begins "%FDF-" with the object layer and
// hands the document to every FDF callback registered through "Forms" entry 21, in the order of
// registration, until one of them marks the record handled (a result other than
// kTarvFormsFDFUnhandled).  It answers 1 when one did, 0 when none did.  A file that does not
// open as an FDF raises the object layer's code (or the file error code).  The document is
// closed when the entry returns; a callback must not keep it.
#pragma once
#include "TarvBase.h"
#include "TarvFileHFT.h"
#include "TarvQelHFT.h"
#include "TarvTextHFT.h"

extern "C" {

// One file type of a filter.  The extension is a zero-terminated host string (8-bit, or
// UTF-16 big-endian beginning FE FF) that fits with its terminator in the 32 bytes.
typedef struct TarvFileDialogType {
    char extension[32];
    uint32_t type;    // Mac OS file type code, 0 for none
    uint32_t creator; // Mac OS creator code, 0 for none
} TarvFileDialogType;

typedef struct TarvFileDialogFilter {
    TarvText label; // shown for the filter
    TarvFileDialogType* types;
    uint16_t count; // entries of types in use
    uint16_t reserved;
} TarvFileDialogFilter;

typedef struct TarvFileDialogParams {
    uint32_t size;  // sizeof(TarvFileDialogParams)
    uint32_t flags; // kTarvFileDialogFlags bits
    void* parent;   // passed through, null by default
    TarvText title;
    TarvText second; // shown below the title, null for none
    uintptr_t reserved1;
    TarvFileSys startFileSys;
    TarvPath startPath; // the folder the dialog starts in, null for the host's choice
    TarvText startName; // the file name proposed, null for none
    TarvFileDialogFilter** filters;
    uint16_t filterCount;
    uint8_t reserved2[14];
} TarvFileDialogParams;

// What an FDF callback gets.  result starts as kTarvFormsFDFUnhandled; a callback that took
// the FDF sets it to 0 (keep the file) or 3 (the file may go).
typedef struct TarvFormsFDFRecord {
    uint32_t size; // sizeof(TarvFormsFDFRecord)
    TarvQelDoc fdf;
    int32_t result;
} TarvFormsFDFRecord;
typedef void (*TarvFormsFDFProc)(TarvFormsFDFRecord* record);
}

constexpr uint32_t kTarvFileDialogFlags = 0x1F; // the flag bits the host reads
constexpr int32_t kTarvFormsFDFUnhandled = -1;
constexpr int32_t kTarvFormsFDFKeep = 0;   // the FDF file stays
constexpr int32_t kTarvFormsFDFRemove = 3; // the forms layer removes the file once it is closed
constexpr int32_t kTarvFormsFDFCallbackKind = 8; // the kind of "Forms" entry 21 for FDF files

namespace TarvViewFileDialog {
enum Entry : unsigned {
    kImportFDF = 485,    // (file system, path, title or null) -> 1 handled, 0 not
    kOpen = 489,         // (record, out file system, out paths, out count, in/out filter)
    kSave = 490,         // (record, out file system, out path, in/out filter)
    kChooseFolder = 491, // (record, out file system, out path)
};
using ImportFDFProc = int32_t (*)(TarvFileSys fs, TarvPath path, TarvText title);
using OpenProc = int32_t (*)(const TarvFileDialogParams* params, TarvFileSys* fs, TarvPath** paths,
                             uint16_t* count, int16_t* filter);
using SaveProc = int32_t (*)(const TarvFileDialogParams* params, TarvFileSys* fs, TarvPath* path,
                             int16_t* filter);
using ChooseFolderProc = int32_t (*)(const TarvFileDialogParams* params, TarvFileSys* fs,
                                     TarvPath* path);
} // namespace TarvViewFileDialog

namespace TarvFormsFDF {
enum Entry : unsigned {
    // (kind, host callback of a TarvFormsFDFProc, 0, 0): kind kTarvFormsFDFCallbackKind
    // registers an FDF callback; other kinds are kept and never called.
    kRegisterCallback = 21,
};
using RegisterCallbackProc = void (*)(int32_t kind, TarvCallback proc, void* reserved1,
                                      void* reserved2);
} // namespace TarvFormsFDF

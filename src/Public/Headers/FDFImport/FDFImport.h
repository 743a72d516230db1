// The import of FDF files that carry server settings.  The host opens an FDF (the viewer's FDF
// import, "TarvView" 485, or a file the user opens) and hands it to the FDF callback that the
// signature layer registers with the forms layer once the forms layer announces itself
// ("Tarvform:Server Notification").  The callback walks the registered import clients in
// order; the first that claims the FDF takes it whole: when it allows the import, it reads its
// items, the import dialog shows them (the user may remove some) and on OK the client imports
// what is left, writing lines to the import log.
//
// The FDF's own data live in the "Qvk" dictionary of the catalogue's "FDF" dictionary; the
// server settings of a kind ("TimeStamp", "Tqrv", ...) are an array of dictionaries there,
// read as a cabinet of entries under "0", "1", ...
#pragma once
#include "CFDF.h"
#include "CHxCab.h"
#include "CHxPathName.h"
#include "CHxText.h"
#include "CQelDoc.h"

#include <TarvFileDialogHFT.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The server settings' view of an opened FDF: the part of CFDF the import clients read.
class CFDFData {
public:
    // A view of a document opened by someone else, not owned.
    explicit CFDFData(TarvQelDoc doc) : own_(std::make_unique<CFDF>(doc)), fdf_(own_.get()) {}
    explicit CFDFData(const CFDF& fdf) : fdf_(&fdf) {}
    TarvQelDoc Doc() const { return fdf_->Doc(); }
    const CFDF& Fdf() const { return *fdf_; }

    // The FDF has the plug-in's "Qvk" dictionary.
    bool IsQvkFDF() const { return fdf_->FindQvkDict(); }
    // The length of the array of a kind; 0 when there is none.  An entry of the kind that is
    // not an array raises general_error IDS_ErrFDFDataError.
    int32_t CountOf(const char* kind) const { return fdf_->CountOf(kind); }
    // A new cabinet with one cabinet per element under "0", "1", ...; empty when there is
    // none.  An element that is no dictionary raises general_error IDS_ErrFDFDataError.
    CHxCab DataOf(const char* kind) const { return fdf_->SettingsOf(kind); }
    // A string of the "Qvk" dictionary ("Name", "EMail"); no text when it has none.
    CHxText QvkText(const char* key) const { return fdf_->GetString(key); }

private:
    std::unique_ptr<CFDF> own_;
    const CFDF* fdf_;
};

class IFDFImportItem {
public:
    virtual ~IFDFImportItem() = default;
    virtual CHxText GetName() const = 0;
    // The client's own value; only the client reads it.
    virtual const void* GetData() const { return nullptr; }
};

// One kind of server setting that can travel in an FDF.  Items are addressed by position.
class IFDFImportClient {
public:
    virtual ~IFDFImportClient() = default;
    // The FDF carries at least one entry of the client's kind.
    virtual bool CanImport(const CFDFData& fdf) = 0;
    // Whether the import may go on now (a client that refuses tells the user why itself).
    virtual bool IsImportAllowed(const CFDFData& fdf) = 0;
    // Replaces the items by those of the FDF; the FDF outlives the client's use of it.
    virtual void ReadItems(const CFDFData& fdf) = 0;
    // At least one item is left: the dialog's OK button follows it.
    virtual bool HasItems() const = 0;
    virtual CHxText GetContentsText() const = 0;
    virtual CHxText GetListCaption() const = 0;
    virtual const char* GetIconName() const = 0;
    // The items are shown in a list with a remove button, else as one line.
    virtual bool ShowsList() const = 0;
    virtual void RemoveItem(size_t index) = 0;
    virtual size_t ItemCount() const = 0;
    virtual const IFDFImportItem& Item(size_t index) const = 0;
    virtual bool HasDetails() const = 0;
    virtual bool CanShowDetails(size_t index) const = 0;
    virtual CHxText GetDetailsLabel() const = 0;
    virtual void ShowDetails(size_t index) = 0;
    // Imports the items that are left; one text per line of the import log.
    virtual bool Import(std::vector<CHxText>& log) = 0;
};

// The import dialog: shows the FDF's sender and the client's items; on OK, while it is still
// open, the client imports and the user is told how it went (the log, or an alert).  Answers
// true when the client imported.  The dialog toolkit above the bridge supplies it.
using FDFImportDialogRunner = bool (*)(IFDFImportClient& client, const CFDFData& fdf);
void SetFDFImportDialogRunner(FDFImportDialogRunner runner);
FDFImportDialogRunner GetFDFImportDialogRunner();

// The clients the handler's start-up registers, made by the engine above the bridge; without
// one a client is registered that claims nothing.
using FDFImportClientFactory = IFDFImportClient* (*)();
void SetServerImportClientFactories(FDFImportClientFactory timeStamp,
                                    FDFImportClientFactory signingServer);

// Reads the client's items and runs the import dialog, which imports on OK.  Answers whether
// the client imported.  Without a dialog the import is not run.
bool RunFDFImportDialog(IFDFImportClient& client, const CFDFData& fdf);

// The first registered client that claims the FDF takes it.  Answers false when none does;
// failures outside the dialog (reading the items) are reported (IDS_ErrContextFDFCMSImport)
// and count as taken.  With imported, tells whether the client imported (a refused or
// cancelled import, or a failure, did not).
bool DispatchFDF(const CFDFData& fdf, bool* imported = nullptr);

// The forms layer's FDF callback: the FDFs of the plug-in go to the first client that claims
// them, else to the open state; others are left alone.  The file may go (result 3) only when
// what it carried was handled, and then as its disposal mode says; after a reported failure,
// a refused import or a cancelled dialog it stays (result 0).
extern "C" void FormsFDFCallback(TarvFormsFDFRecord* record);
// Registers FormsFDFCallback with the forms layer ("Forms" 21).
void RegisterFormsFDFCallback();

// The viewer's FDF import of the file at path ("TarvView" 485); true when a client took it.
// Host failures (a file that is not an FDF) raise asraise_error ("FDFImport").
bool HostImportFDF(const CHxPathName& path, TarvText title);

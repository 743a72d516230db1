/*
 * Decides what becomes of an FDF the forms layer opens, and answers that layer with keep or
 * remove. RizOreFDFObserver runs when the forms layer announces itself and registers
 * FormsFDFCallback with it. That callback first offers an FDF holding the plug-in's dictionary to
 * the import clients in their order. If none claims it, CFDFOpenState runs the dialogs and the
 * FDF's own disposal mode applies. Both extern "C" entry points catch exceptions, so that none
 * crosses into the host.
 */
#include "FDFImport.h"
#include "CaughtFailure.h"
#include "FDFOpenState.h"

#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "ReportException.h"
#include "StringTable.h"
#include "SubPluginsHooks.h"
#include "SubPluginsRizOre.h"

#include <TarvViewNotifyHFT.h>

namespace {

constexpr const char* kSource = "FDFImport";
constexpr const char* kObserver = "CFDFObserver";

uint32_t Message(const char* key) {
    return static_cast<uint32_t>(StringTableNumber(key));
}

// These three stay null until their setters run. A null runner makes RunFDFImportDialog answer
// false, and a null factory makes Make fall back to an UnclaimingClient.
FDFImportDialogRunner gDialogRunner = nullptr;
FDFImportClientFactory gTimeStampFactory = nullptr;
FDFImportClientFactory gSigningServerFactory = nullptr;

// A client that claims nothing: the place of a kind whose client the bundle lacks.
class UnclaimingClient : public IFDFImportClient {
public:
    bool CanImport(const CFDFData&) override { return false; }
    bool IsImportAllowed(const CFDFData&) override { return false; }
    void ReadItems(const CFDFData&) override {}
    bool HasItems() const override { return false; }
    CHxText GetContentsText() const override { return CHxText(static_cast<TarvText>(nullptr)); }
    CHxText GetListCaption() const override { return CHxText(static_cast<TarvText>(nullptr)); }
    const char* GetIconName() const override { return nullptr; }
    bool ShowsList() const override { return false; }
    void RemoveItem(size_t) override {}
    size_t ItemCount() const override { return 0; }
    // ItemCount is 0, so no index is valid and there is no item to refer to; a call can only
    // throw.
    const IFDFImportItem& Item(size_t) const override { throw HxUtil::CErr(kSource, __LINE__); }
    bool HasDetails() const override { return false; }
    bool CanShowDetails(size_t) const override { return false; }
    CHxText GetDetailsLabel() const override { return CHxText(static_cast<TarvText>(nullptr)); }
    void ShowDetails(size_t) override {}
    bool Import(std::vector<CHxText>&) override { return false; }
};

// Never returns null: a missing factory and a factory that answers null both give an
// UnclaimingClient. DispatchFDF can therefore call its clients without checking each one. The
// fallback is allocated with new and passes to the caller.
IFDFImportClient* Make(FDFImportClientFactory factory) {
    if (factory)
        if (IFDFImportClient* c = factory()) return c;
    return new UnclaimingClient;
}

} // namespace

void SetFDFImportDialogRunner(FDFImportDialogRunner runner) {
    gDialogRunner = runner;
}
FDFImportDialogRunner GetFDFImportDialogRunner() {
    return gDialogRunner;
}

void SetServerImportClientFactories(FDFImportClientFactory timeStamp,
                                    FDFImportClientFactory signingServer) {
    gTimeStampFactory = timeStamp;
    gSigningServerFactory = signingServer;
}

IFDFImportClient* TSS_RegisterImportClient() {
    return Make(gTimeStampFactory);
}
IFDFImportClient* Tqrv_RegisterImportClient() {
    return Make(gSigningServerFactory);
}

// The items are read before the runner gets the client, so the dialog finds them in place. A
// missing runner gives the same false as a runner that did not finish.
bool RunFDFImportDialog(IFDFImportClient& client, const CFDFData& fdf) {
    client.ReadItems(fdf);
    return gDialogRunner && gDialogRunner(client, fdf);
}

// The return value says whether the FDF was claimed; whether it was imported goes to the optional
// flag. The first client whose CanImport agrees ends the search, even if its import is not
// allowed: the answer is then true with *imported false.
bool DispatchFDF(const CFDFData& fdf, bool* imported) {
    if (imported) *imported = false;
    try {
        FDFImportClients* clients = GetRizOreImportClients();
        if (!clients) return false;
        for (auto& client : *clients) {
            if (!client->CanImport(fdf)) continue;
            if (client->IsImportAllowed(fdf)) {
                const bool done = RunFDFImportDialog(*client, fdf);
                if (imported) *imported = done;
            }
            return true;
        }
        return false;
    } catch (...) {
        ReportException(Message("IDS_ErrContextFDFCMSImport"), __LINE__, kObserver);
        // A failure counts as claimed, so ProcessQvkFDF does not go on to the opening dialogs with
        // the same FDF. The flag is still false here, so the import does not pass for done.
        return true;
    }
}

namespace {

// What an FDF of the plug-in's became: whether it was handled to the end and, then, its
// disposal mode.  Failures are reported here.
bool ProcessQvkFDF(const CFDF& fdf, int32_t& disposal) {
    CFDFData data(fdf);
    bool imported = false;
    // A claimed FDF leaves the disposal as the caller set it. FormsFDFCallback starts with 1, so
    // an FDF a client imported is removed without a question.
    if (DispatchFDF(data, &imported)) return imported;
    if (CFDFOpenState(&fdf).Run() == 0) return false;
    disposal = fdf.GetDisposalMode(1);
    return true;
}

// The result for a handled FDF by its disposal mode; mode 3 asks the user (Yes lets it go).
int32_t ResultOf(int32_t disposal) {
    if (disposal == 1) return kTarvFormsFDFRemove;
    if (disposal == 3 && ShowFDFAlert(Message("IDS_FDFDeleteConfirm"), 3) == 1)
        return kTarvFormsFDFRemove;
    return kTarvFormsFDFKeep;
}

} // namespace

extern "C" void FormsFDFCallback(TarvFormsFDFRecord* record) {
    // A record smaller than the structure known here may lack the fields used below, so it is
    // turned away before any of them is read or written.
    if (!record || record->size < sizeof(TarvFormsFDFRecord)) return;
    bool handled = false, done = false;
    int32_t disposal = 1;
    try {
        CFDF fdf(record->fdf);
        if (fdf.FindQvkDict()) {
            handled = true;
            done = ProcessQvkFDF(fdf, disposal);
        }
        // Directory data overrules the dictionary: even if ProcessQvkFDF has just succeeded, done
        // is cleared and the FDF is kept. The exception is caught just below, which is where the
        // user gets the report.
        if (fdf.HasDirectoryData()) {
            handled = true;
            done = false;
            throw general_error(Message("IDS_ErrFDFDirOpen"), kObserver, __LINE__);
        }
    } catch (...) {
        done = false;
        // Reporting can throw as well, and the host called this function through a C interface, so
        // the last resort is the log.
        try {
            ReportException(Message("IDS_ErrContextFDFCMSImport"), __LINE__, kObserver);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting the failed import");
        }
    }
    // An FDF with neither the dictionary nor directory data leaves the record's result as it came
    // in.
    if (!handled) return;
    // Keep is set before anything else can fail, so an unfinished or failed import does not remove
    // the FDF.
    record->result = kTarvFormsFDFKeep;
    if (!done) return;
    try {
        record->result = ResultOf(disposal);
    } catch (...) {
        record->result = kTarvFormsFDFKeep;
    }
}

void RegisterFormsFDFCallback() {
    HostCall(kObserver, __LINE__, [] {
        TarvCallback cb = HostCallback(reinterpret_cast<TarvProc>(&FormsFDFCallback));
        HostEntry<TarvFormsFDF::RegisterCallbackProc>(gFormsHFT, TarvFormsFDF::kRegisterCallback)(
            kTarvFormsFDFCallbackKind, cb, nullptr, nullptr);
    });
}

// The forms layer announces itself once: the FDF callback is registered with it and the
// notification is not wanted again.
extern "C" void RizOreFDFObserver(void*, void*) {
    try {
        // Withdrawn before the callback is registered, so a second announcement cannot register it
        // twice. If the withdrawal throws, the registration is skipped.
        HostCall(kObserver, __LINE__, [] {
            HostEntry<TarvViewNotify::UnregisterNamedProc>(gTarvViewHFT,
                                                           TarvViewNotify::kUnregisterNamed)(
                kTarvFormsServerNotification, reinterpret_cast<TarvProc>(&RizOreFDFObserver),
                nullptr);
        });
        RegisterFormsFDFCallback();
    } catch (...) {
        try {
            ReportException(Message("IDS_ErrContextFDFCMSImport"), __LINE__, kObserver);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting the failed registration");
        }
    }
}

bool HostImportFDF(const CHxPathName& path, TarvText title) {
    return HX_HOST_CALL(kSource, HostEntry<TarvViewFileDialog::ImportFDFProc>(
                                     gTarvViewHFT, TarvViewFileDialog::kImportFDF)(
                                     path.FileSys(), path.Path(), title)) != 0;
}

#include "FDFImport.h"

#include "CCabQel.h"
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

[[noreturn]] void DataError(int32_t line) {
    throw general_error(Message("IDS_ErrFDFDataError"), kSource, line);
}

FDFImportDialogRunner gDialogRunner = nullptr;
FDFImportLogPresenter gLogPresenter = nullptr;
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
    const IFDFImportItem& Item(size_t) const override { throw HxUtil::CErr(kSource, __LINE__); }
    bool HasDetails() const override { return false; }
    bool CanShowDetails(size_t) const override { return false; }
    CHxText GetDetailsLabel() const override { return CHxText(static_cast<TarvText>(nullptr)); }
    void ShowDetails(size_t) override {}
    bool Import(std::vector<CHxText>&) override { return false; }
};

IFDFImportClient* Make(FDFImportClientFactory factory) {
    if (factory)
        if (IFDFImportClient* c = factory()) return c;
    return new UnclaimingClient;
}

constexpr int32_t kDict = 6, kArray = 7;

} // namespace

CQelObj CFDFData::Qvk() const {
    if (doc_.IsEmpty()) return CQelObj();
    CQelObj root = doc_.GetRoot();
    if (root.GetType() != kDict) return CQelObj();
    CQelObj fdf = root.Get(QelAtom("FDF"));
    if (fdf.GetType() != kDict) return CQelObj();
    CQelObj qvk = fdf.Get(QelAtom("Qvk"));
    return qvk.GetType() == kDict ? qvk : CQelObj();
}

bool CFDFData::IsQvkFDF() const {
    return !Qvk().IsNull();
}

CQelObj CFDFData::ArrayOf(const char* kind) const {
    CQelObj qvk = Qvk();
    if (qvk.IsNull()) return CQelObj();
    CQelObj array = qvk.Get(QelAtom(kind));
    if (array.IsNull()) return array;
    if (array.GetType() != kArray) DataError(__LINE__);
    return array;
}

int32_t CFDFData::CountOf(const char* kind) const {
    CQelObj array = ArrayOf(kind);
    return array.IsNull() ? 0 : array.ArrayLength();
}

CHxCab CFDFData::DataOf(const char* kind) const {
    CHxCab data;
    CQelObj array = ArrayOf(kind);
    if (array.IsNull()) return data;
    const int32_t n = array.ArrayLength();
    for (int32_t i = 0; i < n; ++i) {
        CQelObj element = array.ArrayGet(i);
        if (element.GetType() != kDict) DataError(__LINE__);
        CCabQel convert;
        TarvCab entry = convert.QelToCab(element, 0);
        if (!entry) DataError(__LINE__);
        data.PutCab(i, entry);
    }
    return data;
}

CHxText CFDFData::QvkText(const char* key) const {
    CQelObj qvk = Qvk();
    if (qvk.IsNull()) return CHxText(static_cast<TarvText>(nullptr));
    CQelObj value = qvk.Get(QelAtom(key));
    if (value.GetType() != 5) return CHxText(static_cast<TarvText>(nullptr));
    return CHxText(value.Value(), false, 0);
}

void SetFDFImportDialogRunner(FDFImportDialogRunner runner) {
    gDialogRunner = runner;
}
FDFImportDialogRunner GetFDFImportDialogRunner() {
    return gDialogRunner;
}
void SetFDFImportLogPresenter(FDFImportLogPresenter presenter) {
    gLogPresenter = presenter;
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

bool RunFDFImportDialog(IFDFImportClient& client, const CFDFData& fdf) {
    client.ReadItems(fdf);
    if (!gDialogRunner || !gDialogRunner(client, fdf)) return false;
    std::vector<CHxText> log;
    const bool imported = client.Import(log);
    if (gLogPresenter) gLogPresenter(imported, log);
    return imported;
}

bool DispatchFDF(const CFDFData& fdf) {
    try {
        FDFImportClients* clients = GetRizOreImportClients();
        if (!clients) return false;
        for (auto& client : *clients) {
            if (!client->CanImport(fdf)) continue;
            if (client->IsImportAllowed(fdf)) RunFDFImportDialog(*client, fdf);
            return true;
        }
        return false;
    } catch (...) {
        ReportException(Message("IDS_ErrContextFDFCMSImport"), __LINE__, kObserver);
        return true;
    }
}

extern "C" void FormsFDFCallback(TarvFormsFDFRecord* record) {
    if (!record || record->size < sizeof(TarvFormsFDFRecord)) return;
    bool handled = false;
    try {
        CFDFData fdf(record->fdf);
        if (!fdf.IsQvkFDF()) return;
        handled = true;
        DispatchFDF(fdf);
    } catch (...) {
        try {
            ReportException(Message("IDS_ErrContextFDFCMSImport"), __LINE__, kObserver);
        } catch (...) {
        }
    }
    // An FDF of the plug-in's may go once it was processed.
    if (handled) record->result = 3;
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
        }
    }
}

bool HostImportFDF(const CHxPathName& path, TarvText title) {
    return HX_HOST_CALL(kSource, HostEntry<TarvViewFileDialog::ImportFDFProc>(
                                     gTarvViewHFT, TarvViewFileDialog::kImportFDF)(
                                     path.FileSys(), path.Path(), title)) != 0;
}

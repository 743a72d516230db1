#include "QvkHandler/AttrCertChooser.h"

#include "CHxFile.h"
#include "CResContext.h"
#include "CUIOpenDlg.h"
#include "IconDrawer.h"
#include "NukListViews.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include "CredListView.h"
#include "DialogTexts.h"
#include "EngineDialog.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/Utf8Texts.h"

#include <QvkHandler/CertViewer.h>

#include <HxCrypt/Attributes/CertAttr.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/CertQuery.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Context.h>
#include <HxUtil/Encoding.h>

#include <map>
#include <memory>
#include <utility>

using namespace qvkui;

namespace {

constexpr const char* kSource = "AttrCertChooser";
constexpr const char* kSelected = "SelectedAttributeCerts";
constexpr const char* kOther = "OtherAttributeCerts";
constexpr int32_t kOK = 1, kFileLimit = 65536;
constexpr int32_t kNote = TarvFourCC("note"), kList = TarvFourCC("list"), kUse = TarvFourCC("use_"),
                  kView = TarvFourCC("view"), kFind = TarvFourCC("find"),
                  kRemove = TarvFourCC("remv");
namespace L = TarvNukListViewSuite;

uint16_t Number(const char* name) {
    return static_cast<uint16_t>(StringTableNumber(name));
}

AttrCertDirectorySearch& DirectorySearch() {
    static AttrCertDirectorySearch search;
    return search;
}

// Collects the DER of what a source puts.
class Found : public HxPKI::CertSink {
public:
    explicit Found(std::vector<HxUtil::CMemBlob>& out) : out_(out) {}
    HxPKI::CertSink* Clone() const override { return new Found(out_); }
    void Put(const std::pair<HxUtil::CMemBlob, HxPKI::CertInfo>& found) override {
        out_.push_back(found.first);
    }

private:
    std::vector<HxUtil::CMemBlob>& out_;
};

std::vector<HxUtil::CMemBlob> SearchDirectories(const HxCrypt::CCert& holder) {
    if (DirectorySearch()) return DirectorySearch()(holder);
    HxPKI::Context context(QvkHandler::SPIConfiguration());
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    HxPKI::CertQuery query;
    query.subject = holder.getEncoded();
    std::vector<HxUtil::CMemBlob> out;
    Found sink(out);
    directories.FindAttrCerts(context, query, sink);
    return out;
}

struct WorkingEntry {
    HxUtil::CMemBlob der;
    bool used = false;
    bool operator==(const WorkingEntry& other) const {
        return used == other.used && HxUtil::EqualMem(der, other.der);
    }
};

// The row's text: the issuer's name, then the serial number in upper-case hexadecimal.
std::string RowText(const HxUtil::CMemBlob& der) {
    const HxCrypt::CAttrCert cert(der);
    const HxUtil::CMemBlob hex = HxUtil::EncodeHex(cert.getSerialNumber());
    return ToUtf8(HxCrypt::getPartyDisplayName(cert, false)) + ", " +
           std::string(reinterpret_cast<const char*>(hex.Data()), hex.Size());
}

// The list of working entries: a narrow first column for the used mark, the text beside it.
class WorkingDataMCLV : public CNukMultiColumnListView {
public:
    static constexpr int32_t kUsedImage = 100;

    explicit WorkingDataMCLV(TarvRtkItem item) : CNukMultiColumnListView(item) {
        if (!list_) return;
        if (TarvRtkIcon icon = HostIconByName("A_Accept_Sm_N.png")) {
            NukListViewSuiteEntry<L::SetImageSizeProc>(L::kSetImageSize)(list_, 16, 16);
            NukListViewSuiteEntry<L::AddImageProc>(L::kAddImage)(list_, kUsedImage, icon);
        }
        const TarvRtkRect r = getRect(true);
        const int32_t width = r.right - r.left;
        addColumn(0, u" ", 0, 20, 20, 20, 1, &mark_);
        addColumn(1, u" ", 0, width < 40 ? 60 : width - 40, 400, 30, 1, &text_);
        // Several rows may be selected; the buttons act on one alone.
        NukListViewSuiteEntry<L::SetMultipleProc>(L::kSetMultiple)(list_, 1);
    }

    void Clear() {
        for (const auto& [row, index] : rows_)
            removeRow(row);
        rows_.clear();
    }
    void AddRow(const WorkingEntry& entry, size_t index) {
        uint32_t row = 0;
        if (addRow(&row) != 0) return;
        rows_[row] = index;
        if (entry.used)
            NukListViewSuiteEntry<L::SetCellImageProc>(L::kSetCellImage)(list_, mark_, row,
                                                                         kUsedImage);
        setCellText(text_, row, RowText(entry.der).c_str());
    }
    // The index of the one selected row's entry; -1 unless exactly one row is selected.
    int64_t SelectedIndex() const {
        const std::vector<uint32_t> rows = selectedRows();
        if (rows.size() != 1) return -1;
        auto it = rows_.find(rows.front());
        return it == rows_.end() ? -1 : static_cast<int64_t>(it->second);
    }

private:
    uint32_t mark_ = 0, text_ = 0;
    std::map<uint32_t, size_t> rows_;
};

class ChooseAttributeCertsDlg : public EngineDialogOf<ChooseAttributeCertsDlg> {
public:
    ChooseAttributeCertsDlg(const CUIContext& context, const HxCrypt::CCert& holder, CHxCab& record)
        : EngineDialogOf("Dialogs:chooseAttributeCerts", kSource, context.parent),
          context_(context),
          holder_(holder), record_(record) {}

    int32_t Run() {
        return RunResource("rtkChooseAttributeCerts", kChooseAttributeCertsResource);
    }

    void CreateItems() override {
        try {
            FitText(kNote, BundleText("IDS_SC_ChooseAttributeCerts_Note"));
            bool refused = !LoadStored(kSelected, true);
            refused = !LoadStored(kOther, false) || refused;
            for (const HxUtil::CMemBlob& der : SearchDirectories(holder_))
                refused = !Add(der, false) || refused;
            if (refused) Warn();
            list_ = std::make_unique<WorkingDataMCLV>(ItemByID(kList));
            Refill();
            OnClick(kUse, &ChooseAttributeCertsDlg::Toggle);
            OnClick(kView, &ChooseAttributeCertsDlg::View);
            OnClick(kFind, &ChooseAttributeCertsDlg::Find);
            OnClick(kRemove, &ChooseAttributeCertsDlg::Remove);
            On(kList, kTarvNukEventRowsSelected, &ChooseAttributeCertsDlg::UpdateButtons);
            On(kList, kTarvNukEventDoubleClick, &ChooseAttributeCertsDlg::Toggle);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void DropItems() override { list_.reset(); }
    void Commit() override {
        try {
            CHxCab used, other;
            used.EnsureCab();
            other.EnsureCab();
            for (const WorkingEntry& entry : working_) {
                CHxCab& into = entry.used ? used : other;
                into.PutBinary(into.NumKeys(), entry.der);
            }
            record_.PutCab(kSelected, used.Handover());
            record_.PutCab(kOther, other.Handover());
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

private:
    // Adds the certificates stored under key "0", "1", ... of the record's sub-cabinet.
    bool LoadStored(const char* key, bool used) {
        CHxCab stored = record_.GetCab(key);
        bool all = true;
        const int32_t n = stored.NumKeys();
        for (int32_t i = 0; i < n; ++i)
            if (stored.HasKey(i)) all = Add(stored.GetBinary(i), used) && all;
        return all;
    }
    // Appends an attribute certificate of the holder not listed yet; false for anything else.
    bool Add(const HxUtil::CMemBlob& der, bool used) {
        for (const WorkingEntry& entry : working_)
            if (HxUtil::EqualMem(entry.der, der)) return false;
        std::unique_ptr<HxCrypt::CAttrCert> cert;
        try {
            cert = std::make_unique<HxCrypt::CAttrCert>(der);
        } catch (...) {
            return false; // not an attribute certificate
        }
        if (!cert->isHolder(holder_)) return false;
        working_.push_back({HxUtil::CMemBlob(der.Data(), der.Size()), used});
        return true;
    }
    void Warn() { ShowNoteAlert(context_, "IDS_SC_ChooseAttributeCerts_Warning"); }

    void Refill() {
        if (!list_) return;
        list_->Clear();
        for (size_t i = 0; i < working_.size(); ++i)
            list_->AddRow(working_[i], i);
        list_->selectRow(0);
        UpdateButtons();
    }
    void UpdateButtons() {
        try {
            const int64_t at = list_ ? list_->SelectedIndex() : -1;
            for (int32_t id : {kView, kRemove, kUse})
                EnableRtkItem(ItemByID(id), at >= 0);
            if (at >= 0)
                SetRtkItemText(ItemByID(kUse),
                               BundleText(working_[static_cast<size_t>(at)].used
                                              ? "IDS_SC_ChooseAttributeCerts_DontUse"
                                              : "IDS_SC_ChooseAttributeCerts_Use")
                                   .Text());
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    // Runs act on the index of the one selected row's entry, when exactly one is selected.
    template <class Act> void WithSelected(int32_t line, Act&& act) {
        try {
            const int64_t at = list_ ? list_->SelectedIndex() : -1;
            if (at >= 0) act(static_cast<size_t>(at));
        } catch (...) {
            ReportQuietly(line, kSource);
        }
    }
    void Toggle() {
        WithSelected(__LINE__, [&](size_t at) {
            working_[at].used = !working_[at].used;
            Refill();
        });
    }
    void View() {
        WithSelected(__LINE__, [&](size_t at) {
            CertViewer_ShowAttributeCertificate(context_, HxCrypt::CAttrCert(working_[at].der));
        });
    }
    void Remove() {
        WithSelected(__LINE__, [&](size_t at) {
            const WorkingEntry chosen = working_[at];
            for (auto it = working_.begin(); it != working_.end(); ++it)
                if (*it == chosen) {
                    working_.erase(it);
                    break;
                }
            Refill();
        });
    }
    // Adds the chosen files' certificates as used; a file that fails to read ends the step
    // with a report, what came before it stays listed.
    void Find() {
        bool refused = false;
        try {
            CUIOpenFileDlg dialog(1, 1);
            dialog.flags = 4;
            dialog.parent = context_.parent;
            dialog.SetTitle(Number("IDS_SC_ChooseAttributeCerts_BrowserTitle"));
            dialog.AddFilter(Number("IDS_SC_ChooseAttributeCerts_FileDesc"), "atz", 0, 0);
            if (dialog.Run())
                for (size_t i = 0; i < dialog.PathCount(); ++i) {
                    CHxFile file;
                    const HxUtil::CMemBlob der =
                        file.ReadAll(dialog.GetPath(static_cast<int32_t>(i)), kFileLimit);
                    refused = !Add(der, true) || refused;
                }
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
        try {
            if (refused) Warn();
            Refill();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    const CUIContext& context_;
    const HxCrypt::CCert& holder_;
    CHxCab& record_;
    std::unique_ptr<WorkingDataMCLV> list_;
    std::vector<WorkingEntry> working_;
};

} // namespace

bool ChooseAttributeCerts(const CUIContext& context, const HxCrypt::CCert& holder, CHxCab& record) {
    try {
        StRtkResourceContext resources;
        ChooseAttributeCertsDlg dialog(context, holder, record);
        return dialog.Run() == kOK;
    } catch (...) {
        ReportQuietly(__LINE__, kSource);
        return false;
    }
}

void SetAttrCertDirectorySearch(AttrCertDirectorySearch search) {
    DirectorySearch() = std::move(search);
}

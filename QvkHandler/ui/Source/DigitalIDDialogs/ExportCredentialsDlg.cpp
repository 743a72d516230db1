#include "QvkHandler/ExportCredentialsDlg.h"

#include "CaughtFailure.h"
#include "CResContext.h"
#include "NukListViews.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"

#include "CredListView.h"
#include "DialogTexts.h"
#include "EngineDialog.h"

#include <QvkHandler/ContactExportChooser.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace qvkui;

namespace {

constexpr const char* kSource = "ExportCredentialsDlg";
constexpr int32_t kOK = 1;
constexpr int32_t kReason = TarvFourCC("reas"), kList = TarvFourCC("cred");
using CertIterator = HxUtil::IIterator<HxCrypt::CCert>;
namespace L = TarvNukListViewSuite;

class CSSRtkExportCredentials : public EngineDialogOf<CSSRtkExportCredentials> {
public:
    CSSRtkExportCredentials(const CUIContext& context, const std::string& reason,
                            const CertIterator& first, const CertIterator& end,
                            HxUtil::IOutputIterator<HxCrypt::CCert>& sink)
        : EngineDialogOf("Dialogs:exportCredentials", kSource, context.parent), reason_(reason),
          first_(first.Clone()), end_(end.Clone()), sink_(sink.Clone()) {}

    int32_t Run() {
        return RunResource("rtkExportCredentials", kExportCredentialsResource);
    }

    void CreateItems() override {
        try {
            FitText(kReason, Utf8Text(reason_));
            list_ = std::make_unique<CRtkCertMCLV>(ItemByID(kList), *first_, *end_);
            list_->selectRow(0); // nothing is chosen at first
            UpdateOK();
            NukListViewSuiteEntry<L::SetMultipleProc>(L::kSetMultiple)(list_->listView(), 1);
            On(kList, kTarvNukEventRowsSelected, &CSSRtkExportCredentials::UpdateOK);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "filling the dialog");
        }
    }
    void DropItems() override { list_.reset(); }
    // The selected certificates in list order, whatever order they were selected in: the
    // host numbers rows from 1 as they are added, and the list adds them in range order.  A
    // failure is shown, and the choice then counts as not made.
    void Commit() override {
        try {
            std::vector<uint32_t> rows = Selected();
            std::sort(rows.begin(), rows.end());
            for (uint32_t row : rows)
                if (const HxCrypt::CCert* cert = list_->certificateOf(row)) sink_->Put(*cert);
            handedOn_ = true;
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    // Whether OK handed on every chosen certificate.
    bool HandedOn() const { return handedOn_; }

    // The sink the certificates went to (the dialog's own clone).
    HxUtil::IOutputIterator<HxCrypt::CCert>& Sink() { return *sink_; }

private:
    std::vector<uint32_t> Selected() const {
        return list_ ? list_->selectedRows() : std::vector<uint32_t>{};
    }
    void UpdateOK() {
        try {
            EnableRtkItem(ItemByID(kOK), !Selected().empty());
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "updating the OK button");
        }
    }

    std::string reason_;
    std::unique_ptr<CertIterator> first_, end_;
    std::unique_ptr<HxUtil::IOutputIterator<HxCrypt::CCert>> sink_;
    std::unique_ptr<CRtkCertMCLV> list_;
    bool handedOn_ = false;
};

// Appends to a vector; its clones append to the same one.
class VectorSink : public HxUtil::IOutputIterator<HxCrypt::CCert> {
public:
    explicit VectorSink(std::vector<HxCrypt::CCert>& out) : out_(out) {}
    HxUtil::IOutputIterator<HxCrypt::CCert>* Clone() const override { return new VectorSink(out_); }
    void Put(const HxCrypt::CCert& cert) override { out_.push_back(cert); }

private:
    std::vector<HxCrypt::CCert>& out_;
};

} // namespace

bool ChooseExportCredentials(const CUIContext& context, const std::string& message,
                             const CertIterator& first, const CertIterator& end,
                             HxUtil::IOutputIterator<HxCrypt::CCert>& sink) {
    if (first.Equals(&end)) return false;
    StRtkResourceContext resources;
    CSSRtkExportCredentials dialog(context, message, first, end, sink);
    return dialog.Run() == kOK && dialog.HandedOn();
}

namespace QvkHandler {

void InstallExportCredentialsChooser() {
    SetContactExportChooser([](const std::vector<HxCrypt::CCert>& candidates,
                               std::vector<HxCrypt::CCert>& chosen) {
        using It = HxUtil::CSTLIterator<HxCrypt::CCert, std::vector<HxCrypt::CCert>::iterator>;
        std::vector<HxCrypt::CCert> list(candidates);
        CUIContext context;
        VectorSink sink(chosen);
        return ChooseExportCredentials(context, Utf8Of(BundleText("IDS_EXPORTING_CREDS")),
                                       It(list.begin()), It(list.end()), sink);
    });
}

} // namespace QvkHandler

#include "FDFImportDialog.h"

#include "AlertRecord.h"
#include "CaughtFailure.h"
#include "CHxText.h"
#include "CResContext.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "IconDrawer.h"
#include "RtkDialog.h"
#include "RtkItemNotifiers.h"
#include "RtkLists.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "SigStateIcons.h"
#include "StringTable.h"
#include "TempResource.h"

#include <HxUtil/Iterator.h>

#include <memory>
#include <string>

namespace {

constexpr const char* kSource = "CRtkFDFImportDialog";
constexpr int32_t kLayoutID = 20010;

constexpr int32_t kContents = TarvFourCC("cSDs");
constexpr int32_t kContentsIcon = TarvFourCC("cIco");
constexpr int32_t kSenderName = TarvFourCC("sNam");
constexpr int32_t kSenderEMail = TarvFourCC("sEml");
constexpr int32_t kCaption = TarvFourCC("cLDs");
constexpr int32_t kList = TarvFourCC("cLst");
constexpr int32_t kRemove = TarvFourCC("cRem");
constexpr int32_t kLine = TarvFourCC("cTxt");
constexpr int32_t kDetails = TarvFourCC("cDet");
constexpr int32_t kSignatureIcon = TarvFourCC("sIco");
constexpr int32_t kSignatureStatus = TarvFourCC("sSta");
constexpr int32_t kSignatureProperties = TarvFourCC("sVer");
constexpr int32_t kRequestSend = TarvFourCC("rSnd");
constexpr int32_t kOK = 1;
constexpr const char* kSucceededKey = "qvkline:TSSImportSucceeded";

// The layout: what the FDF holds, its sender, the items (a list or one line) and the buttons.
std::string Layout(const IFDFImportClient& client, const CFDF& fdf) {
    std::string s = "theSenderPromptWidth = max("
                    "zstring_width(zstring: '$$$/Dialogs/FDFOpenImport/Sender/Name'),"
                    "zstring_width(zstring: '$$$/Dialogs/FDFOpenImport/Sender/Email'));\n"
                    "dialog(name:'$$$/Dialogs/FDFOpen/TitleImportList', width: 400)\n{\n"
                    "view(alignment: align_fill)\n{\n"
                    "view(alignment: align_fill)\n{\n"
                    "static_text(item_id:'cPr1', name:'$$$/Dialogs/FDFOpenImport/Note');\n"
                    "view(align_children: align_row, alignment: align_fill)\n{\n";
    s += client.GetIconName() ? "picture(item_id:'cIco', width: 32, height: 32);\n"
                              : "gap(width: gGap);\n";
    s += "static_text(item_id:'cSDs', font_id:5, alignment: align_fill);\n}\n}\n"
         "cluster(item_id:'sClu', name:'$$$/Dialogs/FDFOpenImport/Sender/ClusterName', "
         "alignment: align_fill)\n{\n";
    for (const char* row : {"sPr1', name:'$$$/Dialogs/FDFOpenImport/Sender/Name');\n"
                            "}\nstatic_text(item_id:'sNam', alignment: align_fill);\n}\n",
                            "sPr2', name:'$$$/Dialogs/FDFOpenImport/Sender/Email');\n"
                            "}\nstatic_text(item_id:'sEml', alignment: align_fill);\n}\n"}) {
        s += "view(align_children: align_row, alignment: align_fill)\n{\n"
             "view(align_children: align_right, width:theSenderPromptWidth)\n{\n"
             "static_text(item_id:'";
        s += row;
    }
    if (fdf.HasSignature())
        // The cluster has an ID so that it grows with the status text fitted inside it.
        s += "cluster(item_id:'sClu', name:'$$$/Dialogs/FDFOpenImportList/Signature/ClusterName', "
             "alignment: align_fill)\n{\n"
             "view(align_children: align_top, alignment: align_fill)\n{\n"
             "picture(item_id:'sIco', width: 32, height: 32);\n"
             "static_text(item_id:'sSta', alignment: align_fill);\n"
             "button(item_id:'sVer', name:'$$$/Dialogs/SigPropButton');\n}\n}\n";
    s += "}\n"
         "cluster(item_id:'cClu', name:'$$$/Dialogs/FDFOpenImportList/Contents/ClusterName', "
         "alignment: align_fill)\n{\n"
         "static_text(item_id:'cLDs', alignment: align_fill);\n";
    std::string details;
    if (client.HasDetails()) {
        CHxText label = client.GetDetailsLabel();
        int32_t n = 0;
        label.GetBytesRef(&n, TextEncoding::Utf16);
        // 7 pixels a character in the dialog font, and a margin.
        details = "button(item_id: 'cDet', width: " + std::to_string(n / 2 * 7 + 10) + ");\n";
    }
    if (client.ShowsList())
        s += "list_box(item_id: 'cLst', height: gEditTextHeight * 6, alignment: align_fill);\n"
             "view(align_children: align_row, alignment: align_fill)\n{\n" +
             details + "button(item_id: 'cRem', name: '$$$IDS_SC_RemoveServerButton');\n";
    else
        s += "view(align_children: align_row, alignment: align_fill)\n{\n"
             "static_text(item_id: 'cTxt', font_id:5, alignment: align_fill);\n" +
             details;
    s += "}\n}\n";
    if (fdf.GetRequestSubtype() != kTarvNullAtom)
        s += "cluster(item_id:'rClu', name:'$$$/Dialogs/FDFOpen/Export/ClusterName', "
             "alignment: align_fill)\n{\n"
             "static_text(item_id: 'rDsc', alignment: align_fill);\n"
             "button(item_id: 'rSnd');\n}\n";
    s += "ok_cancel(ok_name:'$$$/Dialogs/ImportMultipleContacts/ImportButton');\n}\n}\n";
    return s;
}

class CRtkFDFImportDialog : public CTarvRtkDialogMem {
public:
    CRtkFDFImportDialog(IFDFImportClient& client, const CFDFData& fdf)
        : CTarvRtkDialogMem("Dialog:fdfImport"), client_(client), fdf_(fdf) {}

    int32_t Run() {
        auto layout = CRtkTempResource::Create(Layout(client_, fdf_.Fdf()).c_str(), kLayoutID, nullptr);
        return HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), nullptr,
                                              CRtkTempResource::TypeName(), layout->ID(), 0, 0));
    }

    void CreateItems() override {
        try {
            SetRtkItemText(ItemByID(kContents), client_.GetContentsText().Text());
            if (const char* icon = client_.GetIconName()) {
                icon_ = std::make_unique<CRtkIconDrawer>(ItemByID(kContentsIcon));
                icon_->SetHostIcon(icon, false);
            }
            SetRtkItemText(ItemByID(kSenderName), fdf_.QvkText("Name").Text());
            SetRtkItemText(ItemByID(kSenderEMail), fdf_.QvkText("EMail").Text());
            if (Signed()) {
                signatureIcon_ = std::make_unique<CRtkIconDrawer>(ItemByID(kSignatureIcon));
                {
                    CWyCursor busy;
                    fdf_.Fdf().ValidateFDFSignature(false);
                }
                UpdateSignatureStatus();
            }
            CHxText caption = client_.GetListCaption();
            // The caption and the one-line list take the height their texts need; what lies
            // below moves down and the dialog grows.
            if (!caption.IsEmpty())
                SetRtkItemTextAndFit(ItemByID(kCaption), caption.Text(), {}, false, true);
            if (client_.ShowsList()) {
                FillList();
                notifiers_.Add(this, Dialog(), kRemove, &CRtkFDFImportDialog::RemovePressed, false,
                               true);
                notifiers_.Add(this, Dialog(), kList, &CRtkFDFImportDialog::SelectionChanged, true,
                               true);
            } else {
                FillText();
            }
            if (client_.HasDetails()) {
                SetRtkItemText(ItemByID(kDetails), client_.GetDetailsLabel().Text());
                notifiers_.Add(this, Dialog(), kDetails, &CRtkFDFImportDialog::DetailsPressed,
                               false, true);
            }
            UpdateButtons();
            if (Signed())
                notifiers_.Add(this, Dialog(), kSignatureProperties,
                               &CRtkFDFImportDialog::PropertiesPressed, false, true);
            if (fdf_.Fdf().GetRequestSubtype() != kTarvNullAtom)
                notifiers_.Add(this, Dialog(), kRequestSend,
                               &CRtkFDFImportDialog::SelectionChanged, false, true);
        } catch (...) {
            Report(__LINE__);
        }
    }
    void DestroyItems() override {
        try {
            notifiers_.DeleteAll();
            icon_.reset();
            signatureIcon_.reset();
        } catch (...) {
            Report(__LINE__);
        }
    }
    bool Validate() override { return true; }
    // The import runs here, so that its alert or its log shows over this dialog; a failure
    // closes the dialog all the same.
    void Commit() override {
        try {
            std::vector<CHxText> log;
            imported_ = client_.Import(log);
            PresentFDFImportLog(imported_, log);
        } catch (...) {
            Report(__LINE__);
        }
    }
    bool Imported() const { return imported_; }

private:
    void Report(int32_t line) {
        try {
            CQvkError::Report(line, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
    }

    bool Signed() const { return fdf_.Fdf().HasSignature(); }

    // The signature's icon by its state (the alert image outside the table) and its status.
    void UpdateSignatureStatus() {
        if (!Signed() || !signatureIcon_) return;
        const CHxCab& results = fdf_.Fdf().ValidationResults();
        const int32_t state =
            results.IsEmpty() ? 1 : results.GetInt("ORVQ:sigIconState", 1);
        const char* name = SigStatusIcon(state);
        signatureIcon_->SetBundleImage(name ? name : "A_Alert2_Lg_N.png", true);
        CHxText status = results.IsEmpty() ? CHxText(static_cast<TarvText>(nullptr))
                                           : CHxText(results.GetTextRef("ORVQ:sigStatusText"));
        if (status.Text())
            SetRtkItemTextAndFit(ItemByID(kSignatureStatus), status.Text(),
                                 {kSignatureIcon, kSignatureProperties}, false, true);
    }

    // The properties again while the user asks to validate again (answers 1 and 2).
    void PropertiesPressed(TarvRtkNotifier) {
        try {
            int32_t answer = 1;
            do {
                fdf_.Fdf().ShowSignatureProperties(answer);
            } while (answer == 1 || answer == 2);
            UpdateSignatureStatus();
        } catch (...) {
            Report(__LINE__);
        }
        UpdateButtons();
    }

    void FillList() {
        filling_ = true;
        TarvRtkItem list = ItemByID(kList);
        ClearRtkListItem(list);
        for (size_t i = 0; i < client_.ItemCount(); ++i)
            AppendRtkListEntry(list, client_.Item(i).GetName().Text(), false,
                               static_cast<int32_t>(i));
        filling_ = false;
    }

    void FillText() {
        CHxText joined;
        for (size_t i = 0; i < client_.ItemCount(); ++i)
            joined.Append(client_.Item(i).GetName().Text());
        SetRtkItemTextAndFit(ItemByID(kLine), joined.Text(), {}, false, true);
    }

    // The selected item in a list, or none (the item count); the first item on one line.
    size_t Selection() const {
        if (!client_.ShowsList()) return 0;
        const int32_t i = GetSelectedRtkEntryIndex(ItemByID(kList));
        return i < 0 ? client_.ItemCount() : static_cast<size_t>(i);
    }

    void UpdateButtons() {
        if (filling_) return;
        try {
            const size_t selected = Selection();
            const bool some = selected < client_.ItemCount();
            if (client_.HasDetails())
                EnableRtkItem(ItemByID(kDetails), some && client_.CanShowDetails(selected));
            EnableRtkItem(ItemByID(kRemove), some);
            EnableRtkItem(ItemByID(kOK), client_.HasItems());
        } catch (...) {
            Report(__LINE__);
        }
    }

    void RemovePressed(TarvRtkNotifier) {
        try {
            const size_t selected = Selection();
            if (selected < client_.ItemCount()) client_.RemoveItem(selected);
            FillList();
        } catch (...) {
            Report(__LINE__);
        }
        UpdateButtons();
    }
    void SelectionChanged(TarvRtkNotifier) { UpdateButtons(); }
    void DetailsPressed(TarvRtkNotifier) {
        try {
            const size_t selected = Selection();
            if (selected < client_.ItemCount()) client_.ShowDetails(selected);
        } catch (...) {
            Report(__LINE__);
        }
        UpdateButtons();
    }

    IFDFImportClient& client_;
    const CFDFData& fdf_;
    bool filling_ = false, imported_ = false;
    CRtkItemNotifiersEx<CRtkFDFImportDialog> notifiers_;
    std::unique_ptr<CRtkIconDrawer> icon_, signatureIcon_;
};

constexpr const char* kLogSource = "CRtkFDFImportLog";
constexpr int32_t kLogResource = 20227;
constexpr int32_t kLogList = TarvFourCC("List");

// The import log: one list entry per line, in order.
class CRtkFDFImportLog : public CTarvRtkDialogMem {
public:
    CRtkFDFImportLog(TarvUiWindow parent, const HxUtil::IIterator<CHxText>& first,
                     const HxUtil::IIterator<CHxText>& last)
        : CTarvRtkDialogMem("Dialog:importLog", parent), first_(first.Clone()),
          last_(last.Clone()), parent_(parent) {}

    int32_t Run() {
        StRtkResourceContext context;
        return HX_HOST_CALL(kLogSource, RunModal(false, DialogPluginRef(), parent_,
                                                 "rtkImportLog", kLogResource, 0, 0));
    }

    void CreateItems() override {
        try {
            TarvRtkItem list = ItemByID(kLogList);
            std::unique_ptr<HxUtil::IIterator<CHxText>> it(first_->Clone());
            for (; !it->Equals(last_.get()); it->Next())
                AppendRtkListEntry(list, it->Get().Text(), false, 0);
        } catch (...) {
            try {
                CQvkError::Report(__LINE__, kLogSource);
            } catch (...) {
                LogCaughtFailure(kSource, __LINE__, "reporting an error");
            }
        }
    }
    void DestroyItems() override {}
    bool Validate() override { return true; }

private:
    std::unique_ptr<HxUtil::IIterator<CHxText>> first_, last_;
    TarvUiWindow parent_;
};

} // namespace

bool RunFDFImportItemsDialog(IFDFImportClient& client, const CFDFData& fdf) {
    CRtkFDFImportDialog dialog(client, fdf);
    return dialog.Run() == kOK && dialog.Imported();
}

void RunFDFImportLogDialog(TarvUiWindow parent, const HxUtil::IIterator<CHxText>& first,
                           const HxUtil::IIterator<CHxText>& last) {
    CRtkFDFImportLog dialog(parent, first, last);
    dialog.Run();
}

void RunFDFImportLogDialog(TarvUiWindow parent, std::vector<CHxText>& log) {
    using It = HxUtil::CSTLIterator<CHxText, std::vector<CHxText>::iterator>;
    RunFDFImportLogDialog(parent, It(log.begin()), It(log.end()));
}

void PresentFDFImportLog(bool imported, const std::vector<CHxText>& log) {
    try {
        if (!imported) {
            QuickOKAlertFromID(nullptr, StringTableNumber("IDS_ErrFDFImportFailed"), nullptr, 2,
                               0);
        } else if (log.empty()) {
            QuickOKAlertFromID(nullptr, StringTableNumber("IDS_FDFIMPORT_SUCCEEDED"),
                               kSucceededKey, 3, 0);
        } else {
            std::vector<CHxText> lines(log);
            RunFDFImportLogDialog(nullptr, lines);
        }
    } catch (...) {
        try {
            CQvkError::Report(__LINE__, kSource);
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "reporting an error");
        }
    }
}

void InstallFDFImportDialog() {
    SetFDFImportDialogRunner(&RunFDFImportItemsDialog);
}

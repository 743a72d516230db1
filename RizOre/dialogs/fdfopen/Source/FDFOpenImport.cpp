// The dialogs of an opened FDF with data to import: who sent it and whether its signature
// holds (CRtkFDFOpenSign), and the list of what it carries with the import (CRtkFDFOpenImport).
#include "FDFOpen/FDFOpenDialogs.h"

#include "FDFDialogParts.h"
#include "FDFImportCall.h"

#include "CQelObj.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "IconImages.h"
#include "PluginUtilsIdStatus.h"
#include "ReportException.h"
#include "RtkLists.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <RizOreDialogs/SigStatusIcons.h>

#include <string>

using namespace fdfdialogs;

namespace {

const char* const kSignSource = "CRtkFDFOpenSign";
const char* const kImportSource = "CRtkFDFOpenImport";
constexpr int32_t kIcon = TarvFourCC("icon"), kSenderName = TarvFourCC("or1T"),
                  kSenderEMail = TarvFourCC("or2T"), kStatus = TarvFourCC("or3T"),
                  kProperties = TarvFourCC("sigB"), kTrust = TarvFourCC("trCB"),
                  kType = TarvFourCC("type"), kWarn = TarvFourCC("warn"),
                  kList = TarvFourCC("list"), kNote1 = TarvFourCC("not1"),
                  kNote3 = TarvFourCC("not3"), kImport = TarvFourCC("impB"),
                  kCancelButton = TarvFourCC("canB");
const char* const kAlertIcon = "A_Alert2_Lg_N.png";

uint32_t MessageId(const char* name) {
    return static_cast<uint32_t>(Id(name));
}

// A missing key or a value of another type gives blank text, so callers can go straight to their
// fallback.
CHxText TextIn(const CHxCab& cab, const char* key) {
    if (cab.IsEmpty() || cab.GetType(key) != kTarvCabText) return CHxText();
    return CHxText(cab.GetTextRef(key));
}

} // namespace

// Groups the signature icon states into classes. Class 4 is the one that enables the trust box:
// state 12 gives 4 and enables it, state 10 gives 3 and does not. Unlisted states give 0.
int32_t FDFSignatureClass(int32_t state) {
    switch (state) {
    case 1: case 8: return 1;
    case 2: case 9: return 2;
    case 3: case 4: case 10: case 11: return 3;
    case 5: case 6: case 7: case 12: case 13: return 4;
    default: return 0;
    }
}

CRtkFDFOpenSignNotifierItem::CRtkFDFOpenSignNotifierItem(TarvRtkItem item, CRtkFDFOpenSign* owner)
    : BaseRtkItem(item, owner), owner_(owner) {}

void CRtkFDFOpenSignNotifierItem::Notify(TarvRtkNotifier notifier) {
    // The default handling runs first, so the item has dealt with its own change before the
    // validation opens further windows.
    DefaultNotify(notifier);
    // Bound to "sigB" alone: a change is its press.
    if (RtkNotifierIs(notifier, "Rtk User Changed Notifier")) owner_->ShowSignatureProperties();
}

CRtkFDFOpenSign::CRtkFDFOpenSign(const char* keyName, const CFDF* fdf)
    : CTarvRtkDialogMem(keyName), fdf_(fdf) {}

CRtkFDFOpenSign::~CRtkFDFOpenSign() {
    // Covers a dialog whose DestroyItems did not run. After DestroyItems the pointer is null and
    // the delete does nothing.
    delete notifier_;
}

void CRtkFDFOpenSign::CreateItems() {
    Fill();
    // The notifier is made only if the layout has the properties button.
    if (TarvRtkItem item = ItemByID(kProperties))
        notifier_ = new CRtkFDFOpenSignNotifierItem(item, this);
}

// Fills the sender, status and trust items. For a signed FDF the name comes from the first
// certificate of the validation results, otherwise from the FDF's Name field. The name is kept in
// senderName_ because the import list uses it later in its note.
void CRtkFDFOpenSign::Fill() {
    const bool isSigned = fdf_->HasSignature();
    CHxText email;
    if (isSigned) {
        try {
            fdf_->ValidateFDFSignature(false);
            const CHxCab& results = fdf_->ValidationResults();
            // Each level is checked for its type before it is read. Without a certificate "0" in
            // binary form the name stays as it was, and a blank one is shown as IDS_UNKNOWN.
            if (!results.IsEmpty() && results.GetType("certificates") == kTarvCabCab) {
                CHxCab certs = results.GetCab("certificates");
                if (certs.GetType("0") == kTarvCabBinary) {
                    HxUtil::CMemBlob der = certs.GetBinary("0");
                    HxCrypt::CCert signer(der);
                    senderName_ = CHxText(HxCrypt::getPartyCN(signer, true).GetText());
                    email = CHxText(HxCrypt::getEmailAddress(signer, true).GetText());
                } else {
                }
            }
        } catch (...) {
            // A failed validation is reported but does not stop the filling: the remaining items
            // still get their text, and ShowStatus works with whatever results exist.
            ReportException(MessageId("IDS_ErrContextSigValidate"), 170, kSignSource);
        }
    } else if (Blank(senderName_)) {
        senderName_ = fdf_->GetString("Name");
    }
    NormalizeFDFDisplayText(senderName_);
    if (Blank(email)) email = fdf_->GetString("EMail");
    SetText(ItemByID(kSenderName), Blank(senderName_) ? Str("IDS_UNKNOWN") : senderName_);
    SetText(ItemByID(kSenderEMail), Blank(email) ? CHxText() : email);
    if (isSigned) {
        ShowStatus();
    } else {
        SetText(ItemByID(kStatus), Str("IDS_NotSigned"));
        if (TarvRtkIcon image = LoadIconImage(kAlertIcon)) icon_.attach(ItemByID(kIcon), image, false);
    }
    EnableRtkItem(ItemByID(kProperties), isSigned);
    TarvRtkItem trust = ItemByID(kTrust);
    // A blank label means that this dialog offers no trust choice, so the box is hidden. The label
    // must therefore be set before Fill runs.
    if (Blank(trustLabel_)) {
        ShowRtkItem(trust, false);
    } else {
        SetTextAndFit(trust, trustLabel_);
        // Just the unsigned case is handled here, since ShowStatus has already enabled or disabled
        // the box for a signed FDF.
        if (!isSigned) EnableRtkItem(trust, false);
        SetOn(trust, trustChosen_ != 0);
    }
}

// Takes everything from the current validation results, so it can run again after each validation.
// The trust flags, the status class, the icon and the trust box then change together.
void CRtkFDFOpenSign::ShowStatus() {
    const CHxCab& results = fdf_->ValidationResults();
    CHxText status = TextIn(results, "statusText");
    trustFlags_ = static_cast<uint32_t>(GetTrustFlagsProperty(results));
    // Empty results, or results without this key, count as state 1, which is class 1 and keeps the
    // trust box disabled.
    const int32_t state = results.IsEmpty() ? 1 : results.GetInt("ORVQ:sigIconState", 1);
    const char* name = SigStatusIcon(state);
    // A state without an icon of its own gets class 0 and the alert icon, whatever
    // FDFSignatureClass would say about it.
    statusClass_ = name ? FDFSignatureClass(state) : 0;
    if (TarvRtkIcon image = LoadIconImage(name ? name : kAlertIcon))
        icon_.attach(ItemByID(kIcon), image, false);
    SetTextAndFit(ItemByID(kStatus), status);
    if (!Blank(trustLabel_)) EnableRtkItem(ItemByID(kTrust), statusClass_ == 4);
}

void CRtkFDFOpenSign::ShowSignatureProperties() {
    try {
        // The interactive validation shows the properties through the signature's handler.
        fdf_->ValidateFDFSignature(true);
        // The validation may have changed the results, so the status, flags and trust box are read
        // again.
        ShowStatus();
    } catch (...) {
        ReportException(MessageId("IDS_ErrContextSigValidate"), 289, kSignSource);
    }
}

// The tick alone is not enough: a box that was ticked and then disabled by a new status can still
// be on, so the class is tested as well.
bool CRtkFDFOpenSign::TrustBoxOn() const {
    TarvRtkItem trust = ItemByID(kTrust);
    return !Blank(trustLabel_) && statusClass_ == 4 && IsOn(trust);
}

// Keeps the plain tick, which Fill uses to set the box again. It does not say whether trust is
// passed on; TrustBoxOn decides that.
void CRtkFDFOpenSign::Commit() {
    trustChosen_ = IsOn(ItemByID(kTrust)) ? 1 : 0;
}

void CRtkFDFOpenSign::DestroyItems() {
    delete notifier_;
    // Cleared so that the destructor does not delete the notifier a second time.
    notifier_ = nullptr;
}

CRtkFDFOpenImport::CRtkFDFOpenImport(const CFDF* fdf, TarvAtom dataType,
                                     TarvSecurityHandlerRec* handler, void* engine)
    : CRtkFDFOpenSign("Dialog:fdfOpenImport", fdf), handler_(handler), engine_(engine),
      dataType_(dataType) {}

// The label is set before the base class fills the items, because a blank one hides the trust box;
// only contact imports offer it. FillList comes last since it needs the senderName_ found by the
// base class.
void CRtkFDFOpenImport::CreateItems() {
    try {
        if (dataType_ == QelAtom("Import")) {
            trustLabel_ = Str("IDS_FDFOpenDialogTrust_Contacts");
            trustChosen_ = 0;
        }
        CRtkFDFOpenSign::CreateItems();
        FillList();
    } catch (...) {
        ReportException(MessageId("IDS_ErrContextFDFCMSImport"), 113, kImportSource);
    }
    // A separate try, so that the Import and Cancel buttons work even if filling the dialog
    // failed.
    try {
        handlers_.Add(this, Dialog(), kImport, kClick, &CRtkFDFOpenImport::OnImport);
        handlers_.Add(this, Dialog(), kCancelButton, kClick, &CRtkFDFOpenImport::OnCancel);
    } catch (...) {
        CQvkError::Report(__LINE__, kImportSource);
    }
}

// Builds the notes, the list rows and the button label for the data type. The texts are collected
// first and put into the items at the end, so an exception while reading the FDF leaves the notes
// and the list unfilled.
void CRtkFDFOpenImport::FillList() {
    try {
        const bool contacts = dataType_ == QelAtom("Import");
        const bool directories = dataType_ == QelAtom("DirSettings");
        SetText(ItemByID(kType), Str(contacts      ? "IDS_ImportDataType_Contacts"
                                     : directories ? "IDS_ImportDataType_Directory"
                                                   : "IDS_UNKNOWN"));
        if (TarvRtkIcon image = LoadIconImage("A_Alert2_Sm_N.png"))
            warn_.attach(ItemByID(kWarn), image, false);
        CHxText note1, note3, label;
        std::vector<CHxText> names;
        if (contacts) {
            note1 = CHxText();
            const int32_t count = fdf_->CountImports();
            // Three contacts give the sentence with the number 3, one contact gives the sentence
            // with the sender's name, and none leaves just the closing sentence.
            if (count > 1) {
                CHxText n = Str("IDS_FDFOpenDialogImport_Contacts");
                n.ReplaceToken("%dNUM%", CHxText(count));
                note1.Append(n.Text());
            } else if (count == 1) {
                CHxText n = Str("IDS_FDFOpenDialogImport_Contact");
                n.ReplaceToken("%sNAME%", Blank(senderName_) ? Str("IDS_TheSender") : senderName_);
                note1.Append(n.Text());
            }
            note1.Append(Str("IDS_FDFOpenDialogImport_OnceTrusted").Text());
            CHxCab imports = fdf_->GetImports();
            // Entries are keyed by their index as text: "0", "1" and so on. A name missing from
            // the entry is looked up through GetImportName, whose failure is swallowed per entry.
            // One unreadable contact thus becomes an IDS_UNKNOWN row and the others are still
            // listed.
            for (int32_t i = 0; i < count; ++i) {
                CHxText name;
                const std::string key = std::to_string(i);
                if (imports.GetType(key.c_str()) == kTarvCabCab) {
                    CHxCab entry = imports.GetCab(key.c_str());
                    if (entry.GetAtom("Type", kTarvNullAtom) == QelAtom("Import"))
                        name = TextIn(entry, "Contact");
                }
                if (Blank(name)) {
                    try {
                        name = fdf_->GetImportName(i);
                    } catch (...) {
                        name = CHxText();
                    }
                }
                names.push_back(Blank(name) ? Str("IDS_UNKNOWN") : name);
            }
            note3 = Str("IDS_FDFOpenDialogImport_ContactsTrust");
            label = Str("IDS_FDFOpenImportButtonContacts");
        } else if (directories) {
            if (!fdf_) throw HxUtil::CErr(kImportSource, 226);
            note1 = Str("IDS_ExportBodyContainsDirSettings");
            CHxCab dirs = fdf_->SettingsOf("DirSettings");
            // Here the name lies one level deeper, in the entry's "Attr" cab. Each entry gets a
            // row even without a name, so the row count matches CountDirSettings.
            for (int32_t i = 0, n = fdf_->CountDirSettings(); i < n; ++i) {
                CHxText name;
                const std::string key = std::to_string(i);
                if (dirs.GetType(key.c_str()) == kTarvCabCab) {
                    CHxCab entry = dirs.GetCab(key.c_str());
                    if (entry.GetType("Attr") == kTarvCabCab) {
                        CHxCab attr = entry.GetCab("Attr");
                        name = TextIn(attr, "dirStdEntryName");
                    }
                }
                names.push_back(Blank(name) ? Str("IDS_UNKNOWN") : name);
            }
            note3 = Str("IDS_FDFOpenDialogImport_DirSettingsTrust");
            label = Str("IDS_FDFOpenImportButtonDirSettings");
        } else {
            // An unknown data type leaves note3 blank and the list without names; the check below
            // then leaves the third note's item alone.
            note1 = Str("IDS_UNKNOWN");
            label = Str("IDS_NOT_AVAILABLE");
        }
        TarvRtkItem list = ItemByID(kList);
        if (list) {
            RtkItemSuite_Entry37(&list, true);
            for (const CHxText& name : names)
                AppendRtkListEntry(list, name.Text(), false, 1);
        }
        SetTextAndFit(ItemByID(kNote1), note1);
        if (!Blank(note3)) SetTextAndFit(ItemByID(kNote3), note3);
        SetText(ItemByID(kImport), label);
    } catch (...) {
        ReportException(MessageId("IDS_ErrContextFDFCMSImport"), 280, kImportSource);
    }
}

void CRtkFDFOpenImport::OnImport() {
    try {
        if (dataType_ == QelAtom("Import"))
            ImportContacts();
        else if (dataType_ == QelAtom("DirSettings"))
            ImportDirSettings();
        // The dialog closes only after an import answered with 1. After another answer, an error
        // or an unknown data type it stays open, and the user can try again or cancel.
        if (imported) EndDialog(kOK);
    } catch (...) {
        ReportException(MessageId("IDS_ErrContextFDFCMSImport"), 333, kImportSource);
    }
}

void CRtkFDFOpenImport::ImportContacts() {
    // Whether the signer's trust passes on is decided now: the box must be shown, enabled and
    // ticked and the signature valid at this moment, whatever the box held before.
    const bool passTrust = TrustBoxOn();
    Commit();
    FDFImportCall call;
    call.handler = handler_;
    call.engine = engine_;
    // Without passed trust the handler gets 0. With a ticked box and state 2, for example, the
    // class is 2, TrustBoxOn is false and no flags go out.
    call.trustFlags = passTrust ? TrustFlags() : 0;
    call.context = kImportSource;
    call.line = 407;
    if (ImportThroughHandler(call, fdf_->GetImports()) == 1) imported = 1;
}

// Replaces the contact defaults of FDFImportCall with those for directory settings. The trust
// flags stay 0, as this data type has no trust box.
void CRtkFDFOpenImport::ImportDirSettings() {
    FDFImportCall call;
    call.handler = handler_;
    call.engine = engine_;
    call.operation = "importDirSettings";
    call.prefKey = "Handlers:Directory";
    call.prompt = "IDS_FDFOpenImportDirHandlerOperation";
    call.sessionMode = 16;
    call.kind = 3;
    call.context = kImportSource;
    call.line = 470;
    if (ImportThroughHandler(call, fdf_->SettingsOf("DirSettings")) == 1) imported = 1;
}

void CRtkFDFOpenImport::OnCancel() {
    try {
        EndDialog(kCancel);
    } catch (...) {
        ReportException(MessageId("IDS_ErrContextFDFCMSImport"), 344, kImportSource);
    }
}

void CRtkFDFOpenImport::DestroyItems() {
    CRtkFDFOpenSign::DestroyItems();
    handlers_.Clear();
}

// Needs a dialog with an FDF and throws otherwise. The result comes from the imported flag, not
// from the button that closed the dialog.
bool RunRtkFDFOpenImportDialog(CRtkFDFOpenImport& dialog) {
    if (!dialog.Fdf()) throw HxUtil::CErr(kSignSource, 107);
    RunFromResource(dialog, "rtkFDFOpenImportList", 20220, kImportSource);
    return dialog.imported != 0;
}

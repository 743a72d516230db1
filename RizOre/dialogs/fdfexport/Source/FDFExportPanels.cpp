// The six pages of the FDF export wizard.  Every enter and item handler reports its own
// failure and leaves the wizard's data as it was.
#include "FDFExportWizardImpl.h"

#include "AlertRecord.h"
#include "CHxCab.h"
#include "CUIOpenDlg.h"
#include "CUtil.h"
#include "DialogSuiteCalls.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "HostAccess.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "SafeFileName.h"
#include "StringTable.h"

#include <RizOre/Callbacks/ChooseSecurityHandler.h>
#include <RizOre/SigDict/FDFSigning.h>
#include <RizOreDialogs/DialogSuiteCalls.h>

#include <TarvSendMailHFT.h>

#include <vector>

namespace FDFExport {

namespace {

constexpr const char* kSource = "CRtkFDFExportWizard";
constexpr int32_t kClick = 5;

// The array parameter admits just literals of four characters plus the terminator, so an ID of the
// wrong length does not compile.
constexpr int32_t C(const char (&id)[5]) {
    return TarvFourCC(id);
}

// The four characters of a text as an item ID.
int32_t Code(const char* s) {
    // Going through uint8_t keeps a character above 127 from spreading its sign bit over the other
    // bytes. "vers" gives 0x76657273. Four characters are read without a length check, so shorter
    // texts must not be passed.
    return static_cast<int32_t>((uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
                                (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3])));
}

// Guarantees a text object even for an identity item that was never set, so callers can append or
// display the result without testing for null.
CHxText Identity(int32_t item) {
    CHxText t = CUtil::GetIdentity(item);
    if (!t.Text()) t.EnsureText();
    return t;
}

bool Empty(const CHxText& t) {
    return !t.Text() || t.IsEmpty();
}

// An alert with the message and OK, or with IDS_Yes and IDS_No under the security title: the
// button pressed, 1 the first.
int32_t Alert(const CHxText& message, bool question) {
    CAlertRecord a;
    CAlertScope scope(a);
    AlertSetIcon(a, 2);
    if (question) AlertSetTitleFromID(a, StringTableNumber("IDS_TARVSEC_ALERT_TITLE"));
    AlertSetMessage(a, message.Text(), false);
    AlertSetButtonLabelFromID(a, 1, StringTableNumber(question ? "IDS_Yes" : "IDS_BUTTON_OK"));
    if (question) AlertSetButtonLabelFromID(a, 2, StringTableNumber("IDS_No"));
    return AlertShow(a, nullptr);
}

void Note(const char* id) {
    Alert(Str(id), false);
}
// Anything but the first button counts as No.
bool Ask(const CHxText& message) {
    return Alert(message, true) == 1;
}

// The frame's items a fitted text never moves.
std::vector<int32_t> FrameItems() {
    // Six named items plus the generated wzI0 to wzI9 and wzT0 to wzT9 make 26 IDs.
    std::vector<int32_t> kept = {C("wzPN"), C("wzPC"), C("wzCN"), C("wzBK"), C("wzNX"), C("wzTC")};
    for (char kind : {'I', 'T'})
        for (char i = '0'; i <= '9'; ++i) {
            const char code[5] = {'w', 'z', kind, i, 0};
            kept.push_back(TarvFourCC(code));
        }
    return kept;
}

} // namespace

CHxText Str(const char* name) {
    // An unknown name gives a negative number, which the cast to 16 bits would turn into some
    // other string's number (-1 into 65535), so it is replaced by 0.
    const int32_t n = StringTableNumber(name);
    return CHxText(static_cast<uint16_t>(n < 0 ? 0 : n));
}

// Items 1 and 3 are the name and the mail address, as the field table of the identity page shows.
// One of them missing is enough to ask for the page.
bool NeedsIdentity() {
    return Empty(CUtil::GetIdentity(1)) || Empty(CUtil::GetIdentity(3));
}

// Picks the highest threshold the version reaches: 8 gets the note for 7, and 5 or anything lower
// gets the note for 5. DefaultMessage uses the same steps for its own wording and should be
// changed together with this.
CHxText VersionNote(uint32_t v) {
    return Str(v >= 9   ? "IDS_FDFEXPORT_REQUIRES9"
               : v >= 7 ? "IDS_FDFEXPORT_REQUIRES7"
               : v >= 6 ? "IDS_FDFEXPORT_REQUIRES6"
                        : "IDS_FDFEXPORT_REQUIRES5");
}

CHxText DefaultSubject() {
    const CHxText name = Identity(1);
    // Without a name the subject comes from a separate string, so no unfilled placeholder shows up
    // in the mail.
    if (Empty(name)) return Str("IDS_ExportSubject");
    CHxText subject = Str("IDS_ExportSubjectWithName");
    subject.ReplaceToken("%sUSERNAME%", name);
    return subject;
}

// Composes the mail body from the strings in reading order: greeting, the request if there is one
// and it is included, the client's paragraph, then how to open the file and the version it needs.
// It reads the wizard's state at the moment of the call, so a later change to the request is not
// reflected in a text already stored.
CHxText DefaultMessage(Wizard& w) {
    const CHxText name = Identity(1);
    CHxText message = Str(Empty(name) ? "IDS_ExportBody" : "IDS_ExportBodyWithName");
    if (!Empty(name)) message.ReplaceToken("%sUSERNAME%", name);
    if (w.client->HasRequest() && w.includeRequest) {
        message.Append(Str("IDS_ExportBodyRequest1").Text());
        message.Append(Str("IDS_ExportBodyRequest2").Text());
    }
    message.Append(w.client->GetMessageParagraph().Text());
    message.Append("\r");
    message.Append(Str("IDS_ExportBodyOpen").Text());
    const uint32_t v = w.client->GetRequiredVersion();
    message.Append(Str(v >= 9   ? "IDS_ExportBodyRequire9"
                       : v >= 7 ? "IDS_ExportBodyRequire7"
                       : v >= 6 ? "IDS_ExportBodyRequire6"
                                : "IDS_ExportBodyRequire5")
                       .Text());
    message.Append(Str("IDS_ExportBodyRequireTM").Text());
    return message;
}

// The single source for the extension: the proposed name, the file dialog's filter and the
// correction of a typed path all use it. Mail carries an FDF, hence the shared case. An unknown
// mode throws instead of producing a file with a wrong extension.
const char* ExtensionOf(int32_t mode) {
    switch (mode) {
    case kFDFExportCertificate:
        return "cer";
    case kFDFExportBundle:
        return "p7c";
    case kFDFExportFile:
    case kFDFExportMail:
        return "fdf";
    default:
        throw HxUtil::CErr(kSource, __LINE__);
    }
}

std::string ProposedName(Wizard& w) {
    // The name is cleaned before the dot and extension are added, so the cleaning cannot alter
    // them.
    return MakeSafeFileName(ToUtf8(w.client->GetFileBaseName()) + ToUtf8(Identity(1))) + "." +
           ExtensionOf(w.exportMode);
}

// --- Panel ------------------------------------------------------------------------------------

Panel::Panel(int32_t resourceID, const char* title) : resourceID_(resourceID), title_(Str(title)) {}

// A container that is not this wizard leaves wizard_ null, and the pages reach all their shared
// state through it.
void Panel::setContainer(IRtkPluginPanelContainer* container) {
    wizard_ = dynamic_cast<Wizard*>(container);
}

// dialog_ has to be set before Enter, because each item lookup goes through it. An exception stops
// here instead of passing into the dialog framework, leaving the page as far as it was built.
void Panel::createItems(CTarvRtkDialog& dialog) {
    dialog_ = &dialog;
    try {
        Enter();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

TarvRtkItem Panel::Item(int32_t id) const {
    return dialog_ ? dialog_->ItemByID(id) : nullptr;
}

// Pulls an item's right edge in to stay the margin inside the panel area; it never widens one.
// With the area ending at 400 and a margin of 10, an item from 50 to 420 ends at 390, while one
// starting at 395 is left alone because it would get no width.
void Panel::Narrow(int32_t id, int32_t margin) {
    TarvRtkItem item = Item(id);
    if (!item || !dialog_) return;
    const TarvRtkRect area = GetRtkItemBounds(Item(C("wzPN")));
    TarvRtkRect r = GetRtkItemBounds(item);
    const int16_t edge = static_cast<int16_t>(area.right - margin);
    if (r.right > edge && edge > r.left) {
        r.right = edge;
        SetRtkItemBounds(item, r);
    }
}

// Sets a text and lets the layout adjust around it, with the wizard frame's items held in place.
// The item is made visible only when there is text to show.
void Panel::Fit(int32_t id, const CHxText& text) {
    TarvRtkItem item = Item(id);
    if (!item) return;
    SetRtkItemTextAndFit(item, text.Text(), FrameItems(), true, false);
    if (!Empty(text)) ShowRtkItem(item, true);
}

void Panel::SetText(int32_t id, const CHxText& text) {
    SetRtkItemText(Item(id), text.Text());
}

CHxText Panel::GetText(int32_t id) const {
    CHxText t;
    // The text object must exist before the call, since the item's text is written into it.
    t.EnsureText();
    GetRtkItemText(Item(id), t.Text());
    return t;
}

bool Panel::IsOn(TarvRtkItem item) {
    return item && RtkItemSuite_Entry93(&item);
}
void Panel::SetOn(TarvRtkItem item, bool on) {
    if (item) RtkItemSuite_Entry92(&item, on);
}

// --- Options ----------------------------------------------------------------------------------

void OptionsPanel::Enter() {
    for (const char* id : {"type", "vers", "dest"})
        Narrow(Code(id), 10);
    Fit(C("type"), W().client->GetDataTypeNote());
    UpdateVersionNote();
    // Without the mail service the page warns once for the life of the panel, not at every visit,
    // and disables the mail choice.
    if (!gSendMailHFT.hft) {
        if (!mailWarningShown_) {
            mailWarningShown_ = true;
            Note("IDS_ErrNoSendMail");
        }
        EnableRtkItem(Item(C("mail")), false);
        // A wizard already set to mail falls back to saving an FDF. The signing and identity flags
        // belong to the mode, so they are worked out again before the pages are rebuilt.
        if (W().exportMode == kFDFExportMail) {
            W().exportMode = kFDFExportFile;
            W().signAllowed = W().client->CanSign();
            W().showIdentityPage = NeedsIdentity();
            W().RebuildPages();
        }
    }
    // The state is set and the matching handler called directly, so the dependent items agree with
    // the mode before the user has clicked anything.
    if (W().exportMode == kFDFExportMail) {
        SetOn(Item(C("mail")), true);
        OnMail();
    } else {
        SetOn(Item(C("save")), true);
        OnSave();
        // Read after OnSave, which may have replaced an unset mode by the FDF file.
        const int32_t m = W().exportMode;
        SetOn(Item(m == kFDFExportCertificate ? C("fCER")
                   : m == kFDFExportBundle    ? C("fCMS")
                                              : C("fFDF")),
              true);
    }
    if (!W().client->SupportsMode(kFDFExportBundle) &&
        !W().client->SupportsMode(kFDFExportCertificate)) {
        // With neither the bundle nor the certificate on offer, the group frame is shortened to
        // the middle of the first hidden row: a row from 120 to 136 puts the frame's bottom at
        // 128.
        TarvRtkRect group = GetRtkItemBounds(Item(C("dest")));
        const TarvRtkRect cms = GetRtkItemBounds(Item(C("fCMS")));
        group.bottom = static_cast<int16_t>((cms.top + cms.bottom) / 2);
        SetRtkItemBounds(Item(C("dest")), group);
    }
    TarvRtkDialog d = dialog_->Dialog();
    handlers_.Add(this, d, C("mail"), kClick, &OptionsPanel::OnMail);
    handlers_.Add(this, d, C("save"), kClick, &OptionsPanel::OnSave);
    handlers_.Add(this, d, C("fFDF"), kClick, &OptionsPanel::OnFDF);
    handlers_.Add(this, d, C("fCMS"), kClick, &OptionsPanel::OnCMS);
    handlers_.Add(this, d, C("fCER"), kClick, &OptionsPanel::OnCER);
}

void OptionsPanel::destroyItems(CTarvRtkDialog& dialog) {
    // The handlers point at this panel's items, so they are removed before the base class finishes
    // with the page.
    handlers_.Clear();
    Panel::destroyItems(dialog);
}

// Only the FDF forms depend on a viewer version. For the other two the note is blanked, as the
// text from an earlier choice would otherwise remain.
void OptionsPanel::UpdateVersionNote() {
    const int32_t m = W().exportMode;
    if (m == kFDFExportFile || m == kFDFExportMail)
        Fit(C("vers"), VersionNote(W().client->GetRequiredVersion()));
    else
        SetText(C("vers"), CHxText("", TextEncoding::PDFText));
}

void OptionsPanel::OnSave() {
    try {
        IFDFExportWizardClient& c = *W().client;
        EnableRtkItem(Item(C("fFDF")), true);
        for (auto [id, mode] : {std::pair{C("fCMS"), kFDFExportBundle},
                                std::pair{C("fCER"), kFDFExportCertificate}}) {
            // A form the client does not support is hidden as well as disabled; the FDF is offered
            // in any case.
            const bool offered = c.SupportsMode(mode);
            ShowRtkItem(Item(id), offered);
            EnableRtkItem(Item(id), offered);
        }
        const int32_t m = W().exportMode;
        // One of the three file modes is kept, so returning to the page preserves the choice.
        // Coming from mail, none applies and the FDF is selected.
        if (m != kFDFExportBundle && m != kFDFExportCertificate && m != kFDFExportFile) {
            SetOn(Item(C("fFDF")), true);
            OnFDF();
        }
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void OptionsPanel::OnMail() {
    try {
        IFDFExportWizardClient& c = *W().client;
        // The file forms lose their marks and are disabled, yet those the client supports stay
        // visible to show what saving would offer.
        for (auto [id, mode] : {std::pair{C("fFDF"), kFDFExportFile},
                                std::pair{C("fCMS"), kFDFExportBundle},
                                std::pair{C("fCER"), kFDFExportCertificate}}) {
            SetOn(Item(id), false);
            ShowRtkItem(Item(id), c.SupportsMode(mode));
            EnableRtkItem(Item(id), false);
        }
        // Skipped when mail is already the mode, as on entering the page, so the pages are not
        // rebuilt without a change.
        if (W().exportMode != kFDFExportMail) {
            W().exportMode = kFDFExportMail;
            W().signAllowed = c.CanSign();
            W().RebuildPages();
            UpdateVersionNote();
        }
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// Common path of the three file choices. Choosing the current mode again does nothing, which keeps
// the path already picked. A real change drops the path, since its extension belongs to the old
// mode, and the save page will then ask anew. Only the FDF file can be signed or needs the
// sender's identity; the flags are set before the rebuild so that the new page list can follow
// them.
void OptionsPanel::Switch(int32_t mode) {
    if (W().exportMode == mode) return;
    W().exportPath = CHxPathName();
    W().exportMode = mode;
    const bool fdf = mode == kFDFExportFile;
    W().signAllowed = fdf && W().client->CanSign();
    W().showIdentityPage = fdf && NeedsIdentity();
    W().RebuildPages();
    UpdateVersionNote();
}

void OptionsPanel::OnFDF() {
    try {
        Switch(kFDFExportFile);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}
void OptionsPanel::OnCMS() {
    try {
        Switch(kFDFExportBundle);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}
void OptionsPanel::OnCER() {
    try {
        Switch(kFDFExportCertificate);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// --- Identity ---------------------------------------------------------------------------------

namespace {

// Pairs a dialog item with the number of the identity value it edits; entering and committing the
// page both walk the same table, so the two cannot drift apart.
struct Field {
    int32_t id;
    int32_t item;
};
// In the order the commit writes them.
const Field kFields[] = {{C("logn"), 0}, {C("name"), 1}, {C("titl"), 5},
                         {C("orgN"), 2}, {C("orgU"), 4}, {C("mail"), 3}};

} // namespace

void IdentityPanel::Enter() {
    Narrow(C("note"), 10);
    Narrow(C("clst"), 10);
    for (const Field& f : kFields)
        Narrow(f.id, 20);
    CHxText note = Str("IDS_ExportIdentity");
    note.Append(" ");
    note.Append(Str("IDS_EENV_IDENTITY_NOTE2").Text());
    Fit(C("note"), note);
    for (const Field& f : kFields)
        SetText(f.id, Identity(f.item));
}

// Asks up to two questions before the page may be left, one about empty fields and one about a
// signed FDF. A No to either keeps the user here, and so does an exception.
bool IdentityPanel::validate(CTarvRtkDialog&) {
    try {
        const CHxText name = GetText(C("name")), mail = GetText(C("mail"));
        if (Empty(name) || Empty(mail)) {
            // The empty fields are marked before the question about them.
            for (auto [id, text] : {std::pair{C("name"), &name}, std::pair{C("mail"), &mail}}) {
                TarvRtkItem item = Item(id);
                if (item && Empty(*text)) RtkItemCall155(&item, 1);
            }
            if (!Ask(Str("IDS_EENV_IDENTITY_WARN"))) return false;
        }
        // The fields are compared with the stored identity, which still holds the old values
        // because commit runs later. Only a signed FDF makes the difference matter; agreeing notes
        // that it must be thrown away.
        if (W().fdfSigned && (name.CompareExact(Identity(1)) != 0 ||
                              mail.CompareExact(Identity(3)) != 0)) {
            if (!Ask(Str("IDS_FDFExport_IdentityChanged"))) return false;
            identityChanged_ = true;
        }
        return true;
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
        return false;
    }
}

void IdentityPanel::commit(CTarvRtkDialog&) {
    try {
        // The identity is stored before the reset, so an FDF built afterwards finds the new
        // values.
        for (const Field& f : kFields)
            CUtil::SetIdentity(f.item, GetText(f.id), false);
        // Discards the FDF signed under the former name or address. The flag is cleared so that a
        // later commit without changes does not reset again.
        if (identityChanged_) {
            W().ResetFDF();
            identityChanged_ = false;
        }
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// --- Sign -------------------------------------------------------------------------------------

void SignPanel::Enter() {
    handlers_.Add(this, dialog_->Dialog(), C("sign"), kClick, &SignPanel::OnSign);
    Fit(C("note"), Str("IDS_ExportFDFSignNoteBold"));
    // The sign button joins the fixed items; otherwise fitting the longer note could shift it.
    std::vector<int32_t> kept = FrameItems();
    kept.push_back(C("sign"));
    SetRtkItemTextAndFit(Item(C("snot")), Str("IDS_FDFExportOption_SignNote").Text(), kept, true,
                         false);
    // On a return to the page after signing, the button stays disabled and the note says so, which
    // prevents a second signature.
    if (W().fdfSigned) {
        EnableRtkItem(Item(C("sign")), false);
        SetText(C("snot"), Str("IDS_SIGNING_DONE"));
    }
}

void SignPanel::destroyItems(CTarvRtkDialog& dialog) {
    handlers_.Clear();
    Panel::destroyItems(dialog);
}

// The handler is asked for once and then remembered by the panel, so pressing the button again
// does not repeat the question. Null means that no handler was chosen.
bool SignPanel::ChooseHandler() {
    if (handler_) return true;
    handler_ = ChooseSecurityHandler("signFDF", "Handlers:PrivKey",
                                     ToUtf8(Str("IDS_ExportData_HdlrReasonExportAndSign")), true,
                                     nullptr, kTarvNullAtom, nullptr);
    return handler_ != nullptr;
}

// Signs the wizard's FDF in place. Backing out of the handler choice changes nothing and the user
// may try again, but a signing that fails or throws withdraws signAllowed. fdfSigned is set after
// success alone, because the identity and finish pages act on it.
void SignPanel::OnSign() {
    try {
        if (!ChooseHandler()) return;
        CHxCab params;
        params.PutText("reason", W().client->GetSignReason().Text());
        if (!SignFDF(*W().fdfData, handler_, handlerData_, true, params)) {
            W().signAllowed = false;
            return;
        }
        W().fdfSigned = true;
        EnableRtkItem(Item(C("sign")), false);
        SetText(C("snot"), Str("IDS_SIGNING_DONE"));
    } catch (...) {
        W().signAllowed = false;
        CQvkError::Report(__LINE__, kSource);
    }
}

// --- Email ------------------------------------------------------------------------------------

void EmailPanel::Enter() {
    Narrow(C("note"), 10);
    Narrow(C("clst"), 10);
    for (const char* id : {"eTo_", "eSub", "eBod"})
        Narrow(Code(id), 20);
    Fit(C("note"), Str("IDS_FDFEXPORT_EMAIL_NOTE"));
    const struct {
        const char* id;
        int32_t length;
    } limits[] = {{"eTo_", 256}, {"eSub", 256}, {"eBod", 2048}};
    // Caps the lengths the fields accept: 256 for recipient and subject, 2048 for the body.
    for (const auto& l : limits) {
        TarvRtkItem item = Item(Code(l.id));
        if (item) RtkItemCall81(&item, l.length);
    }
    // Texts from an earlier visit win over the defaults. Blank counts as not yet entered, so a
    // subject the user cleared is filled with the default again on the next visit.
    SetText(C("eTo_"), Empty(W().mailTo) ? CHxText("", TextEncoding::PDFText) : W().mailTo);
    SetText(C("eSub"), Empty(W().mailSubject) ? DefaultSubject() : W().mailSubject);
    SetText(C("eBod"), Empty(W().mailMessage) ? DefaultMessage(W()) : W().mailMessage);
}

// Only the recipient is required; subject and body may be blank. The address is tested for
// presence, not for its form.
bool EmailPanel::validate(CTarvRtkDialog&) {
    try {
        if (!Empty(GetText(C("eTo_")))) return true;
        Note("IDS_ERR_SP_RECIPIENTS_REQUIRED");
        return false;
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
        return false;
    }
}

void EmailPanel::commit(CTarvRtkDialog&) {
    try {
        W().mailTo = GetText(C("eTo_"));
        W().mailSubject = GetText(C("eSub"));
        W().mailMessage = GetText(C("eBod"));
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// --- Save -------------------------------------------------------------------------------------

namespace {

std::string PathText(const CHxPathName& path) {
    if (path.IsEmpty()) return {};
    return path.PlatformPath();
}

// The path with the extension the mode writes, so the question about an existing file is asked
// about the file that is written.
CHxPathName WithExtension(const CHxPathName& path, int32_t mode) {
    // Appends the extension instead of replacing a foreign one: for an FDF, "report" becomes
    // "report.fdf" and "report.pdf" becomes "report.pdf.fdf", while "report.fdf" is returned
    // unchanged.
    if (path.IsEmpty()) return path;
    std::string base, extension;
    path.SplitName(base, extension);
    const char* wanted = ExtensionOf(mode);
    if (extension == wanted || base.empty()) return path;
    CHxPathName out = path;
    out.ReplaceName((extension.empty() ? base : base + "." + extension).c_str(), wanted);
    return out;
}

} // namespace

void SavePanel::Enter() {
    handlers_.Add(this, dialog_->Dialog(), C("brws"), kClick, &SavePanel::OnBrowse);
    Narrow(C("note"), 10);
    Fit(C("note"), Str("IDS_FDFEXPORT_SAVE_NOTE"));
    // No path yet, or one dropped by a change of mode: the file dialog opens at once. path_ and
    // shown_ are cleared first because OnBrowse starts from Current, which would otherwise still
    // give the former path.
    if (W().exportPath.IsEmpty()) {
        path_ = CHxPathName();
        shown_.clear();
        SetText(C("path"), CHxText("", TextEncoding::PDFText));
        OnBrowse();
    } else {
        Show(W().exportPath);
    }
}

void SavePanel::destroyItems(CTarvRtkDialog& dialog) {
    handlers_.Clear();
    Panel::destroyItems(dialog);
}

// The path, its text and the field are set together. Current depends on shown_ being exactly what
// the field displays.
void SavePanel::Show(const CHxPathName& path) {
    path_ = path;
    shown_ = PathText(path);
    SetText(C("path"), FromUtf8(shown_));
}

// While the field still reads as shown, the original path object is returned, so a chosen file
// does not go through text and back. An edited text is parsed as a new path, and a blank one means
// no path.
CHxPathName SavePanel::Current() const {
    const std::string typed = ToUtf8(GetText(C("path")));
    if (typed == shown_) return path_;
    if (typed.empty()) return CHxPathName();
    return CHxPathName(typed.c_str(), false);
}

void SavePanel::OnBrowse() {
    try {
        const int32_t mode = W().exportMode;
        const char* extension = ExtensionOf(mode);
        CHxPathName current = Current();
        CHxPathName folder;
        std::string name;
        // The first time, the dialog starts in a standard folder with a proposed name; later it
        // starts from the current path's folder and name.
        if (current.IsEmpty()) {
            folder.SetToStandardFolder(0, 4, false);
            name = ProposedName(W());
        } else {
            folder = current.GetParent();
            name = current.GetName();
        }
        CUIOpenDlg dialog(CUIOpenDlg::kSave, 1, 1);
        dialog.flags = 4;
        dialog.SetTitle(title_.Text());
        const char* filter = mode == kFDFExportBundle        ? "IDS_FileType_PKCS7"
                             : mode == kFDFExportCertificate ? "IDS_FileType_Certificate"
                                                             : "IDS_FileType_FDFCertExchange";
        dialog.AddFilter(static_cast<uint16_t>(StringTableNumber(filter)), extension, 0, 0);
        CHxText proposed = FromUtf8(name);
        dialog.SetStartingPath(folder, proposed.Text());
        // Cancelling leaves the field and the stored path as they were.
        if (!dialog.Run() || dialog.PathCount() == 0) return;
        Show(dialog.GetPath(0));
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

bool SavePanel::validate(CTarvRtkDialog&) {
    try {
        // The extension is corrected before any test, so the checks concern the same path that
        // commit stores.
        const CHxPathName path = WithExtension(Current(), W().exportMode);
        if (path.IsEmpty()) {
            Note("IDS_FDFEXPORT_SAVE_ERROR");
            return false;
        }
        // Only the last component may be new; its folder must exist, as nothing on this page
        // creates one.
        if (!path.GetParent().IsFolder()) {
            Note("IDS_ErrFileDoesNotExist");
            return false;
        }
        // An existing folder of that name raises the question just as a file does.
        if (path.IsFile() || path.IsFolder()) {
            CHxText question = Str("IDS_FILE_EXISTS_CONFIRM");
            question.ReplaceToken("%sFILENAME%", FromUtf8(path.GetName()));
            if (!Ask(question)) return false;
        }
        return true;
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
        return false;
    }
}

// Repeats the derivation from validate and hands the result to the wizard. exportPath is what the
// finish page lists and what this page shows again on a return.
void SavePanel::commit(CTarvRtkDialog&) {
    try {
        path_ = WithExtension(Current(), W().exportMode);
        shown_ = PathText(path_);
        W().exportPath = path_;
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

// --- Finish -----------------------------------------------------------------------------------

void FinishPanel::Enter() {
    // Builds the closing summary afresh at each visit, so it reflects changes made on earlier
    // pages.
    for (const char* id : {"note", "type", "dtls"})
        Narrow(Code(id), 10);
    Fit(C("note"), Str("IDS_FDFEXPORT_FINISH_NOTE"));
    Fit(C("type"), W().client->GetContentsText());
    const int32_t m = W().exportMode;
    const bool fdf = m == kFDFExportFile || m == kFDFExportMail;
    CHxText details("", TextEncoding::PDFText);
    // Each block ends with an empty line. A signed FDF saved without a request lists the sender,
    // the path, the signature and the version, in that order.
    auto block = [&](const CHxText& text) {
        details.Append(text.Text());
        details.Append("\r\r");
    };
    // Sender and version concern the FDF forms; a bundle or certificate file shows neither.
    if (fdf) {
        CHxText sender = Str("IDS_FDFEXPORT_FINISH_SENDER");
        sender.Append("\r  ");
        sender.Append(Identity(1).Text());
        sender.Append("\r  ");
        sender.Append(Identity(3).Text());
        block(sender);
    }
    if (m == kFDFExportMail) block(Str("IDS_FDFEXPORT_FINISH_EMAIL"));
    if (m == kFDFExportFile) {
        CHxText save = Str("IDS_FDFEXPORT_FINISH_SAVE");
        save.Append(FromUtf8(PathText(W().exportPath)).Text());
        block(save);
    }
    if (W().fdfSigned) block(Str("IDS_SIGNING_DONE"));
    if (W().client->HasRequest() && W().includeRequest) block(Str("IDS_FDFEXPORT_FINISH_REQUEST"));
    if (fdf) block(VersionNote(W().client->GetRequiredVersion()));
    Fit(C("dtls"), details);
}

} // namespace FDFExport

/*
 * Runs a modal dialog that shows one signature and lets the user validate it again, view or import
 * its certificates, or leave for another view. Run asks for the handler's session and starts the
 * dialog; CreateItems wires the buttons, and FillItems then reads the ISigPropSource into the
 * items, as it does again after a re-validation. FillItems also refills certificates_, which
 * ShowCertificates works from. The two leaving buttons store an exit action that Run returns after
 * the dialog has closed. Importing goes through two process-wide function objects that are set
 * from outside.
 */
#include "RizOreDialogs/SigPropSinglePage.h"

#include "CaughtFailure.h"
#include "RizOreDialogs/HandlerSessionScope.h"
#include "RizOreDialogs/SigLayerDialogs.h"
#include "RizOreDialogs/SigStatusIcons.h"
#include "RizOreDialogs/SigTexts.h"
#include <RizOreDialogs/DialogUtils.h>
#include <RizOreDialogs/HostCallWrappers.h>

#include "HostAccess.h"

#include "CPDDoc.h"
#include "CResContext.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "Errors.h"
#include "RizOre/State/AlertForDoc.h"
#include "HostFrame.h"
#include "HostMemory.h"
#include "IconImages.h"
#include "NukEventHandlers.h"
#include "NukIconItem.h"
#include "PDFDate.h"
#include "ReportException.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOreDialogs/DialogSuiteCalls.h>
#include <TarvCoreHFT.h>
#include <TarvDateHFT.h>

#include <cstring>
#include <memory>

namespace {

constexpr const char* kSource = "CRtkSigProp";
constexpr int32_t kResource = 20204, kClick = 5;
constexpr int32_t kName = TarvFourCC("name"), kDate = TarvFourCC("date"),
                  kReason = TarvFourCC("reas"), kLocation = TarvFourCC("loca"),
                  kContact = TarvFourCC("cont"), kMDP = TarvFourCC("dete"),
                  kMethod = TarvFourCC("filt"), kValidity = TarvFourCC("ValT"),
                  kRevText = TarvFourCC("RevT"), kRevCaption = TarvFourCC("RevC"),
                  kIcon = TarvFourCC("icon"), kSmallIcon = TarvFourCC("ico2"),
                  kValidate = TarvFourCC("ValB"), kCert = TarvFourCC("cert"),
                  kImport = TarvFourCC("impo"), kRevision = TarvFourCC("RevB"),
                  kLegal = TarvFourCC("LegB"), kOkay = TarvFourCC("Okay");

// Held in a function-local static, so it exists from its first use, even when a setter runs during
// static initialisation. While it is empty, ImportCertificates reports that the feature is not
// supported.
ContactImportProc& Importer() {
    static ContactImportProc importer;
    return importer;
}
ImportHandlerChooser& Chooser() {
    static ImportHandlerChooser chooser;
    return chooser;
}

CHxText Str(const char* name) {
    return SigDialogString(name);
}

// The cabinet's text, else the dictionary's string; empty when neither has one.
CHxText TextOf(const CHxCab& cab, const CQelObj& dict, const char* key) {
    // A key that is present wins even when its text is empty; the dictionary is not asked then,
    // and OrElse may put the fallback string in its place.
    if (!cab.IsEmpty() && cab.HasKey(key)) return CHxText(cab.GetTextRef(key));
    if (dict.GetType() == 6) {
        CQelObj v = dict.Get(QelAtom(key));
        if (v.GetType() == 5) return CHxText::Adopt(v.GetText());
    }
    CHxText t;
    t.EnsureText();
    return t;
}

CHxText OrElse(const CHxText& t, const char* name) {
    return t.IsEmpty() ? Str(name) : t;
}

// The handler takes contacts: "importContact" is true and it has an import entry.
bool TakesContacts(const TarvSecurityHandlerRec* h, void* engine) {
    return h && h->getBoolProperty && h->getReservedData &&
           TarvCallbackProc<TarvHandlerBoolPropertyProc>(h->getBoolProperty)(engine, "importContact",
                                                                             0);
}

// The signature's own handler comes first, so the chooser, which may ask the user, runs only when
// that one takes no contacts. The chosen handler has to pass the same test, with its own engine. A
// null result is turned into an error by ImportCertificates.
const TarvSecurityHandlerRec* ImportHandler(const TarvSecurityHandlerRec* own, void* engine) {
    if (TakesContacts(own, engine)) return own;
    const TarvSecurityHandlerRec* chosen = Chooser() ? Chooser()() : nullptr;
    return TakesContacts(chosen, chosen ? chosen->engine : nullptr) ? chosen : nullptr;
}

} // namespace

CHxText ISigPropSource::ContactInfo() {
    // The empty CQelObj stands for no dictionary, so the text comes from the properties cabinet
    // alone.
    return TextOf(Properties(), CQelObj(), "ContactInfo");
}

CHxText ISigPropSource::PropMDP() {
    return TextOf(Properties(), CQelObj(), "Prop_MDP");
}

void SetContactImporter(ContactImportProc importer) {
    Importer() = std::move(importer);
}
void SetImportHandlerChooser(ImportHandlerChooser chooser) {
    Chooser() = std::move(chooser);
}

class CRtkSigProp : public CTarvRtkDialogMem {
public:
    CRtkSigProp(ISigPropSource& source, bool revisionAllowed, bool validateAllowed)
        : CTarvRtkDialogMem("Dialog:SigProp"), source_(source),
          revisionAllowed_(revisionAllowed), validateAllowed_(validateAllowed) {}

    int32_t Run() {
        // Clears the flag before the dialog starts, because CreateItems and FillItems both read
        // it: when the document's view answers QueryViewerState, the revision button is withheld
        // even if the caller allowed it.
        if (source_.InDocument() && revisionAllowed_ && source_.Document()) {
            CWyDoc view = CPDDoc(source_.Document()).GetWyDoc();
            if (view.Doc() && view.QueryViewerState()) revisionAllowed_ = false;
        }
        // The handler's session spans the dialog: mode 2 for a field of a document, else 4.
        HandlerSessionScope session(source_.Handler(), source_.Engine(), source_.Document(),
                                    source_.InDocument() ? 2 : 4, true);
        StRtkResourceContext context;
        HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), nullptr, "rtkSigProp",
                                       kResource, 0, 0));
        // Still 0 unless OnRevision or OnLegal ran.
        return exit_;
    }

    void CreateItems() override {
        handlers_.Add(this, Dialog(), kCert, kClick, &CRtkSigProp::ShowCertificates);
        handlers_.Add(this, Dialog(), kImport, kClick, &CRtkSigProp::ImportCertificates);
        handlers_.Add(this, Dialog(), kValidate, kClick, &CRtkSigProp::ValidateSignature);
        handlers_.Add(this, Dialog(), kRevision, kClick, &CRtkSigProp::OnRevision);
        handlers_.Add(this, Dialog(), kLegal, kClick, &CRtkSigProp::OnLegal);
        handlers_.Add(this, Dialog(), kOkay, kClick, &CRtkSigProp::OnOkay);
        Enable(kValidate, validateAllowed_);
        TarvRtkItem rev = ItemByID(kRevision);
        RtkItemSuite_Entry33_2(&rev, revisionAllowed_);
        // The images are attached before the first fill because FillItems replaces the large one
        // only when large_ already has an item.
        if (TarvRtkIcon icon = LoadIconImage("A_Alert2_Lg_N.png"))
            large_.attach(ItemByID(kIcon), icon, false);
        if (TarvRtkIcon icon = LoadIconImage("A_Alert2_Sm_N.png"))
            small_.attach(ItemByID(kSmallIcon), icon, false);
        try {
            // Refresh has to precede FillItems, which reads the state it may update. A signature
            // outside a document has no revision to show, so its layout is closed up instead. A
            // failure in these steps is reported here and does not leave CreateItems; items not
            // yet filled keep what they had.
            if (source_.InDocument()) source_.Refresh();
            if (!source_.InDocument()) FitLayout();
            FillItems();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }
    bool Validate() override { return true; }
    void DestroyItems() override { handlers_.Clear(); }

private:
    void Enable(int32_t id, bool on) {
        TarvRtkItem item = ItemByID(id);
        RtkItemSuite_Entry35(&item, on);
    }
    void Set(int32_t id, const CHxText& text) {
        // A text without characters behind it leaves the item as it was.
        if (text.Text()) SetRtkItemText(ItemByID(id), text.Text());
    }

    // Closes the gap left by the revision row by moving the row of item 1 up to the caption's
    // place. With the caption at top 300 and item 1 at top 340, shift is 40: the window loses 40
    // in height, item 1 goes to 300, and a button at 342 goes to 302. The rectangles are read
    // before anything moves, since shift depends on the old positions.
    void FitLayout() {
        TarvRtkDialog d = nullptr;
        CopyRtkDialogHandle(*this, &d);
        TarvRtkRect dialog{}, caption{}, ok{};
        RtkDialogCall38(&d, &dialog);
        TarvRtkItem revCaption = ItemByID(kRevCaption), okItem = ItemByID(1);
        RtkItemSuite_Entry44(&revCaption, &caption);
        RtkItemSuite_Entry44(&okItem, &ok);
        for (int32_t id : {kRevCaption, kRevision, kRevText}) {
            TarvRtkItem item = ItemByID(id);
            RtkItemSuite_Entry33(&item);
        }
        const int32_t shift = ok.top - caption.top;
        RtkDialogCall42(&d, dialog.right - dialog.left, dialog.bottom - dialog.top - shift);
        RtkItemCall46(&okItem, ok.left, caption.top);
        // The buttons that share item 1's row move up with it.
        for (int32_t id : {kLegal, kOkay}) {
            TarvRtkItem item = ItemByID(id);
            TarvRtkRect r{};
            RtkItemSuite_Entry44(&item, &r);
            RtkItemCall46(&item, r.left, r.top - shift);
        }
    }

    // Runs once at creation and again after a re-validation, so it must set anew whatever a
    // validation can change: icon, texts, certificate list and button states.
    void FillItems() {
        CHxCab names = source_.Names();
        CQelObj dict = source_.SigDict();
        Set(kName, OrElse(TextOf(names, dict, "Name"), "IDS_NONE"));
        CHxText m = OrElse(TextOf(names, dict, "M"), "IDS_NONE");
        TarvDateRec rec{};
        const std::string mText = SigDialogUtf8(m);
        CHxText date = Str("IDS_NOT_AVAILABLE");
        // When "M" is missing, m holds the IDS_NONE text and is tried as a date like any other;
        // whatever does not parse or cannot be formatted leaves IDS_NOT_AVAILABLE standing.
        if (!mText.empty() && ParsePDFDate(mText.c_str(), &rec)) {
            if (const HostBufferHolder shown{FormatPDFDate(&rec, 2, false)})
                date = CHxText(shown.get(), TextEncoding::PDFText);
        }
        Set(kDate, date);
        CHxCab props = source_.Properties();
        Set(kReason, OrElse(TextOf(props, CQelObj(), "Reason"), "IDS_NOT_AVAILABLE"));
        Set(kLocation, OrElse(TextOf(props, CQelObj(), "Location"), "IDS_NOT_AVAILABLE"));
        Set(kContact, OrElse(source_.ContactInfo(), "IDS_NOT_AVAILABLE"));
        Set(kMDP, OrElse(source_.PropMDP(), "IDS_NONE"));
        Set(kMethod, MethodText());

        CHxCab status = source_.Status();
        // An empty status cabinet counts as icon state 1 with "ds" and "digest" 0, which leads to
        // the not-loaded text below.
        const int32_t iconState = status.IsEmpty() ? 1 : status.GetInt("ORVQ:sigIconState", 1);
        const int32_t ds = status.IsEmpty() ? 0 : status.GetInt("ds", 0);
        int32_t digest = status.IsEmpty() ? 0 : status.GetInt("digest", 0);
        // Values outside 0 to 7 count as 0: a digest of 9 becomes 0 and so does not hit the test
        // for 5 below.
        if (digest < 0 || digest > 7) digest = 0;
        const char* icon = SigStatusIcon(iconState);
        if (!icon || iconState == 0) icon = "A_Alert2_Lg_N.png";
        CHxText validity, revision;
        bool evaluated = false;
        // A reset validation hides the old result: evaluated stays false, which also disables the
        // two certificate buttons further down.
        if (source_.InDocument() && source_.ValidationReset()) {
            validity = revision = Str("IDS_SIGNOTE_NOTLOADED");
            icon = "A_ValidityQuestion_Lg_N.png";
        } else {
            if (ds < 2) {
                validity = Str("IDS_SIGNOTE_NOTLOADED");
            } else {
                validity = source_.StatusText();
                // The result decides text and buttons separately. "ds" 1 gives the not-loaded text
                // and evaluated false; "ds" 2 with digest 0 gives the status text and evaluated
                // true; "ds" 2 with digest 5 gives the status text too, but the certificate
                // buttons stay disabled.
                evaluated = digest != 5;
            }
            if (source_.InDocument()) {
                const int32_t num = source_.SignedRevision(), total = source_.RevisionCount();
                if (num == 0 || total == 0) {
                    revision = Str(evaluated ? "IDS_UNKNOWN" : "IDS_SIGNOTE_NOTLOADED");
                    Enable(kRevision, false);
                } else {
                    revision = Str("IDS_SIGVAL_APPLIESTO");
                    revision.ReplaceToken("%dNUM%", CHxText(num));
                    revision.ReplaceToken("%dTOTAL%", CHxText(total));
                    // Revision 2 of 3 enables the button; 3 of 3 disables it, as the signature
                    // then covers the latest revision. Without permission the state set in
                    // CreateItems is left alone.
                    if (revisionAllowed_) Enable(kRevision, num != total);
                }
            }
        }
        if (TarvRtkIcon image = LoadIconImage(icon))
            if (large_.item()) large_.attach(ItemByID(kIcon), image, false);
        Set(kValidity, validity);
        certificates_.clear();
        CHxCab certs = source_.Certificates();
        // Keys are read upwards from "0" until one is missing, so "0", "1" and "3" would yield two
        // certificates. An empty cabinet ends the loop before the first key. The list is cleared
        // beforehand because this method runs more than once.
        for (int32_t i = 0; !certs.IsEmpty(); ++i) {
            const std::string key = std::to_string(i);
            if (!certs.HasKey(key.c_str())) break;
            certificates_.push_back(certs.GetBinary(key.c_str()));
        }
        Enable(kCert, evaluated && !certificates_.empty());
        Enable(kImport, evaluated && !certificates_.empty());
        if (source_.InDocument()) Set(kRevText, revision);
    }

    // Fills a table string with two names from the handler, its "uiName" text and the string of
    // its "TelvorHandlerName" atom. They are looked up independently: a handler that gives the
    // first and not the second shows its name next to the IDS_NONE text, and without a handler
    // both read IDS_NONE.
    CHxText MethodText() {
        CHxText t = Str("IDS_SIGPROP_METHOD");
        const TarvSecurityHandlerRec* h = source_.Handler();
        CHxText ui, atom;
        if (h && h->getTextProperty)
            if (const char* name = TarvCallbackProc<TarvHandlerTextPropertyProc>(
                    h->getTextProperty)(source_.Engine(), "uiName", 0))
                ui = CHxText(name, TextEncoding::PDFText);
        if (h && h->getAtomProperty) {
            TarvAtom a = TarvCallbackProc<TarvHandlerAtomPropertyProc>(h->getAtomProperty)(
                source_.Engine(), "TelvorHandlerName");
            const char* name = a == kTarvNullAtom ? nullptr
                               : HX_HOST_CALL(kSource, HostEntry<TarvCore::AtomGetStringProc>(
                                                           gCoreHFT, TarvCore::kAtomGetString)(a));
            if (name && *name) atom = CHxText(name, TextEncoding::PDFText);
        }
        t.ReplaceToken("%sUINAME%", OrElse(ui.Text() ? ui : CHxText(), "IDS_NONE"));
        t.ReplaceToken("%sATOM%", OrElse(atom.Text() ? atom : CHxText(), "IDS_NONE"));
        return t;
    }

    // Works in two guarded stages, so the items are refilled even when the validation threw and
    // the dialog shows the state that resulted. The inner catch keeps a failure of the error
    // report itself from leaving the button's callback; it is logged instead.
    void ValidateSignature() {
        try {
            source_.ValidateAgain();
            // The signature's error text goes to the user once.
            const CHxText error = source_.TakeErrorText();
            if (error.Text() && !error.IsEmpty()) {
                ShowAlertOK_ForDoc(CPDDoc(source_.Document()), error.Text(), nullptr, 0);
            }
        } catch (...) {
            try {
                ReportException(static_cast<uint32_t>(StringTableNumber("IDS_ErrContextSigValidate")),
                                __LINE__, kSource);
            } catch (...) {
                LogCaughtFailure(kSource, __LINE__, "reporting an error");
            }
        }
        try {
            FillItems();
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void ShowCertificates() {
        try {
            if (certificates_.empty()) return;
            // A handler may show certificates itself (operation 6 answers 1).
            const TarvSecurityHandlerRec* h = source_.Handler();
            // The first call, with a null argument, only asks whether the handler shows
            // certificates; the second passes the request cabinet with them. Any answer but 1 to
            // the first leads to the viewer below.
            const auto operation = h ? TarvCallbackProc<TarvHandlerLoginProc>(h->login) : nullptr;
            if (operation && HX_HOST_CALL(kSource, operation(source_.Engine(), 6, nullptr, 1)) == 1) {
                CHxCab certs, request;
                for (size_t i = 0; i < certificates_.size(); ++i)
                    certs.PutBinary(std::to_string(i).c_str(), certificates_[i]);
                TarvCab list = certs.Handover();
                request.PutCab("certificates", list);
                const int32_t answer =
                    HX_HOST_CALL(kSource, operation(source_.Engine(), 6, request.Cab(), 1));
                // operation is non-null only when h is, so h can be read here. An answer of 0 or
                // more ends the method without opening the other viewer.
                if (answer < 0)
                    throw rizore_error(h->getTextProperty, source_.Engine(), answer, __FILE__, __LINE__);
                return;
            }
            CHxCab chain = source_.Certificates();
            // The signer is the first entry, stored under "0"; the whole cabinet goes along as the
            // chain. The local chain must outlive this call, since only its handle is passed.
            SigLayerShowCertificate(certificates_.front(), -1, 1, chain.Cab());
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void ImportCertificates() {
        try {
            const TarvSecurityHandlerRec* h = ImportHandler(source_.Handler(), source_.Engine());
            if (!h || !Importer())
                throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrFeatureNotSupported")),
                                    kSource, __LINE__);
            // The session and the import below use the same engine: the source's for the
            // signature's own handler, otherwise the one in the chosen handler's record. The scope
            // lies inside the try block, so on a failure the session ends before the error is
            // reported.
            HandlerSessionScope session(h, h == source_.Handler() ? source_.Engine() : h->engine,
                                        source_.Document(), 8, true);
            CHxCab certs = source_.Certificates(), contact, list;
            contact.PutCab("Certs", CHxCab(certs.Cab()).Cab());
            list.PutCab("0", CHxCab(contact.Cab()).Cab());
            void* engine = h == source_.Handler() ? source_.Engine() : h->engine;
            // ImportSignerContacts throws on a refusal by itself; this test serves an importer
            // that merely returns a negative answer.
            if (Importer()(h, engine, list) < 0)
                throw general_error(Str("IDS_ErrFeatureNotSupported"), kSource, __LINE__);
        } catch (...) {
            CQvkError::Report(__LINE__, kSource);
        }
    }

    void OnRevision() {
        // Stored before EndDialog, because Run hands it to the caller once the modal call is over.
        exit_ = 3;
        EndDialog(1);
    }
    void OnLegal() {
        exit_ = 2;
        EndDialog(1);
    }
    void OnOkay() { EndDialog(1); }

    // Held by reference, so the source must live until Run has returned.
    ISigPropSource& source_;
    bool revisionAllowed_, validateAllowed_;
    int32_t exit_ = 0;
    // Signer first, as FillItems last read them; ShowCertificates does nothing while it is empty.
    std::vector<HxUtil::CMemBlob> certificates_;
    CNukIconItem large_, small_;
    CNukEventHandlers<CRtkSigProp> handlers_;
};

int32_t RunRtkSigPropDialog(ISigPropSource& source, bool revisionAllowed, bool validateAllowed) {
    CRtkSigProp dialog(source, revisionAllowed, validateAllowed);
    return dialog.Run();
}

void ShowSinglePageProperties(ISigPropSource& source, int32_t& code,
                              const std::function<void(const HxUtil::CMemBlob&)>& showCertificate) {
    // Code 2 becomes 1 even when there was no certificate or no callback to show it. Any other
    // code, such as 0, is replaced by the dialog's exit action: 0, 2 or 3.
    if (code == 2) {
        CHxCab certs = source.Certificates();
        if (!certs.IsEmpty() && certs.HasKey("0") && showCertificate)
            showCertificate(certs.GetBinary("0"));
        code = 1;
        return;
    }
    code = RunRtkSigPropDialog(source);
}

// What the digital-ID lists do to the selected IDs: add, remove, name, choose attribute
// certificates, export, show, and the capability tests of the default-use items.
#include "QvkHandler/CredentialViews.h"

#include "QvkHandler/AttrCertChooser.h"
#include "QvkHandler/AuthenticateDlg.h"
#include "QvkHandler/CertViewer.h"
#include "QvkHandler/ContactExport.h"
#include "QvkHandler/CredConstraints.h"
#include "QvkHandler/DigitalIDCollections.h"
#include "QvkHandler/Engine.h"
#include "QvkHandler/FriendlyCredInfoDlg.h"
#include "QvkHandler/LoginWorkflows.h"
#include "QvkHandler/ProviderImports.h"

#include "AlertRecord.h"
#include "CHxCab.h"
#include "CSubPluginPrefs.h"
#include "CUtil.h"
#include "CWyDoc.h"
#include "DialogTexts.h"
#include "Errors.h"
#include "HandlerRecords.h"
#include "HostAccess.h"
#include "ListFrame.h"
#include "UiTexts.h"
#include "WorkflowDrivers.h"

#include <CertPredicates.h>
#include <HxCrypt/Algorithms/OID.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/Context.h>
#include <HxPKI/Discovery.h>
#include <HxPKI/PrefContext.h>
#include <RizOre/State/CRizOreGlobal.h>
#include <TarvRizOreHFT.h>

#include <cstring>

namespace QvkHandler {

using uitext::Str;

namespace {

constexpr uint32_t kSelfSignedMarkerRow = HxCrypt::OIDRow::kPrivateArc_1_1_10;

// The marker extension the system writes into the self-signed IDs it makes.
bool HasSelfSignedMarker(const HxCrypt::CCert& cert) {
    HxCrypt::IExtensions& extensions = cert.getExtensions();
    return !(extensions.find(HxCrypt::COID(kSelfSignedMarkerRow)) == extensions.mutableEnd());
}

// CR LF, LF CR, a lone LF and a lone CR each become one CR.
std::string OneCRPerBreak(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n') {
            out += c;
            continue;
        }
        out += '\r';
        if (i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n') &&
            text[i + 1] != c)
            ++i;
    }
    return out;
}

void Alert(const char* key) {
    ShowNoteAlert(CUIContext(), key);
}

// The ID logged in for its removal, as its login object asks: false when it is not.
bool LogInForRemoval(HxPKI::Credential& id) {
    HxPKI::LoginHandle login = id.Object().BeginLogin(true);
    const uint32_t kind = login.GetLoginState();
    if (kind == HxPKI::kNeedsNoPassword) {
        login.LoginWithoutPassword();
    } else if (kind == HxPKI::kNeedsPassword) {
        CAuthenticateDlg dialog(id, std::string(), std::string());
        for (int tries = 0; tries < 3 && id.GetLoginState() >= HxPKI::kLoggedOut; ++tries) {
            if (tries > 0) dialog.SetNote(Str("IDS_CredAuthTrouble"));
            osutil::SecretBytes typed;
            if (!dialog.DoModal(typed)) return false;
            const qvkui::WipedText password(typed); // wiped when it goes
            login.LoginWithPassword(HxUtil::CConstText((*password).Text()));
        }
    } else if (kind == HxPKI::kNeedsWizard || kind == HxPKI::kNeedsDialogs) {
        return false;
    }
    if (id.GetLoginState() >= HxPKI::kLoggedOut) {
        Alert("IDS_SC_AuthFailed_CannotRemove");
        return false;
    }
    return true;
}

CHxCab ExtendedInfo(const HxCrypt::CCert& cert) {
    CHxCab info = CHxCab::Adopt(GetExtendedCertInfo(cert.getEncoded()));
    if (info.IsEmpty()) info.EnsureCab();
    return info;
}

void RunAddWizard(HxPKI::Context& context,
                  const std::function<void(::WizardWorkflowDriver&)>& start) {
    ::WizardWorkflowDriver driver(&context, "IDS_CDW_WIZARD_TITLE");
    start(driver);
    driver.run(); // new IDs reach the lists through their observers
}

} // namespace

void SCCredListHandler::addDigitalID() {
    RunAddWizard(Context(), [](::WizardWorkflowDriver& driver) {
        HxPKI::StartDiscoveryWorkflow(driver, true);
    });
}

void SCFileCredListHandler::addDigitalID() {
    if (!file_) return;
    if (auto* impl = dynamic_cast<HxCrypt::FCPFile*>(file_))
        if (CheckCredentialFileWritable(impl->Impl())) return;
    if (!file_->isLoggedIn() && !QvkHandlerWorkflows_UnlockCredentialFile(*file_)) return;
    RunAddWizard(Context(), [&](::WizardWorkflowDriver& driver) { file_->startAddWorkflow(driver); });
}

void SCTokenListHandler::addDigitalID() {
    if (!token_) return;
    if (token_->GetLoginState() != HxPKI::kLoggedIn &&
        !QvkHandlerWorkflows_LoginCredential(*token_, ToUtf8(token_->GetLabel())))
        return;
    RunAddWizard(Context(), [&](::WizardWorkflowDriver& driver) {
        std::unique_ptr<HxUtil::StepSink> sink = driver.getStepSink();
        token_->AddWorkflowSteps(*sink);
    });
}

void SCCredListHandler::removeDigitalID() {
    const HxPKI::Credential* selected = Selected();
    if (!selected) return;
    HxPKI::Credential id(*selected);
    HxPKI::Context& context = Context();
    const uint32_t capability =
        id.GetProvider()->CanDeleteCredential(context, id.GetCredentialObject());
    if (!HasSelfSignedMarker(id.GetCertificate())) {
        const char* type = id.GetStoreType();
        Alert(type && std::strcmp(type, "MSCAPI") == 0 ? "IDS_ErrDeleteFromWinCertStore"
                                                        : "IDS_ErrOpDeleteNotPermitted");
        return;
    }
    if (capability == 0) return;
    if (std::strcmp(id.GetProvider()->GetID(), "Orvane_FileCredentialProvider") == 0) {
        HxCrypt::ICredentialFile& file =
            HxCrypt::FileCredentialProvider::FindProvider(context).GetCredentialFile(
                context, id.GetCredentialObject());
        if (auto* impl = dynamic_cast<HxCrypt::FCPFile*>(&file))
            if (CheckCredentialFileWritable(impl->Impl())) return;
    }
    const CHxText question = qvkui::Utf8Text(OneCRPerBreak(Str("IDS_ConfirmCredRemoval")));
    if (!QuickYesNoAlert(nullptr, question.Text(), nullptr, 1, 0, false)) return;
    if (capability == 1 && id.GetLoginState() >= HxPKI::kLoggedOut && !LogInForRemoval(id)) return;
    id.GetProvider()->DeleteCredential(context, id.GetCredentialObject());
    updateDetailsPane();
}

void SCCredListHandler::personalize() {
    const HxPKI::Credential* id = Selected();
    if (!id) return;
    const HxCrypt::CCert& cert = id->GetCertificate();
    CHxCab info = ExtendedInfo(cert);
    // The name given before, else the ID's own, which is also the dialog's default: accepting
    // it unedited keeps no name of its own.
    DirectDigitalIDs collection(engine_, false);
    std::string name = CredentialDisplayItem::Make(collection, *id)->Name();
    if (!EditDigitalIDFriendlyName(CUIContext(), *id, name)) return;
    info.PutText("FriendlyName", qvkui::Utf8Text(name).Text());
    SetExtendedCertInfo(cert.getEncoded(), info.Handover());
    HxPKI::NotifyCredentialChanged(*id);
}

void SCCredListHandler::chooseAttributeCertificates() {
    const HxPKI::Credential* id = Selected();
    if (!id) return;
    const HxCrypt::CCert cert(id->GetCertificate());
    CHxCab info = ExtendedInfo(cert);
    if (!ChooseAttributeCerts(CUIContext(), cert, info)) return;
    SetExtendedCertInfo(cert.getEncoded(), info.Handover());
}

void SCCredListHandler::exportDigitalIDs() {
    std::vector<HxCrypt::CCert> certs;
    for (TarvListRow row : Frame().Selection())
        if (const HxPKI::Credential* id = IDOf(row)) certs.push_back(id->GetCertificate());
    if (certs.empty()) return;
    std::unique_ptr<HxPKI::PrefContextComposition> prefs(HxPKI::PrefContext::Create());
    ContactExportInput input;
    input.context = &Context();
    input.prefs = prefs.get();
    input.contactInfo = CHxText::Adopt(CQvkHandlerPrefs().GetText("RizOre:ContactInfo"));
    input.email = CUtil::GetIdentity(3);
    CHxCab contacts;
    BuildContactExport(certs, input, contacts);
    if (!gRizOreHFT.hft)
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrFeatureNotSupported")),
                            lists::kModule, __LINE__);
    TarvSecurityHandlerRec& record = QvkHandlerRecord();
    uintptr_t request[7] = {sizeof request,
                            reinterpret_cast<uintptr_t>(&record),
                            reinterpret_cast<uintptr_t>(record.engine),
                            1,
                            reinterpret_cast<uintptr_t>(contacts.Cab()),
                            0,
                            0};
    HostEntry<TarvRizOreEx::RequestProc>(gRizOreHFT, TarvRizOreEx::kExportCertificate)(request);
}

bool SCCredListHandler::isSigningCapable() {
    const HxPKI::Credential* id = Selected();
    if (!id) return false;
    CHxText reason;
    return SigningCertPredicate().test(id->GetCertificate(), reason) &&
           IdentrusSigningCertPredicate().test(id->GetCertificate(), reason);
}

bool SCCredListHandler::isEncryptionCapable() {
    const HxPKI::Credential* id = Selected();
    CHxText reason;
    return id && EncryptionCertPredicate().test(id->GetCertificate(), reason);
}

void SCCredListHandler::showCertificateDetails() {
    if (const HxPKI::Credential* id = Selected())
        CertViewer_ShowCertificate(CUIContext(), id->GetCertificate());
}

void SCCredListHandler::rowDoubleClicked(TarvListRow row) {
    if (const HxPKI::Credential* id = IDOf(row))
        CertViewer_ShowCertificate(CUIContext(), id->GetCertificate());
}

} // namespace QvkHandler

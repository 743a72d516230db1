// The lists of digital IDs: the frame, rows and cells, the tool bar and its menu, and the
// kinds' filters.  The actions on the selected IDs are CredentialViewActions.cpp.
#include "QvkHandler/CredentialViews.h"

#include "QvkHandler/Engine.h"
#include "QvkHandler/PropertyPages.h"

#include "CHxCab.h"
#include "CUtil.h"
#include "IconDrawer.h"
#include "ListFrame.h"
#include "UiTexts.h"

#include <CertPredicates.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/Context.h>
#include <Jq_MemImpl.h>
#include <Jq_TimeDate.h>
#include <RizOre/State/CRizOreGlobal.h>

#include <array>
#include <cstring>

namespace QvkHandler {

using lists::ButtonSpec;
using lists::ListFrame;

struct SCCredListHandler::Row {
    explicit Row(const HxPKI::Credential& id) : id(id) {}
    HxPKI::Credential id;
    std::unique_ptr<SCCredPropHandler> page;
};

namespace {

constexpr const char* kToolBar = "SCCredListHandler:ToolBar";
constexpr const char* kMenu = "MoreOptions";
constexpr const char* kKeychainProvider = "Orvane_KeychainCredentialProvider";
constexpr const char* kFileProvider = "Orvane_FileCredentialProvider";

using L = SCCredListHandler;
template <void (L::*Op)()> constexpr auto Run = &lists::Execute<L, Op>;
template <bool (L::*Op)()> constexpr auto When = &lists::Enabled<L, Op>;
template <void (L::*Op)()> constexpr auto ItemRun = &lists::ItemExecute<L, Op>;
template <bool (L::*Op)()> constexpr auto ItemWhen = &lists::ItemState<L, Op>;

const std::array<lists::ButtonDef, 6> kButtons = {{
    {{"SCCredListHandler:Add", "IDS_SC_AddCred_Button", "A_AddID_Lg_N.png"},
     Run<&L::addDigitalID>, When<&L::canAddDigitalID>},
    {{"SCCredListHandler:Options", "IDS_SC_Options_Button", "A_Edit_Lg_N.png"},
     &lists::OpensMenu, When<&L::canShowOptions>},
    {{"SCCredListHandler:CertDetails", "IDS_SC_CertDetails_Button", "A_ViewCertificate_Lg_N.png"},
     Run<&L::showCertificateDetails>, When<&L::canShowCertificateDetails>},
    {{"SCCredListHandler:Export", "IDS_SC_ExportCred_Button", "A_ExportCertificate_Lg_N.png"},
     Run<&L::exportDigitalIDs>, When<&L::canExportDigitalIDs>},
    {{"SCCredListHandler:Refresh", "IDS_SC_Refresh_Button", "A_RefreshPolicies_Lg_N.png"},
     Run<&L::refresh>, When<&L::canRefresh>},
    {{"SCCredListHandler:Remove", "IDS_SC_RemoveCred_Button", "A_Delete_Lg_N.png"},
     Run<&L::removeDigitalID>, When<&L::canRemoveDigitalID>},
}};
constexpr size_t kOptions = 1;

struct Item {
    ButtonSpec spec;
    TarvToolMenuItemExecuteProc execute;
    TarvToolMenuItemStateProc marked, shown, enabled;
};
const std::array<Item, 5> kItems = {{
    {{"SCCredListHandler:DefaultForSigning", "IDS_SC_Default_Signing", "A_Sign_Sm_N.png"},
     ItemRun<&L::toggleDefaultForSigning>, ItemWhen<&L::isDefaultForSigning>,
     ItemWhen<&L::isSigningCapable>, nullptr},
    {{"SCCredListHandler:DefaultForCertifying", "IDS_SC_Default_Certifying", "A_BlueSeal_Sm_N.png"},
     ItemRun<&L::toggleDefaultForCertifying>, ItemWhen<&L::isDefaultForCertifying>,
     ItemWhen<&L::isCertifyingCapable>, nullptr},
    {{"SCCredListHandler:DefaultForEncryption", "IDS_SC_Default_Encryption", "A_Secure_Sm_N.png"},
     ItemRun<&L::toggleDefaultForEncryption>, ItemWhen<&L::isDefaultForEncryption>,
     ItemWhen<&L::isEncryptionCapable>, nullptr},
    {{"SCCredListHandler:ChooseAttributeCerts", "IDS_SC_ChooseAttributeCerts", nullptr},
     ItemRun<&L::chooseAttributeCertificates>, nullptr, nullptr,
     ItemWhen<&L::canChooseAttributeCertificates>},
    {{"SCCredListHandler:Personalize", "IDS_SC_Personalize", "A_SetPersonalInfo_Lg_N.png"},
     ItemRun<&L::personalize>, nullptr, nullptr, ItemWhen<&L::canPersonalize>},
}};

SCCredListHandler* ListOf(void* client) {
    return lists::IsLive(client) ? static_cast<SCCredListHandler*>(client) : nullptr;
}

void CellTextProc(TarvView, TarvListRow row, TarvListColumn column, TarvText text, void* client) {
    lists::Quietly([&] {
        if (SCCredListHandler* list = ListOf(client))
            lists::FillCell(text, list->getCellText(row, column));
    });
}

TarvRtkIcon CellIconProc(TarvView, TarvListRow row, TarvListColumn column, void* client) {
    TarvRtkIcon icon = nullptr;
    lists::Quietly([&] {
        if (SCCredListHandler* list = ListOf(client)) {
            const std::string name = list->getCellIcon(row, column);
            if (!name.empty()) icon = HostIconByName(name.c_str());
        }
    });
    return icon;
}

void SelectionProc(TarvView, TarvListRow, int32_t, void* client) {
    lists::Reported(__LINE__, [&] {
        if (SCCredListHandler* list = ListOf(client)) {
            list->updateDetailsPane();
            list->Frame().RedrawBar();
        }
    });
}

void DoubleClickProc(TarvView, TarvListRow row, void* client) {
    lists::Reported(__LINE__, [&] {
        if (SCCredListHandler* list = ListOf(client)) list->rowDoubleClicked(row);
    });
}

std::string ExpiryText(const HxCrypt::CCert& cert) {
    HxUtil::CTime end = cert.getNotAfter();
    char* text = end.Date() ? end.Date()->Format(2) : nullptr;
    std::string out = text ? text : "";
    if (text) Jq_MemFree(text);
    return out;
}

std::string StorageText(const char* type) {
    return type ? ToUtf8(CUtil::GetStoreKindText(type)) : uitext::Str("IDS_UNKNOWN");
}

bool ProviderIs(const HxPKI::Credential& id, const char* provider) {
    return id.GetProvider() && std::strcmp(id.GetProvider()->GetID(), provider) == 0;
}

} // namespace

SCCredListHandler::SCCredListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane,
                                     CWyBaseView& detailsPane, bool showStorage)
    : engine_(engine), showStorage_(showStorage) {
    frame_ = std::make_unique<ListFrame>(listPane, detailsPane, kToolBar);
    lists::Register(this);
    buildToolBar();
    buildColumns();
    frame_->list.listProc7(&CellTextProc, this);
    frame_->list.listProc8(&CellIconProc, this);
    frame_->list.listProc9(&SelectionProc, this);
    frame_->list.listProc10(&DoubleClickProc, this);
    HxPKI::AddCredObserver(Context(), this);
}

SCCredListHandler::~SCCredListHandler() {
    lists::Unregister(this);
    lists::Quietly([&] { HxPKI::RemoveCredObserver(Context(), this); });
    lists::Quietly([&] {
        for (const auto& [row, record] : rows_)
            frame_->list.listProc4(row);
    });
}

HxPKI::Context& SCCredListHandler::Context() const {
    return engine_.Context();
}

void SCCredListHandler::showListHandler() {
    frame_->ShowContainer();
    buildToolBar();
    updateDetailsPane();
}

void SCCredListHandler::buildToolBar() {
    TarvToolButton options = nullptr;
    for (size_t i = 0; i < kButtons.size(); ++i) {
        const TarvToolButton b = frame_->Bind(kButtons[i].spec, kButtons[i].execute,
                                              kButtons[i].enabled, this);
        if (i == kOptions) options = b;
    }
    static TarvToolMenu menu = nullptr;
    if (!menu) menu = WyToolMenu::ByName(kMenu);
    for (const Item& item : kItems) {
        const TarvToolMenuItem m = WyToolMenu::EnsureItem(menu, item.spec.name,
                                                          lists::Str(item.spec.label).Text(),
                                                          item.spec.icon);
        WyToolMenu::SetProcs(m, item.execute, item.marked, item.shown, item.enabled, this);
    }
    WyToolMenu::SetButtonMenu(options, menu);
}

void SCCredListHandler::buildColumns() {
    CWyListBoxView& list = frame_->list;
    name_ = list.listProc0(lists::Str("IDS_CredMCLV_Name").Text());
    issuer_ = list.listProc2(name_, 0, lists::Str("IDS_CredMCLV_Issuer").Text(), 0);
    TarvListColumn last = issuer_;
    if (showStorage_)
        last = storage_ = list.listProc2(issuer_, 0, lists::Str("IDS_CredMCLV_Storage").Text(), 0);
    expires_ = list.listProc2(last, 0, lists::Str("IDS_CredMCLV_Expires").Text(), 0);
}

void SCCredListHandler::fillCredentialList() {
    for (const HxPKI::Credential& id : engine_.DigitalIDs())
        if (acceptsCredential(id)) addCredentialRow(id);
}

void SCCredListHandler::addCredentialRow(const HxPKI::Credential& id) {
    const TarvListRow row = frame_->AppendRow();
    rows_[row] = std::make_unique<Row>(id);
}

const HxPKI::Credential* SCCredListHandler::IDOf(TarvListRow row) const {
    const auto found = rows_.find(row);
    return found == rows_.end() ? nullptr : &found->second->id;
}

const HxPKI::Credential* SCCredListHandler::Selected() {
    return IDOf(frame_->FirstSelected());
}

TarvListRow SCCredListHandler::RowHolding(const HxPKI::Credential& id) const {
    for (const auto& [row, record] : rows_)
        if (HxPKI::IsSameCredential(record->id, id)) return row;
    return nullptr;
}

void SCCredListHandler::CredentialAdded(const HxPKI::Credential& id) {
    lists::Quietly([&] {
        if (acceptsCredential(id) && !RowHolding(id)) addCredentialRow(id);
    });
}

void SCCredListHandler::CredentialRemoved(const HxPKI::Credential& id) {
    lists::Quietly([&] {
        // A row holds only IDs the list accepted: it goes without asking the filter again, which
        // may no longer find the ID's file or token.
        const TarvListRow row = RowHolding(id);
        if (!row) return;
        const auto found = rows_.find(row);
        if (found->second->page && shown_ == &found->second->page->View()) shown_ = nullptr;
        rows_.erase(found);
        frame_->list.listProc4(row);
    });
}

void SCCredListHandler::CredentialChanged(const HxPKI::Credential& id) {
    lists::Quietly([&] {
        if (!acceptsCredential(id)) return;
        for (const auto& [row, record] : rows_)
            frame_->list.listProc12(row);
    });
}

bool SCCredListHandler::acceptsCredential(const HxPKI::Credential&) {
    return true;
}

void SCCredListHandler::ShowDetails(CWyBaseView* view) {
    if (shown_ && shown_ != view) shown_->viewProc3(0);
    shown_ = view;
    if (view) WyShowView(view->getHandle());
}

void SCCredListHandler::updateDetailsPane() {
    const std::vector<TarvListRow> selected = frame_->Selection();
    if (selected.size() == 1) {
        const auto found = rows_.find(selected.front());
        if (found != rows_.end()) {
            Row& row = *found->second;
            if (!row.page)
                row.page = std::make_unique<SCCredPropHandler>(row.id, engine_,
                                                               frame_->detailsParent);
            ShowDetails(&row.page->View());
            return;
        }
    }
    frame_->ShowNote(lists::NotePage(getNoteText()));
    ShowDetails(&frame_->details);
}

std::string SCCredListHandler::getCellText(TarvListRow row, TarvListColumn column) {
    const HxPKI::Credential* id = IDOf(row);
    if (!id) return "";
    const HxCrypt::CCert& cert = id->GetCertificate();
    if (column == name_) return ToUtf8(HxCrypt::getPartyCN(cert, true));
    if (column == issuer_) return ToUtf8(HxCrypt::getPartyCN(cert, false));
    if (column == expires_) return ExpiryText(cert);
    if (column == storage_ && storage_) return StorageText(id->GetStoreType());
    return "";
}

std::string SCCredListHandler::getCellIcon(TarvListRow row, TarvListColumn column) {
    const HxPKI::Credential* id = IDOf(row);
    if (!id || column != name_) return "";
    CHxText reason;
    if (!ValidityDatePredicate().test(id->GetCertificate(), reason)) return "A_Alert2_Sm_N.png";
    const bool encryption = engine_.IsDefaultCredential(*id, 1);
    const bool signing = engine_.IsDefaultCredential(*id, 0);
    const bool certifying = engine_.IsDefaultCredential(*id, 2);
    if (encryption) return signing || certifying ? "C_DigitalIDuse_Md_N.png" : "A_Secure_Sm_N.png";
    if (certifying) return "A_BlueSeal_Sm_N.png";
    return signing ? "A_Sign_Sm_N.png" : "";
}

bool SCCredListHandler::canRemoveDigitalID() {
    return frame_->SelectionCount() == 1;
}
bool SCCredListHandler::canPersonalize() {
    return frame_->SelectionCount() == 1;
}
bool SCCredListHandler::canExportDigitalIDs() {
    return frame_->SelectionCount() >= 1;
}
bool SCCredListHandler::canShowCertificateDetails() {
    return frame_->SelectionCount() == 1;
}
bool SCCredListHandler::canChooseAttributeCertificates() {
    return frame_->SelectionCount() == 1;
}
bool SCCredListHandler::canShowOptions() {
    if (frame_->SelectionCount() != 1) return false;
    const HxPKI::Credential* id = Selected();
    CHxText reason;
    return id && ValidityDatePredicate().test(id->GetCertificate(), reason);
}

bool SCCredListHandler::IsDefault(int32_t use) {
    const HxPKI::Credential* id = Selected();
    return id && engine_.IsDefaultCredential(*id, use);
}

void SCCredListHandler::ToggleDefault(int32_t use) {
    const HxPKI::Credential* id = Selected();
    if (!id) return;
    const HxPKI::Credential chosen(*id);
    if (engine_.IsDefaultCredential(chosen, use))
        engine_.ClearDefaultCredential(use);
    else
        engine_.SetDefaultCredential(chosen, use);
}

// --- the kinds ---

SCAllCredListHandler::SCAllCredListHandler(CQvkHandlerEngineImpl& engine, CWyBaseView& listPane,
                                           CWyBaseView& detailsPane)
    : SCCredListHandler(engine, listPane, detailsPane, true) {
    fillCredentialList();
}

void SCAllCredListHandler::refresh() {
    lists::Busy([&] {
        HxPKI::Context& context = Context();
        for (auto it = context.CredProvidersBegin(), end = context.CredProvidersEnd();
             !(it == end); ++it)
            it->Refresh(context, true);
    });
}

SCKeychainCredListHandler::SCKeychainCredListHandler(CQvkHandlerEngineImpl& engine,
                                                     CWyBaseView& listPane,
                                                     CWyBaseView& detailsPane)
    : SCCredListHandler(engine, listPane, detailsPane, false) {
    fillCredentialList();
}

bool SCKeychainCredListHandler::acceptsCredential(const HxPKI::Credential& id) {
    return ProviderIs(id, kKeychainProvider);
}

void SCKeychainCredListHandler::refresh() {
    lists::Busy([&] {
        HxPKI::Context& context = Context();
        for (auto it = context.CredProvidersBegin(), end = context.CredProvidersEnd();
             !(it == end); ++it)
            if (std::strcmp(it->GetID(), kKeychainProvider) == 0) it->Refresh(context, false);
    });
}

SCFileCredListHandler::SCFileCredListHandler(CQvkHandlerEngineImpl& engine,
                                             HxCrypt::ICredentialFile* file,
                                             CWyBaseView& listPane, CWyBaseView& detailsPane)
    : SCCredListHandler(engine, listPane, detailsPane, false), file_(file) {
    fillCredentialList();
}

bool SCFileCredListHandler::acceptsCredential(const HxPKI::Credential& id) {
    if (!file_ || !ProviderIs(id, kFileProvider)) return false;
    HxPKI::Context& context = Context();
    HxCrypt::ICredentialFile& holder = HxCrypt::FileCredentialProvider::FindProvider(context)
                                           .GetCredentialFile(context, id.GetCredentialObject());
    return &holder == file_ || holder.getAccessor()->IsSameFile(*file_->getAccessor());
}

void SCFileCredListHandler::refresh() {
    lists::Busy([&] {
        HxPKI::Context& context = Context();
        HxCrypt::FileCredentialProvider::FindProvider(context).Refresh(context, false);
    });
}

SCTokenListHandler::SCTokenListHandler(CQvkHandlerEngineImpl& engine, PKCS11::IToken* token,
                                       CWyBaseView& listPane, CWyBaseView& detailsPane)
    : SCCredListHandler(engine, listPane, detailsPane, false), token_(token) {
    fillCredentialList();
}

bool SCTokenListHandler::acceptsCredential(const HxPKI::Credential& id) {
    if (!token_) return false;
    HxPKI::Context& context = Context();
    PKCS11::CredentialProvider& p11 = PKCS11::CredentialProvider::FromContext(context);
    if (id.GetProvider() != &p11) return false;
    return p11.GetCredentialToken(context, id.GetCredentialObject()) == token_;
}

void SCTokenListHandler::refresh() {
    lists::Busy([&] {
        HxPKI::Context& context = Context();
        PKCS11::CredentialProvider::FromContext(context).Refresh(context, false);
    });
}

} // namespace QvkHandler

// The roaming-account pages: the signing server's address with a friendly name for the
// account, the user name and password of a plain login to that server, with the server's
// image, management link and enrolment link, and the finish that lists the IDs found on the
// server or leads a user who is not enrolled to the server's enrolment page.
#include "RoamingPages.h"

#include "CaughtFailure.h"
#include "CSubPluginPrefs.h"
#include "CWyDoc.h"
#include "QvkHandler/Utf8Texts.h"
#include "HostAccess.h"
#include "IconDrawer.h"
#include "NukItems.h"
#include "NukListViews.h"
#include "QvkHandlerGlobalPrefs.h"

#include <QvkHandler/Workflows.h>

#include <HxPKI/URL.h>
#include <HxUtil/HolderPtr.h>

#include <TarvDialogRtk.h>

#include <algorithm>
#include <cctype>

using namespace qvkui;
using namespace wizardpages;

namespace {

constexpr const char* kSource = "CDW_RCDialogs";
constexpr const char* kBuiltInImage = "C_WebDigitalid_Xl_N.png";
constexpr int32_t kHeaderIcon = TarvFourCC("hdic"), kURL = TarvFourCC("url "),
                  kName = TarvFourCC("name"), kNote = TarvFourCC("note"),
                  kServerIcon = TarvFourCC("sicn"), kUser = TarvFourCC("user"),
                  kPassword = TarvFourCC("pswd"), kManage = TarvFourCC("mglk"),
                  kAuthURL = TarvFourCC("aurl"), kInfoIcon = TarvFourCC("lblb"),
                  kFooter = TarvFourCC("ftr "), kEnroll = TarvFourCC("erlk"),
                  kHeaderGroup = TarvFourCC("hdr "), kList = TarvFourCC("list");
constexpr int32_t kBandStyle = 18;

const char kServerLayout[] = R"(indentWidth = 40;
dialog(margin_width: 0, margin_height: 0)
{
    view(align_children: align_left, width: gPanelWidth)
    {
        view(item_id: 'hdr ', alignment: align_fill, align_children: align_row, margin_width: 10, margin_height: 10)
        {
            picture(item_id: 'hdic', width: 32, height: 32);
            gap(width: 5);
            static_text(name: '$$$IDS_CDW_RCGetURL_Header', alignment: align_fill);
        }
        gap(height: 10);
        view(align_children: align_row, margin_width: indentWidth)
        {
            view(align_children: align_right)
            {
                static_text(name: '$$$IDS_CDW_RCGetURL_URL', height: gEditTextHeight);
                static_text(name: '$$$IDS_CDW_RCGetURL_FriendlyName', height: gEditTextHeight);
            }
            view(align_children: align_left, width: max_char_width() * 20)
            {
                edit_text(item_id: 'url ', PopupEdit: true, alignment: align_fill);
                edit_text(item_id: 'name', alignment: align_fill);
            }
        }
    }
})";

const char kPlainLayout[] = R"(promptWidth = max(zstring_width(zstring: '$$$IDS_CDW_RCPlainAuth_UserName'), zstring_width(zstring: '$$$IDS_CDW_RCPlainAuth_Password'));
gManagementLinkWidth = zstring_width(zstring: '$$$IDS_CDW_RCPlainAuth_ManagementLink') + 5;
gEnrolltLinkWidth = zstring_width(zstring: '$$$IDS_CDW_RCPlainAuth_EnrollLink') + 5;
editTextWidth = max_char_width() * 14;
indentWidth = 40;
dialog(margin_width: 0, margin_height: 0)
{
    view(align_children: align_left, width: gPanelWidth)
    {
        view(item_id: 'hdr ', alignment: align_fill, align_children: align_row, margin_width: 10, margin_height: 10)
        {
            picture(item_id: 'sicn', width: 32, height: 32);
            gap(width: 5);
            static_text(item_id: 'note', alignment: align_fill);
        }
        view(align_children: align_row, margin_width: indentWidth)
        {
            view(align_children: align_right)
            {
                static_text(name: '$$$IDS_CDW_RCPlainAuth_UserName', width: promptWidth, height: gEditTextHeight);
                static_text(name: '$$$IDS_CDW_RCPlainAuth_Password', width: promptWidth, height: gEditTextHeight);
            }
            view(align_children: align_left)
            {
                edit_text(item_id: 'user', width: editTextWidth);
                edit_text(item_id: 'pswd', password: true, width: editTextWidth);
                link_text(item_id: 'mglk', name: '$$$IDS_CDW_RCPlainAuth_ManagementLink', width: gManagementLinkWidth);
            }
        }
        cluster(alignment: align_fill, align_children: align_row)
        {
            picture(item_id: 'lblb', width: 32, height: 32);
            view(align_children: align_left, alignment: align_fill)
            {
                static_text(name: '$$$IDS_CDW_RCPlainAuth_AuthURLLabel');
                view(margin_width: 10, alignment: align_fill) { static_text(item_id: 'aurl', alignment: align_fill); }
                static_text(name: '$$$IDS_CDW_RCPlainAuth_AuthURLLabel2', alignment: align_fill);
            }
        }
        view(item_id: 'ftr ', alignment: align_fill, align_children: align_row, margin_width: 10, margin_height: 10)
        {
            static_text(name: '$$$IDS_CDW_RCPlainAuth_EnrollPrompt');
            link_text(item_id: 'erlk', name: '$$$IDS_CDW_RCPlainAuth_EnrollLink', width: gEnrolltLinkWidth);
        }
    }
})";

class UIGetNewServerURLStep
    : public UIWorkflowPage<UIGetNewServerURLStep, RC::GetNewServerURLStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kSource;
    const char* getLayoutText() override { return kServerLayout; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            StyleBand(Item(kHeaderGroup));
            icon_ = std::make_unique<CRtkIconDrawer>(Item(kHeaderIcon));
            icon_->SetBundleImage(kBuiltInImage, false);
            SetItemUtf8(Item(kName), ToUtf8(TheStep().GetFriendlyName()));
            TarvRtkItem url = Item(kURL);
            ClearRtkListItem(url);
            int32_t n = 0;
            for (const std::string& recent : QvkHandler_GetRecentServerURLs(CQvkHandlerPrefs()))
                AppendRtkListEntry(url, Utf8Text(recent).Text(), false, n++);
            SetItemUtf8(url, ToUtf8(TheStep().GetServerURL()));
            FocusItem(Item(kName));
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog& dialog) override {
        try {
            const std::string url = ItemUtf8(Item(kURL));
            if (url.empty()) return Refuse("IDS_CDW_PleaseProvideURL");
            RecordRecentServerURL(url);
            const std::string name = ItemUtf8(Item(kName));
            TheStep().SetServerURL(HxUtil::CText(url.c_str()));
            TheStep().SetFriendlyName(HxUtil::CText(name.c_str()));
            // The next dialog of a sequence opens where this one stood.
            TarvRtkRect bounds{};
            SuiteEntry<TarvRtkDialogSuite::GetBoundsProc>(
                GetRtkDialogSuite(), TarvRtkDialogSuite::kGetBounds)(dialog.Dialog(), &bounds);
            GetWorkflow().put("BoundsRect", new HxUtil::VirtualHolderPtr<TarvRtkRect>(
                                                HxUtil::HostNew<TarvRtkRect>(bounds)));
            const HxUtil::StepValidation v = TheStep().validate(GetWorkflow());
            const std::string reason = ToUtf8(v.reason);
            if (!v.flag && !reason.empty()) {
                if (reason == RC::kReasonEmptyURL) {
                    Alert("IDS_CDW_PleaseProvideURL");
                } else if (reason == RC::kReasonNameDupe) {
                    CHxText text = BundleText("IDS_ERR_DUPLICATE_DESC");
                    text.ReplaceToken("%sNAME%", Utf8Text(name));
                    AlertText(text);
                } else {
                    Alert("IDS_RC_SERVER_NOT_RESPONDING_ERR");
                }
            }
            return v.flag != 0;
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override { icon_.reset(); }

private:
    std::unique_ptr<CRtkIconDrawer> icon_;
};

class UIRCPlainAuthStep : public UIWorkflowPage<UIRCPlainAuthStep, HxAuth::PlainAuthWorkflowStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kSource;
    const char* getLayoutText() override { return kPlainLayout; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            StyleBand(Item(kHeaderGroup));
            info_ = ExtraInfoOf(GetWorkflow());
            const std::string known = KnownPlainUser(GetWorkflow());
            const std::string header = ToUtf8(info_.customText);
            SetItemTextAndFit(Item(kNote),
                              header.empty() ? BundleText("IDS_CDW_RCPlainAuth_Header").Text()
                                             : Utf8Text(header).Text(),
                              nullptr, true);
            server_ = std::make_unique<CRtkIconDrawer>(Item(kServerIcon));
            ShowServerImage(*server_, info_);
            if (!known.empty()) {
                SetItemUtf8(Item(kUser), known);
                EnableRtkItem(Item(kUser), false);
                FocusItem(Item(kPassword));
            } else {
                FocusItem(Item(kUser));
            }
            manage_ = ToUtf8(info_.managementURL);
            if (OpensAsLink(manage_))
                Bind(kManage, &UIRCPlainAuthStep::OpenManagement);
            else
                ShowRtkItem(Item(kManage), false);
            SetItemUtf8(Item(kAuthURL), ToUtf8(info_.authServerBase));
            info_icon_ = std::make_unique<CRtkIconDrawer>(Item(kInfoIcon));
            info_icon_->SetBundleImage("C_Info_Xl_N.png", false);
            enroll_ = ToUtf8(info_.enrollmentURL);
            if (!enroll_.empty() && known.empty() && OpensAsLink(enroll_)) {
                StyleBand(Item(kFooter));
                Bind(kEnroll, &UIRCPlainAuthStep::OpenEnrollment);
            } else {
                ShowRtkItem(Item(kEnroll), false);
                ShowRtkItem(Item(kFooter), false);
            }
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            const std::string user = ItemUtf8(Item(kUser));
            osutil::SecretBytes password;
            ReadSecret(Item(kPassword), password);
            if (user.empty() || password.empty()) return Refuse("IDS_CDW_RCPlainAuth_Header");
            TheStep().SetPrincipal(HxUtil::CText(user.c_str()));
            GiveSecret(password, [&](const HxUtil::CText& text) { TheStep().SetPassword(text); });
            return StepReady();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override {
        DropHandlers();
        server_.reset();
        info_icon_.reset();
    }

    void OpenManagement() { OpenLink(manage_); }
    void OpenEnrollment() { OpenLink(enroll_); }

private:
    RC::AuthExtraInfo info_;
    std::string manage_, enroll_;
    std::unique_ptr<CRtkIconDrawer> server_, info_icon_;
};

const char kFinishLayout[] = R"(dialog(margin_width: 0, margin_height: 0)
{
    view(align_children: align_left, width: gPanelWidth - 20)
    {
        static_text(item_id: 'note', alignment: align_fill);
        link_text(item_id: 'erlk', alignment: align_fill);
        gap(height: 15);
        mclv(item_id: 'list', alignment: align_fill, height: gEditTextHeight * 6);
    }
})";

class UIFinishRCCredDiscoveryWorkflowStep
    : public UIWorkflowPage<UIFinishRCCredDiscoveryWorkflowStep, RC::FinishCredentialDiscoveryStep> {
public:
    using UIWorkflowPage::UIWorkflowPage;
    static constexpr const char* kPageSource = kSource;
    const char* getLayoutText() override { return kFinishLayout; }

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            enroll_ = ToUtf8(TheStep().GetEnrollURL());
            if (!TheStep().IsNotEnrolled()) {
                ShowFound();
            } else if (OpensAsLink(enroll_)) {
                Fit(kNote, "IDS_CDW_RC_NotEnrolled_HaveURL");
                SetItemUtf8(Item(kEnroll), Utf8Of(BundleText("IDS_CDW_RC_EnrollmentLink_FirstTime")));
                Bind(kEnroll, &UIFinishRCCredDiscoveryWorkflowStep::OpenEnrollment);
            } else {
                // No page, or one that is no web address: nothing to open.
                Fit(kNote, "IDS_CDW_RC_NotEnrolled_NoURL");
                DropEnrollLink();
            }
            FocusItem(Item(kList));
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    bool validate(CTarvRtkDialog&) override {
        try {
            return StepReady();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }
    void destroyItems(CTarvRtkDialog&) override {
        DropHandlers();
        view_.reset();
    }

    // The enrolment page in the browser; back from it, the server is asked again.
    void OpenEnrollment() {
        if (!gWebLinkHFT.hft) return;
        OpenLink(enroll_);
        Alert("IDS_CDW_RC_WebBrowserOpened");
        {
            CWyCursor busy;
            Fit(kNote, "IDS_CDW_RC_CheckingWithServer");
            ShowRtkItem(Item(kEnroll), false);
            TheStep().Refresh();
        }
        if (!TheStep().IsNotEnrolled()) {
            ShowFound();
            return;
        }
        Fit(kNote, "IDS_CDW_RC_BackFromBrowser_NoLuck");
        SetItemUtf8(Item(kEnroll), Utf8Of(BundleText("IDS_CDW_RC_EnrollmentLink_SecondTime")));
        ShowRtkItem(Item(kEnroll), true);
    }

private:
    // The link goes for good: an empty text gives its room to what lies below, and it is hidden.
    void DropEnrollLink() {
        this->SetItemTextAndFit(Item(kEnroll), CHxText("", TextEncoding::PDFText).Text(), nullptr,
                                true);
        ShowRtkItem(Item(kEnroll), false);
    }
    void ShowFound() {
        Fit(kNote, "IDS_CDW_RC_CredsDownloaded");
        DropEnrollLink();
        view_.reset();
        view_ = CertificateList(Item(kList), TheStep().CertificatesBegin(), TheStep().CertificatesEnd(), certs_);
    }

    std::string enroll_;
    std::vector<HxCrypt::CCert> certs_;
    std::unique_ptr<CRtkCertMCLV> view_;
};

} // namespace

RC::AuthExtraInfo ExtraInfoOf(HxUtil::Workflow& workflow) {
    if (HxAuth::SASLExchange* exchange = HxAuth::SASLExchange::FromCab(workflow))
        if (const RC::AuthExtraInfo* info =
                RC::GetAuthExtraInfo(exchange->Properties(), RC::kAuthExtraInfoKey))
            return *info;
    return RC::AuthExtraInfo();
}

bool HasExtraInfo(HxUtil::Workflow& workflow) {
    HxAuth::SASLExchange* exchange = HxAuth::SASLExchange::FromCab(workflow);
    return exchange && RC::GetAuthExtraInfo(exchange->Properties(), RC::kAuthExtraInfoKey);
}

void GiveSecret(const osutil::SecretBytes& secret,
                const std::function<void(const HxUtil::CText&)>& give) {
    const WipedText wiped(secret);
    // A view of the wiped text: it goes back to its owner however the call ends.
    HxUtil::CText view((*wiped).Text(), false);
    struct GiveBack {
        HxUtil::CText& text;
        ~GiveBack() { (void)text.Detach(); }
    } giveBack{view};
    give(view);
}

std::string KnownPlainUser(HxUtil::Workflow& workflow) {
    HxAuth::SASLExchange* exchange = HxAuth::SASLExchange::FromCab(workflow);
    if (!exchange || !exchange->Properties().KnownKey("principal")) return "";
    const HxUtil::CCab principal = exchange->Properties().GetCab("principal");
    if (!principal.KnownKey("mechanism") || !principal.KnownKey("principal")) return "";
    if (ToUtf8(principal.GetText("mechanism")) != "PLAIN") return "";
    return ToUtf8(principal.GetText("principal"));
}

void ShowServerImage(CRtkIconDrawer& drawer, const RC::AuthExtraInfo& info) {
    TarvRtkIcon picture = nullptr;
    if (info.image.Size() > 0 && ToUtf8(info.imageType) == "PNG")
        picture = QvkHandler::QvkHandlerUtils_ImageFromPNG(info.image);
    if (picture)
        drawer.SetIcon(picture, false);
    else
        drawer.SetBundleImage(kBuiltInImage, false);
}

void StyleBand(TarvRtkItem group) {
    if (group) CNukPane(group).setStyle(kBandStyle);
}

bool OpensAsLink(const std::string& url) {
    HxPKI::URL parsed(url.c_str());
    std::string scheme = parsed.GetScheme().c_str();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return !parsed.GetHost().empty() && (scheme == "http" || scheme == "https" || scheme == "ftp");
}

void OpenLink(const std::string& url) {
    try {
        if (gWebLinkHFT.hft && OpensAsLink(url)) QvkHandler::QvkHandlerWorkflows_OpenURL(url);
    } catch (...) {
        ReportQuietly(__LINE__, kSource);
    }
}

void RecordRecentServerURL(const std::string& url) {
    try {
        // The address without any user name or password typed into it.
        const std::string shown = HxPKI::URL(url.c_str()).GetDisplayText().c_str();
        CQvkHandlerPrefs prefs;
        QvkHandler_AddRecentServerURL(prefs, shown.empty() ? url : shown);
        prefs.Commit(true);
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "remembering the server address");
    }
}

WorkflowPagePtr MakeServerURLPage(HxUtil::Workflow& w, std::unique_ptr<RC::GetNewServerURLStep> s) {
    return std::make_unique<UIGetNewServerURLStep>(w, std::move(s));
}
WorkflowPagePtr MakePlainAuthPage(HxUtil::Workflow& w,
                                  std::unique_ptr<HxAuth::PlainAuthWorkflowStep> s) {
    return std::make_unique<UIRCPlainAuthStep>(w, std::move(s));
}
WorkflowPagePtr MakeRCFinishPage(HxUtil::Workflow& w, std::unique_ptr<RC::FinishCredentialDiscoveryStep> s) {
    return std::make_unique<UIFinishRCCredDiscoveryWorkflowStep>(w, std::move(s));
}

#include "MeetingDialogs.h"

#include "AlertRecord.h"
#include "CCredStore.h"
#include "CResContext.h"
#include "HostedServicesPrefs.h"
#include "IconImages.h"
#include "MeetingServer.h"
#include "NukEventHandlers.h"
#include "NukIconItem.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "StartMeeting.h"
#include "StringTable.h"
#include "TextBytes.h"

#include <HostFrame.h>
#include <HxUtil/Base.h>

#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>
#include <TarvViewDocHFT.h>

#include <cstring>
#include <string>

namespace {

constexpr int32_t kIcon = TarvFourCC("icon"), kMeet = TarvFourCC("meet"), kURL = TarvFourCC("murl"),
                  kLogin = TarvFourCC("muid"), kPassword = TarvFourCC("mpas"), kRemember = TarvFourCC("mrem"),
                  kForgot = TarvFourCC("frgt"), kLearn = TarvFourCC("lrnm"), kCreate = TarvFourCC("crtr");
constexpr int32_t kWelcomeCreate = TarvFourCC("crea"), kWelcomeLogin = TarvFourCC("logi"),
                  kWelcomeLink = TarvFourCC("link"), kWelcomeBuy = TarvFourCC("bnow");
constexpr const char* kIconImage = "A_StartWevraMeeting_CEA.png";
constexpr const char* kMeetImage = "C_Meeting_Lg.png";

namespace I = TarvRtkItemSuite;

CRtkMeetingConfigure* gOpen = nullptr;

TarvUiWindow ParentOf(void* viewerDocument) {
    if (!viewerDocument) return nullptr;
    return HX_HOST_CALL("CRtkMeetingConfigure", HostEntry<TarvUiView::WindowOfDocumentProc>(
                                                     gTarvViewHFT, TarvUiView::kWindowOfDocument)(viewerDocument));
}

// The item's text as a new owned text (empty when the item is missing).
CHxText TextOf(TarvRtkItem item) {
    if (!item) return CHxText();
    return CHxText::Adopt(NewTextFromRtkItem(item));
}

bool IsOn(TarvRtkItem item) {
    return item && SuiteEntry<I::GetBoolProc>(GetRtkItemSuite(), I::kGetBool)(item) != 0;
}
void SetOn(TarvRtkItem item, bool on) {
    if (item) SuiteEntry<I::SetBoolProc>(GetRtkItemSuite(), I::kSetBool)(item, on ? 1 : 0);
}

void ShowMissing(const char* name) {
    ShowWyAlertError(StringTableNumber(name));
}

void AttachPicture(CNukIconItem& holder, TarvRtkItem item, const char* image) {
    if (!item) return;
    if (TarvRtkIcon icon = LoadIconImage(image)) holder.attach(item, icon, false);
}

} // namespace

class CRtkMeetingConfigure::Impl : public CTarvRtkDialogMem {
public:
    Impl(CHxText* url, CHxText* login, CHxText* password, bool simple)
        : CTarvRtkDialogMem("Dialog:MeetingConfigure"), url_(url), login_(login), password_(password),
          simple_(simple ? 1 : 0) {}

    bool Run(void* doc) {
        StRtkResourceContext context;
        const int32_t ended = HX_HOST_CALL(
            "CRtkMeetingConfigure",
            RunModal(false, DialogPluginRef(), ParentOf(doc), simple_ ? "rtkMeetingSimpleLogin" : "rtkMeetingConfigure",
                     simple_ ? 20904 : 20903, 0, 0));
        return ended != 2;
    }

    void CreateItems() override {
        AttachPicture(icon_, ItemByID(kIcon), kIconImage);
        AttachPicture(meet_, ItemByID(kMeet), kMeetImage);
        SyncLockedDownMeetingURL();
        CHxText address = CHxText::Adopt(GetHostedServicesPrefs().GetText(kPrefMeetingURL));
        if (TarvRtkItem u = ItemByID(kURL)) SetRtkItemText(u, address.Text() ? address.Text() : CHxText().Text());
        std::string account = TextBytes(address, TextEncoding::Viewer8Bit);
        std::string login, password;
        if (!account.empty()) {
            char* l = nullptr;
            char* p = nullptr;
            if (GetCredStore().Load(account.c_str(), &l, &p)) {
                login = l ? l : "";
                password = p ? p : "";
            }
            CCredStore::FreeLoaded(l);
            CCredStore::FreeLoaded(p);
        }
        SetBytes(ItemByID(kLogin), login);
        SetBytes(ItemByID(kPassword), password);
        if (!password.empty()) SetOn(ItemByID(kRemember), true);
        Wipe(password);
        handlers_.Add(this, Dialog(), kForgot, kTarvNukEventClick, &Impl::OnForgotPassword);
        handlers_.Add(this, Dialog(), kLearn, kTarvNukEventClick, &Impl::OnLearnMore);
        handlers_.Add(this, Dialog(), kCreate, kTarvNukEventClick, &Impl::OnCreate);
        handlers_.Add(this, Dialog(), kURL, kTarvNukEventChanged, &Impl::OnIdentityChanged);
        handlers_.Add(this, Dialog(), kLogin, kTarvNukEventChanged, &Impl::OnIdentityChanged);
    }
    void DestroyItems() override { handlers_.Clear(); }

    bool Validate() override {
        CHxText address = GetURL();
        if (address.IsEmpty()) {
            ShowMissing("IDS_HS_MISSING_MEETING_URL");
            return false;
        }
        CHxText login = TextOf(ItemByID(kLogin)), password = TextOf(ItemByID(kPassword));
        const bool missing = login.IsEmpty() || password.IsEmpty();
        password.Release(true);
        if (missing) {
            ShowMissing("IDS_HS_MISSING_LOGIN_PASSWORD");
            return false;
        }
        return true;
    }

    void Commit() override {
        CHxText address = GetURL();
        CHxText login = TextOf(ItemByID(kLogin));
        const bool remember = IsOn(ItemByID(kRemember));
        CHxText password = TextOf(ItemByID(kPassword));
        if (!simple_) {
            GetHostedServicesPrefs().PutText(kPrefMeetingURL, address.Text());
            GetHostedServicesPrefs().Commit(true);
            std::string a = TextBytes(address, TextEncoding::Viewer8Bit),
                        l = TextBytes(login, TextEncoding::Viewer8Bit);
            std::string saved =
                remember ? TextBytes(password, TextEncoding::Viewer8Bit) : std::string();
            GetCredStore().Store(a.empty() ? nullptr : a.c_str(), l.c_str(), saved.c_str());
            Wipe(saved);
        }
        CopyOut(url_, address);
        CopyOut(login_, login);
        CopyOut(password_, password);
        password.Release(true);
    }

    CHxText GetURL() {
        if (TarvRtkItem u = ItemByID(kURL)) return TextOf(u);
        return url_ && url_->Text() ? CHxText(url_->Text()) : CHxText();
    }

    void SetAccountFields(const char* url, const char* login) {
        if (login) SetBytes(ItemByID(kLogin), login);
        if (url) SetBytes(ItemByID(kURL), url);
    }

    void OnIdentityChanged() { SetRtkItemUnits(ItemByID(kPassword), u""); }

private:
    static void SetBytes(TarvRtkItem item, const std::string& bytes) {
        if (!item) return;
        CHxText t(bytes.data(), static_cast<int32_t>(bytes.size()), TextEncoding::Viewer8Bit);
        SetRtkItemText(item, t.Text());
        t.Release(true);
    }
    static void CopyOut(CHxText* to, const CHxText& from) {
        if (!to || to->Text() == from.Text()) return;
        *to = from.Text();
    }
    void OnForgotPassword() {
        CHxText address = GetURL();
        if (address.IsEmpty()) {
            ShowMissing("IDS_HS_MISSING_MEETING_URL");
            return;
        }
        CHxText login = TextOf(ItemByID(kLogin)), password = TextOf(ItemByID(kPassword));
        OpenMeetingServerLink(address, login, password, "forgot-password", nullptr);
        password.Release(true);
    }
    void OnLearnMore() { OpenHelpTopic("hosted_help", "&topic=wevrax_learnmore_configure"); }
    void OnCreate() { OpenHelpTopic("hosted_signup", "&svc=vesk_trial"); }

    CHxText* url_;
    CHxText* login_;
    CHxText* password_;
    uint32_t simple_;
    CNukIconItem icon_, meet_;
    CNukEventHandlers<Impl> handlers_;
};

CRtkMeetingConfigure::CRtkMeetingConfigure(CHxText* url, CHxText* login, CHxText* password, bool simpleLogin)
    : impl_(std::make_unique<Impl>(url, login, password, simpleLogin)) {
    gOpen = this;
}

CRtkMeetingConfigure::~CRtkMeetingConfigure() {
    if (gOpen == this) gOpen = nullptr;
}

bool CRtkMeetingConfigure::DoModal(void* viewerDocument) {
    return impl_->Run(viewerDocument);
}

void CRtkMeetingConfigure::SetAccountFields(const char* url, const char* login) {
    impl_->SetAccountFields(url, login);
}

bool UpdateOpenMeetingConfigure(const char* url, const char* login) {
    if (!gOpen) return false;
    gOpen->SetAccountFields(url, login);
    return true;
}

class CRtkMeetingWelcome::Impl : public CTarvRtkDialogMem {
public:
    Impl() : CTarvRtkDialogMem("Dialog:MeetingWelcome") {}

    bool Run(void* doc) {
        StRtkResourceContext context;
        const int32_t ended = HX_HOST_CALL(
            "CRtkMeetingWelcome", RunModal(false, DialogPluginRef(), ParentOf(doc), "rtkMeetingWelcome", 20902, 0, 0));
        return ended == 1;
    }
    void CreateItems() override {
        AttachPicture(icon_, ItemByID(kIcon), kIconImage);
        AttachPicture(meet_, ItemByID(kMeet), kMeetImage);
        handlers_.Add(this, Dialog(), kWelcomeCreate, kTarvNukEventClick, &Impl::OnCreate);
        handlers_.Add(this, Dialog(), kWelcomeLogin, kTarvNukEventClick, &Impl::OnLogin);
        handlers_.Add(this, Dialog(), kWelcomeLink, kTarvNukEventClick, &Impl::OnLearnMore);
        handlers_.Add(this, Dialog(), kWelcomeBuy, kTarvNukEventClick, &Impl::OnBuy);
    }
    void DestroyItems() override { handlers_.Clear(); }
    bool Validate() override { return true; }

private:
    void OnCreate() { OpenHelpTopic("hosted_signup", "&svc=vesk_trial"); }
    void OnLogin() { Cancel(); }
    void OnLearnMore() { OpenHelpTopic("hosted_help", "&topic=wevrax_learnmore_welcome"); }
    void OnBuy() { OpenHelpTopic("hosted_purchase", "&svc=vesk_trial"); }

    CNukIconItem icon_, meet_;
    CNukEventHandlers<Impl> handlers_;
};

CRtkMeetingWelcome::CRtkMeetingWelcome() : impl_(std::make_unique<Impl>()) {}
CRtkMeetingWelcome::~CRtkMeetingWelcome() = default;

bool CRtkMeetingWelcome::DoModal(void* viewerDocument) {
    return impl_->Run(viewerDocument);
}

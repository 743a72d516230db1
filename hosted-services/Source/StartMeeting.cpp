#include "StartMeeting.h"

#include "AggHost.h"
#include "AlertRecord.h"
#include "CAggValue.h"
#include "CCredStore.h"
#include "HostedServicesPrefs.h"
#include "MeetingDialogs.h"
#include "MeetingServer.h"
#include "PluginMain.h"
#include "StartMeeting_miPI.h"
#include "StringTable.h"
#include "TextBytes.h"

#include <TarvCommands.h>
#include <TarvMacSystemHFT.h>

#include <HostFrame.h>
#include <HxUtil/Base.h>

#include <TarvUiAlert.h>
#include <TarvUiViewer.h>

#include <cstring>

namespace {

bool gBusy = false;

// A text's bytes, wiped when it goes.
struct Bytes {
    std::string s;
    Bytes(const CHxText& t, TextEncoding encoding) : s(TextBytes(t, encoding)) {}
    ~Bytes() { Wipe(s); }
    const char* c_str() const { return s.c_str(); }
};

std::string Utf8(const CHxText& t) {
    return Bytes(t, TextEncoding::Utf8).s;
}

CHxText FromUtf8(const char* s) {
    CHxText t;
    if (s) t.SetBytes(s, static_cast<int32_t>(std::strlen(s)), TextEncoding::Utf8);
    return t;
}

bool ModalWindowOpen() {
    return WithHostFrame(
        [] { return HostEntry<TarvUiView::ModalOpenProc>(gTarvViewHFT, TarvUiView::kModalOpen)() != 0; },
        [](uint32_t) { return false; });
}

} // namespace

bool MeetingCommandBusy() {
    return gBusy;
}

extern "C" int32_t MeetingCommand_Work(TarvCommand command) {
    if (gBusy) return kTarvCommandDone;
    gBusy = true;
    struct Clear {
        ~Clear() { gBusy = false; }
    } clear;
    CAlertRecord alert;
    AlertInit(alert);
    AlertSetTitleFromID(alert, StringTableNumber("IDS_MEETS_ACCOUNTCREATECONFIRM_CAPTION"));
    AlertSetMessageFromID(alert, StringTableNumber("IDS_MEETING_ACCOUNTCREATECONFIRM_TARVIX"));
    AlertUseButton(alert, 1);
    AlertUseButton(alert, 2);
    AlertSetIcon(alert, 2);
    const int32_t answer = AlertShow(alert, nullptr);
    AlertRelease(alert);
    if (answer != 1) return kTarvCommandDone;

    TarvCab params = CAgg::host::Call<TarvCabEntry::NewProc>(gHxExtraHFT, TarvCabEntry::kNew);
    CAgg::CValue value;
    std::string userName, url, cs;
    try {
        CAgg::host::Call<TarvCommands::SetCabProc>(gTarvViewUserInterfaceHFT, TarvCommands::kGetParams, command, params);
        CAgg::CValue::FromCab(value, params);
        value.AsStringMap();
        userName = CAgg::CValue::StringTextOrEmpty(value.MapEntry("username").AsString());
        url = CAgg::CValue::StringTextOrEmpty(value.MapEntry("url").AsString());
        cs = CAgg::CValue::StringTextOrEmpty(value.MapEntry("cs").AsString());
        const std::string encoded = FormEncode(cs.c_str());
        RememberMeetingAccount(url.c_str(), userName.c_str());
        if (!UpdateOpenMeetingConfigure(url.c_str(), userName.c_str())) {
            ShowWyAlertError(StringTableNumber("IDS_MEETS_ACCOUNTCREATESUCCESS"));
            if (!ModalWindowOpen()) StartMeeting();
        }
        WriteMeetingShortcut(encoded);
    } catch (...) {
        CAgg::host::Call<TarvCabEntry::DestroyProc>(gHxExtraHFT, TarvCabEntry::kDestroy, params);
        throw;
    }
    CAgg::host::Call<TarvCabEntry::DestroyProc>(gHxExtraHFT, TarvCabEntry::kDestroy, params);
    return kTarvCommandDone;
}

void RememberMeetingAccount(const char* url, const char* userName) {
    CHxText text(url ? url : "", static_cast<int32_t>(url ? std::strlen(url) : 0),
                 TextEncoding::Viewer8Bit);
    CHostedServicesPrefs& prefs = GetHostedServicesPrefs();
    if (text.IsEmpty())
        prefs.PutText(kPrefMeetingURL, nullptr);
    else
        prefs.PutText(kPrefMeetingURL, text.Text());
    prefs.Commit(true);
    GetCredStore().Store(url, userName, nullptr);
}

void StartMeeting() {
    GetHostedServicesPrefs();
    SyncLockedDownMeetingURL();
    CHxText address = CHxText::Adopt(GetHostedServicesPrefs().GetText(kPrefMeetingURL));
    if (address.Text() && !address.IsEmpty()) {
        StartMeetingWithStoredAccount(nullptr);
        return;
    }
    {
        CRtkMeetingWelcome welcome;
        if (welcome.DoModal(nullptr)) return;
    }
    CHxText url, login, password;
    CRtkMeetingConfigure configure(&url, &login, &password, false);
    if (configure.DoModal(nullptr)) {
        std::string typed = Utf8(password);
        StartMeetingWithStoredAccount(typed.c_str());
        std::fill(typed.begin(), typed.end(), '\0');
    }
    password.Release(true);
}

void StartMeetingWithStoredAccount(const char* password) {
    CHxText address = CHxText::Adopt(GetHostedServicesPrefs().GetText(kPrefMeetingURL));
    if (!address.Text()) address = CHxText();
    Bytes key(address, TextEncoding::Viewer8Bit);
    char* storedLogin = nullptr;
    char* storedPassword = nullptr;
    GetCredStore().Load(key.s.empty() ? nullptr : key.c_str(), &storedLogin, &storedPassword);
    CHxText login(storedLogin ? storedLogin : "",
                  static_cast<int32_t>(storedLogin ? std::strlen(storedLogin) : 0),
                  TextEncoding::Viewer8Bit);
    CHxText secret =
        password ? FromUtf8(password)
                 : CHxText(storedPassword ? storedPassword : "",
                           static_cast<int32_t>(storedPassword ? std::strlen(storedPassword) : 0),
                           TextEncoding::Viewer8Bit);
    CCredStore::FreeLoaded(storedLogin);
    CCredStore::FreeLoaded(storedPassword);
    LoginAndOpenMeeting(address, login, secret, false, nullptr);
    secret.Release(true);
}

bool LoginAndOpenMeeting(CHxText& url, CHxText& login, CHxText& password, bool simpleLogin, const char* target) {
    std::string session;
    int32_t code = -1;
    bool connected = false;
    if (!login.IsEmpty() && !password.IsEmpty()) connected = MeetingServer_Connect(login, password, url, session, &code);
    if (!connected) {
        CRtkMeetingConfigure configure(&url, &login, &password, simpleLogin);
        while (!connected) {
            if (!configure.DoModal(nullptr)) return false;
            session.clear();
            connected = MeetingServer_Connect(login, password, url, session, &code);
        }
    }
    std::string page = target && *target && code != kMeetingExpired ? std::string(target) : Utf8(url);
    page += page.find('?') == std::string::npos ? "?session=" : "&session=";
    page += session;
    OpenURLInBrowser(page.c_str());
    return true;
}

bool MeetingServer_Connect(const CHxText& login, const CHxText& password, const CHxText& url, std::string& session,
                           int32_t* code) {
    const std::string address = Utf8(url);
    std::string accountId, serverBase, meetingPath;
    int32_t result = MeetingServer_Request(address, "/api/xml?action=common-info&", accountId, session, serverBase,
                                           meetingPath, nullptr);
    if (result == kMeetingOK)
        result = MeetingServer_LoginStep(url, login, password, serverBase, meetingPath, accountId, session);
    else if (result >= 1 && result <= 3)
        ReportMeetingServerError(result);
    if (code) *code = result;
    return result == kMeetingOK || result == kMeetingExpired;
}

int32_t MeetingServer_LoginStep(const CHxText& url, const CHxText& login, const CHxText& password,
                                const std::string& serverBase, const std::string& meetingPath,
                                const std::string& accountId, std::string&) {
    const std::string address = Utf8(url);
    Bytes name(login, TextEncoding::Utf8), secret(password, TextEncoding::Utf8);
    const int32_t code = MeetingServer_Login(address, name.c_str(), secret.c_str(), serverBase, meetingPath,
                                             accountId.c_str(), true);
    if (code == kMeetingRefused) ReportMeetingServerError(code);
    return code;
}

void OpenMeetingServerLink(const CHxText& url, const CHxText& login, const CHxText& password, const char* linkName,
                           const char* fallbackLinkName) {
    const std::string address = Utf8(url);
    std::string accountId, cookie, base, path, link;
    bool needsLogin = false;
    int32_t code = MeetingServer_CommonInfo(address, linkName, accountId, cookie, base, path, link, &needsLogin);
    if (fallbackLinkName && (code == kMeetingNoStatus || code == kMeetingNoLink))
        code = MeetingServer_CommonInfo(address, fallbackLinkName, accountId, cookie, base, path, link, &needsLogin);
    CHxText u(url.Text()), l(login.Text()), p(password.Text());
    if (code == kMeetingOK) {
        if (needsLogin)
            LoginAndOpenMeeting(u, l, p, true, link.c_str());
        else
            OpenURLInBrowser(link.c_str());
    } else if (code == kMeetingNoLink) {
        if (linkName && !std::strcmp(linkName, "forgot-password"))
            OpenURLInBrowser(address.c_str());
        else
            LoginAndOpenMeeting(u, l, p, true, address.c_str());
    } else {
        ReportMeetingServerError(code);
    }
    p.Release(true);
}

std::string MeetingShortcutAddress(const std::string& csValue) {
    std::string address;
    MakeHelpTopicURL(address, "hosted_startmeeting", ("&sci=" + csValue).c_str());
    return address;
}

void WriteMeetingShortcut(const std::string& csValue) {
    if (csValue.empty()) return;
    CHxText name(static_cast<uint16_t>(StringTableNumber("IDS_MEETS_DESKTOPSHORTCUT_FILENAME")));
    std::string fileName = Utf8(name).substr(0, 255) + ".webloc";
    WriteWeblocFile(fileName, MeetingShortcutAddress(csValue));
}

void WriteWeblocFile(const std::string& fileName, const std::string& address) {
    // Every failure leaves the desktop as it was and tells the user nothing.
    WithHostFrame(
        [&] {
            int32_t version = 0;
            if (HostEntry<TarvMacSystem::GestaltProc>(gMacintoshHFT, TarvMacSystem::kGestalt)(
                    kTarvGestaltSystemVersion, &version) == kTarvSysNoErr &&
                version <= 0x103F)
                return;
            char* desktop = nullptr;
            if (HostEntry<TarvMacSystem::FindFolderProc>(gMacintoshHFT, TarvMacSystem::kFindFolder)(
                    kTarvUserDomain, kTarvDesktopFolderType, 0, &desktop) != kTarvSysNoErr)
                return;
            char* source = HostEntry<TarvMacSystem::BundleCopyResourcePathProc>(
                gMacintoshHFT, TarvMacSystem::kBundleCopyResourcePath)(gPluginBundle, "template", "webloc", "webloc");
            if (source)
                HostEntry<TarvMacSystem::WriteURLShortcutProc>(gMacintoshHFT, TarvMacSystem::kWriteURLShortcut)(
                    source, desktop, fileName.c_str(), address.data(), static_cast<int32_t>(address.size()));
            HxUtil::HostFree(source);
            HxUtil::HostFree(desktop);
        },
        [](uint32_t) {});
}

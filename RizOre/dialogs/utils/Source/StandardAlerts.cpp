// The plug-in's standard alerts and the enrollment web page.
#include <RizOreDialogs/DialogUtils.h>

#include "AlertRecord.h"
#include "CUtil.h"
#include "StringTable.h"
#include "TextForms.h"
#include "WyAlert.h"

#include <HostAccess.h>
#include <HostFrame.h>
#include <TarvWebLinkHFT.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>

namespace {

constexpr const char* kSource = "DialogUtils";
constexpr int32_t kNoteIcon = 1;
constexpr int32_t kWarningIcon = 2;
constexpr uint16_t kOKCancel = 2;

// An alert record released on every way out.
using AlertHolder = std::unique_ptr<CAlertRecord, void (*)(CAlertRecord*)>;

// The owner's alert with an icon, the message (borrowed) and button 1.
AlertHolder OwnedAlert(const CAlertOwner& owner, int32_t icon, TarvText message) {
    // The deleter releases the record's contents before freeing the record itself, also when
    // showing the alert throws.
    AlertHolder a(new CAlertRecord, [](CAlertRecord* r) {
        AlertRelease(*r);
        delete r;
    });
    AlertInit(*a);
    AlertSetIcon(*a, icon);
    if (owner.title) AlertSetTitle(*a, owner.title, false);
    // The message stays the caller's (false), so it must outlive the showing of the alert, not
    // just this call.
    AlertSetMessage(*a, message, false);
    AlertUseButton(*a, 1);
    return a;
}

void ShowNote(const CAlertOwner& owner, TarvText message) {
    // The temporary holder lives to the end of the full expression, so the record is released only
    // after AlertShow has returned.
    AlertShow(*OwnedAlert(owner, kNoteIcon, message), owner.parent);
}

CHxText StringText(const char* name) {
    return CHxText(static_cast<uint16_t>(StringTableNumber(name)));
}

} // namespace

void ShowNoteAlert(const CAlertOwner& owner, int32_t stringID) {
    // This local keeps the text alive while the alert, which only borrows it, is on screen.
    CHxText message(static_cast<uint16_t>(stringID));
    ShowNote(owner, message.Text());
}

void ShowNoteAlert(const CAlertOwner& owner, const char* messageName) {
    ShowNoteAlert(owner, StringTableNumber(messageName));
}

void ShowNoteAlertWithText(const CAlertOwner& owner, TarvText message) {
    ShowNote(owner, message);
}

void ShowNoteAlertText(const CAlertOwner& owner, TarvText message) {
    ShowNoteAlertWithText(owner, message);
}

void ShowNoteAlertString(const CAlertOwner& owner, const char* message) {
    CHxText text(message, TextEncoding::PDFText);
    ShowNoteAlertWithText(owner, text.Text());
}

void ShowWarningAlert(const CAlertOwner& owner, TarvText message, const char* key) {
    std::string fullKey;
    if (key) {
        // The prefix "RizOre" and the key "expired" give "RizOre:expired"; a null prefix gives
        // ":expired".
        fullKey = std::string(owner.prefPrefix ? owner.prefPrefix : "") + ":" + key;
        // A nonzero stored answer means the user has suppressed this warning, so the function
        // returns before any alert is built.
        if (HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::ReadAnswerProc>(
                                      gTarvViewHFT, TarvUiAlert::kReadAnswer)(fullKey.c_str())) != 0)
            return;
    }
    AlertHolder alert = OwnedAlert(owner, kWarningIcon, message);
    AlertUseButton(*alert, 2);
    alert->rec.buttonSet = kOKCancel;
    if (key) AlertUseCheckBox(*alert, false);
    const int32_t pressed = AlertShow(*alert, owner.parent);
    // The answer is stored only for OK with the box ticked. Cancel with a ticked box stores
    // nothing, and the warning comes back next time.
    if (pressed == 1 && key && AlertCheckBoxValue(*alert))
        HX_HOST_CALL(kSource, HostEntry<TarvUiAlert::StoreAnswerProc>(
                                  gTarvViewHFT, TarvUiAlert::kStoreAnswer)(fullKey.c_str(), 1));
}

// Behaves exactly as ShowWarningAlert: the warning appears on each call until the user ticks the
// box and presses OK, and with a null key it cannot be suppressed.
void ShowWarningAlertOnce(const CAlertOwner& owner, TarvText message, const char* key) {
    ShowWarningAlert(owner, message, key);
}

int32_t ShowConsoleAlert(int32_t icon, uint16_t buttonSet, TarvText message) {
    CWyAlert alert;
    return alert.Show(icon, buttonSet, message, nullptr, nullptr, nullptr, 0);
}

bool ConfirmAlert(TarvText message) {
    return ShowConsoleAlert(kWarningIcon, kOKCancel, message) == 1;
}

bool OpenEnrollmentPage(const CAlertOwner& owner, const char* given) {
    std::string url = given ? given : "";
    if (url.empty()) url = Utf8OfText(StringText("IDS_URL_MARKETING_CertEnroll").Text());
    // The page is tried only with the web-link table present, a URL that is not empty and no file
    // URL. A failed test skips the open and falls through to the explanation below.
    if (gWebLinkHFT.hft && !url.empty() && !CUtil::IsFileURL(CHxText(url.c_str(), TextEncoding::PDFText).Text())) {
        const TarvWebLinkOptions options{sizeof(TarvWebLinkOptions), "_blank"};
        CHxText empty("", TextEncoding::PDFText);
        // A nonzero answer counts as opened; zero goes on to the same explanation as a URL that
        // was not tried.
        if (HX_HOST_CALL(kSource, HostEntry<TarvWebLink::OpenURLProc>(gWebLinkHFT,
                                                                      TarvWebLink::kOpenURL)(
                                      owner.document, url.c_str(), empty.Text(), &options)) != 0)
            return true;
    }
    // The alert reads as the explanation, a line break and the URL, which is the plug-in's own
    // page when the caller gave none.
    CHxText explained = StringText("IDS_CAEnrollmentErr");
    explained.Append("\r");
    CHxText address = FromUtf8(url);
    explained.Append(address.Text());
    ShowNoteAlertText(owner, explained.Text());
    return false;
}

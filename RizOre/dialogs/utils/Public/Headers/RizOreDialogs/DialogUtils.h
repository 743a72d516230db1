// Small operations many subsystems call: where the user's security data lives (now and in
// earlier layouts), digital-ID file names, the standard alerts, the enrollment web page, key-usage
// texts and the basic certificate profile test.
#pragma once
#include <CHxPathName.h>
#include <CHxText.h>
#include <IDFileNames.h>
#include <SecurityFolders.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>

#include <TarvTextHFT.h>
#include <TarvUiViewer.h>

#include <cstdint>

// Where an alert appears: the parent window, an optional title and the preference prefix under
// which suppressed warnings are remembered.
struct CAlertOwner {
    TarvUiWindow parent = nullptr;
    void* document = nullptr;          // the viewer document a web page is opened for, or null
    TarvText title = nullptr;          // borrowed; null: the host's title
    const char* prefPrefix = "RizOre"; // the suppression key is "<prefix>:<key>"
};

// Alerts.  Note alerts show the note icon and the host's default button.
void ShowNoteAlert(const CAlertOwner& owner, const char* messageName);
void ShowNoteAlert(const CAlertOwner& owner, int32_t stringID);
void ShowNoteAlertWithText(const CAlertOwner& owner, TarvText message);
void ShowNoteAlertText(const CAlertOwner& owner, TarvText message);
void ShowNoteAlertString(const CAlertOwner& owner, const char* message); // 8-bit, not a name
// A warning with OK and Cancel.  With a key it offers a do-not-show-again box: a ticked box
// with OK suppresses it under the key, and a suppressed warning is not shown at all.
void ShowWarningAlert(const CAlertOwner& owner, TarvText message, const char* key);
void ShowWarningAlertOnce(const CAlertOwner& owner, TarvText message, const char* key);
// An alert with that icon and button set (TarvUiAlert.h); answers the button as CWyAlert maps it.
int32_t ShowConsoleAlert(int32_t icon, uint16_t buttonSet, TarvText message);
// A question with two buttons: true for the first.
bool ConfirmAlert(TarvText message);

// Opens a certificate-enrollment page in a new browser window; an empty URL means the plug-in's
// own enrollment page.  File URLs are never opened: they, and a failure to open, are explained
// with the URL.  True when the page was opened.
bool OpenEnrollmentPage(const CAlertOwner& owner, const char* url);

// The names of the certificate's key usages in RFC 5280 order, joined by the separator string;
// "IDS_KeyUsage_none" without a key-usage extension.
void BuildKeyUsageText(const HxCrypt::CCert& certificate, CHxText& text);
// A key of at most 1024 bits, no e-mail attribute in the subject or issuer, and alternative
// names without otherName, x400Address or ediPartyName entries.  False on any failure.
bool IsBasicProfileCertificate(const HxCrypt::CCert& certificate);
// The e-mail-address attribute (1.2.840.113549.1.9.1) of a name, empty when absent.
HxUtil::CText GetEmailAttributeText(const HxCrypt::CCertName& name);

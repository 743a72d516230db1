/*
 * Carries text, alerts and address-book access between the trusted-identity dialogs and the host.
 * Strings named in the string table are resolved to numbers and then to texts or alerts, and UTF-8
 * is converted on its way into an item. BookHold pairs taking the global's address book with
 * giving it back, so callers test its book for null and use entries while the hold lives.
 */
#include "TrustedCommon.h"

#include "AlertRecord.h"
#include "CaughtFailure.h"
#include "Errors.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOre/State/CRizOreGlobal.h>

#include <HxUtil/Time.h>
#include <Jq_MemImpl.h>
#include <Jq_TimeDate.h>


namespace trusted {

CHxText Text(const std::string& utf8) {
    return FromUtf8(utf8);
}

int32_t StringNumber(const char* name) {
    return StringTableNumber(name);
}

CHxText Named(const char* name) {
    return CHxText(static_cast<uint16_t>(StringTableNumber(name)));
}

// Packs the characters with the first in the highest byte: "Plcy" becomes 0x506C6379. Four
// characters are read without a length check, so id must have at least that many.
int32_t ItemID(const char* id) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | static_cast<unsigned char>(id[i]);
    return static_cast<int32_t>(v);
}

CHxText ItemText(TarvRtkItem item) {
    const std::u16string units = GetRtkItemUnits(item);
    if (units.empty()) return CHxText();
    // The length is given in bytes, two for each UTF-16 unit.
    return CHxText(reinterpret_cast<const uint16_t*>(units.data()),
                   static_cast<int32_t>(units.size() * 2), static_cast<int16_t>(1));
}

void SetItemText(TarvRtkItem item, const CHxText& text) {
    // EnsureText runs on a copy, so the caller's text is left as it was.
    CHxText copy(text);
    copy.EnsureText();
    SetRtkItemText(item, copy.Text());
}

void SetItemText(TarvRtkItem item, const std::string& utf8) {
    SetItemText(item, Text(utf8));
}

std::string ExpiryText(const HxCrypt::CCert& cert, int32_t style) {
    HxUtil::CTime end = cert.getNotAfter();
    // A missing end date or a failed format gives an empty string. The formatted text is copied
    // into out before it is freed.
    char* text = end.Date() ? end.Date()->Format(style) : nullptr;
    std::string out = text ? text : "";
    if (text) Jq_MemFree(text);
    return out;
}

void Internal(const char* source, int32_t line) {
    throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrInternal")), source, line);
}

void ShowMessage(const CHxText& message, int32_t icon) {
    CHxText copy(message);
    copy.EnsureText();
    QuickOKAlert(nullptr, copy.Text(), nullptr, icon, 0, false);
}

int32_t ShowAndRelease(CAlertRecord& alert) {
    return AlertShowAndRelease(alert, nullptr);
}

void ShowStringAlert(int32_t title, int32_t message, int32_t icon, int32_t button) {
    CAlertRecord alert;
    AlertInit(alert);
    AlertSetIcon(alert, icon);
    if (title) AlertSetTitleFromID(alert, title);
    AlertSetMessageFromID(alert, message);
    AlertUseButton(alert, 1);
    if (button) AlertSetButtonLabelFromID(alert, 1, button);
    ShowAndRelease(alert);
}

BookHold::BookHold() {
    CRizOreGlobal* global = GetRizOreGlobal();
    IQvkAddressBook* held = global ? global->GetAddressBook() : nullptr;
    book = dynamic_cast<Book*>(held);
    // A held book of another type is given back at once: book is null then, and the destructor
    // would skip the release.
    if (held && !book) global->ReleaseAddressBook();
}

BookHold::~BookHold() {
    if (!book) return;
    // An exception leaving a destructor would end the program, so a failed release is logged
    // instead.
    try {
        if (CRizOreGlobal* global = RizOreGlobalIfMade()) global->ReleaseAddressBook();
    } catch (...) {
        LogCaughtFailure("Trusted", __LINE__, "releasing the address book");
    }
}

bool IsIdentityCertificate(const Book::ABE& entry) {
    // The type is tested first, so the entry is read as a certificate only when it is one. A trust
    // of 0x22 passes, 0x02 does not.
    return entry.GetType() == Book::kCertificate &&
           (Book::Certificate(entry).GetTrust() & 0x20) != 0;
}

HxCrypt::CCert CertificateOf(const Book::ABE& entry) {
    return HxCrypt::CCert(Book::Certificate(entry).GetCert());
}

} // namespace trusted

// What the trusted-identity dialogs share: texts in and out of items, the string table by
// name, one hold on the layer's address book, certificate texts and the alerts they show.
#pragma once
#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "AlertRecord.h"
#include "CHxText.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Text.h>

#include <TarvDialogRtk.h>

#include <cstdint>
#include <string>

namespace trusted {

using Book = CQvkAddressBook;

CHxText Text(const std::string& utf8);
int32_t StringNumber(const char* name);
CHxText Named(const char* name);

// The item ID of four characters.
int32_t ItemID(const char* id);
// An item's text as the user left it, and a text put into an item.
CHxText ItemText(TarvRtkItem item);
void SetItemText(TarvRtkItem item, const CHxText& text);
void SetItemText(TarvRtkItem item, const std::string& utf8);

// The end of the certificate's validity as the host's date service writes it in style.
std::string ExpiryText(const HxCrypt::CCert& cert, int32_t style);

// general_error IDS_ErrInternal at the source and line.
[[noreturn]] void Internal(const char* source, int32_t line);

// One alert with one button and the message.
void ShowMessage(const CHxText& message, int32_t icon);
// Shows the alert and releases it on every way out; the button pressed.
int32_t ShowAndRelease(CAlertRecord& alert);
// A one-button alert of string numbers (title 0: the host's, button 0: its default label).
void ShowStringAlert(int32_t title, int32_t message, int32_t icon, int32_t button);

// One hold on the signature layer's address book, given back on every way out; book is null
// when none can be had.
class BookHold {
public:
    BookHold();
    ~BookHold();
    BookHold(const BookHold&) = delete;
    BookHold& operator=(const BookHold&) = delete;
    Book* book = nullptr;
};

// Whether the entry is a certificate trusted as an identity (trust bit 0x20).
bool IsIdentityCertificate(const Book::ABE& entry);
// The entry's certificate, decoded.
HxCrypt::CCert CertificateOf(const Book::ABE& entry);

} // namespace trusted

// The address book as the directory borrows it: one hold for the length of a request, and the
// texts of certificates and entries in UTF-8.
#pragma once
#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "CHxCab.h"
#include "CHxText.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Text.h>

#include <string>

// One hold of the layer's address book, given back at the end of the scope; Book() is null
// when the layer or its book cannot be had.
class CNzbBorrowedBook {
public:
    CNzbBorrowedBook();
    ~CNzbBorrowedBook();
    CNzbBorrowedBook(const CNzbBorrowedBook&) = delete;
    CNzbBorrowedBook& operator=(const CNzbBorrowedBook&) = delete;
    CQvkAddressBook* Book() const { return book_; }

private:
    CRizOreGlobal* global_ = nullptr;
    IQvkAddressBook* held_ = nullptr;
    CQvkAddressBook* book_ = nullptr;
};

std::string NzbUtf8(const CHxText& text);
std::string NzbUtf8(const HxUtil::IConstText& text);
CHxText NzbText(const std::string& utf8);
// The common name of the subject, else the subject's whole name.
std::string NzbCertDisplayName(const HxCrypt::CCert& cert);
std::string NzbCertEmail(const HxCrypt::CCert& cert);

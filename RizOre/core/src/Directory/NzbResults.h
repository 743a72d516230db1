// Directory search results: a cabinet of results under "0", "1", ... in the order appended,
// each with "fullName", "email", "defaultEncryptCert" and "certificates".
#pragma once
#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "CHxCab.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/ConstMem.h>

#include <string>

// A contact: name and e-mail always, its default encryption certificate when that resolves,
// and every certificate of it that resolves, numbered without gaps.
void AppendContactResult(CHxCab& results, const CQvkAddressBook& book,
                         const CQvkAddressBook::Contact& contact);
// A certificate entry: name and e-mail when not empty, its DER under "0".
void AppendAddressBookCertResult(CHxCab& results, const CQvkAddressBook::Certificate& cert);
// DER bytes: the display name and the DER; empty bytes fail with IDS_ErrInternal.
void AppendCertResult(CHxCab& results, const HxUtil::IConstMem& der);

// Whether the pattern occurs in one of the subject's commonName, name, givenName, surname and
// initials (UTF-8 bytes, case kept).
bool CertNameMatches(const HxCrypt::CCert& cert, const std::string& pattern);
// An empty pattern matches everything; an empty field never matches a non-empty pattern.
bool NzbFieldMatches(const std::string& field, const std::string& pattern);

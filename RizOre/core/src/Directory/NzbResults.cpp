/*
 * Builds directory search results and matches search patterns against names. Each append function
 * fills a fresh cabinet with texts and certificates, then hands it to the results under the next
 * number, so a failure while filling it leaves the results as they were.
 */
#include "NzbResults.h"
#include "NzbBook.h"

#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/Algorithms/OIDRows.h>

#include <TarvCabHFT.h>

namespace {

using Book = CQvkAddressBook;

// The key count serves as the next index: with "0" to "2" present it gives "3". This holds only
// while the cabinet has no other keys and none is removed.
std::string NextKey(const CHxCab& results) {
    return std::to_string(results.NumKeys());
}

void PutResult(CHxCab& results, CHxCab& result) {
    results.PutCab(NextKey(results).c_str(), result.Handover()); // the results own it now
}

// With no certificates an empty cabinet is still made, so a result has its "certificates" key
// either way.
void PutCerts(CHxCab& result, CHxCab& certs) {
    certs.EnsureCab();
    result.PutCab("certificates", certs.Handover());
}

// The cabinet wrapper drops empty texts; a result's name and e-mail stay, empty or not.
void PutTextIf(CHxCab& cab, const char* key, const std::string& utf8, bool always) {
    if (!utf8.empty()) return cab.PutText(key, NzbText(utf8).Text());
    if (!always) return;
    CHxText empty = NzbText(utf8);
    empty.EnsureText();
    // The host call below takes the raw cabinet, which may not exist yet when this is the first
    // entry put.
    cab.EnsureCab();
    TarvText given = empty.Text();
    HX_HOST_CALL("NzbResults", HostEntry<TarvCabEntry::PutTextProc>(
                                   gHxExtraHFT, TarvCabEntry::kPutText)(cab.Cab(), key, given));
    // Given up only after the put has succeeded; if the call throws, the text still belongs to
    // this function and is released here.
    static_cast<void>(empty.Handover()); // the cabinet's now
}

// The certificate entry of id, or null when id names no certificate.
std::unique_ptr<Book::Certificate> CertificateOf(const Book& book, int32_t id) {
    std::unique_ptr<Book::ABE> e = book.GetEntry(id);
    if (!e || e->GetType() != Book::kCertificate) return nullptr;
    return std::make_unique<Book::Certificate>(*e);
}

} // namespace

void AppendContactResult(CHxCab& results, const Book& book, const Book::Contact& contact) {
    CHxCab result;
    PutTextIf(result, "fullName", NzbUtf8(contact.GetName()), true);
    PutTextIf(result, "email", NzbUtf8(contact.GetEMail()), true);
    // An id of 0, or one that doesn't resolve to a certificate, leaves the key out.
    if (int32_t encrypt = contact.GetEncrypt())
        if (auto c = CertificateOf(book, encrypt))
            result.PutBinary("defaultEncryptCert", c->GetCert());
    CHxCab certs;
    Book::IDList ids;
    contact.GetCerts(ids);
    // Numbered by what is already stored, not by position: of ids 7, 8 and 9 with 8 unresolved, 7
    // becomes "0" and 9 becomes "1".
    for (int32_t id : ids)
        if (auto c = CertificateOf(book, id))
            certs.PutBinary(std::to_string(certs.NumKeys()).c_str(), c->GetCert());
    PutCerts(result, certs);
    PutResult(results, result);
}

void AppendAddressBookCertResult(CHxCab& results, const Book::Certificate& entry) {
    const HxUtil::CMemBlob der = entry.GetCert();
    const HxCrypt::CCert cert(der);
    CHxCab result;
    PutTextIf(result, "fullName", NzbCertDisplayName(cert), false);
    PutTextIf(result, "email", NzbCertEmail(cert), false);
    CHxCab certs;
    certs.PutBinary("0", der);
    PutCerts(result, certs);
    PutResult(results, result);
}

void AppendCertResult(CHxCab& results, const HxUtil::IConstMem& der) {
    // Checked before parsing, so empty input gets this error instead of whatever the parser would
    // raise.
    if (der.Size() == 0)
        throw general_error(static_cast<uint32_t>(StringTableNumber("IDS_ErrInternal")),
                            "NzbResults", __LINE__);
    const HxCrypt::CCert cert(der);
    CHxCab result;
    PutTextIf(result, "fullName", NzbCertDisplayName(cert), true);
    CHxCab certs;
    certs.PutBinary("0", der);
    PutCerts(result, certs);
    PutResult(results, result);
}

bool NzbFieldMatches(const std::string& field, const std::string& pattern) {
    if (pattern.empty()) return true;
    // A plain substring test: "ann" is found in "Joanna" but not in "Ann".
    return !field.empty() && field.find(pattern) != std::string::npos;
}

bool CertNameMatches(const HxCrypt::CCert& cert, const std::string& pattern) {
    using namespace HxCrypt::OIDRow;
    const HxCrypt::CCertName subject = cert.getSubject();
    // Each attribute is tested on its own, so a pattern that spans given name and surname matches
    // only if a single attribute holds all of it.
    for (uint32_t row : {kCommonName, kName, kGivenName, kSurname, kInitials})
        if (NzbFieldMatches(NzbUtf8(subject.getAttributeText(HxCrypt::COID(row))), pattern))
            return true;
    return false;
}

// Shared by the user data file's and the address book's tests: files of raw objects written
// here (so a damaged or odd file is what the test says), certificates made by openssl, the
// pikepdf reader, and a look at the book's indexes.
#pragma once
#include "SigTestSupport.h"

#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "CHxPathName.h"

#include <HxUtil/MemBlob.h>

#include <string>
#include <vector>

namespace booktest {

// The header line, objects 1 to n ("<< ... >>" bodies), a cross-reference table and a trailer
// whose root is object 1.
std::string RawFile(const std::string& header, const std::vector<std::string>& objects);
// A user data file whose root holds the given Qvk dictionary body.
std::string UserFile(const std::string& qvk);
// A user data file with the book's root dictionary body inside its User dictionary.
std::string BookFile(const std::string& book, int32_t version = 0x10001);

CHxPathName PathOf(const std::string& path);
HxUtil::CMemBlob Blob(const std::string& bytes);
std::string Bytes(const HxUtil::IConstMem& blob);
CHxText Text(const char* utf8);
std::string Utf8(const CHxText& text);

// A self-signed certificate from openssl req -x509 (RSA of bits), DER.
std::string MakeCert(const std::string& folder, const std::string& cn, int bits = 1024);

// Runs the python3 (with pikepdf) script over the arguments; its output, status in *status.
std::string Python(const std::string& folder, const std::string& script,
                   const std::vector<std::string>& args, int* status);

} // namespace booktest

// The tests' look at the indexes of a book.
struct AddressBookProbe {
    // Makes the digest of fake find the entry id (as a colliding digest would).
    static void AliasDigest(CQvkAddressBook& book, const std::string& fake, int32_t id);
    static size_t Digests(const CQvkAddressBook& book);
};

// One person or entity found in a directory or named by a script as a recipient: names, an
// e-mail address and certificates, held as a user entity cabinet ("firstName", "lastName",
// "fullName", "email", "certificates": DER under "0", "1", ..., "defaultEncryptCert": DER).
// Display values and the encryption certificate are worked out on first use and kept for the
// life of the shared implementation (copies of a handle share it).
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "StructBuilder.h"

#include "HxCrypt/Certificates/Cert.h"
#include "HxUtil/PImpl.h"

#include <memory>

class CDirectorySearchResultImpl;

class CDirectorySearchResult {
public:
    // Known by one certificate: {"certificates": {"0": its DER}}.
    explicit CDirectorySearchResult(const HxCrypt::CCert& cert);
    // A copy of the entity cabinet.
    explicit CDirectorySearchResult(const CHxCab& entity);
    // The names, e-mail and certificates read from any structure.
    explicit CDirectorySearchResult(StructureParser::CMap& source);
    CDirectorySearchResult(const CDirectorySearchResult& other); // shares the implementation
    CDirectorySearchResult& operator=(const CDirectorySearchResult& other);
    ~CDirectorySearchResult();

    // Null when the key is absent.
    const CHxText* getFirstName() const;
    const CHxText* getLastName() const;
    // "fullName", else the subject common name of "defaultEncryptCert", else of the first of
    // "certificates" that has one; empty when none.
    const CHxText& getFullName() const;
    // The same order with "email" and the subjects' e-mail addresses.
    const CHxText& getEmail() const;
    // A new copy of the chosen encryption certificate, or null with the reason copied into
    // reason (when given).
    std::unique_ptr<HxCrypt::CCert> getEncryptionCert(CHxText* reason = nullptr) const;
    // The entity through a structure builder (only the keys above); the caller owns the map.
    StructureBuilder::Map* toStructure(StructureBuilder::Builder& builder) const;
    const CHxCab& entity() const;

private:
    HxUtil::COWPImpl<CDirectorySearchResultImpl> impl_;
};

// Contacts and certificates entering the address book: the import contacts made from each
// source, and the merge of each contact with its rules for duplicates, certification
// authorities, trust and policies, written to an import log.
#pragma once
#include "RizOre/CImportContact.h"
#include "RizOre/Directory/ContactImport.h"

#include "CHxCab.h"
#include "CHxText.h"

#include <HxUtil/MemBlob.h>

#include <memory>
#include <vector>


// One import contact per sub-cabinet of an FDF contacts cabinet.
void ImportFDFContacts(const CHxCab& contacts, bool keepTrust, ImportContacts& out);
// The certificates of a signature: the signer with its inherited trust and 0x20, the others 0.
void ContactsFromCertCab(const CHxCab& cabinet, ImportContacts& out);
// An empty name from the first certificate's common name (else "IDS_NOT_AVAILABLE"), an empty
// e-mail from its subject's emailAddress.
void CompleteImportContact(CImportContact& contact);
// The trust the book gives the certificate's chain (without 0x40); 0 without a chain.
int32_t InheritedCertTrust(const HxUtil::IConstMem& cert, const CHxCab& further);
// The certificates of a CMS SignedData, none for another content type.
std::vector<HxUtil::CMemBlob> CertsFromCMS(const HxUtil::IConstMem& der);

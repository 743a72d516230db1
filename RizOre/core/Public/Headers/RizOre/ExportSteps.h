// Steps of a certificate export that the export workflow runs on its request: the export's
// identifier, the check of its data, the file name, and the contacts of the data cabinet
// ("Contacts": "0", "1", ... each with "Certs", a list of DER certificates, and/or "CMS", a
// SignedData bundle).  Kinds of data (CertExportRequest::dataKind): 0 the request alone, 1 the
// user's own contact, 2 trusted contacts, 3 directory settings.
#pragma once
#include "RizOre/CertExportRequest.h"

#include "HxUtil/MemBlob.h"

#include <cstdint>

// "qvkline:certExport:<date and time>:<eight upper-case hexadecimal digits>".
void MakeCertExportID(CertExportRequest& request);
// Trusted contacts need "Contacts" with "0", directory settings "DirSettings" with "0";
// general_error "IDS_ErrParameter" otherwise.
void CheckExportData(const CertExportRequest& request);
// Contact "0" has "Certs" or "CMS".
bool HasContactCertificates(const CertExportRequest& request);
// The base name followed by the name made file-safe (blanks removed; '.', '/', '\\' and ':'
// as '_') when both together stay under 28 bytes, else the base name alone.
CHxText MakeExportFileName(const CHxText& base, const CHxText& name);
int32_t CountExportContacts(const CertExportRequest& request);
// The certificates over all contacts: a "CMS" bundle's, else the entries of "Certs".
int32_t CountExportCertificates(const CertExportRequest& request);
// The subject common name of the contact's first certificate; out unchanged without one.
void GetExportContactName(const CertExportRequest& request, int32_t index, CHxText& out);
// The contact's "CMS" bytes, else a SignedData of its "Certs" (no signers); general_error
// "IDS_ErrInvalidImportSource" for an empty "Certs".
void GetExportContactCertBundle(const CertExportRequest& request, int32_t index,
                                HxUtil::CMemBlob& out);

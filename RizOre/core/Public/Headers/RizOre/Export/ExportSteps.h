// Steps of a certificate export that the export workflow runs on its request: the export's
// identifier, the check of its data, the file name, and the contacts of the data cabinet
// ("Contacts": "0", "1", ... each with "Certs", a list of DER certificates, and/or "CMS", a
// SignedData bundle).  Kinds of data (CertExportRequest::dataKind): 0 the request alone, 1 the
// user's own contact, 2 trusted contacts, 3 directory settings.
#pragma once
#include "RizOre/Export/CertExportRequest.h"

#include "CHxPathName.h"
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

class CFDFEncoder;

// The certificate-request dialog: on confirmation the request's kind (1 with my certificate, 0
// without), destination (1 save, 5 e-mail), name, e-mail and the preferences
// "RizOre:FDFRequestExcludeCert", "RizOre:FDFRequestSave" and "RizOre:ContactInfo" are
// stored; false when cancelled.
bool RunRequestInfoStep(CertExportRequest& request);
// The export options (none asked for the own contact with a destination, or without mail):
// on confirmation the destination, the sign choice and "RizOre:FDFExportSign" and
// "RizOre:FDFExportSave"; general_error "IDS_ErrNoSendMail" for e-mail without the mail
// service; false when cancelled.
bool RunExportOptionsStep(CertExportRequest& request);
// The handler for signing ("signFDF") or for fetching the own contact ("exportContact"): 1
// ready, the contact export's answer when the own contact was fetched, 0 when no handler was
// chosen or nothing was fetched; general_error "IDS_ErrOperationNoHandler" for a chosen
// handler that cannot do what is needed.
int32_t ChooseExportHandler(CertExportRequest& request);
// Signs the FDF through the chosen handler when the request asks for it; the sign field is
// cleared when no signature was made.  A signature's "Name" (when it has one) and
// "ContactInfo" then stand for the request's name and contact information.
void SignExportFDF(CertExportRequest& request, CFDFEncoder& fdf);
// Builds the FDF of the request (its request part, sender, identifier and data) and writes it
// to path, signed when the request is.
void EncodeExportFDF(CertExportRequest& request, CFDFEncoder& fdf, const CHxPathName& path);

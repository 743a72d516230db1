// The built-in address-book directory: the security handler "Orvane.Nzb" with its one
// directory "Orvane.Nzb.Nzb", the PKI directory provider "Nzb_DirectoryProvider" over the
// address book, and the trust services that sibling plug-ins reach through "RizOreHFT".
#pragma once
#include "CHxCab.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/CertSource.h>
#include <HxUtil/MemBlob.h>
#include <TarvSecurityHandler.h>

#include <cstdint>

// Puts the address-book handler's callbacks into its record when the bridge registers it, and
// ends the directory provider with it.
void InstallNzbDirectory();
// Gives the document-author trust handler its reader of the author signature: the field's
// "signatureInfo" through the document's script object (InstallNzbDirectory calls it).
void InstallAuthorSignatureReader();
// Fills the handler record's callbacks (host callbacks; the record's teardown destroys them).
void FillNzbHandlerRecord(TarvSecurityHandlerRec& record);

// The one provider: made and registered on the first call, then left alone.
void CreateNzbDirProvider();
// Takes the provider out of the registry and deletes it; nothing without one.
void DestroyNzbDirProvider();
bool NzbDirProviderExists();

// The address-book services of "RizOreHFT" entries 17 to 21; each lets its failures through
// (the table's wrapper reports them and answers 0).
uint16_t NzbIsTrustedCertificate(const uint8_t* der, int32_t length);
uint32_t NzbGetCertTrust(const uint8_t* der, int32_t length, TarvCab chain, TarvCab certificates);
void NzbFindCertsBySubject(const uint8_t* name, int32_t length, TarvCab out);
void NzbGetCertificates(uint32_t mask, TarvCab out);
int32_t NzbBuildCertChain(const uint8_t* der, int32_t length, TarvCab roots, TarvCab certificates,
                          TarvCab chain, uint32_t flags1, uint32_t flags2);
// The chain of cert over extra and the address book, validated now, into chain from the
// certificate up ("0", "1", ...): the first path-valid trusted chain when strict, else the first
// trusted one.  0 when there is none.
int32_t NzbBuildCertChainFrom(const HxCrypt::CCert& cert, HxPKI::ICertSource& extra, TarvCab chain,
                              bool strict);

// The author of a document (its signature's certificates, the signer's first) trusted for
// dynamic content: 0x04 added to the held entry, or the signer added with its chain's trust
// (without 0x40) and 0x04.
void NzbTrustAuthor(const CHxCab& certificates);

// A contact made from the certificate with that trust, reviewed in the single-contact import
// dialog and merged into the address book with its log.  True when the user confirmed and the
// contact was merged; a failure is reported to the user and answers false.
bool NzbImportCertificateContact(const HxUtil::CMemBlob& der, uint32_t trust);

// Lets the user choose a certificate file ("fdf", "p7c", "p7b", "cer", "crt"; the folder kept
// in "RizOre:ImportPath") and appends its certificates or contacts to results as search
// results.  1, or 0 when the user cancelled; a file that cannot be read fails with
// IDS_ErrParsingCertFile carrying the cause, and the folder is then not kept.
int32_t ImportCertificateFile(CHxCab& results);

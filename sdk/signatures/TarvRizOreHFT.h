// The signature layer's exported tables as other plug-ins call them: "RizOreHFT" (27 entries,
// version 0x10000; entries 1 and 2 in TarvSecurityHandler.h) and "PrivRizOreHFT" (13 entries,
// version 0x10000).  Requests are arrays of pointer-sized words.
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvSigRecords.h"
#include "TarvTextHFT.h"

namespace TarvRizOreEx {
enum Entry : unsigned {
    kCountTrackedSignatures = 3,         // (doc, u32* first, u32* second)
    kReleaseTrackedSignatures = 4,       // (doc) -> bool
    kRefreshSigAppearance = 5,           // (request: word 2 owner, 3-4 field, 5-6 widget) -> bool
    kReadByteRangeChunk = 6,             // (record, wanted, out data, out length) -> bool
    kDigestByteRange = 7,                // (record, digest out, kind 1 to 6) -> bool
    kOpenAppearanceFile = 8,             // (interactive, open flag) -> bool
    kCloseAppearanceFile = 9,            // ()
    kSaveAppearanceFile = 10,            // ()
    kCountAppearances = 11,              // () -> count
    kIsAppearanceIndex = 12,             // (index) -> bool
    kAppearanceNameAt = 13,              // (index) -> new text (the caller's) or null
    kDeleteAppearance = 14,              // (index) -> bool
    kStoreGraphicAppearance = 15,        // (request, index) -> bool
    kDuplicateAppearance = 16,           // (index) -> bool
    kGetCertificateTrustBit = 17,        // (certificate DER, length) -> u16
    kGetCertificateTrustFlags = 18,      // (certificate DER, length, chain cab, extra cab) -> u32
    kFindTrustedCertsBySubject = 19,     // (name DER, length, cab)
    kListTrustedCertificates = 20,       // (trust mask, cab)
    kValidateWithTrustedIdentities = 21, // (certificate DER, length, anchors, certs, result) -> i32
    // (request: word 1 the destination (0 undecided, 1 a file of any type, 2 "p7c", 3 "cer",
    // 4 "fdf", 5 e-mail, 6 a web address) and word 2 the recipient (a text, or 0), word 3 the
    // data kind (1 own contact, 2 contacts, 3 directory settings), word 4 the data cabinet,
    // word 5 the request kind (1 certificates, 3 directory settings) and word 6 the packet
    // identifier it answers (a zero-terminated string, or 0)) -> 1 delivered, 0 not
    kExportCertificate = 22,
    kOpenFDF = 23,                 // (request: words 4 and 5 the path) -> answer
    kCabHasPolicyCertificate = 24, // (cab) -> bool
    kRewindByteRange = 25,         // (record)
    kCabHasRootCertificate = 26,   // (cab) -> bool
    kImportDataObject = 27,        // (text A, text B, certificate DER, length, doc) -> bool
};
using CountTrackedSignaturesProc = void (*)(TarvPDDoc doc, uint32_t* first, uint32_t* second);
using ReleaseTrackedSignaturesProc = TarvBool32 (*)(TarvPDDoc doc);
using RefreshSigAppearanceProc = TarvBool32 (*)(uintptr_t* request);
using ReadByteRangeChunkProc = TarvBool32 (*)(ByteRangeRecord* record, int32_t wanted,
                                              uint8_t** data, int32_t* length);
using DigestByteRangeProc = TarvBool32 (*)(ByteRangeRecord* record, uint8_t* digest, int32_t kind);
using OpenAppearanceFileProc = TarvBool32 (*)(TarvBool32 interactive, uint32_t openFlag);
using VoidProc = void (*)(void);
using CountAppearancesProc = int32_t (*)(void);
using IndexProc = TarvBool32 (*)(int32_t index);
using AppearanceNameAtProc = TarvText (*)(int32_t index);
using StoreGraphicAppearanceProc = TarvBool32 (*)(uintptr_t* request, int32_t index);
using TrustBitProc = uint16_t (*)(const uint8_t* der, int32_t length);
using TrustFlagsProc = uint32_t (*)(const uint8_t* der, int32_t length, TarvCab chain,
                                    TarvCab extra);
using FindBySubjectProc = void (*)(const uint8_t* name, int32_t length, TarvCab cab);
using ListTrustedProc = void (*)(uint32_t mask, TarvCab cab);
using ValidateTrustedProc = int32_t (*)(const uint8_t* der, int32_t length, TarvCab anchors,
                                        TarvCab certificates, TarvCab result);
using RequestProc = TarvBool32 (*)(uintptr_t* request);
using CabProc = TarvBool32 (*)(TarvCab cab);
using RewindByteRangeProc = void (*)(ByteRangeRecord* record);
using ImportDataObjectProc = TarvBool32 (*)(const char* textA, const char* textB,
                                            const uint8_t* der, int32_t length, TarvPDDoc doc);
} // namespace TarvRizOreEx

namespace TarvPrivRizOre {
enum Entry : unsigned {
    kViewCertificate1 = 1,      // (certificate cab, index)
    kViewCertificate32 = 2,     // (certificate cab, index)
    kViewCertificate4 = 3,      // (certificate cab, index)
    kDescribeCertificate = 4,   // (certificate cab, index, five texts)
    kImportSettings = 5,        // (doc, u16 may ask, bool one category) -> 0, 1 declined, 2
    kOpenVerSession = 6,        // eight words
    kVerSessionQuery = 7,       // twelve words
    kRecordValidationData = 8,  // (owner, field, widget) -> u32
    kGetSigInfoCab = 9,         // (owner, field) -> cab the caller owns, or null
    kRemoveValidationData = 10, // (owner, field, widget, also VRI, also DSS)
    kGetVerificationTime = 11,  // five words
    kCabHasCertExtension = 12,  // (certificate cab) -> bool
    kVerSessionOp = 13,         // five words
};
using ViewCertificateProc = void (*)(TarvCab cab, int32_t index);
using DescribeCertificateProc = void (*)(TarvCab cab, int32_t index, TarvText subject,
                                         TarvText issuer, TarvText from, TarvText to,
                                         TarvText last);
using ImportSettingsProc = int32_t (*)(TarvPDDoc doc, uint16_t mayAsk, TarvBool32 oneCategory);
using RecordValidationDataProc = uint32_t (*)(TarvPDDoc owner, TarvQelObj field, TarvQelObj widget);
using GetSigInfoCabProc = TarvCab (*)(TarvPDDoc owner, TarvQelObj field);
using RemoveValidationDataProc = void (*)(TarvPDDoc owner, TarvQelObj field, TarvQelObj widget,
                                          TarvBool32 alsoVRI, TarvBool32 alsoDSS);
using CabHasCertExtensionProc = TarvBool32 (*)(TarvCab cab);
// Entries 6, 7, 11 and 13: a field's last validation.  6 -> 1 with a time-stamp that has a
// time (the two texts filled once the field was validated); 7 -> 1 when a session was found
// (checker kind 0 OCSP, 1 CRL, -1 other; status; from the document's data; problems; the two
// dates and the revocation record's signer); 11 -> 1 when the signer is trusted only through
// chains longer than one certificate; 13 shows the signer's chain in the certificate viewer.
using TimeStampInfoProc = int32_t (*)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                      TarvText time, TarvText status, void* scriptValue);
using RevocationInfoProc = int32_t (*)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                       int32_t* kind, int32_t* status, int16_t* fromDocument,
                                       int16_t* hasErrors, TarvText validFrom, TarvText validTo,
                                       TarvText signer);
using AltTrustOnlyProc = int32_t (*)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
using ShowSignerChainProc = int32_t (*)(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget);
} // namespace TarvPrivRizOre

// "TelvorPrivHFT" entry 29: the signature plug-in's check of a document's certification.
namespace TarvTelvorCertification {
enum Entry : unsigned {
    kCheck = 29, // (doc, status out or null) -> true for a certification that validates, with
                 // no change it forbids, by a signer trusted for certification; else false,
                 // with the status 2 when the document carries no certification at all
};
using CheckProc = TarvBool32 (*)(TarvPDDoc doc, int32_t* status);
} // namespace TarvTelvorCertification

// "TelvorPrivHFT" entries 43, 47 and 48: finishing an exported security-settings file and
// showing an imported one's certification.
namespace TarvTelvorSettingsFile {
enum Entry : unsigned {
    kCertifyAndSave = 43, // (doc) -> positive when the file was written: the viewer's save
                          // dialog of the file type below, then the document certified by the
                          // default handler allowing form filling and signing (P 2); 0 when
                          // cancelled or failed
    kCertificationStatus = 47, // (doc, icon name buffer, its capacity, text) -> non-zero with
                               // the status image's name and the status text of the
                               // document's certification; 0 (nothing written) without one
    kCertificationProperties = 48, // (doc): the certification field's handler shows its
                                   // signature properties; nothing without a certification
};
using CertificationStatusProc = TarvBool32 (*)(TarvPDDoc doc, char* icon, int32_t capacity,
                                               TarvText text);
using CertificationPropertiesProc = void (*)(TarvPDDoc doc);
constexpr const char* kFileType = "tarvixsecuritysettings";
constexpr int32_t kCertifyPermission = 2;
using CertifyAndSaveProc = int32_t (*)(TarvPDDoc doc);
} // namespace TarvTelvorSettingsFile

// "CoreTool" entries 433 and 238: a document's attached files as a file system.
namespace TarvAttachedFiles {
enum Entry : unsigned {
    kClose = 238, // (doc, file system): what was written there is the document's now
    kOpen = 433,  // (doc, out file system, out base path) -> 0, or an error code
};
using OpenProc = int32_t (*)(TarvPDDoc doc, TarvFileSys* fs, TarvPath* base);
using CloseProc = void (*)(TarvPDDoc doc, TarvFileSys fs);
} // namespace TarvAttachedFiles

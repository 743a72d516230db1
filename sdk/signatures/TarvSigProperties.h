// What the signature plug-in answers a signature-properties dialog: the modification report
// since a signature ("TelvorPrivHFT" entry 15), the re-validation of a field ("TelvorHFT"
// entry 49) and the smaller questions of entries 35, 37, 49 and 50 of "TelvorPrivHFT".
#pragma once
#include "TarvBase.h"
#include "TarvCabHFT.h"
#include "TarvPDModelHFT.h"
#include "TarvQelHFT.h"
#include "TarvTextHFT.h"

extern "C" {

// Kinds of a change: 0 added, 1 deleted, 2 changed; a field's occurrence also 3 filled in.
enum : int32_t {
    kTarvModAdded = 0,
    kTarvModDeleted = 1,
    kTarvModChanged = 2,
    kTarvModFilledIn = 3,
};

// One widget of a changed field: the kind and the zero-based page it stands on (-1: none).
struct TarvModOccurrence {
    int32_t kind;
    int32_t page;
};

struct TarvModField {
    int32_t occurrenceCount;
    TarvText name; // the field's full name
    TarvModOccurrence* occurrences;
};

struct TarvModAnnot {
    int32_t kind;
    TarvAtom subtype;
    int32_t page;
};

// flagA set: a change of the page's annotations or widgets only; flagB set on an added page:
// spawned from a template.
struct TarvModPage {
    uint16_t flagA;
    int32_t kind;
    uint16_t flagB;
};

struct TarvModAttachment {
    int32_t kind;
    TarvText name;
};

// The records of the report; the arrays and texts stay the host's until the next report.
struct TarvModReport {
    uint32_t size; // sizeof(TarvModReport)
    int32_t fieldCount;
    TarvModField* fields;
    int32_t annotCount;
    TarvModAnnot* annots;
    int32_t pageCount;
    TarvModPage* pages;
    int32_t attachmentCount;
    TarvModAttachment* attachments;
};

struct TarvModReportMore {
    uint32_t size;        // sizeof(TarvModReportMore)
    int32_t otherChanges; // changes of the catalogue and other objects
};

} // extern "C"

namespace TarvSigProperties {
enum Entry : unsigned {
    // "TelvorHFT": (doc, field, flags 0): validates the field again through its handler
    kValidateAgain = 49,
    // "TelvorPrivHFT": (doc, field, report, more): what changed after the field's signature;
    // raises kTarvSigErrFile when the revisions cannot be compared
    kModificationReport = 15,
    // "TelvorPrivHFT": (doc): shows the document's legal information
    kShowLegalInfo = 35,
    // "TelvorPrivHFT": (doc, field) -> non-zero when the signature covers a byte range of the
    // document (a document digest to report)
    kHasDocumentDigest = 37,
    // "TelvorPrivHFT": (doc, field) -> the signed form data of an XFA form, 0 for none
    kSignedFormData = 49,
    // "TelvorPrivHFT": (doc, field) -> non-zero when the file goes on after the signature
    kChangedSince = 50,
};
using ValidateAgainProc = void (*)(TarvPDDoc doc, TarvQelObj field, int32_t flags);
using ModificationReportProc = void (*)(TarvPDDoc doc, TarvQelObj field, TarvModReport* report,
                                        TarvModReportMore* more);
using ShowLegalInfoProc = void (*)(TarvPDDoc doc);
using HasDocumentDigestProc = TarvBool32 (*)(TarvPDDoc doc, TarvQelObj field);
using SignedFormDataProc = void* (*)(TarvPDDoc doc, TarvQelObj field);
using ChangedSinceProc = TarvBool32 (*)(TarvPDDoc doc, TarvQelObj field);
} // namespace TarvSigProperties

// The XFA forms layer's questions about a form document: entry 14 whether the document is an
// XFA form template, entry 43 its form data, entry 50 the comparison of the signed form data
// with the current one into a cabinet (0 when filled).  The stand-in host has none of them
// unless a test installs them.
namespace TarvXFAForms {
enum Entry : unsigned {
    kIsFormTemplate = 14,
    kFormData = 43,
    kCompareFormData = 50,
};
using IsFormTemplateProc = TarvBool32 (*)(TarvPDDoc doc);
using CompareFormDataProc = int32_t (*)(TarvPDDoc doc, void* signedData, int32_t mode,
                                        TarvCab out);
} // namespace TarvXFAForms

// What changed after one signature, item by item, for the signature-properties dialog: the
// form fields by full name with the pages of their widgets, the annotations (but widgets) by
// page and subtype, the pages added, deleted and changed, the embedded files by name, and a
// count of other changes (catalogue entries, the form dictionary, and every class of change
// the judgement of the signature names that no item shows).  It itemizes the judgement that
// tarvix verify prints (Judgement.h): nothing when that finds nothing, over the same revisions
// (the signed one, the file up to the end of the signature's byte range, and the last one).
#pragma once
#include "pdf/model/Document.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarv::host::sig {

struct ModOccurrence {
    int32_t kind; // kTarvModAdded ... kTarvModFilledIn
    int32_t page; // zero-based, -1 when no page shows the field
};
struct ModField {
    std::string name;
    std::vector<ModOccurrence> occurrences;
};
struct ModAnnot {
    int32_t kind;
    std::string subtype;
    int32_t page;
};
struct ModPage {
    int32_t kind;
    bool annotsOnly = false; // only the page's annotations or widgets changed
};
struct ModAttachment {
    int32_t kind;
    std::string name;
};
struct ModificationReport {
    std::vector<ModField> fields;
    std::vector<ModAnnot> annots;
    std::vector<ModPage> pages;
    std::vector<ModAttachment> attachments;
    int32_t otherChanges = 0;
};

// The report for the signature dictionary sigDict of doc.  Throws (tarv::pdf::Error,
// std::runtime_error) when the judgement cannot compare the revisions or either cannot be read.
ModificationReport ReportModifications(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);

} // namespace tarv::host::sig

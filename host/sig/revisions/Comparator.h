// The modification comparator behind the DocMDP and FieldMDP references: the signed revision
// (the file up to the end of the signature's byte range) against the file's later revisions,
// by resolved content, never by object number (RevisionModel.h): pages by their content,
// effective resources and other attributes, annotations, form fields by full name, the
// catalogue and the form; the document information (/Info, /Metadata) and the security store
// (/DSS, and document time-stamps), which every level allows to change; objects of the signed revision that a later one
// redefines, by what reaches them; and bytes after the last revision that define objects.
#pragma once
#include "ModPolicy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tarv::host::sig {

struct Comparison {
    bool allowed = false;
    std::string change; // the first change the limits forbid (or why comparing failed)
};

// The first change after the signed revision (the file's first signedEnd bytes) that the
// limits forbid; with no DocMDP level only the locks judge.  A file that cannot be read, or a
// signed revision that is not a prefix of it, is a change no limit allows.
Comparison CompareRevisions(const std::shared_ptr<const std::string>& bytes, int64_t signedEnd,
                            const ChangeLimits& limits);
// Whether the file goes on after the signed revision: a later revision, or bytes after the
// last "%%EOF" other than blanks.
bool ContinuesAfter(std::string_view bytes, int64_t signedEnd);
// Where the revisions the comparator compares end: after the last revision beyond the signed
// one, or signedEnd when no revision follows it.
int64_t RevisionsEnd(std::string_view bytes, int64_t signedEnd);

// What changed after one signature's signed revision, in the classes a user reads.
struct ChangeReport {
    // Comparing failed (why): the signature counts as followed by a change no level allows.
    std::string failure;
    // Changes the document's modification policy allows: "document information", "security
    // store", "form filling", "signing", "annotations"; and, at every level, "bytes after the
    // signed revision not covered" (bytes after the last revision that define nothing).
    std::vector<std::string> allowed;
    // Changes it forbids: "page content", "page resources", "pages", "fields", "catalogue",
    // "bytes after the signed revision", or one of the classes above where the level forbids
    // it.  Each class appears once.
    std::vector<std::string> notAllowed;

    bool Unchanged() const { return failure.empty() && allowed.empty() && notAllowed.empty(); }
    bool Forbidden() const { return !failure.empty() || !notAllowed.empty(); }
};

// The changes after the signature dictionary sigDict (an object of doc), judged by the
// document's one modification policy.
ChangeReport ReportChanges(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);

// The limits that judge a signature, read from its signed revision rev (sig: the signature
// dictionary there, null when rev has none).
using PolicyReader =
    std::function<ChangeLimits(tarv::pdf::Document& rev, const tarv::pdf::Object& sig)>;

// The changes after one signature, judged by the limits a reader gives.
struct SignatureChanges {
    ChangeLimits limits;
    ChangeReport report;  // by the limits and by what no level allows
    bool changed = false; // the comparator saw a change (or could not compare)
    Comparison byLimits;  // by the limits alone: the first change they forbid
};
SignatureChanges ChangesAfter(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict,
                              const PolicyReader& policy);

} // namespace tarv::host::sig

// The modification comparator behind the DocMDP and FieldMDP references: the signed revision
// (the file up to the end of the signature's byte range) against the current file, by resolved
// content, never by object number: pages (contents, resources, annotations), form fields by
// full name (value, flags, widget appearance), catalogue entries, and signature dictionaries.
// The document security store (/DSS) is never compared.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tarv::pdf {
class Document;
struct Object;
} // namespace tarv::pdf

namespace tarv::host::sig {

struct ChangeLimits {
    // DocMDP: 1 only /DSS may change; 2 form values and signatures too; 3 annotations too.  0:
    // no DocMDP limit.
    int32_t docMDP = 0;
    // FieldMDP: no locked field may change.  action "All", "Include" (fields) or "Exclude".
    bool fieldMDP = false;
    std::string action;
    std::vector<std::string> fields;
};

struct Comparison {
    bool allowed = false;
    std::string change; // the first change the limits forbid (or why comparing failed)
};

// A file that cannot be read, or a signed revision that is not a prefix of it, is a change no
// limit allows.
Comparison CompareRevisions(const std::shared_ptr<const std::string>& bytes, int64_t signedEnd,
                            const ChangeLimits& limits);

// What changed after one signature's signed revision, in the classes a user reads.
struct ChangeReport {
    // Comparing failed (why): the signature counts as followed by a change no level allows.
    std::string failure;
    // Changes the document's modification policy allows: "form filling", "signing",
    // "annotations".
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

} // namespace tarv::host::sig

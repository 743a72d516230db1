// The modification policy that binds one signature, read from its signed revision: the
// certification's DocMDP level and the FieldMDP locks of the certification and of the
// signature itself.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace tarv::pdf {
class Document;
struct Object;
} // namespace tarv::pdf

namespace tarv::host::sig {

// A FieldMDP lock: action "All", "Include" (the fields named) or "Exclude" (all others).
struct FieldLock {
    std::string action;
    std::vector<std::string> fields;
};

struct ChangeLimits {
    // The DocMDP level: 1 only /DSS may change; 2 form values and signatures too; 3
    // annotations too; -1 a damaged level, which allows no change; 0 no certification binds.
    int32_t docMDP = 0;
    std::vector<FieldLock> locks;
};

// The level a DocMDP reference dictionary gives: its /TransformParams /P, 2 when there is
// none, -1 when it is not 1, 2 or 3 or the parameters are not a dictionary.
int32_t DocMDPLevelOfReference(tarv::pdf::Document& doc, const tarv::pdf::Object& reference);
// The level of a signature dictionary's DocMDP reference: 2 without one, -1 when the
// dictionary, its /Reference or the reference is damaged.
int32_t DocMDPLevelOf(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);
// Whether a signature dictionary's references hold a DocMDP one (it certifies).
bool HasDocMDPReference(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);
// The FieldMDP locks among a signature dictionary's references.
std::vector<FieldLock> FieldLocksOf(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);
// Whether the lock covers the field of that full name.
bool Locks(const FieldLock& lock, const std::string& field);

// The end of the signed bytes of a signature dictionary (the end of its /ByteRange), or -1.
int64_t SignedEndOf(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);

// The object of revision `to` that stands where o (a value of `from`) stands: the same
// indirect object, or the same place inside the indirect object holding o.  Null when `to`
// has none.
tarv::pdf::Object SameObjectIn(tarv::pdf::Document& from, tarv::pdf::Document& to,
                               const tarv::pdf::Object& o);

// The policy binding sigDict (an object of its signed revision doc): the level of the
// certification /Perms /DocMDP names there, and its locks with the signature's own.
ChangeLimits PolicyOf(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);

} // namespace tarv::host::sig

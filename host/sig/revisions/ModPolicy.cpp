/*
 * Turns a signature dictionary into the limits on what may follow it. The level and lock readers
 * share one reading of its reference dictionaries, which keeps damage apart from absence, since
 * the two give different levels. PolicyOf joins the signature's own locks with the level and locks
 * of the document's certification, if there is one. Two helpers serve the comparison of revisions:
 * one finds where the signed bytes end, the other finds the counterpart of an object in another
 * revision by walking the same path from the same indirect object.
 */
#include "ModPolicy.h"

#include "sig/forms/FormFields.h"
#include "pdf/model/Document.h"
#include "text/Charsets.h"

#include <algorithm>
#include <optional>

namespace tarv::host::sig {

using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

namespace {

bool HasMethod(const Object& ref, const char* method) {
    const Object* m = tarv::pdf::DictFind(ref, "TransformMethod");
    return m && m->kind == Kind::Name && m->name == method;
}

// The reference dictionaries of sigDict; nullopt when the dictionary, its /Reference or one
// of the references is damaged.
std::optional<std::vector<Object>> ReferencesOf(Document& doc, const Object& sigDict) {
    Object sig = doc.Resolve(sigDict);
    if (sig.kind != Kind::Dict) return std::nullopt;
    std::vector<Object> out;
    const Object* refsRef = sig.node->Find("Reference");
    // No /Reference is an ordinary signature, so the list is empty, not nullopt: DocMDPLevelOf
    // then answers 2, where damage gives -1.
    if (!refsRef) return out;
    Object refs = doc.Resolve(*refsRef);
    if (refs.kind != Kind::Array) return std::nullopt;
    for (const Object& r : refs.Items()) {
        Object ref = doc.Resolve(r);
        // One damaged reference voids the whole list, even when a good DocMDP reference stands
        // before it.
        if (ref.kind != Kind::Dict) return std::nullopt;
        out.push_back(ref);
    }
    return out;
}

} // namespace

int32_t DocMDPLevelOfReference(Document& doc, const Object& reference) {
    Object ref = doc.Resolve(reference);
    const Object* paramsRef = tarv::pdf::DictFind(ref, "TransformParams");
    if (!paramsRef) return 2;
    Object params = doc.Resolve(*paramsRef);
    // Absent parameters mean the default level 2, but parameters present in another form are
    // damage.
    if (params.kind != Kind::Dict) return -1;
    const Object* p = params.node->Find("P");
    if (!p) return 2;
    Object level = doc.Resolve(*p);
    // A /P of 4, or one that is no integer, ends here as -1, which allows no change, and does not
    // fall back to 2.
    if (level.kind != Kind::Int || level.i < 1 || level.i > 3) return -1;
    return static_cast<int32_t>(level.i);
}

int32_t DocMDPLevelOf(Document& doc, const Object& sigDict) {
    auto refs = ReferencesOf(doc, sigDict);
    if (!refs) return -1;
    for (const Object& ref : *refs)
        if (HasMethod(ref, "DocMDP")) return DocMDPLevelOfReference(doc, ref);
    return 2;
}

bool HasDocMDPReference(Document& doc, const Object& sigDict) {
    auto refs = ReferencesOf(doc, sigDict);
    if (!refs) return false;
    for (const Object& ref : *refs)
        if (HasMethod(ref, "DocMDP")) return true;
    return false;
}

std::vector<FieldLock> FieldLocksOf(Document& doc, const Object& sigDict) {
    std::vector<FieldLock> locks;
    auto refs = ReferencesOf(doc, sigDict);
    if (!refs) return locks;
    for (const Object& ref : *refs) {
        if (!HasMethod(ref, "FieldMDP")) continue;
        const Object* p = ref.node->Find("TransformParams");
        Object params = p ? doc.Resolve(*p) : Object::Null();
        FieldLock lock; // damaged parameters lock every field
        if (params.kind == Kind::Dict) {
            const Object* a = params.node->Find("Action");
            // An action that is no name becomes the empty string, which Locks treats like "All",
            // whatever /Fields lists.
            lock.action = a && a->kind == Kind::Name ? a->name : "";
            const Object* fs = params.node->Find("Fields");
            Object fields = fs ? doc.Resolve(*fs) : Object::Null();
            if (fields.kind == Kind::Array)
                for (auto& n : fields.Items()) {
                    Object name = doc.Resolve(n);
                    // Names are kept as UTF-8 because Locks compares them byte for byte with the
                    // field's full name.
                    if (name.kind == Kind::String)
                        lock.fields.push_back(text::ToUTF8(text::FromPDFText(name.Str())));
                }
        }
        locks.push_back(std::move(lock));
    }
    return locks;
}

// With fields {"a"}, "Include" locks "a" and leaves "b" free, and "Exclude" does the reverse. With
// an empty list "Include" locks nothing and "Exclude" locks every field.
bool Locks(const FieldLock& lock, const std::string& field) {
    bool listed = std::find(lock.fields.begin(), lock.fields.end(), field) != lock.fields.end();
    if (lock.action == "Include") return listed;
    if (lock.action == "Exclude") return !listed;
    return true; // "All", and an unknown action, lock everything
}

// Only the second pair counts: [0 100 300 50] gives 300 + 50 = 350. The result is not held against
// the file's size here, so a caller that opens a revision with it checks that first.
int64_t SignedEndOf(Document& doc, const Object& sigDict) {
    const Object* br = tarv::pdf::DictFind(doc.Resolve(sigDict), "ByteRange");
    Object range = br ? doc.Resolve(*br) : Object::Null();
    if (range.kind != Kind::Array || range.Items().size() != 4) return -1;
    const Object &start = range.Items()[2], &length = range.Items()[3];
    // The signs are tested before the subtraction, so neither INT64_MAX - length nor the later sum
    // can overflow.
    if (start.kind != Kind::Int || length.kind != Kind::Int || start.i < 0 || length.i < 0 ||
        start.i > INT64_MAX - length.i)
        return -1;
    return start.i + length.i;
}

namespace {

// The keys and indexes that lead from `from` to the node target, through direct values.
bool PathTo(const Object& from, const tarv::pdf::Node* target, std::vector<std::string>& path,
            int depth) {
    // The depth limit ends the search in deeply nested values; a target below it counts as not
    // found.
    if (!from.node || depth > 32) return false;
    // Nodes are compared by address, not by content, so two equal entries are not taken for each
    // other.
    if (from.node.get() == target) return true;
    if (from.kind == Kind::Array) {
        for (size_t i = 0; i < from.Items().size(); ++i) {
            path.push_back(std::to_string(i));
            if (PathTo(from.Items()[i], target, path, depth + 1)) return true;
            // Steps that led nowhere are taken back, so on success path holds just the steps to
            // the target.
            path.pop_back();
        }
    } else if (from.kind == Kind::Dict || from.kind == Kind::Stream) {
        for (auto& [k, v] : from.DictNode().entries) {
            path.push_back(k);
            if (PathTo(v, target, path, depth + 1)) return true;
            path.pop_back();
        }
    }
    return false;
}

} // namespace

Object SameObjectIn(Document& from, Document& to, const Object& o) {
    if (o.kind == Kind::Ref) return to.Get(o.num);
    // A value without an owning indirect object, or one in the trailer, has no number to look up
    // in the other revision.
    if (!o.node || o.node->owners.empty() || o.node->owners.front() == tarv::pdf::kTrailerOwner)
        return Object::Null();
    uint32_t holder = o.node->owners.front();
    std::vector<std::string> path;
    // If o is the holder itself the path stays empty, and the holder's counterpart in `to` is the
    // answer. If o is the second entry of the holder's /Kids, the path is "Kids", "1".
    if (!PathTo(from.Get(holder), o.node.get(), path, 0)) return Object::Null();
    Object at = to.Get(holder);
    for (const std::string& step : path) {
        if (at.kind == Kind::Array) {
            size_t i = std::stoul(step);
            if (i >= at.Items().size()) return Object::Null();
            // Each step is resolved, so a value that is direct in `from` is still found when `to`
            // keeps it as an indirect object.
            at = to.Resolve(at.Items()[i]);
        } else {
            const Object* next = tarv::pdf::DictFind(at, step);
            if (!next) return Object::Null();
            at = to.Resolve(*next);
        }
    }
    return at;
}

ChangeLimits PolicyOf(Document& doc, const Object& sigDict) {
    ChangeLimits limits;
    limits.locks = FieldLocksOf(doc, sigDict);
    Object mdp = DocMDPSignature(doc);
    // Without a certification docMDP stays 0, and just the signature's own locks bind.
    if (mdp.kind == Kind::Null) return limits;
    Object certification = doc.Resolve(mdp);
    limits.docMDP = DocMDPLevelOf(doc, certification);
    Object sig = doc.Resolve(sigDict);
    // When the signature is itself the certification, its locks are already in the list and would
    // be added twice.
    if (certification.node != sig.node)
        for (FieldLock& lock : FieldLocksOf(doc, certification))
            limits.locks.push_back(std::move(lock));
    return limits;
}

} // namespace tarv::host::sig

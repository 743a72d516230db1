#include "Judgement.h"

#include "sig/forms/FormFields.h"
#include "ModPolicy.h"
#include "RevisionCache.h"

#include <exception>

namespace tarv::host::sig {

using tarv::pdf::Kind;
using tarv::pdf::Object;

bool CertifiesAfterAnother(tarv::pdf::Document& doc, const Object& sigDict) {
    try {
        const Object sig = doc.Resolve(sigDict);
        if (!HasDocMDPReference(doc, sig)) return false;
        const int64_t end = SignedEndOf(doc, sig);
        const tarv::pdf::SourcePtr& bytes = doc.Source();
        if (!bytes || end <= 0 || static_cast<size_t>(end) > bytes->size()) return false;
        // Another signature the certified revision already holds: a signature added later
        // cannot make the certification come second, whatever byte range it claims.
        const std::shared_ptr<tarv::pdf::Document> rev = RevisionCache::Of(bytes).Open(end);
        for (const FormField& f : ListFields(*rev)) {
            const Object* v = f.type == "Sig" ? tarv::pdf::DictFind(f.field, "V") : nullptr;
            if (!v || rev->Resolve(*v).kind != Kind::Dict) continue;
            const int64_t otherEnd = SignedEndOf(*rev, *v);
            if (otherEnd > 0 && otherEnd < end) return true;
        }
    } catch (const std::exception&) {
        // a dictionary or revision that cannot be read is judged by the comparator
    }
    return false;
}

Judgement JudgeSignature(tarv::pdf::Document& doc, const Object& sigDict) {
    Judgement j;
    SignatureChanges c = ChangesAfter(doc, sigDict, &PolicyOf);
    j.report = std::move(c.report);
    j.changed = c.changed;
    if (CertifiesAfterAnother(doc, sigDict)) {
        j.report.notAllowed.push_back("certification after another signature");
        j.changed = true;
    }
    return j;
}

} // namespace tarv::host::sig

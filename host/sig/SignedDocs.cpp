// Whether a document carries signatures ("TelvorPrivHFT" entry 33): a signature field whose
// value is a signature dictionary.
#include "sig/forms/FormFields.h"

#include "core/Host.h"
#include "pdf/entries/QelHandles.h"

#include <TarvTelvorHFT.h>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;

TarvBool32 DocHasSignatures(TarvPDDoc pd) {
    if (!pd) Host::Get().Raise(kTarvSigErrParameter);
    tarv::pdf::Document& doc = *pdf::DocRec(pdf::PDRec(pd).qel).doc;
    return pdf::Guard([&] {
        for (const FormField& f : ListFields(doc)) {
            if (f.type != "Sig") continue;
            const tarv::pdf::Object* v = tarv::pdf::DictFind(f.field, "V");
            if (v && doc.Resolve(*v).kind == Kind::Dict) return true;
        }
        return false;
    }) ? 1 : 0;
}

void Install(Host& h) {
    h.Define<&DocHasSignatures>("TelvorPrivHFT", TarvTelvorPrivSigned::kDocHasSignatures);
}

const HostModule module("TelvorPrivHFT signed documents", &Install);

} // namespace
} // namespace tarv::host::sig

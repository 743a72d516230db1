// The one judgement of what followed a signature: the comparator's report (Comparator.h) with
// a certification made after another signature, which no level allows.  tarvix verify prints
// it, and the signature plug-in answers the signature layer's questions about a field by it
// (FieldQuestions.cpp), so the validation's state, and with it the alert, the properties and
// the appearance, says what the command line says.
#pragma once
#include "Comparator.h"

namespace tarv::host::sig {

// Whether sigDict certifies (holds a DocMDP reference) although its signed revision already
// holds another signed signature field, one that covers a shorter revision: a certification
// must be the document's first signature.
bool CertifiesAfterAnother(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);

struct Judgement {
    ChangeReport report;  // the classes allowed and forbidden
    bool changed = false; // anything followed the signature that the report names
    bool Forbidden() const { return report.Forbidden(); }
};

// What followed the signature dictionary sigDict (an object of doc), judged by the document's
// one modification policy.
Judgement JudgeSignature(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);

} // namespace tarv::host::sig

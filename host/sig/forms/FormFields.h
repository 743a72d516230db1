// The form of a document as the signature plug-in walks it: the terminal fields of
// /AcroForm /Fields with their full names, the signature fields among them, and the
// certification signature named by /Perms /DocMDP.
#pragma once
#include "pdf/model/Document.h"

#include <string>
#include <vector>

namespace tarv::host::sig {

struct FormField {
    std::string name;        // the full name: the /T of each ancestor and its own, with "."
    tarv::pdf::Object field; // the terminal field's dictionary
    uint32_t num = 0;        // its object number, 0 for a direct dictionary
    std::string type;        // /FT, inherited
    std::vector<tarv::pdf::Object> widgets; // the field itself when merged, else its /Kids
};

// The terminal fields in form order; a damaged tree gives the fields it can reach.
std::vector<FormField> ListFields(tarv::pdf::Document& doc);
// The catalogue's /Perms /DocMDP (a reference), or null.
tarv::pdf::Object DocMDPSignature(tarv::pdf::Document& doc);

} // namespace tarv::host::sig

namespace tarv::host::sig {

// The first of "Signature1", "Signature2", ... that no field of the form has.
std::string FreeSignatureFieldName(tarv::pdf::Document& doc);

// A new signature field with one widget (field and widget in one dictionary) on the page of
// the zero-based index, at rect [x1 y1 x2 y2]; a rect of zeros makes an invisible one.  The
// widget goes into the page's /Annots and the field into /AcroForm /Fields, each made when
// missing.  Answers the field's object number, or 0 when there is no such page or the form's
// arrays are damaged (nothing is changed then).
uint32_t AddSignatureField(tarv::pdf::Document& doc, const std::string& name, size_t page,
                           const double rect[4]);

// The form's /SigFlags with SignaturesExist and AppendOnly (1 and 2) set, its other bits kept:
// what a signed field makes of the document's form.  A document without a form dictionary is
// left as it is.
void MarkSignaturesExist(tarv::pdf::Document& doc);

} // namespace tarv::host::sig

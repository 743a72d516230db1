// The form of a document as the signature plug-in walks it: the terminal fields of
// /AcroForm /Fields with their full names, the signature fields among them, and the
// certification signature named by /Perms /DocMDP.
#pragma once
#include "pdf/Document.h"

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
// The /P of the DocMDP reference of a signature dictionary: 2 when it has none, -1 when the
// dictionary or its reference is damaged.
int32_t DocMDPLevelOf(tarv::pdf::Document& doc, const tarv::pdf::Object& sigDict);

} // namespace tarv::host::sig

// The signatures of a document as tarvix verify reports them (SignatureWalk.cpp): the signed
// signature fields of the form, and every signature dictionary of the file's revisions that no
// signature field reaches, damaged ones too.
#pragma once
#include "pdf/model/Document.h"

#include <string>
#include <vector>

namespace tarvix {

struct FoundSignature {
    // The field's full name (its object's when it has none); for a dictionary no signature
    // field reaches, "object N G" and the name of a field that still points at it.
    std::string name;
    std::string field;       // the full name of the signature field that reaches it
    bool inField = false;    // reached by a signature field, which validates it
    tarv::pdf::Object value; // that field's /V
    std::string time;        // the /M the dictionary states, "" for none
    std::string problem;     // why it is unknown without a validation
};

// In form order, then the dictionaries outside the form by object number.
std::vector<FoundSignature> FindSignatures(tarv::pdf::Document& pdf);

} // namespace tarvix

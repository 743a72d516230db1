// What a user of the signature plug-in does with a signature field, through the callbacks of a
// handler's record: signing it (begin, prepare the dictionary, the form's /SigFlags, the save
// with placeholders, end, free; the file replaced only when the end answered non-zero) and
// validating it (validate, then validity, status text and the state's result cabinet).
#pragma once
#include "cab/Cabinets.h"

#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tarv::host::sig {

struct FieldSignRequest {
    std::string field;         // the full name of a signature field
    TarvQelObj callerObject{}; // null: an invisible signature
    void* scriptOptions = nullptr;
    bool interactive = false;
    bool certify = false;
    int32_t permission = -1;
};

struct FieldSignOutcome {
    int32_t begin = 0, prepare = 0, end = 0;
    int32_t kind = 0;
    bool saved = false;    // the save with placeholders was written
    bool replaced = false; // the target file holds the signed document
    std::string errorText; // a non-interactive failure's reason, UTF-8
    int saveErrno = 0;     // the system's errno when a file step of the save failed
};

// Signs the named field of doc, read from path, with the record's callbacks.  Throws
// std::runtime_error for a field that is not there.
FieldSignOutcome SignFieldWith(TarvTelvorHandlerRec& record, TarvPDDoc doc, const std::string& path,
                               const FieldSignRequest& request);

struct FieldValidation {
    int32_t validity = 0;   // the validate callback's answer
    int32_t shown = 0;      // the validity callback's answer afterwards
    std::string statusText; // UTF-8, "" for none
    TarvCab stateCab = nullptr;
};
// scriptHandler: the script's SecurityHandler object that names the handler (the record's own
// atom is then not passed), or null.
FieldValidation ValidateFieldWith(TarvTelvorHandlerRec& record, TarvPDDoc doc,
                                  const std::string& field, bool interactive,
                                  void* scriptHandler = nullptr);

// A data signature of a caller's bytes: begin, end (the value copied out of the host memory the
// end hands over, which is freed), the signer's certificate the begin handed out, and the
// reason of a non-interactive failure.  scriptOptions: the signing options (a script object),
// or null.  Kinds other than 1 and 2 digest with SHA-256.
struct DataSignOutcome {
    int32_t begin = 0, end = 0;
    std::string value;
    std::string signerDer; // "" when the begin handed out none
    std::string errorText;
};
DataSignOutcome SignDataWith(TarvTelvorHandlerRec& record, TarvPDDoc doc, int32_t kind,
                             const std::string& data, bool interactive,
                             void* scriptOptions = nullptr);

// A data signature's value validated over the caller's bytes: the callback's answer and what
// the result cabinet then holds.  signerDer, when not empty, is handed in as the signer's
// certificate (entry "0").  An interactive validation shows the signature's properties.
// scriptHandler: the script's SecurityHandler object that names the handler (the record's own
// atom is then not passed), or null; seeResults, when given, reads the result cabinet before
// it goes.
struct DataValidation {
    int32_t answer = 0;
    int32_t status = 0, digest = 0, idValidity = 0;
    std::string name, statusText;
    std::string signerDer; // the "certificates" entry "0" of the results, "" for none
};
DataValidation ValidateDataWith(TarvTelvorHandlerRec& record, TarvPDDoc doc, int32_t kind,
                                const std::string& data, const std::string& value,
                                const std::string& signerDer, bool interactive = false,
                                void* scriptHandler = nullptr,
                                const std::function<void(const cab::Cab&)>& seeResults = {});

// Signs the object-layer document's own signature dictionary; the answer and the reason of a
// non-interactive failure.
struct SigDictSignOutcome {
    int32_t answer = 0;
    std::string errorText;
};
SigDictSignOutcome SignSigDictWith(TarvTelvorHandlerRec& record, TarvPDDoc doc, TarvQelDoc qel,
                                   TarvCab options, bool interactive);

// The field's dictionary and widget by full name; null objects when there is none.
TarvQelObj FieldByName(TarvPDDoc doc, const std::string& name, TarvQelObj* widget);

} // namespace tarv::host::sig

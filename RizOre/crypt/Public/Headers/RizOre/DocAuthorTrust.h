// The document-author trust handler "ORVQ_DocAuthorBasedTrustHandler": it answers the host's
// questions about trusting a document's author from the author signature's validity and trust
// flags, and adds trust for the author to the trusted identities.  It keeps no state.
#pragma once
#include "CHxCab.h"
#include "CQelObj.h"

#include <TarvCryptDocHFT.h>
#include <TarvPDModelHFT.h>

#include <functional>

// What the scripting layer tells of a signature field: its status (4: valid), its certificates
// (DER, the signer's first) and its trust flags.  The reader fills it and answers true, or
// throws (a failure leaves the flags 0).  Validate asks for a validation first.
struct AuthorSignatureInfo {
    int32_t status = 0;
    std::vector<HxUtil::CMemBlob> certificates;
    uint32_t trustFlags = 0;
};
using AuthorSignatureReader = std::function<void(TarvPDDoc doc, const CQelObj& field, bool validate,
                                                 AuthorSignatureInfo& info)>;
// Until the scripting bindings supply it, reading fails and the handler answers as for a
// document without an author signature.
void SetAuthorSignatureReader(AuthorSignatureReader reader);

// Gives the author (certificates "0", "1", ..., the signer's first) the trust for dynamic
// content in the trusted identities; installed by the address book's code (null: nothing is
// trusted).
using AuthorTrustAdder = void (*)(const CHxCab& certificates);
void SetAuthorTrustAdder(AuthorTrustAdder adder);

// Gives the host's trust-handler record its callbacks (before it is built).
void InstallDocAuthorTrust();

// The certificates (cabinet "0", "1", ...) and trust flags of the author signature field; the
// flags stay 0 after a failure of the reader.
void DocAuthorTrust_GetSignatureInfo(TarvPDDoc doc, const CQelObj& field, CHxCab& certificates,
                                     uint32_t& trustFlags, bool validate);
// The answer to a kind of question given the author signature's trust flags.
int32_t DocAuthorTrust_AnswerFor(int32_t kind, uint32_t trustFlags);
// The callbacks (1, 4 and 11).
extern "C" void DocAuthorTrust_Query(TarvTrustRequest* request);
extern "C" void DocAuthorTrust_TrustAuthor(void*, TarvPDDoc doc);
extern "C" int16_t DocAuthorTrust_QueryBasic(TarvTrustRequest* request);

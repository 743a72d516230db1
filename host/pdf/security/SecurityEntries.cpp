// "PDModel" 113 and 114: a plug-in gives a document new security for its next save, the crypt
// handler first and then that handler's security data.
#include "CryptDocs.h"

#include <TarvCryptDocHFT.h>

namespace tarv::host::pdf {
namespace {

// Raises kErrNoCryptHandler for a name no crypt handler registered.
void SetNewCryptHandler(TarvPDDoc d, TarvAtom handler) {
    TarvPDDocRec& rec = PDRec(d);
    const std::string name = handler == kTarvNullAtom ? std::string() : AtomText(handler);
    if (!name.empty() && !FindCryptHandler(name)) RaiseCode(kErrNoCryptHandler);
    SetNewSecurity(d, name, nullptr);
    rec.next.filters.clear();
}

void SetNewSecurityData(TarvPDDoc d, void* securityData) {
    TarvPDDocRec& rec = PDRec(d);
    if (!rec.nextSet || rec.next.handler.empty()) RaiseCode(kTarvCryptErrParameter);
    SetNewSecurity(d, rec.next.handler, securityData);
}

void Install(Host& h) {
    h.Define<&SetNewCryptHandler>("PDModel", TarvPDSecurity::kSetNewCryptHandler);
    h.Define<&SetNewSecurityData>("PDModel", TarvPDSecurity::kSetNewSecurityData);
}

const HostModule module("document security entries", &Install);

} // namespace
} // namespace tarv::host::pdf

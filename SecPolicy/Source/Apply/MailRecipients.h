// The mail recipients of a document in scripts: the protected property "to" of the document's
// "emailDefaultParams", readable and writable only in privileged events.
#pragma once
#include <TarvPDModelHFT.h>

#include <string>

namespace secpolicy {

// Makes "emailDefaultParams" an object when it is not one, defines "to" on it and sets it to
// recipients (each address followed by ";").
void SetMailRecipients(TarvPDDoc doc, const std::string& recipients);

} // namespace secpolicy

// The contact data of the user's own digital IDs, for others to import as a trusted identity:
// each chosen certificate completed by its issuers, found through the directories, in the
// contact-export cabinet that the FDF export writes out:
//   "Contacts"/"0"/{"Certs": DER certificates under "0", "1", ...; "ContactInfo"; "cn";
//   "Contact"}, and "cn" and "EMail" beside "Contacts"; empty texts are left out.
#pragma once
#include "CHxCab.h"
#include "CHxText.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxPKI/CertGraph.h>
#include <HxPKI/CertSource.h>
#include <HxPKI/Context.h>
#include <HxPKI/PrefContext.h>

#include <vector>

namespace QvkHandler {

struct ContactExportInput {
    HxPKI::Context* context = nullptr;    // made from the handler's provider order
    HxPKI::IPrefContext* prefs = nullptr; // the operation's settings
    CHxText contactInfo;                  // "RizOre:ContactInfo"
    CHxText email;                        // the host identity's e-mail address
    HxPKI::ICertSource* extra = nullptr;  // further certificates besides the directories
};

// The DER certificates of every path-valid chain of each certificate, in link order; a
// certificate without one adds its own encoding only while the list is still empty.
void BuildContactExport(const std::vector<HxCrypt::CCert>& certs, const ContactExportInput& input,
                        CHxCab& out);

// The certificate's graph over the context's directories and the extra source, validated
// now; owned by the caller.
HxPKI::ICertGraph* BuildValidatedGraph(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                       const HxCrypt::CCert& cert, HxPKI::ICertSource* extra);

} // namespace QvkHandler

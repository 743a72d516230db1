// The answers about a field's last validation that the signature layer asks for (its time
// stamp, the signer's revocation check and trusted chains, the signer's chain in the viewer),
// read from the default handler's verification sessions.
#pragma once

namespace QvkHandler {
// Puts them in place of the signature layer's neutral answers.
void InstallVerSessionQueries();
} // namespace QvkHandler

/*
 * Prepares a signature for an FDF file and hands it to the encoder, which does the signing later
 * through WriteSigned. SignFDF returns false, with the encoder untouched, if the handler cannot
 * sign FDF or BeginSign declines.
 */
#include "RizOre/SigDict/FDFSigning.h"
#include "RizOre/SigDict/CQelSigData.h"

#include "HostFrame.h"

#include <memory>

namespace {

class QelFDFSignature : public IFDFSignature {
public:
    // The document given at write time replaces the one SignFDF used for BeginSign.
    void WriteSigned(CQelDoc& doc, const CHxPathName& path, const char* header) override {
        sig.qelDoc = doc;
        sig.SignFile(path, header);
    }
    CQelSigData sig;
};

} // namespace

bool SignFDF(CFDFEncoder& fdf, TarvSecurityHandlerRec* handler, void* engine, bool interactive,
             const CHxCab& params, FDFSigner* signer) {
    if (!handler || !handler->getBoolProperty) return false;
    if (!engine) engine = handler->engine;
    auto supports = TarvCallbackProc<TarvHandlerBoolPropertyProc>(handler->getBoolProperty);
    if (!engine || !supports(engine, "signFDF", 0)) return false;
    auto signature = std::make_unique<QelFDFSignature>();
    signature->sig.qelDoc = CQelDoc(fdf.Doc());
    signature->sig.uiAllowed = interactive ? 2 : 0;
    CHxCab options(params.Cab());
    options.EnsureCab();
    if (!signature->sig.BeginSign(handler, engine, options, 0, 0, CQelObj().Value())) return false;
    if (signer) {
        signer->name = signature->sig.GetSignerName();
        signer->contactInfo = signature->sig.GetContactInfo();
    }
    // Ownership passes to the encoder here, so the signer's details are read before this line.
    fdf.SetSignature(std::move(signature));
    return true;
}

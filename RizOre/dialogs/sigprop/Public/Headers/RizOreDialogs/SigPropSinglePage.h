// The single-page signature properties dialog ("rtkSigProp"), for handlers without a
// properties dialog of their own: signer, time, reason, location, contact, permissions, the
// security method, the validity with its icon and, for a signature of the appearance layer,
// the revision it covers.  Its buttons validate again, show and import the signer's
// certificates, and leave towards the legal notice (exit action 2) or the signed version (3).
#pragma once
#include "CHxCab.h"
#include "CHxText.h"
#include "CQelObj.h"

#include <HxUtil/MemBlob.h>
#include <TarvPDModelHFT.h>
#include <TarvSecurityHandler.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the dialog reads of a signature and asks it to do.
class ISigPropSource {
public:
    virtual ~ISigPropSource() = default;
    // A signature of the appearance layer (a field of an open document), else of the
    // signature layer.
    virtual bool InDocument() const = 0;
    virtual const TarvSecurityHandlerRec* Handler() const = 0;
    virtual void* Engine() const = 0;
    virtual TarvPDDoc Document() const = 0;
    virtual CHxCab Status() = 0;       // "ORVQ:sigIconState", "ds", "digest" (a copy)
    virtual CHxCab Certificates() = 0; // DER certificates under "0", "1", ..., signer first
    virtual CHxCab Properties() = 0;   // "Reason", "Location", "ContactInfo", "Prop_MDP"
    // The contact information and the modification permission; empty for none. By default
    // the properties' texts.
    virtual CHxText ContactInfo();
    virtual CHxText PropMDP();
    virtual CHxCab Names() = 0;        // "Name", "M"
    virtual CQelObj SigDict() = 0;
    virtual CHxText StatusText() = 0; // the status text of detail level 7
    // The revision covered and the count (0 unknown), for a signature of a document.
    virtual int32_t SignedRevision() { return 0; }
    virtual int32_t RevisionCount() { return 0; }
    virtual bool ValidationReset() { return false; }
    virtual void Refresh() {}
    virtual void ValidateAgain() = 0;
    // After a validation: the error text a signature of a document reported ("ds" 1), taken
    // from it (the signature keeps none); empty for none.
    virtual CHxText TakeErrorText() { return CHxText(); }
};

// How the signer's certificates are handed to the trusted identities: the handler that takes
// them and the list cabinet ("0" holds a contact whose "Certs" are the certificates).  The
// contact import stands behind this seam; a negative answer is a refusal.
using ContactImportProc =
    std::function<int32_t(const TarvSecurityHandlerRec*, void* engine, CHxCab& list)>;
void SetContactImporter(ContactImportProc importer);
// The handlers that offer "importContact" when the signature's own does not (the choice of
// handler stands behind this seam; none: no handler).
using ImportHandlerChooser = std::function<const TarvSecurityHandlerRec*()>;
void SetImportHandlerChooser(ImportHandlerChooser chooser);
// The product's two: the handler's import entry given the list as the certificates of a
// signature (a negative answer raises the handler's "exception" text), and the choice of a
// handler for "importContact" ("Handlers:AddressBook", asking the user when it must).
int32_t ImportSignerContacts(const TarvSecurityHandlerRec* handler, void* engine, CHxCab& list);
const TarvSecurityHandlerRec* ChooseContactImportHandler();

class CRtkSigProp;
// Runs the dialog over the signature; the exit action (0 closed, 2 the legal notice, 3 the
// signed version).  Allowed flags off: no revision button and no re-validation.
int32_t RunRtkSigPropDialog(ISigPropSource& source, bool revisionAllowed = true,
                            bool validateAllowed = true);
// The properties request of the signature layer: code 2 shows the signer's certificate instead
// (and becomes 1), any other code runs the dialog and becomes its exit action.
void ShowSinglePageProperties(ISigPropSource& source, int32_t& code,
                              const std::function<void(const HxUtil::CMemBlob&)>& showCertificate);

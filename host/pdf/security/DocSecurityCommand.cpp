// "DocSecurity", the host's document-security command: the password security ("Standard"),
// a registered crypt handler's batch procedures (any other handler name), or no security
// (the null atom).  What it sets is written by the document's next save.
#include "CryptDocs.h"

#include "cab/CabTexts.h"
#include "cab/Cabinets.h"
#include "sig/Sig.h"
#include "view/Commands.h"

#include <TarvCryptDocHFT.h>
#include <TarvCryptHandler.h>

#include <openssl/crypto.h>

namespace tarv::host::pdf {
namespace {

using cab::Cab;

// Answers null for a null cab, an absent key or a value of another type, so the readers below work
// on a missing sub-cab and fall back to their defaults. The type must match exactly: a flag stored
// as an Int counts as absent. The pointer refers into the cab's own entry.
const cab::Value* ValueOf(Cab* c, const char* key, int32_t type) {
    if (!c) return nullptr;
    cab::Entry* e = cab::Find(*c, key);
    return e && e->value.type == type ? &e->value : nullptr;
}

bool BoolOf(Cab* c, const char* key, bool def = false) {
    const cab::Value* v = ValueOf(c, key, kTarvCabBool);
    return v ? v->i != 0 : def;
}

int32_t IntOf(Cab* c, const char* key, int32_t def) {
    const cab::Value* v = ValueOf(c, key, kTarvCabInt);
    return v ? v->i : def;
}

Cab* SubOf(Cab* c, const char* key) {
    const cab::Value* v = ValueOf(c, key, kTarvCabCab);
    return v ? v->cab : nullptr;
}

// The stored type name has to match as well, since callers cast the bare pointer to that type
// without a further check.
void* PointerOf(Cab* c, const char* key, const char* typeName) {
    const cab::Value* v = ValueOf(c, key, kTarvCabPointer);
    return v && v->typeName == typeName ? v->pointer : nullptr;
}

// A Text value wins over a String one. With neither the answer is empty, which StandardFrom takes
// as a password not given.
std::string TextOf(Cab* c, const char* key) {
    const cab::Value* v = ValueOf(c, key, kTarvCabText);
    if (v) return cab::texts::UTF8(v->text);
    const cab::Value* s = ValueOf(c, key, kTarvCabString);
    return s && s->block ? std::string(s->block) : std::string();
}

// Writes into the results cab that the settings carry by pointer, so whoever holds it can tell a
// cancelled dialog from another failure. Without such a cab nothing is recorded.
void MarkAborted(Cab* settings) {
    auto* results = static_cast<TarvCab>(PointerOf(settings, "SP_HandlerResults", "HxCab"));
    if (!results) return;
    cab::Value v;
    v.type = kTarvCabBool;
    v.i = 1;
    cab::Put(cab::Resolve(results), "SP_UserAborted", v);
}

// The password security the settings ask for; false when they are incomplete.
bool StandardFrom(Cab* s, tarv::pdf::StandardSettings& out) {
    const int32_t revision = IntOf(s, "Revision", 0);
    // Leaves out untouched, so a dialog run afterwards starts from default settings.
    if (revision < 2 || revision > 5) return false;
    out.revision = revision == 5 ? 6 : revision;
    out.aes = IntOf(s, "EncryptionMethod", 2) != 2;
    // Keeps bits 3 to 6 and 9 to 12 of the request, clears bits 1 and 2 and sets the rest: PDPerms
    // 4 gives 0xFFFFF0C4, which is -3900.
    out.permissions = static_cast<int32_t>((static_cast<uint32_t>(IntOf(s, "PDPerms", 0)) & 0xF3Cu) |
                                           0xFFFFF0C0u);
    out.encryptMetadata = !BoolOf(s, "PlaintextMetadata");
    out.attachmentsOnly = revision >= 4 && BoolOf(s, "EncryptAttachmentsOnly");
    const bool user = BoolOf(s, "NewUserPW"), owner = BoolOf(s, "NewOwnerPW");
    std::string userPW = user ? TextOf(s, "UserPW") : std::string();
    std::string ownerPW = owner ? TextOf(s, "OwnerPW") : std::string();
    // A password flagged as new but empty makes the settings incomplete; one not flagged may stay
    // empty. The fields are filled either way, so the dialog can start from them.
    const bool complete = (!user || !userPW.empty()) && (!owner || !ownerPW.empty());
    out.userPassword = tarv::pdf::PasswordBytes(userPW, out.revision);
    out.ownerPassword = tarv::pdf::PasswordBytes(ownerPW, out.revision);
    // Wipes the text copies; RunStandard wipes the converted passwords once they have been handed
    // on.
    OPENSSL_cleanse(userPW.data(), userPW.size());
    OPENSSL_cleanse(ownerPW.data(), ownerPW.size());
    return complete;
}

// Complete settings are used without asking, even with SP_AllowUI set. A null settings cab reads
// as revision 0 with no dialog allowed, so it fails.
int32_t RunStandard(TarvPDDoc doc, Cab* settings) {
    tarv::pdf::StandardSettings s;
    const bool complete = StandardFrom(settings, s);
    int32_t status = kTarvCommandFailed;
    if (complete) {
        SetNewStandardSecurity(doc, s);
        status = kTarvCommandDone;
    } else if (BoolOf(settings, "SP_AllowUI")) {
        status = PasswordSecurityDialog(doc, s) ? kTarvCommandDone : kTarvCommandFailed;
        if (status == kTarvCommandDone)
            SetNewStandardSecurity(doc, s);
        else
            MarkAborted(settings);
    }
    OPENSSL_cleanse(s.userPassword.data(), s.userPassword.size());
    OPENSSL_cleanse(s.ownerPassword.data(), s.ownerPassword.size());
    return status;
}

int32_t RunCryptHandler(TarvPDDoc doc, const std::string& name, TarvCab settings) {
    TarvCryptHandlerRec* h = FindCryptHandler(name);
    if (!h || !h->ext1 || !settings) return kTarvCommandFailed;
    using namespace TarvCryptProcs;
    TarvProc* batch = h->ext1->procs;
    if (!batch[5] || !batch[6]) return kTarvCommandFailed;
    int32_t status = kTarvCommandFailed;
    // Slot 6 prepares, slot 5 applies and hands back the security data, and the optional slot 7
    // finishes, even after preparing or applying failed.
    if (reinterpret_cast<BatchPrepareProc>(batch[6])(settings)) {
        void* sd = nullptr;
        if (reinterpret_cast<BatchApplyProc>(batch[5])(settings, doc, nullptr, &sd) && sd) {
            SetNewSecurity(doc, name, sd);
            status = kTarvCommandDone;
        }
    }
    if (batch[7]) reinterpret_cast<BatchFinishProc>(batch[7])(settings);
    return status;
}

int32_t Run(TarvCommandRec& c) {
    Cab* params = &cab::Resolve(c.params);
    auto* doc = static_cast<TarvPDDoc>(PointerOf(&cab::Resolve(c.inputs), "PDDoc", "PDDoc"));
    if (!doc) return kTarvCommandFailed;
    const cab::Value* handler = ValueOf(params, "CryptHandler", kTarvCabAtom);
    Cab* settings = SubOf(params, "SecuritySettings");
    // An absent CryptHandler, or one that is not an atom, removes the security just like the null
    // atom.
    if (!handler || handler->atom == kTarvNullAtom) {
        SetNewSecurity(doc, "", nullptr);
        return kTarvCommandDone;
    }
    const char* name = Host::Get().AtomName(handler->atom);
    if (!name) return kTarvCommandFailed;
    // Tested before the handler lookup, so this name leads to the host's own password security
    // here.
    if (std::string_view(name) == "Standard") return RunStandard(doc, settings);
    return RunCryptHandler(doc, name, settings ? cab::Handle(settings) : nullptr);
}

// The constructor runs at static initialisation and ties the command name to Run.
const struct Registration {
    Registration() {
        view::AddHostCommandType("DocSecurity", view::HostCommandType{nullptr, &Run, nullptr});
    }
} gRegistration;

} // namespace
} // namespace tarv::host::pdf

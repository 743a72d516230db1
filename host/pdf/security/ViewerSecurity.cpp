// What the viewer does with a document's security on a plug-in's request: the permission to
// change it ("TarvView" 387), its removal ("TarvViewUserInterface" 852) and the owner check
// ("TarvViewUserInterface" 853), where the user types the owner password into the host's
// "Owner Password" dialog.
#include "CryptDocs.h"

#include "core/Host.h"
#include "ui/viewer/PasswordPrompt.h"

#include <TarvCommands.h>
#include <TarvUiMenusHFT.h>
#include <TarvViewNotifyHFT.h>

namespace tarv::host::pdf {
namespace {

constexpr int32_t kOwnerDialog = 3;
constexpr int32_t kPasswordItem = 0x70737764; // 'pswd'
constexpr int32_t kObjectDoc = 1, kOpSecure = 9;



int32_t GrantsPermission(TarvPDDoc d, int32_t object, int32_t operation) {
    TarvPDSecurityRec& s = PDRec(d).current;
    if (s.handler.empty()) return 1;
    if (s.handler == "Standard")
        return object == kObjectDoc && operation == kOpSecure && !s.owner ? 0 : 1;
    return PermissionStatus(d, object, operation) == 0 ? 1 : 0;
}

TarvPDDoc PDDocOf(TarvWyDoc doc) {
    Table* v = Host::Get().Find("TarvView");
    if (!doc || !v) Host::Get().Raise(kTarvViewErrParameter);
    return TarvEntry<TarvViewDoc::PDDocProc>(v->Hft(), TarvViewDoc::kPDDoc)(doc);
}

void SetDocSecurity(TarvWyDoc doc, TarvAtom handler) {
    TarvPDDoc pd = PDDocOf(doc);
    if (handler != kTarvNullAtom) Host::Get().Raise(kTarvViewErrParameter);
    SetNewSecurity(pd, "", nullptr);
}

TarvBool32 CheckOwner(TarvPDDoc d) {
    TarvPDDocRec& rec = PDRec(d);
    if (rec.current.handler != "Standard") return 0;
    if (rec.current.owner) return 1;
    tarv::pdf::Document& doc = *DocRec(rec.qel).doc;
    const Object* e = doc.Trailer().node->Find("Encrypt");
    const Object* ids = doc.Trailer().node->Find("ID");
    if (!e) return 0;
    const Object dict = e->kind == Kind::Ref ? doc.Get(e->num) : *e;
    const std::string id0 = ids && ids->kind == Kind::Array && !ids->node->items.empty() &&
                                    ids->node->items[0].kind == Kind::String
                                ? ids->node->items[0].node->bytes
                                : std::string();
    const Object* r = tarv::pdf::DictFind(dict, "R");
    const int revision = r && r->kind == Kind::Int ? static_cast<int>(r->i) : 0;
    osutil::SecretBytes typed;
    if (!ui::AskHostPassword(kOwnerDialog,
                             ui::PasswordLayout("Owner Password",
                                                "Enter the permissions password to change the "
                                                "security of this document."),
                             kPasswordItem, typed)) return 0;
    std::string bytes = tarv::pdf::PasswordBytes(typed.View(), revision);
    bool owner = false;
    Guard([&] { return tarv::pdf::StandardFileKey(dict, id0, bytes, &owner); });
    osutil::Cleanse(bytes.data(), bytes.size());
    rec.current.owner = owner;
    return owner ? 1 : 0;
}

void Install(Host& h) {
    using namespace TarvUiActiveDoc;
    h.Define<&GrantsPermission>("TarvView", kGrantsPermission);
    h.Define<&SetDocSecurity>("TarvViewUserInterface", kSetDocSecurity);
    h.Define<&CheckOwner>("TarvViewUserInterface", kCheckOwner);
}

const HostModule module("viewer document security", &Install);

} // namespace
} // namespace tarv::host::pdf

// Opening documents under the password security: the empty user password is tried first;
// otherwise the user types the password in the host's "Password" dialog (the scripted user
// answers it; three tries).  The typed text is wiped from the field and from memory.
#include "CryptDocs.h"

#include "ObjectCrypt.h"
#include "ui/viewer/PasswordPrompt.h"

namespace tarv::host::pdf {
namespace {

using tarv::pdf::Kind;
using tarv::pdf::Object;

constexpr int32_t kPasswordDialog = 2;
constexpr int32_t kPasswordItem = 0x70737764; // 'pswd'



bool AskPassword(osutil::SecretBytes& password) {
    return ui::AskHostPassword(
        kPasswordDialog,
        ui::PasswordLayout("Password", "This document is protected. Enter a password to open it."),
        kPasswordItem, password);
}

std::string FirstId(tarv::pdf::Document& doc) {
    const Object* ids = doc.Trailer().node->Find("ID");
    if (!ids || ids->kind != Kind::Array || ids->node->items.empty()) return {};
    const Object& first = ids->node->items[0];
    return first.kind == Kind::String ? first.node->bytes : std::string();
}

} // namespace

void OpenStandardSecurity(TarvPDDoc d, const Object& dict, uint32_t encryptNum) {
    TarvPDDocRec& rec = PDRec(d);
    tarv::pdf::Document& doc = *DocRec(rec.qel).doc;
    const std::string id0 = FirstId(doc);
    const Object* r = tarv::pdf::DictFind(dict, "R");
    const int revision = r && r->kind == Kind::Int ? static_cast<int>(r->i) : 0;
    bool owner = false;
    osutil::SecretBytes key =
        Guard([&] { return tarv::pdf::StandardFileKey(dict, id0, "", &owner); });
    for (int tries = 0; key.empty() && tries < 3; ++tries) {
        osutil::SecretBytes typed;
        if (!AskPassword(typed)) break;
        std::string bytes = tarv::pdf::PasswordBytes(typed.View(), revision);
        key = Guard([&] { return tarv::pdf::StandardFileKey(dict, id0, bytes, &owner); });
        osutil::Cleanse(bytes.data(), bytes.size());
    }
    if (key.empty()) RaiseCode(kErrOpenDenied);
    tarv::pdf::CryptLayout layout = Guard([&] { return tarv::pdf::ReadCryptLayout(doc, dict); });
    auto crypt = std::make_shared<tarv::pdf::ObjectCrypt>(layout);
    for (const std::string& n : tarv::pdf::FiltersNeedingKeys(layout))
        Guard([&] { crypt->SetKey(n, key.View()); });
    rec.current.handler = "Standard";
    rec.current.owner = owner;
    doc.Crypt().SetHandler(std::move(crypt));
    if (encryptNum) doc.Crypt().Exempt(encryptNum);
    doc.DropLoaded();
}

} // namespace tarv::host::pdf

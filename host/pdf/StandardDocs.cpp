// Documents under the host's password security: the next save's dictionary and keys.
#include "CryptDocs.h"

#include "ObjectCrypt.h"

#include <openssl/rand.h>

namespace tarv::host::pdf {

using tarv::pdf::Kind;
using tarv::pdf::Object;

void SetNewStandardSecurity(TarvPDDoc d, const tarv::pdf::StandardSettings& settings) {
    SetNewSecurity(d, "Standard", nullptr);
    TarvPDDocRec& rec = PDRec(d);
    rec.next.standard = std::make_shared<tarv::pdf::StandardSettings>(settings);
}

void PrepareStandardSave(TarvPDDoc d, const tarv::pdf::StandardSettings& settings,
                         uint32_t oldNum) {
    TarvPDDocRec& rec = PDRec(d);
    tarv::pdf::Document& doc = *DocRec(rec.qel).doc;
    Object& trailer = doc.Trailer();
    const Object* ids = trailer.node->Find("ID");
    if (!ids || ids->kind != Kind::Array || ids->node->items.empty() ||
        ids->node->items[0].kind != Kind::String) {
        unsigned char id[16];
        if (RAND_bytes(id, sizeof id) != 1) RaiseCode(kErrNoKey);
        Object fresh = Object::Array();
        for (int k = 0; k < 2; ++k)
            fresh.Items().push_back(
                Object::String(std::string(reinterpret_cast<char*>(id), 16), true));
        trailer.node->Put("ID", fresh);
        ids = trailer.node->Find("ID");
    }
    const std::string id0 = ids->node->items[0].node->bytes;
    tarv::pdf::StandardWritten w = Guard([&] { return MakeStandardSecurity(settings, id0); });
    uint32_t num = Guard([&] {
        if (oldNum && doc.Exists(oldNum)) {
            doc.Replace(oldNum, w.dict);
            return oldNum;
        }
        return doc.Add(w.dict);
    });
    Object dict = doc.Get(num);
    tarv::pdf::CryptLayout layout = Guard([&] { return tarv::pdf::ReadCryptLayout(doc, dict); });
    auto crypt = std::make_shared<tarv::pdf::ObjectCrypt>(layout);
    for (const std::string& n : tarv::pdf::FiltersNeedingKeys(layout))
        Guard([&] { crypt->SetKey(n, w.fileKey.View()); });
    trailer.node->Put("Encrypt", Object::Ref(num, 0));
    doc.Touch(tarv::pdf::kTrailerOwner);
    doc.Crypt().SetWriter(std::move(crypt), num);
}

} // namespace tarv::host::pdf

namespace tarv::host::pdf {

bool PasswordSecurityDialog(TarvPDDoc, tarv::pdf::StandardSettings&) {
    return false; // the scripted user has no dialog for it: counts as cancelled
}

} // namespace tarv::host::pdf

// Documents under the host's password security: the next save's dictionary and keys.
#include "CryptDocs.h"

#include "ObjectCrypt.h"
#include "text/Charsets.h"
#include "ui/suites/Model.h"
#include "ui/viewer/PasswordPrompt.h"

#include <osutil/SecretBytes.h>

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
namespace {

constexpr int32_t kSecurityDialog = 4;
constexpr int32_t Id(const char (&c)[5]) {
    return (c[0] << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
}
// The entries of the revision pop-up: their ids give revision and method.
constexpr int32_t kRev2 = 2, kRev3 = 3, kRev4 = 4, kRev4Aes = 40, kRev5 = 5;

const char* kSecurityLayout =
    "dialog(name: 'Password Security', target_id: 'upw_')\n"
    "{\n"
    "    view(align_children: align_row)\n"
    "    {\n"
    "        static_text(name: 'Compatibility (revision):');\n"
    "        popup(item_id: 'rev_')\n"
    "        {\n"
    "            entry(name: '2', id: 2);\n"
    "            entry(name: '3', id: 3);\n"
    "            entry(name: '4', id: 4);\n"
    "            entry(name: '4 AES', id: 40);\n"
    "            entry(name: '5', id: 5);\n"
    "        }\n"
    "    }\n"
    "    view(align_children: align_row)\n"
    "    {\n"
    "        static_text(name: 'Document open password:');\n"
    "        edit_text(item_id: 'upw_', password: true, width: 150);\n"
    "    }\n"
    "    view(align_children: align_row)\n"
    "    {\n"
    "        static_text(name: 'Permissions password:');\n"
    "        edit_text(item_id: 'opw_', password: true, width: 150);\n"
    "    }\n"
    "    view(align_children: align_row)\n"
    "    {\n"
    "        static_text(name: 'Permissions (decimal):');\n"
    "        edit_text(item_id: 'prm_', width: 80);\n"
    "    }\n"
    "    check_box(item_id: 'attc', name: 'Encrypt only file attachments');\n"
    "    check_box(item_id: 'meta', name: 'Do not encrypt document metadata');\n"
    "    ok_cancel();\n"
    "}\n";

int32_t EntryOf(const tarv::pdf::StandardSettings& s) {
    switch (s.revision) {
    case 2: return kRev2;
    case 3: return kRev3;
    case 4: return s.aes ? kRev4Aes : kRev4;
    default: return kRev5;
    }
}

std::u16string Units(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The decimal number of a field; false when it is none (or out of range).
bool Decimal(const std::u16string& text, uint32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t n = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9') return false;
        n = n * 10 + static_cast<uint64_t>(c - u'0');
    }
    if (n > 0xFFFFFFFFu) return false;
    out = static_cast<uint32_t>(n);
    return true;
}

} // namespace

// The user chooses the revision, the passwords, the permissions ("PDPerms" in decimal) and
// what is encrypted; what the settings held is shown first (passwords never).
bool PasswordSecurityDialog(TarvPDDoc, tarv::pdf::StandardSettings& settings) {
    tarv::pdf::StandardSettings chosen = settings;
    bool valid = true;
    auto init = [&](ui::Dialog& d) {
        if (ui::Item* rev = ui::FindItem(d, Id("rev_")); rev && rev->list)
            for (auto& e : rev->list->entries)
                if (e->id == EntryOf(settings)) rev->list->active = e.get();
        if (ui::Item* p = ui::FindItem(d, Id("prm_")))
            p->text = Units(std::to_string(static_cast<uint32_t>(settings.permissions) & 0xF3Cu));
        if (ui::Item* a = ui::FindItem(d, Id("attc"))) a->value = settings.attachmentsOnly ? 1 : 0;
        if (ui::Item* m = ui::FindItem(d, Id("meta"))) m->value = settings.encryptMetadata ? 0 : 1;
    };
    auto take = [&](ui::Dialog& d) {
        const ui::Item* rev = ui::FindItem(d, Id("rev_"));
        const int32_t entry = rev && rev->list && rev->list->active ? rev->list->active->id : kRev4Aes;
        chosen.revision = entry == kRev5 ? 6 : entry == kRev4Aes ? 4 : entry;
        chosen.aes = entry == kRev4Aes || entry == kRev5;
        uint32_t perms = 0;
        const ui::Item* p = ui::FindItem(d, Id("prm_"));
        if (p && !p->text.empty() && !Decimal(p->text, perms)) valid = false;
        chosen.permissions = static_cast<int32_t>((perms & 0xF3Cu) | 0xFFFFF0C0u);
        const ui::Item* a = ui::FindItem(d, Id("attc"));
        chosen.attachmentsOnly = chosen.revision >= 4 && a && a->value != 0;
        const ui::Item* m = ui::FindItem(d, Id("meta"));
        chosen.encryptMetadata = !(m && m->value != 0);
        for (auto [id, out] : {std::pair{Id("upw_"), &chosen.userPassword},
                               std::pair{Id("opw_"), &chosen.ownerPassword}}) {
            const ui::Item* f = ui::FindItem(d, id);
            std::string typed = f ? text::ToUTF8(f->text) : std::string();
            osutil::Cleanse(out->data(), out->size());
            *out = tarv::pdf::PasswordBytes(typed, chosen.revision);
            osutil::Cleanse(typed.data(), typed.size());
        }
    };
    const bool ok = ui::RunHostForm(kSecurityDialog, kSecurityLayout, init, take) && valid;
    if (ok) {
        osutil::Cleanse(settings.userPassword.data(), settings.userPassword.size());
        osutil::Cleanse(settings.ownerPassword.data(), settings.ownerPassword.size());
        settings = chosen;
    }
    osutil::Cleanse(chosen.userPassword.data(), chosen.userPassword.size());
    osutil::Cleanse(chosen.ownerPassword.data(), chosen.ownerPassword.size());
    return ok;
}

} // namespace tarv::host::pdf

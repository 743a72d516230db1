// The trusted-identity settings' view of the address book, and its use through the signature
// layer's one shared book.
#include "RizOre/AddressBook/TrustedIdentityBook.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Settings/CabSettings.h"

#include <TarvCabHFT.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

namespace {

using Book = CQvkAddressBook;
constexpr int32_t kText = kTarvCabText, kString = kTarvCabString, kCab = kTarvCabCab;

// The entry ID of an id text; 0 for one that is not a whole decimal number.
int32_t EntryID(const std::string& id) {
    // The whole text must be the number: "12" gives 12, while "12a", an empty text and a number
    // too large for 32 bits give 0. NextID uses 0 for failure, so it can stand for no entry here.
    int32_t value = 0;
    auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), value);
    return ec == std::errc() && end == id.data() + id.size() ? value : 0;
}

std::string Key(int32_t n) {
    return std::to_string(n);
}

// The texts of a cabinet's text and string values, in its order.
std::vector<CHxText> TextsOf(const CHxCab& cab) {
    std::vector<CHxText> out;
    // An empty cabinet counts as having no keys and is not asked for their number.
    for (int32_t i = 0, n = cab.IsEmpty() ? 0 : cab.NumKeys(); i < n; ++i) {
        const char* key = cab.GetKeyAt(i);
        if (!key) continue;
        if (cab.GetType(key) == kText)
            out.emplace_back(cab.GetTextRef(key));
        else if (cab.GetType(key) == kString)
            out.emplace_back(cab.GetString(key), TextEncoding::Viewer8Bit);
    }
    return out;
}

CHxText TextAt(const CHxCab& cab, const char* key) {
    if (cab.IsEmpty()) return CHxText();
    if (cab.GetType(key) == kText) return CHxText(cab.GetTextRef(key));
    if (cab.GetType(key) == kString) return CHxText(cab.GetString(key), TextEncoding::Viewer8Bit);
    return CHxText();
}

void MergeCertificate(Book& book, const HxUtil::IConstMem& der, int32_t trust, const CHxCab& policy) {
    std::unique_ptr<Book::Certificate> entry;
    if (const int32_t id = book.AddCertificate(der, trust, 1)) {
        if (auto abe = book.GetEntry(id)) entry = std::make_unique<Book::Certificate>(*abe);
    } else {
        entry = book.FindCertificate(der);
        // A certificate already held is changed only when the incoming trust has bit 0x20, and
        // then the value is replaced, not combined: 0x20 over a stored 0x62 leaves 0x20. An
        // incoming 0x02 leaves the entry as it is.
        if (entry && (trust & 0x20)) {
            entry->SetTrust(trust);
            entry->SetUsage(1);
        }
    }
    if (!entry || !(trust & 0x20)) return;
    // The old policies go first, so the entry ends with exactly the incoming ones; a policy
    // cabinet without any clears them.
    entry->RemovePolicyOIDs();
    for (const CHxText& oid : TextsOf(CopySubCab(policy, "PolicyOID")))
        entry->AddPolicyOID(oid);
    entry->SetPolicyUFName(TextAt(policy, "PolicyUFName"));
}

// The uses of the layer's book, the latest last; a use that found no book holds null.
std::vector<std::unique_ptr<CTrustedIdentityBook>>& Uses() {
    static std::vector<std::unique_ptr<CTrustedIdentityBook>> uses;
    return uses;
}

ITrustedIdentityBook* AcquireLayerBook() {
    CRizOreGlobal* global = GetRizOreGlobal();
    IQvkAddressBook* held = global ? global->GetAddressBook() : nullptr;
    auto* book = dynamic_cast<Book*>(held);
    // A book of another class cannot be used here. Its hold is given back at once, because the
    // null recorded below tells ReleaseLayerBook that there is nothing to release.
    if (held && !book) global->ReleaseAddressBook();
    // A use is recorded even when no book was found, so every acquire is matched by one release
    // and the uses end in reverse order.
    Uses().push_back(book ? std::make_unique<CTrustedIdentityBook>(*book) : nullptr);
    return Uses().back().get();
}

void ReleaseLayerBook() {
    if (Uses().empty()) return;
    // Read before the pop destroys the use it describes.
    const bool held = Uses().back() != nullptr;
    Uses().pop_back();
    if (held)
        if (CRizOreGlobal* global = RizOreGlobalIfMade()) global->ReleaseAddressBook();
}

} // namespace

std::vector<ITrustedIdentityBook::Entry> CTrustedIdentityBook::Entries() {
    std::vector<Entry> out;
    Book::IDList ids;
    book_.ListEntryIDs(Book::kAny, ids);
    for (int32_t id : ids) {
        std::unique_ptr<Book::ABE> entry = book_.GetEntry(id);
        if (!entry) continue;
        Entry e{Key(id), entry->GetType(), 0};
        if (e.type == Book::kCertificate) e.trust = Book::Certificate(*entry).GetTrust();
        out.push_back(e);
    }
    return out;
}

// The cabinet holds "Certs", "Trust" and, when there is something to tell, "Policy", each with its
// value under "0". ImportCertificate reads trust and policy from the same places. An ID that is
// unknown or belongs to no certificate gives a null cabinet.
CHxCab CTrustedIdentityBook::ExportEntry(const std::string& id) {
    std::unique_ptr<Book::ABE> entry = book_.GetEntry(EntryID(id));
    if (!entry || entry->GetType() != Book::kCertificate) return CHxCab::Adopt(nullptr);
    const Book::Certificate cert(*entry);
    CHxCab set, certs, trust, policy, first;
    certs.PutBinary("0", cert.GetCert());
    trust.PutInt("0", cert.GetTrust());
    PutSubCab(set, "Certs", certs);
    PutSubCab(set, "Trust", trust);
    std::vector<CHxText> oids;
    cert.GetPolicyOIDs(oids);
    if (!oids.empty()) {
        CHxCab list;
        for (size_t i = 0; i < oids.size(); ++i)
            list.PutText(Key(static_cast<int32_t>(i)).c_str(), oids[i].Text());
        PutSubCab(first, "PolicyOID", list);
    }
    const CHxText name = cert.GetPolicyUFName();
    if (name.Text() && !name.IsEmpty()) first.PutText("PolicyUFName", name.Text());
    // "Policy" is left out when the entry has neither policy texts nor a name, so no empty cabinet
    // is exported.
    if (first.NumKeys() > 0) {
        PutSubCab(policy, "0", first);
        PutSubCab(set, "Policy", policy);
    }
    return set;
}

std::string CTrustedIdentityBook::FindCertificate(const HxUtil::CMemBlob& der) {
    std::unique_ptr<Book::Certificate> found = book_.FindCertificate(der);
    return found ? Key(found->GetID()) : std::string();
}

void CTrustedIdentityBook::RemoveEntry(const std::string& id) {
    if (const int32_t n = EntryID(id)) book_.RemoveEntry(n);
}

void CTrustedIdentityBook::ImportCertificate(const HxUtil::IConstMem& der, const CHxCab& contact) {
    // Without a "Trust" cabinet the trust is 0x20. With one that lacks "0" it is 0, which adds an
    // unknown certificate at trust 0 and leaves a known one alone.
    const int32_t trust =
        contact.GetType("Trust") == kCab ? contact.GetCab("Trust").GetInt("0", 0) : 0x20;
    MergeCertificate(book_, der, trust, CopySubCab(contact.GetCab("Policy"), "0"));
}

void InstallTrustedIdentityBook() {
    SetTrustedIdentityBookSource({&AcquireLayerBook, &ReleaseLayerBook});
}

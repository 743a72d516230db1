// The views of the book's entries: typed reads of the entry dictionary and setters that check
// the entry may be changed, build the value in the book's document and mark the file.
#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "CQelDoc.h"
#include "Errors.h"

namespace {

const char* const kSource = "CQvkAddressBook";
constexpr uint32_t kErrInternal = 2001, kErrOpNotPermitted = 2172;
// Object type numbers as GetType returns them; the readers below compare against these before
// taking a value.
constexpr int32_t kInteger = 1, kBoolean = 3, kString = 5, kArray = 7;

[[noreturn]] void Internal(int32_t line) {
    throw general_error(kErrInternal, kSource, line);
}

CQelObj Get(const CQelObj& dict, const char* key) {
    return dict.DictGet(QelAtom(key));
}

// A value of another type counts as missing and yields the default.
bool BoolOr(const CQelObj& dict, const char* key, bool def) {
    CQelObj v = Get(dict, key);
    return v.GetType() == kBoolean ? v.GetBool() : def;
}

} // namespace

using Book = CQvkAddressBook;

// A typed view can only be made over an entry whose stored ABEType matches; otherwise construction
// throws the internal error.
Book::ABE::ABE(const ABE& entry, int32_t type) : ABE(entry) {
    if (GetType() != type) Internal(__LINE__);
}

// ID and ABEType have no default: an entry without an integer there is treated as damaged and
// throws, unlike the optional keys read through GetIntOr.
int32_t Book::ABE::GetID() const {
    CQelObj v = Get(dict_, "ID");
    if (v.GetType() != kInteger) Internal(__LINE__);
    return v.GetInt();
}

int32_t Book::ABE::GetType() const {
    CQelObj v = Get(dict_, "ABEType");
    if (v.GetType() != kInteger) Internal(__LINE__);
    return v.GetInt();
}

// Entries without the key are editable, so only an explicit false locks one.
bool Book::ABE::IsEditable() const {
    return BoolOr(dict_, "Editable", true);
}

bool Book::ABE::IsViewable() const {
    return BoolOr(dict_, "Viewable", true);
}

int32_t Book::ABE::GetIntOr(const char* key, int32_t def) const {
    CQelObj v = Get(dict_, key);
    return v.GetType() == kInteger ? v.GetInt() : def;
}

int32_t Book::ABE::GetUsage() const {
    return GetIntOr("Usage", 1);
}

// Setters call this before anything else, so a refused change leaves both the dictionary and the
// file's modified mark as they were.
void Book::ABE::RequireEditable() const {
    if (!IsEditable()) throw general_error(kErrOpNotPermitted, kSource, __LINE__);
}

// The Put methods do not check Editable themselves; the calling setter must. The value is made in
// the book's own document, and the file is marked only after the dictionary holds it.
void Book::ABE::PutInt(const char* key, int32_t value) {
    CQelObj v = file_->Doc().NewInteger(value, false);
    if (v.GetType() != kInteger) Internal(__LINE__);
    dict_.DictPut(QelAtom(key), v);
    file_->MarkDirty();
}

void Book::ABE::PutBool(const char* key, bool value) {
    dict_.DictPut(QelAtom(key), file_->Doc().NewBoolean(value, false));
    file_->MarkDirty();
}

void Book::ABE::PutText(const char* key, const CHxText& text) {
    CQelObj v = file_->Doc().NewString(text.Text(), false, false);
    if (v.GetType() != kString) Internal(__LINE__);
    dict_.DictPut(QelAtom(key), v);
    file_->MarkDirty();
}

// A missing value and one of another type are handled alike: the internal error if required,
// otherwise a CHxText made from a null text.
CHxText Book::ABE::GetText(const char* key, bool required) const {
    CQelObj v = Get(dict_, key);
    if (v.GetType() != kString) {
        if (required) Internal(__LINE__);
        return CHxText(static_cast<TarvText>(nullptr));
    }
    return CHxText(v.Value(), TextEncoding::PDFText);
}

// Appends to out without clearing it, so a caller reusing a list must empty it first. Elements
// that are not integers are skipped, and a missing list adds nothing.
void Book::ABE::GetIDs(const char* key, IDList& out) const {
    CQelObj list = Get(dict_, key);
    if (list.GetType() != kArray) return;
    for (int32_t i = 0, n = list.ArrayLength(); i < n; ++i) {
        CQelObj v = list.ArrayGet(i);
        if (v.GetType() == kInteger) out.push_back(v.GetInt());
    }
}

// Replaces the whole list, keeping the order and any duplicates of ids. An existing array is
// emptied and refilled in place; an empty ids leaves an empty array, not a missing key.
void Book::ABE::SetIDs(const char* key, const IDList& ids) {
    RequireEditable();
    CQelObj list = Get(dict_, key);
    if (list.GetType() != kArray) {
        dict_.DictPut(QelAtom(key), file_->Doc().NewArray(static_cast<int32_t>(ids.size()), false));
        // Read back so that the edits below go to the array the dictionary holds.
        list = Get(dict_, key);
    }
    // Removed from the end, so the indexes still to be visited do not shift.
    for (int32_t i = list.ArrayLength() - 1; i >= 0; --i)
        list.ArrayRemove(i);
    for (int32_t id : ids)
        list.ArrayInsert(list.ArrayLength(), file_->Doc().NewInteger(id, false));
    file_->MarkDirty();
}

// No editable check here: with one, an entry once set to not editable could never be unlocked
// through this setter.
void Book::ABE::SetEditable(bool editable) {
    PutBool("Editable", editable);
}

void Book::ABE::SetViewable(bool viewable) {
    PutBool("Viewable", viewable);
}

// Visibility follows usage: SetUsage(1) writes Viewable true, and SetUsage(2) writes it false,
// overriding an earlier SetViewable. 1 is also what GetUsage reports when nothing is stored.
void Book::ABE::SetUsage(int32_t usage) {
    RequireEditable();
    PutInt("Usage", usage);
    PutBool("Viewable", usage == 1);
}

// Certificates.

HxUtil::CMemBlob Book::Certificate::GetCert() const {
    return HxUtil::CMemBlob(CertBytes());
}

// A Cert that is missing or not a string throws, while an empty string gives an empty CConstMem,
// so callers must still test for no bytes.
HxUtil::CConstMem Book::Certificate::CertBytes() const {
    CQelObj v = Get(dict_, "Cert");
    if (v.GetType() != kString) Internal(__LINE__);
    int32_t length = 0;
    const char* bytes = v.GetStringRef(&length);
    if (!bytes || length <= 0) return HxUtil::CConstMem();
    return HxUtil::CConstMem(bytes, static_cast<uint32_t>(length));
}

int32_t Book::Certificate::GetTrust() const {
    return GetIntOr("Trust", 0);
}

// Any value but 0x60, including 0, makes the certificate viewable; 0x60 leaves Viewable untouched
// rather than hiding it.
void Book::Certificate::SetTrust(int32_t flags) {
    RequireEditable();
    // 0x60 alone is the mark of a built-in root added hidden: it stays as it was shown.
    if (flags != 0x60) PutBool("Viewable", true);
    PutInt("Trust", flags);
}

// 0 is the answer when no contact is stored.
int32_t Book::Certificate::GetContact() const {
    return GetIntOr("Contact", 0);
}

void Book::Certificate::SetContact(int32_t id) {
    RequireEditable();
    PutInt("Contact", id);
}

// Returns before marking the file when there is no key, so removing nothing does not count as a
// modification.
void Book::Certificate::RemoveContact() {
    RequireEditable();
    if (!dict_.DictKnown(QelAtom("Contact"))) return;
    dict_.DictRemove(QelAtom("Contact"));
    file_->MarkDirty();
}

// Appends to out like GetIDs, and leaves out empty strings as well as elements of other types.
void Book::Certificate::GetPolicyOIDs(std::vector<CHxText>& out) const {
    CQelObj list = Get(dict_, "PolicyOID");
    if (list.GetType() != kArray) return;
    for (int32_t i = 0, n = list.ArrayLength(); i < n; ++i) {
        CQelObj v = list.ArrayGet(i);
        if (v.GetType() != kString) continue;
        CHxText t(v.Value(), TextEncoding::PDFText);
        if (!t.IsEmpty()) out.push_back(t);
    }
}

// The editable check comes first, so a locked entry throws even for an empty OID, which is
// otherwise ignored. An OID already in the list is added again.
void Book::Certificate::AddPolicyOID(const CHxText& oid) {
    RequireEditable();
    if (!oid.Text() || oid.IsEmpty()) return;
    CQelObj list = Get(dict_, "PolicyOID");
    if (list.GetType() != kArray) {
        dict_.DictPut(QelAtom("PolicyOID"), file_->Doc().NewArray(1, false));
        list = Get(dict_, "PolicyOID");
    }
    list.ArrayInsert(list.ArrayLength(), file_->Doc().NewString(oid.Text(), false, false));
    file_->MarkDirty();
}

// A PolicyOID that is not an array is left in place, since the readers already treat it as
// missing.
void Book::Certificate::RemovePolicyOIDs() {
    RequireEditable();
    if (Get(dict_, "PolicyOID").GetType() != kArray) return;
    dict_.DictRemove(QelAtom("PolicyOID"));
    file_->MarkDirty();
}

CHxText Book::Certificate::GetPolicyUFName() const {
    return GetText("PolicyUFName", false);
}

// An empty name removes the key, and the file is marked only if there was one to remove.
void Book::Certificate::SetPolicyUFName(const CHxText& name) {
    RequireEditable();
    if (!name.Text() || name.IsEmpty()) {
        if (!dict_.DictKnown(QelAtom("PolicyUFName"))) return;
        dict_.DictRemove(QelAtom("PolicyUFName"));
        file_->MarkDirty();
        return;
    }
    PutText("PolicyUFName", name);
}

// Contacts and groups.

CHxText Book::Contact::GetName() const {
    // Required: a contact without a string Name throws, while its e-mail and contact info may be
    // absent.
    return GetText("Name", true);
}
void Book::Contact::SetName(const CHxText& name) {
    RequireEditable();
    PutText("Name", name);
}
CHxText Book::Contact::GetEMail() const {
    return GetText("EMail", false);
}
// Has no removal path for an empty address, unlike SetPolicyUFName: the text goes to PutText as
// given.
void Book::Contact::SetEMail(const CHxText& email) {
    RequireEditable();
    PutText("EMail", email);
}
CHxText Book::Contact::GetContactInfo() const {
    return GetText("ContactInfo", false);
}
void Book::Contact::SetContactInfo(const CHxText& info) {
    RequireEditable();
    PutText("ContactInfo", info);
}
void Book::Contact::GetCerts(IDList& out) const {
    GetIDs("Certs", out);
}
// The editable check is made inside SetIDs. The ids are stored as given, without looking up
// whether such certificates exist.
void Book::Contact::SetCerts(const IDList& ids) {
    SetIDs("Certs", ids);
}
// 0 when no certificate id is stored for encryption.
int32_t Book::Contact::GetEncrypt() const {
    return GetIntOr("Encrypt", 0);
}
void Book::Contact::SetEncrypt(int32_t id) {
    RequireEditable();
    PutInt("Encrypt", id);
}

CHxText Book::Group::GetName() const {
    return GetText("Name", true);
}
void Book::Group::SetName(const CHxText& name) {
    RequireEditable();
    PutText("Name", name);
}
void Book::Group::GetMembers(IDList& out) const {
    GetIDs("Members", out);
}
// Replaces the members rather than adding to them; to add one, read the list with GetMembers,
// extend it and pass it back whole.
void Book::Group::SetMembers(const IDList& ids) {
    SetIDs("Members", ids);
}

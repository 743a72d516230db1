/*
 * Answers the list, search and group requests that a host makes through a connection record,
 * reading from the borrowed address book. The entries that fill a cabinet find the C++ object
 * behind the record with Of and run inside Guarded, which turns an exception into the connection's
 * last error and -1. List and Search share Walk; Search first turns its criteria into a Filter.
 * The constructor puts the entries into the record as host callbacks and the destructor gives them
 * back, so a record is valid only as long as its object.
 */
#include "NzbConnection.h"
#include "NzbBook.h"
#include "NzbNames.h"
#include "NzbResults.h"

#include "ErrorCab.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include <HxUtil/Exception.h>

#include <algorithm>
#include <optional>

namespace {

using Book = CQvkAddressBook;
const char* const kSource = "CNzbConnectionData";

// The entries have different signatures, and the cast hides them from the compiler: nothing checks
// that a function fits the record field it is assigned to.
TarvCallback CB(auto proc) {
    return HostCallback(reinterpret_cast<TarvProc>(proc));
}

// Runs one connection entry: a failure of any kind becomes the connection's last error and -1,
// so nothing crosses the caller's callback.
template <class F> int32_t Guarded(DirConnectionRecord* record, F&& body) {
    // A record that was not made here has no connection to keep an error text, so -1 is all the
    // caller gets and the body does not run.
    CNzbConnectionData* owner = CNzbConnectionData::Of(record);
    if (!owner) return -1;
    try {
        return body(*owner);
    } catch (const HxUtil::CErr& e) {
        owner->SetLastError(CHxText::Adopt(FormatExceptionText(e, true)));
    } catch (...) {
        // An exception of another type has no text that could be formatted here, so a new CErr
        // with only this source and line stands for it.
        HxUtil::CErr unknown(kSource, __LINE__);
        owner->SetLastError(CHxText::Adopt(FormatExceptionText(unknown, true)));
    }
    return -1;
}

// Null and empty differ: null means the whole book, while an empty text is still looked up as a
// group name.
std::optional<std::string> GroupOf(TarvText group) {
    if (!group) return std::nullopt;
    return NzbUtf8(CHxText(group));
}

// The record is a member of the object, so it is gone after this call. For a foreign record Of
// gives null, and deleting null does nothing.
extern "C" void Nzb_Destroy(DirConnectionRecord* record) {
    delete CNzbConnectionData::Of(record);
}
// The answer points into the connection and must not be used after the connection is destroyed.
extern "C" HandlerExceptionRecord* Nzb_GetException(DirConnectionRecord* record) {
    CNzbConnectionData* owner = CNzbConnectionData::Of(record);
    return owner ? &owner->Exception() : nullptr;
}
extern "C" int32_t Nzb_GetDirInfo(DirConnectionRecord* record, TarvCab out) {
    return Guarded(record, [&](CNzbConnectionData&) {
        CHxCab cab = CHxCab::Borrow(out);
        NzbHandler_FillStdEntry(cab);
        return 1;
    });
}
extern "C" int32_t Nzb_GetGroups(DirConnectionRecord* record, TarvCab out) {
    return Guarded(record, [&](CNzbConnectionData& c) {
        CHxCab cab = CHxCab::Borrow(out);
        return c.GetGroups(cab);
    });
}
extern "C" int32_t Nzb_Search(DirConnectionRecord* record, TarvCab criteria, TarvText group,
                              TarvCab results) {
    return Guarded(record, [&](CNzbConnectionData& c) {
        CHxCab in(criteria);
        CHxCab out = CHxCab::Borrow(results);
        // The converted name stays in this local while Search uses a pointer to it; a null pointer
        // stands for no group.
        std::optional<std::string> g = GroupOf(group);
        return c.Search(in, g ? &*g : nullptr, out);
    });
}
extern "C" int32_t Nzb_List(DirConnectionRecord* record, TarvText group, TarvCab results) {
    return Guarded(record, [&](CNzbConnectionData& c) {
        CHxCab out = CHxCab::Borrow(results);
        std::optional<std::string> g = GroupOf(group);
        return c.List(g ? &*g : nullptr, out);
    });
}

// The criteria's text under key, when present.
std::optional<std::string> Criterion(const CHxCab& criteria, const char* key) {
    if (criteria.IsEmpty() || !criteria.HasKey(key)) return std::nullopt;
    if (criteria.GetType(key) == kTarvCabString) {
        const char* s = criteria.GetString(key);
        return std::string(s ? s : "");
    }
    // A copy: the cabinet keeps its own text.
    return NzbUtf8(CHxText(criteria.GetTextRef(key)));
}

// Asterisks are dropped, not treated as wildcards: "Smi*" becomes "Smi", and both "*" and an
// absent value become "".
std::string Pattern(std::optional<std::string> value) {
    std::string p = value.value_or("");
    p.erase(std::remove(p.begin(), p.end(), '*'), p.end());
    return p;
}

struct Filter {
    std::string name, email;
};

// Lists, or searches with a filter: the group's contacts (or every contact and certificate),
// each passing contact taking its certificates out of those still to be listed.
int32_t Walk(const std::string* group, const Filter* filter, CHxCab& results) {
    CNzbBorrowedBook borrowed;
    Book* book = borrowed.Book();
    if (!book) return -1;
    Book::IDList contacts, certificates;
    // With a group the certificate list stays empty, so only contacts are reported. An unknown
    // group gives no results, and the answer is still 1.
    if (group) {
        if (auto g = book->FindGroupByName(NzbText(*group))) g->GetMembers(contacts);
    } else {
        book->ListEntryIDs(Book::kCertificate, certificates);
        book->ListEntryIDs(Book::kContact, contacts);
    }
    for (int32_t id : contacts) {
        std::unique_ptr<Book::ABE> e = book->GetEntry(id);
        // A listed ID may have no entry, belong to another type or be hidden; such IDs are skipped
        // without an error.
        if (!e || e->GetType() != Book::kContact || !e->IsViewable()) continue;
        Book::Contact contact(*e);
        // Name and email must both match. A contact that fails keeps its certificates in the list
        // below, where they are tested on their own.
        if (filter && !(NzbFieldMatches(NzbUtf8(contact.GetName()), filter->name) &&
                        NzbFieldMatches(NzbUtf8(contact.GetEMail()), filter->email)))
            continue;
        AppendContactResult(results, *book, contact);
        // With certificates 5, 7 and 9 listed and 7 held by this contact, only 5 and 9 are left,
        // so 7 is not reported a second time by itself.
        Book::IDList own;
        contact.GetCerts(own);
        for (int32_t c : own)
            certificates.erase(std::remove(certificates.begin(), certificates.end(), c),
                               certificates.end());
    }
    for (int32_t id : certificates) {
        std::unique_ptr<Book::ABE> e = book->GetEntry(id);
        if (!e || e->GetType() != Book::kCertificate || !e->IsViewable()) continue;
        Book::Certificate cert(*e);
        if (filter) {
            const HxCrypt::CCert c(cert.GetCert());
            // An empty name pattern skips the name test for certificates; the email test runs in
            // either case.
            if (!filter->name.empty() && !CertNameMatches(c, filter->name)) continue;
            if (!NzbFieldMatches(NzbCertEmail(c), filter->email)) continue;
        }
        AppendAddressBookCertResult(results, cert);
    }
    return 1;
}

} // namespace

CConnectionData::CConnectionData(bool uiAllowed) : uiAllowed_(uiAllowed) {
    // Size and owner are what Of checks to recognize a record, so both must be set before the
    // record is handed out.
    record_.size = sizeof(DirConnectionRecord);
    record_.owner = this;
}

CConnectionData::~CConnectionData() = default;

void CConnectionData::SetLastError(const CHxText& text) {
    lastError_ = text;
    // The record refers to the text held by lastError_, so the member is assigned first and the
    // reference is renewed with every new error.
    exception_.text = lastError_.Text();
}

CNzbConnectionData::CNzbConnectionData(bool uiAllowed) : CConnectionData(uiAllowed) {
    HostCall(kSource, __LINE__, [&] {
        record_.destroy = CB(&Nzb_Destroy);
        record_.exception = CB(&Nzb_GetException);
        record_.directoryInfo = CB(&Nzb_GetDirInfo);
        record_.groups = CB(&Nzb_GetGroups);
        record_.search = CB(&Nzb_Search);
        record_.list = CB(&Nzb_List);
    });
}

CNzbConnectionData::~CNzbConnectionData() {
    // The record starts zeroed, so a callback that was not set is skipped. Each one is given back
    // in its own host frame whose error handler does nothing, so a failure with one does not keep
    // the others from their turn.
    for (TarvCallback* cb : {&record_.destroy, &record_.exception, &record_.directoryInfo,
                             &record_.groups, &record_.search, &record_.list})
        if (*cb) WithHostFrame([&] { HostDestroyCallback(*cb); }, [](uint32_t) {});
}

CNzbConnectionData* CNzbConnectionData::Of(DirConnectionRecord* record) {
    // The size comes first, because the owner can be read only from a record of this layout. The
    // owner's own record must then have the same address, which rejects a copy of a record, and
    // the cast rejects other kinds of connection.
    if (!record || record->size != sizeof(DirConnectionRecord)) return nullptr;
    auto* base = static_cast<CConnectionData*>(record->owner);
    if (!base || &base->Record() != record) return nullptr;
    return dynamic_cast<CNzbConnectionData*>(base);
}

int32_t CNzbConnectionData::List(const std::string* group, CHxCab& results) {
    return Walk(group, nullptr, results);
}

int32_t CNzbConnectionData::Search(const CHxCab& criteria, const std::string* group,
                                   CHxCab& results) {
    Filter filter;
    std::optional<std::string> name = Criterion(criteria, "fullName");
    // The first name is used only when "fullName" is absent; one that is present but empty still
    // counts.
    if (!name) name = Criterion(criteria, "firstName");
    filter.name = Pattern(name);
    filter.email = Pattern(Criterion(criteria, "email"));
    return Walk(group, &filter, results);
}

int32_t CNzbConnectionData::GetGroups(CHxCab& out) {
    CNzbBorrowedBook borrowed;
    Book* book = borrowed.Book();
    if (!book) return -1;
    // The caller's cabinet is emptied only once the book is open, so an answer of -1 leaves it as
    // it was.
    out.MakeEmpty(true);
    Book::IDList groups;
    book->ListEntryIDs(Book::kGroup, groups);
    for (size_t i = 0; i < groups.size(); ++i) {
        std::unique_ptr<Book::ABE> e = book->GetEntry(groups[i]);
        if (!e) continue;
        const CHxText name = Book::Group(*e).GetName();
        if (NzbUtf8(name).empty()) continue;
        // The key is the position in the ID list, so skipped groups leave gaps: of three groups
        // with the second unnamed, the keys are "0" and "2".
        out.PutText(std::to_string(i).c_str(), name.Text());
    }
    return 1;
}

// Both the connection's and the handler's directory-info entries use this, so the two give the
// same description.
void NzbHandler_FillStdEntry(CHxCab& cab) {
    const CHxText name = NzbDisplayName();
    cab.PutText("dirStdEntryName", name.Text());
    cab.PutAtom("dirStdEntryID", NzbDirectoryAtom());
    cab.PutAtom("dirStdEntryPrefDirHandlerID", NzbDirectoryAtom());
    cab.PutAtom("dirStdEntryDirType", NzbDirTypeAtom());
    cab.PutInt("dirStdEntryVersion", 0x10000);
}

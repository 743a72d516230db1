// The viewer's trusted identities over the signature layer's address book: every question takes
// one use of the shared book and gives it back on every way out.
#include "QvkHandler/ViewerTrustedIdentities.h"

#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "CHxCab.h"
#include "CHxText.h"

#include <utility>

namespace {

using Book = CQvkAddressBook;

// Answers the viewer's questions about trust from the shared address book. Each lookup holds a
// BookUse for its duration, whose destructor returns the book on early exits and throws alike.
// Importing a contact does not touch the book: it goes to a function set from outside, kept in the
// static here.
ViewerContactImport& ContactImport() {
    static ViewerContactImport import = nullptr;
    return import;
}

// One use of the layer's book; null book when none can be had.
class BookUse {
public:
    BookUse() {
        global_ = GetRizOreGlobal();
        IQvkAddressBook* held = global_ ? global_->GetAddressBook() : nullptr;
        book = dynamic_cast<Book*>(held);
        // A book of another type is given back at once, since the destructor releases only when
        // book is set.
        if (held && !book) global_->ReleaseAddressBook();
    }
    ~BookUse() {
        if (book) global_->ReleaseAddressBook();
    }
    BookUse(const BookUse&) = delete;
    BookUse& operator=(const BookUse&) = delete;
    Book* book = nullptr;

private:
    CRizOreGlobal* global_ = nullptr;
};

class ViewerAddressBook : public IViewerTrustedIdentities {
public:
    std::optional<Entry> FindCertificate(const HxUtil::CMemBlob& der) override {
        BookUse use;
        // No book gives the same answer as a certificate that is not in it.
        if (!use.book) return std::nullopt;
        std::unique_ptr<Book::Certificate> found = use.book->FindCertificate(der);
        if (!found) return std::nullopt;
        Entry entry;
        entry.trust = static_cast<uint32_t>(found->GetTrust());
        std::vector<CHxText> oids;
        found->GetPolicyOIDs(oids);
        for (const CHxText& oid : oids)
            entry.policyOIDs.push_back(ToUtf8(oid));
        entry.policyName = ToUtf8(found->GetPolicyUFName());
        return entry;
    }
    uint32_t GrantedTrust(const HxUtil::CMemBlob&, const HxUtil::CCab& chain) override {
        BookUse use;
        if (!use.book) return 0;
        const CHxCab copy(chain.HostCab());
        return static_cast<uint32_t>(use.book->InheritedTrust(copy));
    }
    bool ImportContact(const HxUtil::CMemBlob& der, uint32_t trust) override {
        ViewerContactImport import = ContactImport();
        // Without an import function the answer is false.
        return import && import(der, trust);
    }
};

} // namespace

ViewerContactImport SetViewerContactImport(ViewerContactImport import) {
    // Returns the former function, so a caller can put it back.
    return std::exchange(ContactImport(), import);
}

void InstallViewerAddressBook() {
    // Static, so the registered pointer stays valid after this function returns.
    static ViewerAddressBook identities;
    SetViewerTrustedIdentities(&identities);
}

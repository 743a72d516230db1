// The recipients a document (or one crypt filter of it) is encrypted for, in permission groups,
// with the CMS envelopes that carry the list's 20-byte seed to each group: the seed and the
// group's permission mask (24 bytes) for the groups of a document, the seed alone for the one
// envelope of a crypt filter.  Every envelope of a list is encrypted with Triple-DES CBC under
// one content-encryption key, each with an IV of its own.  A list read from a document holds
// its envelopes as the document stores them and gets its seed when one of them is opened.
#pragma once
#include "RizOre/Permissions.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "DirectorySearchResult.h"
#include "StructBuilder.h"

#include "HxUtil/Functional.h"
#include "HxUtil/MemBlob.h"
#include "HxUtil/Text.h"
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/SecData.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

// A directory entry as the recipient list keeps it: a view of the directory search result (the
// user entity cabinet with its caches and fallbacks).  A certificate the entity names
// ("defaultEncryptCert", or the one it was made from) is its certificate; otherwise the search
// result's choice of an encryption certificate is.
class UserEntity {
public:
    // The subject's common name and e-mail address, and the certificate.
    static UserEntity FromCertificate(const HxCrypt::CCert& cert);
    // "firstName", "lastName", "fullName", "email", "certificates" (a sequence of DER values),
    // "defaultEncryptCert" (ignored when empty).
    static UserEntity FromMap(StructureParser::CMap& map);
    StructureBuilder::Map* ToMap(StructureBuilder::Builder& builder) const;
    // A new entity with the full name or the e-mail address replaced (null leaves it).
    UserEntity WithNames(const CHxText* fullName, const CHxText* email) const;

    // The search result's full name and e-mail address (empty when none).
    HxUtil::CText FullName() const;
    HxUtil::CText Email() const;
    bool HasCertificate() const;
    HxCrypt::CCert GetCertificate() const; // std::out_of_range when there is none
    const CDirectorySearchResult& Result() const { return result_; }

private:
    UserEntity(const CHxCab& entity, bool fromCertificate);
    CDirectorySearchResult result_;
    bool fromCertificate_;
};

// The issuer and serial number of a certificate.
struct RecipientCertID {
    HxCrypt::CCertName issuer;
    HxUtil::CMemBlob serial;
    static RecipientCertID Of(const HxCrypt::ICertID& id);
    bool operator==(const RecipientCertID& other) const;
};

class CRecipientList;

class RecipientList {
public:
    class IRecipient {
    public:
        virtual bool HasCertificate() const = 0;
        virtual HxCrypt::CCert GetCertificate() const = 0;
        virtual bool IsIdentified() const = 0;
        virtual RecipientCertID GetCertID() const = 0;
        virtual bool HasName() const = 0;
        virtual HxUtil::CText GetName() const = 0;
        virtual bool HasEmail() const = 0;
        virtual HxUtil::CText GetEmail() const = 0;
        virtual bool HasPermissions() const = 0;
        virtual Permissions GetPermissions() const = 0;

    protected:
        ~IRecipient() = default;
    };

    // What an envelope opener brings back: the content, the content-encryption key and the
    // certificates of the digital ID that opened it ("0", "1", ...).
    struct CMSOpenerResults {
        HxUtil::CMemBlob content;
        HxCrypt::CSecData key;
        CHxCab certificates;
    };
    using CMSOpener =
        HxUtil::virtual_binary_function<const HxUtil::IConstMem&, CMSOpenerResults&, bool>;

    // An empty list with a new seed (20 random bytes, every permission, no key yet).
    RecipientList();
    static RecipientList CreateNew() { return RecipientList(); }
    // One group per envelope (permissions unknown), no seed.
    static RecipientList FromEnvelopes(const std::vector<HxUtil::CMemBlob>& envelopes);
    static RecipientList FromEnvelope(const HxUtil::IConstMem& envelope);
    // A new seed, then the groups of a recipient-groups structure (a sequence of group maps,
    // or one group map): general_error "IDS_PARSING_ERROR" when it yields no recipient.
    static RecipientList FromStructure(StructureParser::CSequence& groups,
                                       StructureParser::CMap& asMap);
    RecipientList(const RecipientList& other);
    RecipientList& operator=(const RecipientList& other);
    RecipientList(RecipientList&& other) noexcept;
    RecipientList& operator=(RecipientList&& other) noexcept;
    ~RecipientList();
    void swap(RecipientList& other) noexcept;

    // Recipients, after deriving them from the envelopes when the list has none.
    size_t size();
    IRecipient& at(size_t index);
    bool HasRecipients() { return size() != 0; }
    // The recipient for the entity: an identified recipient with its certificate's identifier,
    // else a new one appended.  Its index, and whether it was added.
    std::pair<size_t, bool> Insert(const UserEntity& entity);
    // The first recipient without an entity whose identifier is the certificate's; it gets an
    // entity made from the certificate.  Its index, or size() when there is none.
    size_t HintCertificate(const HxCrypt::CCert& cert);
    void erase(size_t index);
    bool IsUsable(size_t index);
    // Moves the recipient into the group of the mask's permission code; false when the
    // recipient has no certificate.
    bool SetPermissions(size_t index, const Permissions& mask);

    size_t GroupCount() const;
    bool IsOpen() const;
    // The 20-byte seed; HxUtil::CErr ("CRecipientList") when none is held.
    HxCrypt::CSecData GetSeed() const;
    // The permissions granted to the opener (every permission for a new list).
    Permissions GetPermissions() const;
    // The DER of every group's envelope in group order (ContentInfo of enveloped-data), built
    // where missing; stored envelopes exactly as they were read.
    std::vector<HxUtil::CMemBlob> GetEnvelopes();
    // The DER of the one envelope for all recipients (content: the seed alone).
    HxUtil::CMemBlob GetEnvelope();
    // Offers the envelopes in group order to the opener; true when a seed is held afterwards.
    // Content that is not 20 or 24 bytes: HxUtil::CErr ("CRecipientList").
    bool Open(const CMSOpener& opener);
    // The recipient-groups structure: a sequence of group maps ("userEntities",
    // "permissions"); the caller owns it.
    StructureBuilder::Sequence* ToStructure(StructureBuilder::Builder& builder);
    // Every recipient carries an entity with a certificate (an empty list counts).
    bool AllRecipientsIdentified();

private:
    explicit RecipientList(std::unique_ptr<CRecipientList> impl);
    std::unique_ptr<CRecipientList> impl_;
};

// Adds a recipient for each certificate put, with the permissions when given.
class RecipientListCertInserter : public HxUtil::IOutputIterator<HxUtil::CMemBlob> {
public:
    RecipientListCertInserter(RecipientList& list, std::optional<Permissions> mask)
        : list_(list), mask_(mask) {}
    RecipientListCertInserter* Clone() const override {
        return new RecipientListCertInserter(*this);
    }
    void Put(const HxUtil::CMemBlob& certificate) override;

private:
    RecipientList& list_;
    std::optional<Permissions> mask_;
};

// Marks the recipients that a certificate put identifies (HintCertificate).
class RecipientListCertHinter : public HxUtil::IOutputIterator<HxUtil::CMemBlob> {
public:
    explicit RecipientListCertHinter(RecipientList& list) : list_(list) {}
    RecipientListCertHinter* Clone() const override { return new RecipientListCertHinter(*this); }
    void Put(const HxUtil::CMemBlob& certificate) override;

private:
    RecipientList& list_;
};

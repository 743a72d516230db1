// The address book over its file: a new book with the built-in certificates as pikepdf and
// openssl read it, the edge cases of its operations as one table, a failing contact undone, a
// digest that matches other bytes, lookups by subject and trust over a chain, and a book whose
// file cannot be read kept aside before the new book replaces it.
#include "BookTestSupport.h"

#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "CHxCab.h"
#include "Errors.h"
#include "ErrorsFile.h"
#include "HostTestUser.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Algorithms/DERValue.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace booktest;
namespace fs = std::filesystem;
namespace ui = tarv::host::ui;
using Book = CQvkAddressBook;

// Puts the hex digits in angle brackets, the PDF form of a hex string, so that certificate bytes
// can be spliced into the object text given to BookFile. The call must stay qualified: a plain Hex
// here would call itself.
std::string Hex(const std::string& bytes) {
    return "<" + sigtest::Hex(bytes) + ">";
}

// Gives a test two different certificates and a way to open books in the test's own folder. A
// fatal failure in SetUp keeps the test body from running, so the tests can use ann and bob
// without checking them again.
class AddressBook : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        ann = MakeCert(Path(""), "Ann");
        bob = MakeCert(Path(""), "Bob");
        ASSERT_FALSE(ann.empty());
        ASSERT_FALSE(bob.empty());
    }
    // Separate calls with one name give separate book objects over the same file. The tests use
    // this to play two runs at once, or to read back what an earlier book saved.
    std::unique_ptr<Book> OpenBook(const std::string& name = "addressbook.tarvdata") {
        return Book::Open(PathOf(Path(name)), true);
    }
    // The message of what body threw; 0 when nothing.
    static uint32_t Failure(const std::function<void()>& body) {
        // An exception of another type is not caught and fails the test. The method is static,
        // which lets the lambdas of a derived test class call it through an AddressBook reference
        // although it is protected.
        try {
            body();
            return 0;
        } catch (const general_error& e) {
            return e.MessageId();
        }
    }
    std::string ann, bob;
};

// Two runs that both found no book: the later save joins the book the earlier one wrote, and
// later saves of that run are plain saves of the joined book.
TEST_F(AddressBook, ANewBookJoinsTheBookAnotherRunWroteMeanwhile) {
    // Both books are opened before either is saved, so neither sees a file and both count as new.
    std::unique_ptr<Book> early = OpenBook();
    std::unique_ptr<Book> late = OpenBook();
    ASSERT_TRUE(early->IsNew());
    ASSERT_TRUE(late->IsNew());
    // AddCertificate and AddContact answer the new entry's ID, or 0 when the entry is there
    // already.
    ASSERT_NE(early->AddCertificate(Blob(ann), 0x1, 1), 0);
    ASSERT_NE(late->AddCertificate(Blob(bob), 0x1, 1), 0);
    ASSERT_NE(late->AddContact(Text("Bob"), {}), 0);
    // The order matters: the second save has to meet a file that was not there when its book was
    // opened.
    early->Save();
    late->Save();
    // Joining ends the book's new state, and Ann's certificate is then found in the open book too,
    // not just in the file.
    EXPECT_FALSE(late->IsNew());
    EXPECT_TRUE(late->FindCertificate(Blob(ann)));
    late->AddContact(Text("Later"), {});
    late->Save();
    // Both books are let go before the reread, so the checks below see what reached the file.
    early.reset();
    late.reset();
    std::unique_ptr<Book> read = OpenBook();
    EXPECT_FALSE(read->IsNew());
    EXPECT_TRUE(read->FindCertificate(Blob(ann)));
    EXPECT_TRUE(read->FindCertificate(Blob(bob)));
    EXPECT_TRUE(read->FindContactByName(Text("Bob")));
    EXPECT_TRUE(read->FindContactByName(Text("Later")));
    EXPECT_FALSE(read->FindContactByName(Text("Bob 2"))) << "the joined entries once";
    Book::IDList ids;
    read->ListEntryIDs(Book::kAny, ids);
    EXPECT_EQ(ids.size(), 6u) << "two built-in certificates, Ann, Bob, and two contacts";
}

TEST_F(AddressBook, ANewBookHoldsTheBuiltInCertificatesAndIsReadByPikepdfAndOpenssl) {
    std::string path = Path("addressbook.tarvdata");
    // Declared outside the block because the ID is checked after the book has gone. The block ends
    // the book before other programs read its file.
    int32_t first = 0;
    {
        std::unique_ptr<Book> book = OpenBook();
        EXPECT_TRUE(book->IsNew());
        Book::IDList ids;
        book->ListEntryIDs(Book::kAny, ids);
        // The built-in certificates take the first two IDs, which is why the first certificate a
        // test adds to a new book gets 1003.
        EXPECT_EQ(ids, (Book::IDList{1001, 1002}));
        first = book->AddCertificate(Blob(ann), 0x1, 1);
        book->Save();
    }
    EXPECT_EQ(first, 1003);
    // The header with its line feed is 13 bytes long.
    EXPECT_EQ(sigtest::ReadFile(path).substr(0, 13), "%QVKLINE-2.1\n");
    int status = 0;
    // The script prints the book's fields in decimal and writes the certificates to cert0.der,
    // cert1.der and so on, in array order, into the folder passed as its second argument.
    std::string out = Python(Path(""), R"(
import pikepdf, sys
q = pikepdf.open(sys.argv[1]).Root.Qvk
print(int(q.V), str(q.User.Type), str(q.User.AddressBook.Type), int(q.User.AddressBook.NextID))
for i, e in enumerate(q.User.AddressBook.Entries):
    print(int(e.ID), int(e.ABEType), int(e.Trust), bool(e.Editable), bool(e.Viewable), int(e.Usage))
    open(sys.argv[2] + "/cert%d.der" % i, "wb").write(bytes(e.Cert))
)",
                             {path, Path("")}, &status);
    ASSERT_EQ(status, 0) << out;
    // 65537 is data version 0x10001, and NextID 1004 is one past the last ID given. The columns
    // are ID, type, trust, editable, viewable and usage; trust 98 is 0x62, so the first built-in
    // root of a new book is visible and carries more than the 0x60 it gets when added to an
    // existing book.
    EXPECT_EQ(out, "65537 /User /AddressBook 1004\n"
                   "1001 1 98 True True 1\n"
                   "1002 1 0 False False 1\n"
                   "1003 1 1 True True 1\n");
    EXPECT_EQ(sigtest::ReadFile(Path("cert0.der")), Bytes(BuiltInRoot(0)));
    EXPECT_EQ(sigtest::ReadFile(Path("cert1.der")), Bytes(BuiltInRoot(1)));
    EXPECT_EQ(sigtest::ReadFile(Path("cert2.der")), ann);
    // Equal bytes alone would not show that the entries are well-formed certificates, so openssl
    // has to parse them as DER as well.
    for (int i = 0; i < 3; ++i) {
        auto r = sigtest::Shell("openssl x509 -inform DER -noout -subject -in " +
                                sigtest::Quote(Path("cert" + std::to_string(i) + ".der")));
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

// One row of the table below. Without a file the check gets a new book that already holds entries
// 1001 and 1002; the fixture is passed along for its Failure.
struct EdgeCase {
    const char* name;
    std::string file; // the book's file before it is opened; empty for none
    std::function<void(AddressBook&, Book&)> check;
};

TEST_F(AddressBook, EdgeCasesOfTheBooksOperations) {
    const std::string& a = ann;
    const std::string& b = bob;
    // Dereferences what GetEntry answers, so the ID must belong to an existing entry; for a
    // removed one GetEntry answers nothing.
    auto cert = [](Book& book, int32_t id) { return Book::Certificate(*book.GetEntry(id)); };
    const EdgeCase cases[] = {
        {"a book without the built-in root gets it hidden",
         BookFile("<< /Type /AddressBook /NextID 1010 /Entries [ << /ID 1005 /ABEType 1 /Cert " +
                  Hex(a) + " /Trust 1 >> ] >>"),
         [](AddressBook&, Book& book) {
             EXPECT_FALSE(book.IsNew());
             auto root = book.FindCertificate(BuiltInRoot(0));
             ASSERT_TRUE(root);
             // The missing root takes the file's NextID, 1010, although the highest ID in use is
             // 1005: new IDs come from the stored counter, not from the entries.
             EXPECT_EQ(root->GetID(), 1010);
             // Here the root comes in with 0x60, usage 0 and hidden, yet editable, so the user can
             // still change it. The second built-in certificate is locked as in a new book.
             EXPECT_EQ(root->GetTrust(), 0x60);
             EXPECT_EQ(root->GetUsage(), 0);
             EXPECT_FALSE(root->IsViewable());
             EXPECT_TRUE(root->IsEditable());
             auto services = book.FindCertificate(BuiltInRoot(1));
             ASSERT_TRUE(services);
             EXPECT_EQ(services->GetTrust(), 0);
             EXPECT_FALSE(services->IsEditable());
         }},
        {"duplicates are added once",
         "",
         [&](AddressBook&, Book& book) {
             int32_t id = book.AddCertificate(Blob(a), 0, 1);
             EXPECT_EQ(id, 1003);
             // The second add asks for trust 5 but answers 0 and leaves the existing entry alone;
             // the last check of this case still reads trust 0.
             EXPECT_EQ(book.AddCertificate(Blob(a), 5, 1), 0);
             EXPECT_EQ(book.AddContact(Text("Ann"), {}), 1004);
             EXPECT_EQ(book.AddContact(Text("Ann"), {}), 0);
             EXPECT_EQ(book.AddCertificate(Blob(b), 0, 1), 1005) << "no ID was taken";
             EXPECT_EQ(cert(book, id).GetTrust(), 0);
         }},
        {"SetTrust 0x60 leaves the entry hidden, other flags show it",
         "",
         [&](AddressBook&, Book& book) {
             Book::Certificate c = cert(book, book.AddCertificate(Blob(a), 0, 0));
             // Hidden first, so that the checks show what SetTrust itself does to visibility: 0x60
             // leaves the entry hidden, while 0x21 has the further bit 0x01 and brings it back.
             c.SetViewable(false);
             c.SetTrust(0x60);
             EXPECT_FALSE(c.IsViewable());
             EXPECT_EQ(c.GetTrust(), 0x60);
             c.SetTrust(0x21);
             EXPECT_TRUE(c.IsViewable());
         }},
        {"SetUsage 0 hides and 1 shows",
         "",
         [&](AddressBook&, Book& book) {
             Book::Certificate c = cert(book, book.AddCertificate(Blob(a), 0, 1));
             c.SetUsage(0);
             EXPECT_FALSE(c.IsViewable());
             EXPECT_EQ(c.GetUsage(), 0);
             c.SetUsage(1);
             EXPECT_TRUE(c.IsViewable());
         }},
        {"a removed certificate's bytes come back under a new ID",
         "",
         [&](AddressBook&, Book& book) {
             int32_t id = book.AddCertificate(Blob(a), 0, 1);
             book.RemoveEntry(id);
             EXPECT_FALSE(book.GetEntry(id));
             EXPECT_FALSE(book.FindCertificate(Blob(a)));
             // Removal must also clear the lookup by bytes, or this add would be refused as a
             // duplicate and answer 0. The old ID is not given out again.
             EXPECT_EQ(book.AddCertificate(Blob(a), 0, 1), id + 1);
         }},
        {"two equal certificates in a damaged file: the first in array order is found",
         BookFile("<< /Type /AddressBook /NextID 1010 /Entries [ << /ID 1007 /ABEType 1 /Cert " +
                  Hex(a) + " /Trust 2 >> << /ID 1006 /ABEType 1 /Cert " + Hex(a) +
                  " /Trust 3 >> ] >>"),
         [&](AddressBook&, Book& book) {
             auto c = book.FindCertificate(Blob(a));
             ASSERT_TRUE(c);
             // 1007 stands before 1006 in the array, so the answer follows neither the smaller ID
             // nor the later entry.
             EXPECT_EQ(c->GetID(), 1007);
         }},
        {"a built-in entry that is not editable refuses every change",
         "",
         [&](AddressBook& t, Book& book) {
             // The second built-in certificate is the locked one; the first can be edited.
             Book::Certificate c = *book.FindCertificate(BuiltInRoot(1));
             const std::vector<std::function<void()>> changes = {
                 [&] { c.SetTrust(1); },
                 [&] { c.SetUsage(0); },
                 [&] { c.SetContact(1003); },
                 [&] { c.RemoveContact(); },
                 [&] { c.AddPolicyOID(Text("1.2.3")); },
                 [&] { c.RemovePolicyOIDs(); },
                 [&] { c.SetPolicyUFName(Text("policy")); },
             };
             for (const auto& change : changes)
                 EXPECT_EQ(t.Failure(change), 2172u);
             // The values tried above differ from those held (trust 0, usage 1, no contact), so a
             // setter that wrote before it threw would show here.
             EXPECT_EQ(c.GetTrust(), 0);
             EXPECT_EQ(c.GetUsage(), 1);
             EXPECT_EQ(c.GetContact(), 0);
         }},
        {"policies: empty texts skipped, duplicates kept, removal of all",
         "",
         [&](AddressBook&, Book& book) {
             Book::Certificate c = cert(book, book.AddCertificate(Blob(a), 0, 1));
             c.AddPolicyOID(Text(""));
             c.AddPolicyOID(Text("1.2.3"));
             c.AddPolicyOID(Text("1.2.3"));
             std::vector<CHxText> oids;
             c.GetPolicyOIDs(oids);
             // Three texts were added: the empty one is dropped and the two equal ones both stay.
             EXPECT_EQ(oids.size(), 2u);
             c.SetPolicyUFName(Text("Named"));
             EXPECT_EQ(Utf8(c.GetPolicyUFName()), "Named");
             c.SetPolicyUFName(Text(""));
             EXPECT_FALSE(c.GetPolicyUFName().Text());
             c.RemovePolicyOIDs();
             // Emptied before the second read, so that texts left from the first cannot be taken
             // for the book's.
             oids.clear();
             c.GetPolicyOIDs(oids);
             EXPECT_TRUE(oids.empty());
         }},
        {"a contact's link that fails takes the contact and the links made back",
         "",
         [&](AddressBook& t, Book& book) {
             int32_t c1 = book.AddCertificate(Blob(a), 0, 1);
             int32_t c2 = book.AddCertificate(Blob(b), 0, 1);
             // 4711 is no entry of this book; the link is stored all the same and is enough to
             // make the certificate count as owned.
             cert(book, c2).SetContact(4711); // owned already
             Book::IDList before;
             book.ListEntryIDs(Book::kAny, before);
             // c1 comes first on purpose: its link is made before c2 fails, so there is something
             // to take back. With the order turned round, the undoing of links would go untested.
             EXPECT_EQ(t.Failure([&] { book.AddContact(Text("Ann"), {c1, c2}); }), 2001u);
             EXPECT_FALSE(book.FindContactByName(Text("Ann")));
             EXPECT_EQ(cert(book, c1).GetContact(), 0);
             EXPECT_EQ(cert(book, c2).GetContact(), 4711);
             // An ID without an entry fails with the same message as an owned certificate, and
             // again after c1 was linked.
             EXPECT_EQ(t.Failure([&] { book.AddContact(Text("Ann"), {c1, 99999}); }), 2001u);
             Book::IDList after;
             book.ListEntryIDs(Book::kAny, after);
             EXPECT_EQ(after, before);
             EXPECT_EQ(cert(book, c1).GetContact(), 0);
             // After two failures the name is still free and c1 can still be linked, so nothing of
             // the failed attempts is left behind.
             int32_t ok = book.AddContact(Text("Ann"), {c1});
             EXPECT_EQ(cert(book, c1).GetContact(), ok);
         }},
        {"a digest that matches other bytes finds nothing",
         "",
         [&](AddressBook&, Book& book) {
             int32_t id = book.AddCertificate(Blob(a), 0, 1);
             // Makes the digest of the other bytes lead to Ann's entry. A lookup that trusted the
             // digest alone would answer her certificate for them; it has to compare the bytes
             // too.
             AddressBookProbe::AliasDigest(book, "other bytes", id);
             EXPECT_FALSE(book.FindCertificate(Blob("other bytes")));
             EXPECT_TRUE(book.FindCertificate(Blob(a)));
         }},
        {"by subject, and the trust inherited from a root of the chain",
         "",
         [&](AddressBook&, Book& book) {
             int32_t id = book.AddCertificate(Blob(a), 0x61, 1);
             book.AddCertificate(Blob(b), 0x1, 1);
             CHxCab found;
             HxCrypt::CCert parsed(Blob(a));
             // The subject is looked up in its encoded form. Matches come back as the certificate
             // under "0" and its trust under "T0"; the default -1 tells a missing trust from a
             // stored 0. No "1" means Bob was not matched.
             book.CertificatesBySubject(HxCrypt::EncodeToBlob(parsed.getSubject()), found);
             EXPECT_EQ(Bytes(found.GetBinary("0")), a);
             EXPECT_EQ(found.GetInt("T0", -1), 0x61);
             EXPECT_FALSE(found.HasKey("1"));
             CHxCab chain;
             chain.PutBinary("0", Blob(b)); // in the book, no root
             chain.PutBinary("1", Blob("not in the book"));
             chain.PutBinary("2", Blob(a));
             // Bob's trust 0x1 does not make him a root and the second item is unknown to the
             // book, so the search goes on to Ann and answers her 0x61.
             EXPECT_EQ(book.InheritedTrust(chain), 0x61);
             EXPECT_EQ(book.ValidatedTrust(cert(book, id), chain), 0x61);
             CHxCab none;
             none.PutBinary("0", Blob(b));
             // A chain without a root gives 0, not the trust 0x1 of the certificate that is in the
             // book.
             EXPECT_EQ(book.InheritedTrust(none), 0);
         }},
        {"a root that is not a dictionary is made again",
         BookFile("5"),
         [](AddressBook&, Book& book) {
             // A value of the wrong kind is replaced by a fresh address book and marked modified,
             // whereas a dictionary of the wrong type is refused as damaged in the test below.
             Book::IDList ids;
             book.ListEntryIDs(Book::kCertificate, ids);
             EXPECT_EQ(ids, (Book::IDList{1001, 1002}));
             EXPECT_TRUE(book.IsModified());
         }},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // The error code overload keeps a missing file from throwing. A row without file text then
        // opens with no file at all, not with an empty one.
        fs::remove(Path("addressbook.tarvdata"), ec);
        if (!c.file.empty()) sigtest::WriteFile(Path("addressbook.tarvdata"), c.file);
        std::unique_ptr<Book> book = OpenBook();
        // An ASSERT that fails inside a check leaves that lambda alone, so the file is still
        // closed and the remaining rows still run.
        c.check(*this, *book);
        book->File().Close(false);
    }
}

TEST_F(AddressBook, ARootOfAnotherTypeOrEntriesThatAreNoArrayAreDamagedData) {
    for (const char* root : {"<< /Type /Other /NextID 1001 /Entries [] >>",
                             "<< /Type /AddressBook /NextID 1001 /Entries 3 >>"}) {
        SCOPED_TRACE(root);
        std::string before = BookFile(root);
        sigtest::WriteFile(Path("addressbook.tarvdata"), before);
        // Such a file parses, so it is neither set aside nor replaced by a new book: opening
        // throws, and the bytes on disk stay as they were.
        EXPECT_EQ(Failure([&] { OpenBook(); }), 2069u);
        EXPECT_EQ(sigtest::ReadFile(Path("addressbook.tarvdata")), before);
    }
}

TEST_F(AddressBook, CopiesNameTheirContactsCopyOfOnceAndTwice) {
    {
        // The source holds a contact tied to a certificate in both directions, a certificate
        // without a contact, and a group. The links are stored as IDs, which the copy has to
        // translate.
        std::unique_ptr<Book> source = OpenBook("source.tarvdata");
        int32_t c = source->AddCertificate(Blob(ann), 0x3, 1);
        int32_t contact = source->AddContact(Text("Ann"), {c});
        Book::Contact(*source->GetEntry(contact)).SetEMail(Text("ann@example.org"));
        Book::Contact(*source->GetEntry(contact)).SetEncrypt(c);
        int32_t loose = source->AddCertificate(Blob(bob), 0x1, 1);
        Book::Certificate(*source->GetEntry(loose)).AddPolicyOID(Text("1.2.3"));
        source->AddGroup(Text("Team"), {contact});
        source->Save();
    }
    std::unique_ptr<Book> source = OpenBook("source.tarvdata");
    std::unique_ptr<Book> book = OpenBook();
    // Takes the name in the target, which forces the copied contact to be renamed.
    book->AddContact(Text("Ann"), {});
    // The target comes first and the source second, the reverse of IAddressBookFiles::CopyEntries.
    Book::CopyEntries(*book, *source);
    EXPECT_TRUE(book->FindContactByName(Text("Copy of Ann")));
    auto team = book->FindGroupByName(Text("Team"));
    ASSERT_TRUE(team);
    Book::IDList members;
    team->GetMembers(members);
    // The group's member must be the target's copy, found under its new ID, and not the contact
    // "Ann" that was there before.
    ASSERT_EQ(members.size(), 1u);
    Book::Contact copied(*book->GetEntry(members[0]));
    EXPECT_EQ(Utf8(copied.GetName()), "Copy of Ann");
    EXPECT_EQ(Utf8(copied.GetEMail()), "ann@example.org");
    Book::IDList certs;
    copied.GetCerts(certs);
    ASSERT_EQ(certs.size(), 1u);
    // The encryption certificate and the owner link both point to the copies' IDs, so no source ID
    // survives in them.
    EXPECT_EQ(copied.GetEncrypt(), certs[0]);
    Book::Certificate owned(*book->GetEntry(certs[0]));
    EXPECT_EQ(owned.GetContact(), members[0]);
    EXPECT_EQ(owned.GetTrust(), 0x3);
    auto loose = book->FindCertificate(Blob(bob));
    ASSERT_TRUE(loose);
    std::vector<CHxText> oids;
    loose->GetPolicyOIDs(oids);
    EXPECT_EQ(oids.size(), 1u);
    EXPECT_FALSE(book->IsModified()) << "the copy saved the book";

    Book::CopyEntries(*book, *source);
    // "Copy of Ann" is now taken as well, so the prefix is put on again. "Team" was free in the
    // first round and gets its prefix in this one.
    EXPECT_TRUE(book->FindContactByName(Text("Copy of Copy of Ann")));
    EXPECT_TRUE(book->FindGroupByName(Text("Copy of Team")));
}

TEST_F(AddressBook, TheUpgradeFromTheFirstVersionMarksRootsWithTheSecondAnchorBit) {
    // The second version is already the current one and serves as the control: its entries must
    // come through unchanged.
    for (int32_t version : {0x10000, 0x10001}) {
        SCOPED_TRACE(version);
        sigtest::WriteFile(
            Path("addressbook.tarvdata"),
            BookFile("<< /Type /AddressBook /NextID 1010 /Entries [ << /ID 1005 /ABEType 1 "
                     "/Cert " + Hex(ann) + " /Trust 33 >> << /ID 1006 /ABEType 1 /Cert " +
                         Hex(bob) + " /Trust 1 >> ] >>",
                     version));
        {
            // No Save is called, yet the book opened next must show the result, so the upgrade
            // itself has to bring its changes to the file.
            std::unique_ptr<Book> book = OpenBook();
            book->UpgradeFromV1();
        }
        std::unique_ptr<Book> book = OpenBook();
        // Trust 33 is 0x21. From the old version it gains 0x40 and becomes 0x61; Bob's trust 1
        // lacks 0x20 and stays 1 in both rounds.
        EXPECT_EQ(book->FindCertificate(Blob(ann))->GetTrust(), version == 0x10000 ? 0x61 : 0x21);
        EXPECT_EQ(book->FindCertificate(Blob(bob))->GetTrust(), 1);
        EXPECT_EQ(book->File().DataVersion(), 0x10001u);
        book->File().Close(false);
    }
}

TEST_F(AddressBook, AnUnreadableOrNewerBookIsKeptAsideBeforeTheNewBookReplacesIt) {
    // The first text has a valid header but no object after it; the second is a well-formed book
    // whose data version is one above the 0x10001 known here.
    const std::string unreadable[] = {
        "%QVKLINE-2.1\nthis is no object at all",
        BookFile("<< /Type /AddressBook /NextID 1001 /Entries [] >>", 0x10002),
    };
    for (const std::string& before : unreadable) {
        std::error_code ec;
        // Clears the copy kept in the previous round too, since the file count below expects just
        // this round's files.
        for (const auto& e : fs::directory_iterator(Path("")))
            if (e.path().filename().string().rfind("addressbook", 0) == 0) fs::remove(e.path(), ec);
        std::string path = Path("addressbook.tarvdata");
        sigtest::WriteFile(path, before);
        ui::Script script;
        script.Alert("could not be read").Button(1);
        ui::SetScript(script);
        // The list of alerts carries over between rounds, so the checks compare with its length at
        // this point.
        size_t alerts = ui::Alerts().size();
        std::string kept;
        {
            std::unique_ptr<Book> book = OpenBook();
            EXPECT_TRUE(book->IsNew());
            EXPECT_EQ(sigtest::ReadFile(path), before) << "nothing written before a save";
            book->Save();
            // Read after the first save, which is what sets the old file aside. The second save
            // has no unreadable file left to keep.
            kept = book->File().KeptAs();
            book->AddContact(Text("Later"), {});
            book->Save(); // kept once
        }
        // Searching backwards from position 0 can match at the start alone, so this tests the
        // prefix; 16 more characters must follow it.
        EXPECT_EQ(kept.rfind("addressbook.tarvdata.unreadable-", 0), 0u) << kept;
        EXPECT_EQ(kept.size(), std::string("addressbook.tarvdata.unreadable-").size() + 16);
        EXPECT_EQ(sigtest::ReadFile(Path(kept)), before);
        // Two saves raise one alert, and it must name the kept file so that the user can find it.
        ASSERT_EQ(ui::Alerts().size(), alerts + 1);
        EXPECT_NE(ui::Alerts().back().message.find(kept), std::string::npos);
        int files = 0;
        for (const auto& e : fs::directory_iterator(Path("")))
            files += e.path().filename().string().rfind("addressbook", 0) == 0;
        // The new book and one kept copy: a second copy or a leftover temporary file with the
        // book's name in front would raise the count.
        EXPECT_EQ(files, 2);
        std::unique_ptr<Book> book = OpenBook();
        Book::IDList ids;
        book->ListEntryIDs(Book::kAny, ids);
        // The two built-in certificates and the contact "Later"; nothing from the unreadable file
        // is carried over.
        EXPECT_EQ(ids, (Book::IDList{1001, 1002, 1003}));
        book->File().Close(false);
    }
    // A missing file is simply made.
    fs::remove(Path("addressbook.tarvdata"));
    size_t alerts = ui::Alerts().size();
    // The temporary book lives to the end of this statement, through its save. With no earlier
    // file there is nothing to keep, so the number of alerts must not change.
    OpenBook("fresh.tarvdata")->Save();
    EXPECT_EQ(ui::Alerts().size(), alerts);
}

} // namespace

// The import-data entry of "Orvane.Nzb" called on its record as a sibling plug-in calls it:
// the merge rules over openssl-made certificates (the book read back with pikepdf), a contact
// whose certificate does not decode, the signer of a signature, and the review dialogs'
// recording stand-ins with the user interface allowed.
#include "DirectoryTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "NzbImportDialogs.h"

#include "RizOre/Directory/NzbDirectory.h"

#include "HostAccess.h"
#include "HostTestUser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using booktest::Blob;
namespace ui = tarv::host::ui;
// Import passes this non-null engine with each call. A null engine is refused with -1 before any
// data is looked at, which the test of the refusals checks by calling the entry directly.
void* const kEngine = reinterpret_cast<void*>(kTarvNoEngineMarker);

// A test describes people, Contacts turns them into nested cabinets, Import hands these to the
// record's import entry, and Read shows what ended up in the file. Reading goes through pikepdf
// and not through the address-book layer, so a mistake shared by the layer's reading and writing
// would still show.
class NzbImport : public DirectoryTest {
protected:
    void SetUp() override {
        DirectoryTest::SetUp();
        if (HasFatalFailure()) return;
        FillRecord();
        // The list of recorded dialog calls is shared by all tests of the process, so it is
        // emptied before each test. Otherwise the counts and positions checked later would include
        // the calls of earlier tests.
        NzbImportDialogCalls().clear();
    }
    // The certificates are names of .der files, and trust runs parallel to them by index. When
    // trust is shorter than certs, the remaining certificates get no trust value.
    struct Person {
        std::string name;
        std::vector<std::string> certs;
        std::vector<int32_t> trust; // none: no "Trust" cabinet
        std::string policy;         // one policy identifier for every certificate
        bool cms = false;           // also a "CMS" value (of the first certificate only)
    };
    // Builds the cabinet that the import reads: people under "0", "1" and so on, each with the
    // sub-cabinets "Certs", "Trust" and "Policy" keyed by the same certificate index.
    CHxCab Contacts(const std::vector<Person>& people) {
        CHxCab all;
        for (size_t i = 0; i < people.size(); ++i) {
            const Person& p = people[i];
            CHxCab c, certs, trust, policy;
            // An empty name leaves the "Contact" key out altogether. This is how a test asks for a
            // contact named from its certificate.
            if (!p.name.empty()) c.PutText("Contact", booktest::Text(p.name.c_str()).Text());
            for (size_t k = 0; k < p.certs.size(); ++k) {
                certs.PutBinary(static_cast<int32_t>(k), Blob(Der(p.certs[k])));
                if (k < p.trust.size()) trust.PutInt(std::to_string(k).c_str(), p.trust[k]);
                if (!p.policy.empty()) {
                    CHxCab entry, oids;
                    oids.PutText("0", booktest::Text(p.policy.c_str()).Text());
                    entry.PutCab("PolicyOID", oids.Handover());
                    entry.PutText("PolicyUFName", booktest::Text("Policy").Text());
                    policy.PutCab(std::to_string(k).c_str(), entry.Handover());
                }
            }
            // Put even when there are no certificates, so a contact like "Empty" still has a
            // "Certs" cabinet with nothing in it.
            Put(c, "Certs", certs);
            if (!p.trust.empty()) Put(c, "Trust", trust);
            if (!p.policy.empty()) Put(c, "Policy", policy);
            // These bytes are no CMS message. An import that succeeds with them present shows that
            // the value is not used.
            if (p.cms) c.PutBinary("CMS", Blob("not read"));
            Put(all, std::to_string(i).c_str(), c);
        }
        return all;
    }
    // EnsureCab comes before Handover so that a sub-cabinet without entries is still put as an
    // empty one. After the handover the caller's cabinet has been given away, which is why callers
    // make new ones in each round.
    static void Put(CHxCab& into, const char* key, CHxCab& sub) {
        sub.EnsureCab();
        into.PutCab(key, sub.Handover());
    }
    // Kind 1 imports contacts and kind 2 takes the signer of a signature; another kind is refused
    // with 0. With keepTrust the trust values of the data count, without it the certificates take
    // their trust from their root. ui is 0 unless a test wants the dialogs.
    int32_t Import(uint32_t kind, CHxCab& data, uint32_t keepTrust, int32_t ui = 0) {
        ImportDataRecord r{sizeof(ImportDataRecord), kind, data.Cab(), keepTrust};
        return TarvCallbackProc<TarvHandlerImportDataProc>(rec.getReservedData)(kEngine, &r, ui);
    }
    // One line per entry of the book as pikepdf reads it (the built-in ones left out).
    std::string Read() {
        int status = 0;
        std::string out = booktest::Python(certs, R"(
import pikepdf, sys, os
names = {}
for f in os.listdir(sys.argv[2]):
    if f.endswith('.der'):
        names[open(os.path.join(sys.argv[2], f), 'rb').read()] = f[:-4]
e = pikepdf.open(sys.argv[1]).Root.Qvk.User.AddressBook.Entries
ids = {}
for x in e:
    if int(x.ABEType) == 1:
        ids[int(x.ID)] = names.get(bytes(x.Cert), None)
for x in e:
    t = int(x.ABEType)
    if t == 1 and ids[int(x.ID)]:
        p = ','.join(str(o) for o in x.get('/PolicyOID', []))
        print('cert', ids[int(x.ID)], hex(int(x.Trust)), int(x.get('/Usage', 1)), p)
    elif t == 2:
        c = ','.join(str(ids.get(int(i))) for i in x.get('/Certs', []))
        enc = ids.get(int(x.Encrypt)) if '/Encrypt' in x else '-'
        print('contact', str(x.Name), str(x.get('/EMail', '-')), c, enc)
)",
                                           {BookPath(), certs}, &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // The book as the layer writes it (a first load adds the built-in certificates).
    std::string Settled() {
        // Saving first gives a file that already holds what a load adds. Tests that expect no
        // change compare the file byte for byte with this state; against the file just written by
        // WriteBook the comparison would fail for reasons unrelated to the import.
        CRizOreGlobal* g = GetRizOreGlobal();
        if (auto* book = dynamic_cast<CQvkAddressBook*>(g->GetAddressBook())) {
            book->Save();
            g->ReleaseAddressBook();
        }
        return sigtest::ReadFile(BookPath());
    }
};

TEST_F(NzbImport, TheMergeRulesOfDuplicatesAuthoritiesAndNames) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "bob.der", "trust": 0},
                 {"type": 1, "id": 1002, "cert": "sam.der", "trust": 4},
                 {"type": 2, "id": 2001, "name": "Existing", "certs": [1002]})");
    CHxCab data = Contacts({
        {"Bob", {"bob"}, {0x22}, "1.2.3.4"},      // held: trust and usage replaced
        {"Sam", {"sam"}, {0x02}},                  // held, no 0x20: trust kept
        {"Rooted", {"root", "ann"}, {0x20, 0x20}}, // the root stands alone
        {"Empty", {}, {}},                         // a contact without certificates
        {"Existing", {"eve"}, {0x20}},             // appended to the held contact
        {"", {"cid"}, {0x20}},                     // named from the certificate
    });
    ASSERT_EQ(Import(1, data, 1), 1);
    // Held entries keep their places, and new certificates come before the contact that brought
    // them. Bob and Sam get no contact, as their certificates were already in the book. "Rooted"
    // lists ann alone because the root is kept as an entry of its own. New contacts encrypt to
    // their first certificate, while the held contact "Existing" gains eve and still has no
    // encryption certificate.
    EXPECT_EQ(Read(), "cert bob 0x22 1 1.2.3.4\n"
                      "cert sam 0x4 1 \n"
                      "contact Existing - sam,eve -\n"
                      "cert root 0x20 1 \n"
                      "cert ann 0x20 1 \n"
                      "contact Rooted ann.able@example.org ann ann\n"
                      "contact Empty -  -\n"
                      "cert eve 0x20 1 \n"
                      "cert cid 0x20 1 \n"
                      "contact Cid Certifier - cid cid\n");
}

TEST_F(NzbImport, WithoutTrustTheCertificatesInheritTheirRootsTrustNeverItsAnchorBit) {
    // Trust 98 is 0x62, that is 0x40, 0x20 and 0x02. The imported certificates get it without the
    // anchor bit 0x40, which leaves 0x22. The intermediate is imported as well, but as an
    // authority it is not listed in Ann's contact.
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 98, "usage": 1})");
    StartPKI();
    CHxCab data = Contacts({{"Ann", {"ann", "int"}, {}, "", true}});
    ASSERT_EQ(Import(1, data, 0), 1);
    EXPECT_EQ(Read(), "cert root 0x62 1 \n"
                      "cert ann 0x22 1 \n"
                      "cert int 0x22 1 \n"
                      "contact Ann ann.able@example.org ann ann\n");
}

TEST_F(NzbImport, AContactWithACertificateThatDoesNotDecodeChangesNothingOfIt) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    sigtest::WriteFile(certs + "/junk.der", "no certificate");
    const std::string before = Settled();
    // The undecodable certificate comes last on purpose. Bob and Sam decode, yet neither may reach
    // the book, so the contact has to be checked as a whole before anything of it is added.
    CHxCab one = Contacts({{"Bad", {"bob", "sam", "junk"}, {0x20, 0x20, 0x20}}});
    EXPECT_EQ(Import(1, one, 1), 0);
    EXPECT_EQ(sigtest::ReadFile(BookPath()), before);
    CHxCab three = Contacts({{"Bob", {"bob"}, {0x20}},
                             {"Bad", {"sam", "junk"}, {0x20, 0x20}},
                             {"Eve", {"eve"}, {0x20}}});
    // The return value 0 does not mean that the book is unchanged: it reports that one contact
    // failed. Bob and Eve are in the book afterwards, while Sam, who shared a contact with the bad
    // certificate, is not.
    EXPECT_EQ(Import(1, three, 1), 0); // reported, the others imported
    EXPECT_EQ(Read(), "cert root 0x60 1 \n"
                      "cert bob 0x20 1 \n"
                      "contact Bob - bob bob\n"
                      "cert eve 0x20 1 \n"
                      "contact Eve - eve eve\n");
}

TEST_F(NzbImport, TheSignerOfASignatureAndTheRefusals) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "ann.der", "trust": 32},
                 {"type": 1, "id": 1002, "cert": "bob.der", "trust": 32},
                 {"type": 2, "id": 2001, "name": "Ann", "certs": [1001]})");
    // Shapes the data as a signature gives it: a single contact without a name, the signer's
    // certificate at index 0 and its issuer at index 1.
    auto signature = [&](const std::string& signer) {
        CHxCab all, first, certsCab;
        certsCab.PutBinary(0, Blob(Der(signer)));
        certsCab.PutBinary(1, Blob(Der("int")));
        Put(first, "Certs", certsCab);
        Put(all, "0", first);
        return all;
    };
    const std::string before = Settled();
    CHxCab ann = signature("ann"), bob = signature("bob");
    EXPECT_EQ(Import(2, ann, 0), 1);
    EXPECT_EQ(Import(2, bob, 0), 1);
    EXPECT_EQ(NzbImportDialogCalls(),
              (std::vector<std::string>{"edit 2001", "show " + std::to_string(Der("bob").size())}));
    EXPECT_EQ(sigtest::ReadFile(BookPath()), before); // shown, nothing imported
    // A signer not yet trusted, with the user interface: the warning first; Cancel stops.
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    const std::string settled = Settled();
    // The answer has to be scripted before the import asks. Button 2 is Cancel.
    ui::SetScript(ui::Script().Alert("Trusting certificates").Button(2));
    CHxCab eve = signature("eve");
    EXPECT_EQ(Import(2, eve, 0, 1), 0);
    EXPECT_EQ(sigtest::ReadFile(BookPath()), settled);
    // Shows that the warning really appeared and used up the scripted answer. The return value 0
    // alone could also come from an import that stopped before asking.
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    CHxCab other;
    EXPECT_EQ(Import(3, other, 0), 0);
    EXPECT_EQ(sigtest::ReadFile(BookPath()), settled);
    ImportDataRecord r{sizeof(ImportDataRecord), 1, other.Cab(), 0};
    // Called without the Import helper, which has no way to pass a null engine or a null record.
    // Both give -1, unlike the 0 of an unknown kind or of a cancelled import.
    auto entry = TarvCallbackProc<TarvHandlerImportDataProc>(rec.getReservedData);
    EXPECT_EQ(entry(nullptr, &r, 0), -1);
    EXPECT_EQ(entry(kEngine, nullptr, 0), -1);
}

TEST_F(NzbImport, WithTheUserInterfaceTheReviewDialogsAreAsked) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    CHxCab one = Contacts({{"Bob", {"bob"}, {0x20}}});
    EXPECT_EQ(Import(1, one, 1, 1), 1);
    CHxCab two = Contacts({{"Sam", {"sam"}, {0x20}}, {"Eve", {"eve"}, {0x20}}});
    EXPECT_EQ(Import(1, two, 1, 1), 1);
    // Two certificates and no trust for either: the import answers 0 and records no dialog. The
    // six calls expected below are therefore two each from the imports of Bob, of Sam and Eve, and
    // of Ann, a review followed by the log.
    CHxCab none = Contacts({{"Cid", {"cid", "self"}, {0, 0}}});
    EXPECT_EQ(Import(1, none, 1, 1), 0);
    // One certificate is reviewed alone whatever its trust.
    CHxCab plain = Contacts({{"Ann", {"ann"}, {0}}});
    EXPECT_EQ(Import(1, plain, 1, 1), 1);
    const std::vector<std::string>& calls = NzbImportDialogCalls();
    // Fatal, because the lines below index up to 5 and would read past the end of a shorter list.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0], "single Bob");
    EXPECT_EQ(calls[1].substr(0, 10), "log | Cont");
    EXPECT_EQ(calls[2], "choose 2 search 0");
    EXPECT_NE(calls[3].find("Eve"), std::string::npos);
    EXPECT_EQ(calls[4], "single Ann");
    EXPECT_NE(calls[5].find("Ann"), std::string::npos);
}

// The viewer's single-certificate import: the contact named from the certificate and
// reviewed in the single-contact dialog, merged with the offered trust; the dialog cancelled
// and a certificate that does not decode change nothing.
TEST_F(NzbImport, OneCertificateOfTheViewerReviewedAndMerged) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    EXPECT_TRUE(NzbImportCertificateContact(Blob(Der("cid")), 0x20));
    ASSERT_EQ(NzbImportDialogCalls().size(), 2u);
    EXPECT_EQ(NzbImportDialogCalls()[0], "single Cid Certifier");
    EXPECT_EQ(NzbImportDialogCalls()[1].substr(0, 3), "log");
    EXPECT_EQ(Read(), "cert root 0x60 1 \n"
                      "cert cid 0x20 1 \n"
                      "contact Cid Certifier - cid cid\n");
    const std::string settled = Settled();
    // Starts from a copy of the current dialogs and replaces just the single-contact one, so the
    // others stay in place while the review answers as if cancelled.
    NzbImportDialogs cancelling = ImportDialogs();
    cancelling.singleContact = [](CImportContact&) { return false; };
    InstallNzbImportDialogs(&cancelling);
    EXPECT_FALSE(NzbImportCertificateContact(Blob(Der("eve")), 0x20));
    // Takes the cancelling dialogs out again while the local they were installed from still
    // exists. It also makes the next check meaningful: its false must come from the bytes that do
    // not decode and not from the cancelled dialog.
    InstallNzbImportDialogs(nullptr);
    EXPECT_FALSE(NzbImportCertificateContact(Blob("no certificate"), 0x20));
    EXPECT_EQ(sigtest::ReadFile(BookPath()), settled);
}

} // namespace

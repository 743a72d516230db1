// The layer's address book over real books: the book the global state writes at the last
// release (read back with pikepdf), the loading, merging and migration table over books of
// earlier releases and new books, a save at release that fails and is tried again, and the
// book kept between uses until another run replaces its file.
#include "AddressBook/BookTestSupport.h"
#include "LayerProfile.h"

#include "RizOre/AddressBook/CQvkAddressBook.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "HostTestUser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace booktest;
namespace fs = std::filesystem;
namespace ui = tarv::host::ui;
using Book = CQvkAddressBook;

class LayerBook : public LayerProfileTest {
protected:
    void SetUp() override {
        StartLayer(nullptr);
        std::filesystem::create_directories(Data());
        ann = MakeCert(Path(""), "Ann");
        ASSERT_FALSE(ann.empty());
    }
    std::string BookPath() const { return (Data() / "addressbook.tarvdata").string(); }
    // The data version, then the contacts' names and the certificates' trust, as pikepdf
    // reads the book.
    std::string Read(const std::string& path) {
        int status = 0;
        std::string out = Python(Path(""), R"(
import pikepdf, sys
q = pikepdf.open(sys.argv[1]).Root.Qvk
e = q.User.AddressBook.Entries
names = sorted(str(x.Name) for x in e if int(x.ABEType) == 2)
trust = [int(x.Trust) for x in e if int(x.ABEType) == 1]
print(int(q.V), names, trust)
)",
                                 {path}, &status);
        EXPECT_EQ(status, 0) << out;
        return out;
    }
    // A book of raw objects: the certificate of Ann with that trust, then contacts.
    std::string RawBook(const std::vector<std::string>& contacts, int32_t trust = 1,
                        int32_t version = 0x10001) {
        std::string entries = "<< /ID 1005 /ABEType 1 /Cert <" + sigtest::Hex(ann) +
                              "> /Trust " + std::to_string(trust) + " >>";
        int id = 1006;
        for (const std::string& c : contacts)
            entries += " << /ID " + std::to_string(id++) + " /ABEType 2 /Name (" + c + ") >>";
        return BookFile("<< /Type /AddressBook /NextID 1100 /Entries [ " + entries + " ] >>",
                        version);
    }
    void KeptUntilReplaced();
    std::string ann;
};

TEST_F(LayerBook, TheLayersBookIsWrittenAtTheLastReleaseAsPikepdfReadsIt) {
    CRizOreGlobal* g = GetRizOreGlobal();
    auto* book = dynamic_cast<Book*>(g->GetAddressBook());
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(g->GetAddressBook(), book);
    int32_t id = book->AddCertificate(Blob(ann), 0x21, 1);
    EXPECT_EQ(id, 1003);
    EXPECT_EQ(book->AddContact(Text("Ann"), {id}), 1004);
    g->ReleaseAddressBook();
    EXPECT_FALSE(fs::exists(BookPath())) << "the first release saves nothing";
    g->ReleaseAddressBook();
    EXPECT_FALSE(g->AddressBookCached());
    EXPECT_EQ(sigtest::ReadFile(BookPath()).substr(0, 13), "%QVKLINE-2.1\n");
    EXPECT_EQ(Read(BookPath()), "65537 ['Ann'] [98, 0, 33]\n");
}

// Books of earlier releases lack the built-in root: they get it hidden (trust 0x60).
struct MigrationCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files; // profile-relative path, bytes
    const char* question;                                   // the one alert's text, or null
    int answer;
    const char* book; // as Read gives it
};

TEST_F(LayerBook, EarlierAndNewBooksAreMigratedAndMergedIntoTheRealBook) {
    const std::string book = "User/Security/addressbook.tarvdata";
    const std::string fresh = "User/Security/newaddressbook.tarvdata";
    const MigrationCase cases[] = {
        {"an earlier book of the first version under 8.0, imported and upgraded",
         {{"8.0/Security/addressbook.tarvdata", RawBook({"Eight"}, 0x21, 0x10000)}},
         "Import Trusted Identities",
         1,
         "65537 ['Eight'] [97, 96, 0]\n"},
        {"an earlier book under 7.0, declined: a new book",
         {{"7.0/Security/addressbook.tarvdata", RawBook({"Seven"})}},
         "Import Trusted Identities",
         2,
         "65537 [] [98, 0]\n"},
        {"the bare Security folder's book imported",
         {{"Security/addressbook.tarvdata", RawBook({"Bare"})}},
         "Import Trusted Identities",
         1,
         "65537 ['Bare'] [1, 96, 0]\n"},
        {"a new book merged into the book on button 1",
         {{book, RawBook({"Old"})}, {fresh, RawBook({"New"})}},
         "Merge Trusted Identities",
         1,
         "65537 ['New', 'Old'] [1, 96, 0]\n"},
        {"a new book dropped on button 2",
         {{book, RawBook({"Old"})}, {fresh, RawBook({"New"})}},
         "Merge Trusted Identities",
         2,
         "65537 ['Old'] [1, 96, 0]\n"},
        {"a new book alone, with an earlier book merged into it",
         {{fresh, RawBook({"New"})}, {"7.0/Security/addressbook.tarvdata", RawBook({"Seven"})}},
         "Merge Trusted Identities",
         1,
         "65537 ['New', 'Seven'] [1, 96, 0]\n"},
    };
    for (const MigrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        for (const char* top : {"User", "8.0", "7.0", "Security"})
            fs::remove_all(profile / top, ec);
        fs::create_directories(Data());
        for (const auto& [p, bytes] : c.files)
            Put(profile / p, bytes);
        ui::Script script;
        if (c.question) script.Alert(c.question).Button(c.answer);
        ui::SetScript(script);

        ASSERT_NE(GetRizOreGlobal()->GetAddressBook(), nullptr);
        EXPECT_TRUE(ui::UnusedAnswers().empty());
        EXPECT_TRUE(ui::Failures().empty());
        GetRizOreGlobal()->ReleaseAddressBook();
        EXPECT_EQ(Read(BookPath()), c.book);
        EXPECT_FALSE(fs::exists(profile / fresh));
        EXPECT_FALSE(fs::exists(profile / "7.0/Security/tmpaddressbook.tarvdata"));
        for (const auto& [p, bytes] : c.files) {
            if (p.rfind("User/", 0) != 0) {
                EXPECT_EQ(sigtest::ReadFile(profile / p), bytes) << "an earlier book stays";
            }
        }
    }
}

TEST_F(LayerBook, ASaveThatFailsAtTheReleaseIsReportedAndDoneAtTheNextRelease) {
    CRizOreGlobal* g = GetRizOreGlobal();
    auto* book = dynamic_cast<Book*>(g->GetAddressBook());
    ASSERT_NE(book, nullptr);
    book->AddCertificate(Blob(ann), 0x1, 1);
    fs::path away = profile / "User" / "away";
    fs::rename(Data(), away); // the folder cannot take the book now
    ui::Script script;
    script.Alert("could not be saved", true).Button(1);
    ui::SetScript(script);
    size_t alerts = ui::Alerts().size();
    g->ReleaseAddressBook();
    EXPECT_TRUE(g->AddressBookCached()) << "the changes are kept";
    ASSERT_GT(ui::Alerts().size(), alerts);
    EXPECT_NE(ui::Alerts().back().message.find("could not be saved"), std::string::npos)
        << ui::Alerts().back().message;
    fs::rename(away, Data());
    ASSERT_EQ(g->GetAddressBook(), book);
    g->ReleaseAddressBook();
    EXPECT_FALSE(g->AddressBookCached());
    EXPECT_EQ(Read(BookPath()), "65537 [] [98, 0, 1]\n");
}

// The kept book serves while its file stays as it was; a file another run put in its place is
// read again.
void LayerBook::KeptUntilReplaced() {
    Put(BookPath(), RawBook({"Old"}));
    CRizOreGlobal* g = GetRizOreGlobal();
    auto* book = dynamic_cast<Book*>(g->GetAddressBook());
    ASSERT_NE(book, nullptr);
    EXPECT_NE(book->FindContactByName(Text("Old")), nullptr);
    g->ReleaseAddressBook();
    EXPECT_TRUE(g->AddressBookCached()) << "kept after its last use";
    ASSERT_EQ(g->GetAddressBook(), book) << "the file is as it was: the kept book serves";
    g->ReleaseAddressBook();

    // Another run replaces the file whole, through a temporary file renamed over it.
    const fs::path other = Data() / "other.tmp";
    Put(other, RawBook({"New"}));
    fs::rename(other, BookPath());
    auto* again = dynamic_cast<Book*>(g->GetAddressBook());
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->FindContactByName(Text("New")), nullptr) << "read again";
    EXPECT_EQ(again->FindContactByName(Text("Old")), nullptr);
    g->ReleaseAddressBook();
}

TEST_F(LayerBook, TheBookIsKeptBetweenUsesUntilAnotherRunReplacesItsFile) {
    KeptUntilReplaced();
}

// A profile folder whose name is outside ASCII, in a host whose user-interface encoding is not
// its platform encoding: the book, its lock and its file's stamp are found under the folder's
// own name.
TEST_F(LayerBook, AProfileFolderOutsideAsciiKeepsAndLocksItsBook) {
    LayerProfileTest::TearDown();
    hostConfig.configuration["UIEncoding"] = "7"; // Cyrillic; the platform's stays Roman
    StartLayer(nullptr, "Prüfung");
    fs::create_directories(Data());
    KeptUntilReplaced();
    EXPECT_TRUE(fs::exists(Data() / ".addressbook.tarvdata.lock")) << "the lock beside the book";
}

} // namespace

// The trusted-identities manager under the scripted user over a book written from JSON: what
// each view lists, the enable table for no, one and two selected rows, deleting with its
// questions, an empty book, no book at all, and the selection handed to the export.
#include "TrustedTestSupport.h"

#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include <RizOreDialogs/CertViewing.h>

#include <HxCrypt/Certificates/CertParty.h>

#include <gtest/gtest.h>

namespace {

namespace ui = tarv::host::ui;
using trustedtest::TrustedTest;

// Certificates: the root trusted as an anchor, the intermediate unviewable, Ann's and Sam's
// identities, Bob's kept only for chains; Ann's contact, a read-only contact, Sam's contact
// (owning his certificate), a group with Ann and one without members.
const char* const kBook = R"(
 {"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
 {"type": 1, "id": 1002, "cert": "int.der", "viewable": false},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34, "contact": 2001},
 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32, "contact": 2003},
 {"type": 1, "id": 1005, "cert": "bob.der", "trust": 0},
 {"type": 2, "id": 2001, "name": "Ann Contact", "email": "ann@contact.example", "certs": [1003], "encrypt": 1003},
 {"type": 2, "id": 2002, "name": "Read Only", "editable": false},
 {"type": 2, "id": 2003, "name": "Sam Contact", "certs": [1004]},
 {"type": 3, "id": 3001, "name": "Friends", "members": [2001]},
 {"type": 3, "id": 3002, "name": "Nobody", "members": [9999]})";

// Each test writes its book, then hands Run the user's actions in the manager and the answers to
// whatever opens on top of it. Results are read from dumps, snapshots, recorded alerts and the
// book itself.
class AddressBookDialog : public TrustedTest {
protected:
    void SetUp() override {
        TrustedTest::SetUp();
        // The recorded exports outlive a single test, so they are emptied here; otherwise the
        // export test could count those of an earlier one.
        RecordedAddressBookExports().clear();
    }
    // Runs the manager with the actions, then OK; no failure of the script is allowed.
    void Run(const std::string& actions, const std::string& after = "") {
        // The actions run inside the manager, which is closed with button 1. The text in after
        // answers the alerts and dialogs that those actions open, and an answer left over fails
        // the test, so a question that was expected but not asked is noticed.
        Script("dialog \"rtkAddressBook\"\n" + actions + "    press 1\n" + after);
        RunAddressBookDialog();
        EXPECT_EQ(failures, "");
        for (const std::string& unused : ui::UnusedAnswers())
            ADD_FAILURE() << "unused: " << unused;
    }
};

// The contacts view lists contacts and groups, the certificates view those trusted as identities.
// Of the book's trust values, 96 (0x60), 34 (0x22) and 32 (0x20) contain the bit 0x20, while Bob's
// 0 does not.
TEST_F(AddressBookDialog, EachViewListsItsEntriesAndUnviewableOnesNowhere) {
    WriteBook(kBook);
    Run("    dump 'list' \"" + DumpPath("contacts.txt") + "\"\n"
        "    select 'view' \"Certificates only\"\n"
        "    dump 'list' \"" + DumpPath("certs.txt") + "\"\n"
        "    select 'view' \"Contacts only\"\n"
        "    dump 'list' \"" + DumpPath("again.txt") + "\"\n");
    EXPECT_EQ(Dumped("contacts.txt"),
              "0\tAnn Contact\n0\tRead Only\n0\tSam Contact\n0\tFriends\n0\tNobody\n");
    const std::string certs = Dumped("certs.txt");
    EXPECT_NE(certs.find("0\tDirectory Root\tDirectory Root\t"), std::string::npos) << certs;
    EXPECT_NE(certs.find("0\tAnn Able"), std::string::npos) << certs;
    EXPECT_NE(certs.find("0\tSurnamesam"), std::string::npos) << certs;
    EXPECT_EQ(certs.find("Bob"), std::string::npos) << "a certificate without 0x20: " << certs;
    EXPECT_EQ(certs.find("0\tInt,"), std::string::npos) << "unviewable: " << certs;
    // Three rows in all: the root, Ann and Sam. The count catches an extra row that the searches
    // above would not name.
    EXPECT_EQ(std::count(certs.begin(), certs.end(), '\n'), 3) << certs;
    // Going to the certificates and back must give the same rows in the same order as the first
    // view.
    EXPECT_EQ(Dumped("again.txt"), Dumped("contacts.txt"));
}

// Editing needs exactly one row, deletion at least one editable entry, export at least one row.
// The read-only contact alone therefore has edit on and del_ off, but together with Ann's it has
// edit off and del_ on. The certificate button is absent in the contacts view, and newg is off in
// the certificates view.
TEST_F(AddressBookDialog, TheButtonsFollowTheSelection) {
    struct Case {
        const char* view;
        std::vector<const char*> rows;
        const char* states; // edit, del_, newg, shwc, xprt
    } cases[] = {
        {"Contacts only", {}, "edit=off del_=off newg=on shwc=gone xprt=off"},
        {"Contacts only", {"Ann Contact"}, "edit=on del_=on newg=on shwc=gone xprt=on"},
        {"Contacts only", {"Read Only"}, "edit=on del_=off newg=on shwc=gone xprt=on"},
        {"Contacts only", {"Read Only", "Ann Contact"}, "edit=off del_=on newg=on shwc=gone xprt=on"},
        {"Certificates only", {}, "edit=off del_=off newg=off shwc=off xprt=off"},
        {"Certificates only", {"Directory Root"}, "edit=on del_=on newg=off shwc=on xprt=on"},
        {"Certificates only", {"Directory Root", "Surnamesam <sam.sur@example.org>"},
         "edit=off del_=on newg=off shwc=off xprt=on"},
    };
    WriteBook(kBook);
    // One book serves all the cases, since selecting rows and pressing OK does not change it.
    for (const Case& c : cases) {
        std::string actions = "    select 'view' \"" + std::string(c.view) + "\"\n";
        // The first row is selected afresh and the others are added to it, so the selection is
        // exactly the case's rows.
        for (size_t i = 0; i < c.rows.size(); ++i)
            actions += std::string(i ? "    also-select" : "    select") + " 'list' \"" + c.rows[i] + "\"\n";
        Run(actions + "    snapshot\n");
        EXPECT_EQ(States({"edit", "del_", "newg", "shwc", "xprt"}), c.states)
            << c.view << " with " << c.rows.size() << " rows";
    }
}

// Three entries are selected but two questions are answered: the read-only one must not ask.
// Button 1 deletes Ann's contact and button 2 keeps Sam's, which shows that a refusal neither
// stops nor undoes the other deletion.
TEST_F(AddressBookDialog, DeletingAsksOncePerEditableEntryAndNoKeepsThatOne) {
    WriteBook(kBook);
    Run("    select 'list' \"Ann Contact\"\n"
        "    also-select 'list' \"Read Only\"\n"
        "    also-select 'list' \"Sam Contact\"\n"
        "    press 'del_'\n",
        "alert \"contact \\\"Ann Contact\\\"\"\n    press 1\n"
        "alert \"contact \\\"Sam Contact\\\"\"\n    press 2\n");
    EXPECT_EQ(Describe(2001), "none");
    EXPECT_EQ(Describe(1003), "none") << "the box starts ticked: the certificates go too";
    EXPECT_NE(Describe(2002), "none") << "a read-only entry is passed over without a question";
    EXPECT_NE(Describe(2003), "none");
    // Sam's certificate stays because his contact was kept; its removal belongs to that contact's
    // question.
    EXPECT_NE(Describe(1004), "none");
    ASSERT_EQ(ui::Alerts().size(), 2u);
    EXPECT_TRUE(ui::Alerts()[0].hasCheckBox);
}

TEST_F(AddressBookDialog, AContactDeletedWithTheBoxClearedKeepsItsCertificates) {
    WriteBook(kBook);
    Run("    select 'list' \"Ann Contact\"\n    press 'del_'\n",
        "alert \"contact \\\"Ann Contact\\\"\"\n    untick\n    press 1\n");
    EXPECT_EQ(Describe(2001), "none");
    // The trust 34 of the book reads as 0x22. The certificate still names contact 2001 although
    // that contact is gone, and the policy part is empty.
    EXPECT_EQ(Describe(1003), "cert trust 0x22 contact 2001 policy ");
}

// Both deletions happen in one run of the manager, so the alerts are answered in the order of the
// presses: first the group, then the certificate after the change of view.
TEST_F(AddressBookDialog, ACertificateAsksWithItsWarningAndGroupsAskWithoutABox) {
    WriteBook(kBook);
    Run("    select 'list' \"Nobody\"\n    press 'del_'\n"
        "    select 'view' \"Certificates only\"\n    select 'list' \"Directory Root\"\n"
        "    press 'del_'\n",
        "alert \"group \\\"Nobody\\\"\"\n    press 1\n"
        "alert \"removes the trust\"\n    press 1\n");
    EXPECT_EQ(Describe(3002), "none");
    EXPECT_EQ(Describe(1001), "none");
    ASSERT_EQ(ui::Alerts().size(), 2u);
    // A group has no certificates of its own to offer for removal, so its question comes without
    // the check box.
    EXPECT_FALSE(ui::Alerts()[0].hasCheckBox);
    EXPECT_NE(ui::Alerts()[1].message.find("certificate \"o=Directory Test, cn=Directory Root\"? Deleting"),
              std::string::npos)
        << ui::Alerts()[1].message;
}

// The expected states belong to the second snapshot, taken in the certificates view, which is why
// newg is off here. Adding contacts and requesting them need no rows and stay on.
TEST_F(AddressBookDialog, AnEmptyBookLeavesOnlyTheViewTheNewGroupTheAddAndTheRequest) {
    WriteBook("");
    Run("    snapshot\n    select 'view' \"Certificates only\"\n    snapshot\n");
    EXPECT_EQ(States({"view", "edit", "del_", "newg", "shwc", "xprt", "mprt", "reqB"}),
              "view=on edit=off del_=off newg=off shwc=off xprt=off mprt=on reqB=on");
}

TEST_F(AddressBookDialog, WithoutABookAnotherWindowHoldsTheSettings) {
    // The global is destroyed and made again after the book files are taken away, so the new one
    // has no address book to give and the manager must answer with an alert instead of opening.
    CRizOreGlobal::Destroy();
    SetAddressBookFiles(nullptr);
    ASSERT_TRUE(CRizOreGlobal::Create());
    Script("alert \"Another window\"\n    press 1\n");
    EXPECT_EQ(RunAddressBookDialog(), 0);
    EXPECT_EQ(failures, "");
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(ui::Alerts()[0].title, "Security");
    EXPECT_EQ(ui::Alerts()[0].message, "Another window is already changing these settings.");
    EXPECT_EQ(ui::Alerts()[0].icon, 2);
    // The alert keeps three button places; the two unused ones are empty strings.
    EXPECT_EQ(ui::Alerts()[0].buttons, (std::vector<std::string>{"OK", "", ""}));
}

// Friends is picked before Ann Contact although the list shows it after her, so the expected 3001,
// 2001 proves that the order of selection is kept. The group Nobody names member 9999, which the
// book does not have: exporting it alone gives the alert and records no second export.
TEST_F(AddressBookDialog, TheExportGetsTheSelectionInItsOrderAndAnEmptyGroupAlone) {
    WriteBook(kBook);
    Run("    select 'list' \"Friends\"\n    also-select 'list' \"Ann Contact\"\n    press 'xprt'\n"
        "    select 'list' \"Nobody\"\n    press 'xprt'\n",
        "alert \"No certificate is available\"\n    press 1\n");
    ASSERT_EQ(RecordedAddressBookExports().size(), 1u);
    EXPECT_EQ(RecordedAddressBookExports()[0], (std::vector<int32_t>{3001, 2001}));
}

TEST_F(AddressBookDialog, ANewGroupGetsTheMembersChosenAndTheListShowsIt) {
    // The group editor opens first and its add button opens the selector on top of it, so the
    // selector's answers follow the editor's in the script even though the editor is closed last.
    WriteBook(kBook);
    Run("    press 'newg'\n    dump 'list' \"" + DumpPath("after.txt") + "\"\n",
        "dialog \"rtkEditGroup\"\n    type 'name' \"Team\"\n    press 'add_'\n    press 1\n"
        "dialog \"rtkEntrySelector\"\n    select 'list' \"Sam Contact\"\n"
        "    also-select 'list' \"Ann Contact\"\n    press 1\n");
    EXPECT_NE(Dumped("after.txt").find("0\tTeam\n"), std::string::npos) << Dumped("after.txt");
    trusted::BookHold hold;
    ASSERT_NE(hold.book, nullptr);
    // The new group's ID is not known beforehand, so the group is found by name and then described
    // by its ID.
    std::unique_ptr<CQvkAddressBook::Group> team = hold.book->FindGroupByName(trusted::Text("Team"));
    ASSERT_NE(team, nullptr);
    // Sam's contact was selected first, yet the members read 2001, 2003: the order of picking is
    // not kept here, unlike in the export.
    EXPECT_EQ(Describe(team->GetID()), "group Team members [2001,2003]");
}

// Follows a certificate file from the add button through the chooser's browse button and the file
// dialog to the import log, then checks both the list and the stored entry.
TEST_F(AddressBookDialog, ContactsAddedFromACertificateFileAreImportedWithTheirLog) {
    WriteBook("");
    sigtest::WriteFile(Path("sam.cer"), Der("sam"));
    Run("    press 'mprt'\n    dump 'list' \"" + DumpPath("after.txt") + "\"\n",
        "dialog \"rtkChooseContacts\"\n    snapshot\n    press 'brws'\n    snapshot\n    press 1\n"
        "file \"open\"\n    choose \"" + Path("sam.cer") + "\"\n"
        "dialog \"rtkImportLog\"\n    press 1\n");
    // The first snapshot is taken before browsing and the last one after the file was chosen, so
    // the two together show OK becoming available.
    EXPECT_EQ(State("1", 1), "off") << "OK waits for a contact";
    EXPECT_EQ(State("1"), "on");
    EXPECT_NE(Dumped("after.txt").find("0\tSurnamesam"), std::string::npos) << Dumped("after.txt");
    trusted::BookHold hold;
    auto cert = hold.book->FindCertificate(booktest::Blob(Der("sam")));
    ASSERT_NE(cert, nullptr);
    // The imported certificate is trusted as an identity and nothing more, which is also what
    // makes it appear in the certificates view.
    EXPECT_EQ(cert->GetTrust(), 0x20);
}

TEST_F(AddressBookDialog, TheViewerShowsTheCertificateOfARowAndADoubleClickOpensItsEditor) {
    WriteBook(kBook);
    std::vector<std::string> shown;
    // The viewer is replaced by one that notes the subject's common name, so that no real viewer
    // opens and each request can be counted.
    SetDialogCertViewer([&](const CUIContext&, const HxCrypt::CCert& cert, TarvCab,
                            const CertViewerOptions&) {
        shown.push_back(ToUtf8(HxCrypt::getPartyCommonName(cert, true)));
    });
    Run("    select 'view' \"Certificates only\"\n    select 'list' \"Directory Root\"\n"
        "    press 'shwc'\n    double-click 'list' \"Directory Root\"\n"
        "    select 'view' \"Contacts only\"\n    double-click 'list' \"Friends\"\n",
        "dialog \"rtkEditGroup\"\n    dump 'list' \"" + DumpPath("members.txt") + "\"\n    press 2\n");
    // The lambda refers to the local vector, so it has to be taken out before the test ends and
    // the vector is gone.
    SetDialogCertViewer(nullptr);
    // The name appears twice: once for the show button and once for the double click, which for a
    // certificate row opens the viewer. The group's double click opens the group editor instead
    // and adds no entry.
    EXPECT_EQ(shown, (std::vector<std::string>{"Directory Root", "Directory Root"}));
    EXPECT_EQ(Dumped("members.txt"), "0\tAnn Contact\n");
}

} // namespace

// The contact editor, the group editor and the entry selector under the scripted user, each as
// a table of cases over a book written from JSON; the book is read back through its views.
#include "TrustedTestSupport.h"

#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include <gtest/gtest.h>

namespace {

namespace ui = tarv::host::ui;
using trusted::Book;
using trustedtest::TrustedTest;

// Both helpers set the script before they open a dialog, because the dialog takes its answers from
// it while it runs. They keep the book held for the whole run. Results are then checked through
// Describe, which reads the stored entry and not the editor's own state.
class Editors : public TrustedTest {
protected:
    // Runs the contact editor on the contact with the script.
    int32_t EditContactWith(int32_t id, const std::string& script) {
        // The id must name an entry of the written book: the entry is dereferenced without a
        // check. The result is the button that ended the editor, 1 for OK and 2 for cancel, even
        // when a refused OK came first.
        Script(script);
        trusted::BookHold hold;
        std::unique_ptr<Book::ABE> entry = hold.book->GetEntry(id);
        return EditContact(*hold.book, *entry);
    }
    // Runs the group editor (id 0: a new group); the group handed back, or none.
    std::string EditGroupWith(int32_t id, const std::string& script) {
        Script(script);
        trusted::BookHold hold;
        // Id 0 passes a null entry, which makes the editor start a new group. Any other id is
        // looked up in the book.
        std::unique_ptr<Book::ABE> entry = id ? hold.book->GetEntry(id) : nullptr;
        std::unique_ptr<Book::Group> out;
        EditGroup(out, *hold.book, entry.get());
        // Describe opens a second hold while this one is still alive, so the two nest. It reads
        // the group back by its id, so the text shows what was stored.
        return out ? Describe(out->GetID()) : "none";
    }
};

// Ann (identity, contact 2001), Sam (identity, free), Bob (chain only), the root (a CA,
// free), Eve (identity owned by a contact that is gone), Cid (identity, not editable).
const char* const kBook = R"(
 {"type": 1, "id": 1001, "cert": "root.der", "trust": 96},
 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34, "contact": 2001},
 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32},
 {"type": 1, "id": 1005, "cert": "bob.der", "trust": 0, "contact": 2001},
 {"type": 1, "id": 1006, "cert": "eve.der", "trust": 32, "contact": 2999},
 {"type": 1, "id": 1007, "cert": "cid.der", "trust": 32, "contact": 2004, "editable": false},
 {"type": 2, "id": 2001, "name": "Ann Contact", "email": "ann@contact.example", "certs": [1003, 1005, 9999], "encrypt": 1003},
 {"type": 2, "id": 2002, "name": "Read Only", "editable": false, "certs": [1003]},
 {"type": 2, "id": 2004, "name": "Cid Contact", "certs": [1007]},
 {"type": 3, "id": 3001, "name": "Friends", "members": [2001, 9999, 1004]},
 {"type": 3, "id": 3002, "name": "Fixed", "members": [2001], "editable": false})";

// The buttons view, trst and cryp need a selected row. For the read-only contact, view and trst
// still work on the row, while every item that would change the contact, OK included, is off.
TEST_F(Editors, TheContactEditorsItemsFollowTheContactAndTheSelection) {
    struct Case {
        int32_t contact;
        std::string actions;
        const char* states; // name, mail, add_, rem_, view, trst, cryp, OK
    } cases[] = {
        {2001, "", "name=on mail=on add_=on rem_=off view=off trst=off cryp=off 1=on"},
        {2001, "    select 'list' #0\n", "name=on mail=on add_=on rem_=on view=on trst=on cryp=on 1=on"},
        {2002, "    select 'list' #0\n", "name=off mail=off add_=off rem_=off view=on trst=on cryp=off 1=off"},
    };
    // One book serves all cases because each run ends with press 2 and so changes nothing.
    WriteBook(kBook);
    for (const Case& c : cases) {
        EditContactWith(c.contact, "dialog \"rtkEditContact\"\n" + c.actions + "    snapshot\n    press 2\n");
        EXPECT_EQ(States({"name", "mail", "add_", "rem_", "view", "trst", "cryp", "1"}), c.states)
            << c.contact << ": " << c.actions;
    }
    EXPECT_EQ(failures, "");
}

// Contact 2001 names 1003, 1005 and 9999. Trust 34 is 0x22 and holds the identity bit 0x20, so
// 1003 gets a row; 1005 has trust 0 and 9999 has no entry. OK writes back just the rows, which
// turns [1003,1005,9999] into [1003].
TEST_F(Editors, OnlyIdentityCertificatesAreListedAndOKRewritesTheCertificates) {
    WriteBook(kBook);
    // The dump and the snapshot must come before press 1, since the list is gone once the dialog
    // closes.
    EXPECT_EQ(EditContactWith(2001, "dialog \"rtkEditContact\"\n    dump 'list' \"" +
                                        DumpPath("rows.txt") + "\"\n    snapshot\n    press 1\n"),
              1);
    const std::string rows = Dumped("rows.txt");
    EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 1) << rows;
    // Position 0 means the single row starts with this text; the columns after the name are left
    // unchecked.
    EXPECT_EQ(rows.find("0\tAnn Able"), 0u) << rows;
    EXPECT_NE(ui::Snapshots().back().svg.find("data-image=\"100\""), std::string::npos)
        << "the encryption mark";
    EXPECT_EQ(Describe(2001), "contact Ann Contact mail ann@contact.example info  certs [1003] encrypt 1003");
    EXPECT_EQ(Describe(1005), "cert trust 0x0 contact 0 policy ") << "no longer the contact's";
    EXPECT_EQ(failures, "");
}

// A certificate whose contact id leads nowhere counts as free: 1006 names contact 2999, which the
// book lacks, so it is offered and then taken over by 2001.
TEST_F(Editors, TheAddButtonOffersFreeEditableEndEntitiesOnly) {
    // Pressing add_ opens the selector inside the editor. Its answers stand in a block of their
    // own, and the editor's press 1 runs after the selector has closed.
    WriteBook(kBook);
    // Sam is free and Eve's contact is gone; the root is a CA, Cid is not editable.
    EditContactWith(2001, "dialog \"rtkEditContact\"\n    press 'add_'\n    press 1\n"
                          "dialog \"rtkEntrySelector\"\n    dump 'list' \"" + DumpPath("offered.txt") +
                          "\"\n    select 'list' #1\n    also-select 'list' #0\n    press 1\n");
    EXPECT_EQ(Dumped("offered.txt"),
              "0\to=Directory Test, sn=Surnamesam\n0\to=Directory Test, cn=Eve Other\n");
    // Row 1 was picked before row 0, yet 1004 comes before 1006: the additions follow the row
    // order, not the order of the clicks.
    EXPECT_EQ(Describe(2001), "contact Ann Contact mail ann@contact.example info  certs [1003,1004,1006] encrypt 1003");
    EXPECT_EQ(Describe(1006), "cert trust 0x20 contact 2001 policy ");
    EXPECT_EQ(failures, "");
}

// Every certificate here has the identity bit (32 is 0x20, 96 is 0x60), so a missing bit cannot be
// what keeps one out. Sam's owner 2002 exists here, unlike the lost contact 2999 in the shared
// book.
TEST_F(Editors, WithNothingFreeTheAddButtonIsDisabled) {
    // Owned, a CA, not editable, already listed.
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96},
                 {"type": 1, "id": 1003, "cert": "ann.der", "trust": 32, "contact": 2001},
                 {"type": 1, "id": 1004, "cert": "sam.der", "trust": 32, "contact": 2002},
                 {"type": 1, "id": 1005, "cert": "bob.der", "trust": 32, "editable": false},
                 {"type": 2, "id": 2001, "name": "Ann", "certs": [1003]},
                 {"type": 2, "id": 2002, "name": "Sam", "certs": [1004]})");
    EditContactWith(2001, "dialog \"rtkEditContact\"\n    snapshot\n    press 2\n");
    EXPECT_EQ(State("add_"), "off");
    EXPECT_EQ(failures, "");
}

TEST_F(Editors, EMailTextsAreCheckedAndClearedFieldsKeepTheirValues) {
    struct Case {
        const char* mail;
        bool accepted;
    } cases[] = {
        {"a.b-c_d@example.org", true}, {"two words@example.org", false},
        {"a+b@example.org", false},    {"j\xC3\xBCrgen@example.org", false},
        {"", true},
    };
    WriteBook(kBook);
    for (const Case& c : cases) {
        std::string script = "dialog \"rtkEditContact\"\n    type 'mail' \"" + std::string(c.mail) +
                             "\"\n    type 'info' \"\"\n    press 1\n";
        // After the alert the editor is still open, so a refused case needs its own press 2 to
        // end, hence the result 2. That line has to be added before the alert header, because
        // lines after a header belong to that header's block.
        if (!c.accepted) script += "    press 2\nalert \"not valid\"\n    press 1\n";
        EXPECT_EQ(EditContactWith(2001, script), c.accepted ? 1 : 2) << c.mail;
        // The failures text grows over the whole test and is not reset between cases, so the first
        // label reported is the case that went wrong.
        EXPECT_EQ(failures, "") << c.mail;
    }
    EXPECT_EQ(Describe(2001),
              "contact Ann Contact mail a.b-c_d@example.org info  certs [1003] encrypt 1003");
}

// The selector's row 0 is Sam, who then becomes row 1 of the editor's list below Ann. That is why
// the script selects #1 before it presses cryp.
TEST_F(Editors, TheEncryptionChoiceIsWrittenOnOKAndGoesWithItsRow) {
    WriteBook(kBook);
    // Sam joins, is chosen for encryption, then cancelled: Encrypt stays.
    EditContactWith(2001, "dialog \"rtkEditContact\"\n    press 'add_'\n    select 'list' #1\n"
                          "    press 'cryp'\n    press 2\n"
                          "dialog \"rtkEntrySelector\"\n    select 'list' #0\n    press 1\n");
    // Cancel leaves the entry untouched, so even the ids that OK would have dropped, 1005 and
    // 9999, are still there.
    EXPECT_EQ(Describe(2001), "contact Ann Contact mail ann@contact.example info  certs [1003,1005,9999] encrypt 1003");
    // Removing the encryption certificate's row clears the choice, so Encrypt names no
    // certificate the contact does not have.
    EditContactWith(2001, "dialog \"rtkEditContact\"\n    select 'list' #0\n    press 'rem_'\n    press 1\n");
    // Encrypt 0 means no certificate is chosen. The list is empty because 1005 and 9999 had no
    // rows either.
    EXPECT_EQ(Describe(2001), "contact Ann Contact mail ann@contact.example info  certs [] encrypt 0");
    EXPECT_EQ(failures, "");
}

// Contact 2001 shows a single row, so Sam is added first to have two to select. The run is
// cancelled and the book keeps its state.
TEST_F(Editors, TwoRowsDisableTheButtonsOfOne) {
    WriteBook(kBook);
    EditContactWith(2001, "dialog \"rtkEditContact\"\n    press 'add_'\n    select 'list' #0\n"
                          "    also-select 'list' #1\n    snapshot\n    press 2\n"
                          "dialog \"rtkEntrySelector\"\n    select 'list' #0\n    press 1\n");
    EXPECT_EQ(States({"view", "trst", "rem_", "cryp"}), "view=off trst=off rem_=off cryp=off");
    EXPECT_EQ(failures, "");
}

// The contact itself may be edited, but its certificate 1007 may not. The commit has to be all or
// nothing: if the name were written before the certificates were checked, the entry would read
// Renamed here.
TEST_F(Editors, ACertificateThatCannotBeChangedRefusesTheWholeCommit) {
    WriteBook(kBook);
    // Cid's certificate is not editable: the renamed contact stays as it was.
    EXPECT_EQ(EditContactWith(2004, "dialog \"rtkEditContact\"\n    type 'name' \"Renamed\"\n"
                                    "    press 1\n    press 2\nalert \"not permitted\"\n    press 1\n"),
              2);
    // The two double spaces are the empty mail and info texts, which Describe prints without a
    // placeholder.
    EXPECT_EQ(Describe(2004), "contact Cid Contact mail  info  certs [1007] encrypt 0");
    EXPECT_EQ(failures, "");
}

// In group 3001 the member 9999 has no entry and 1004 is a certificate, so just 2001 survives. The
// new group is refused twice, first with no name and then with the name of group 3001, before
// Empty is accepted.
TEST_F(Editors, TheGroupEditorDropsStaleMembersAndRefusesBadNames) {
    struct Case {
        int32_t group;
        std::string script;
        const char* handed; // the group handed back
    } cases[] = {
        // Members that are gone or not contacts are dropped on OK.
        {3001, "    press 1\n", "group Friends members [2001]"},
        // A group that is not editable: OK writes nothing.
        {3002, "    snapshot\n    press 1\n", "group Fixed members [2001]"},
        {0, "    press 1\n    type 'name' \"Friends\"\n    press 1\n    type 'name' \"Empty\"\n"
            "    press 1\n", nullptr},
    };
    WriteBook(kBook);
    for (const Case& c : cases) {
        std::string after;
        // The alert blocks follow the order in which the two refusals happen. They are joined
        // after the editor's block, so that all its lines stay under its own header.
        if (!c.group)
            after = "alert \"Please enter a name for the group\"\n    press 1\n"
                    "alert \"A group with this name already exists\"\n    press 1\n";
        const std::string handed = EditGroupWith(c.group, "dialog \"rtkEditGroup\"\n" + c.script + after);
        if (c.handed) {
            EXPECT_EQ(handed, c.handed);
        }
        // This looks at the latest snapshot, so it holds just for the case whose script takes one.
        if (c.group == 3002) {
            EXPECT_EQ(States({"name", "add_", "rem_"}), "name=off add_=off rem_=off");
        }
        if (!c.group) {
            EXPECT_EQ(handed.find("group Empty members []"), 0u) << handed;
        }
        EXPECT_EQ(failures, "") << c.group;
    }
    // Read from the book once more after the other cases have run: the cleaned member list was
    // stored, and the refused second Friends did not disturb it.
    EXPECT_EQ(Describe(3001), "group Friends members [2001]");
}

// The add button follows the dialog's working list and not the stored group: it goes on as soon as
// the row is removed, although the book still has the member.
TEST_F(Editors, EveryContactAMemberLeavesNothingToAdd) {
    WriteBook(R"({"type": 2, "id": 2001, "name": "Only"},
                 {"type": 3, "id": 3001, "name": "All", "members": [2001]})");
    EditGroupWith(3001, "dialog \"rtkEditGroup\"\n    snapshot\n    press 2\n");
    EXPECT_EQ(State("add_"), "off");
    EditGroupWith(3001, "dialog \"rtkEditGroup\"\n    select 'list' \"Only\"\n"
                        "    press 'rem_'\n    snapshot\n    press 2\n");
    EXPECT_EQ(State("add_"), "on") << "removed, the contact can be added again";
    EXPECT_EQ(failures, "");
    EXPECT_EQ(Describe(3001), "group All members [2001]") << "cancelled";
}

// Rows stand in the order of the candidates, unsorted. The answer is in row order too: picking #2
// and then #0 out of {2002, 1004, 2001} gives {2002, 2001}.
TEST_F(Editors, TheEntrySelectorAnswersTheSelectedEntries) {
    struct Case {
        std::vector<int32_t> candidates;
        std::string actions;
        std::vector<int32_t> chosen;
        const char* rows;
    } cases[] = {
        {{}, "", {}, ""},
        {{2002, 1004, 2001}, "    select 'list' #2\n    also-select 'list' #0\n", {2002, 2001},
         "0\tRead Only\n0\to=Directory Test, sn=Surnamesam\n0\tAnn Contact\n"},
    };
    WriteBook(kBook);
    for (const Case& c : cases) {
        Script("dialog \"rtkEntrySelector\"\n" + c.actions + "    dump 'list' \"" + DumpPath("sel.txt") +
               "\"\n    press 1\n");
        trusted::BookHold hold;
        // The -1 is there to be overwritten. In the case without candidates it shows that the
        // selector empties the vector and does not merely leave it alone.
        std::vector<int32_t> chosen{-1};
        EXPECT_EQ(SelectAddressBookEntries(*hold.book, c.candidates, 576, chosen), 1);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(Dumped("sel.txt"), c.rows);
    }
    EXPECT_EQ(failures, "");
}

// An entry with no text to show must still get its row; otherwise the row numbers would no longer
// match the candidates.
TEST_F(Editors, ACertificateWithoutSubjectComponentsIsListedWithoutText) {
    sigtest::WriteFile(Path("empty.cnf"), "[req]\ndistinguished_name = dn\nprompt = no\n[dn]\n");
    auto made = sigtest::Shell("cd " + sigtest::Quote(Path("")) +
                               " && openssl req -x509 -newkey rsa:1024 -nodes -keyout e.key -subj /"
                               " -days 9 -config empty.cnf -outform DER -out certs/empty.der 2>&1");
    // Asserted, since without the certificate the rest has nothing to test. The command sends its
    // error output to the same stream, so the message shows why openssl failed.
    ASSERT_EQ(made.status, 0) << made.out;
    WriteBook(R"({"type": 1, "id": 1001, "cert": "empty.der", "trust": 32},
                 {"type": 2, "id": 2001, "name": "Someone"})");
    Script("dialog \"rtkEntrySelector\"\n    dump 'list' \"" + DumpPath("sel.txt") +
           "\"\n    press 1\n");
    trusted::BookHold hold;
    std::vector<int32_t> chosen;
    EXPECT_EQ(SelectAddressBookEntries(*hold.book, {1001, 2001}, 576, chosen), 1);
    EXPECT_EQ(Dumped("sel.txt"), "0\t\n0\tSomeone\n");
    // The script selects nothing, so the answer comes from the selection the dialog starts with.
    EXPECT_EQ(chosen, std::vector<int32_t>{1001}) << "the first entry starts selected";
    EXPECT_EQ(failures, "");
}

} // namespace

// The address-book handler's record as callers see it: its properties, the directory entries
// with and without an engine, and connections whose list, search and groups run over a book of
// raw objects (testdata/make_book.py) holding openssl-made certificates.
#include "DirectoryTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "RizOre/Directory/NzbDirectory.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using booktest::Utf8;

void* const kEngine = reinterpret_cast<void*>(kTarvNoEngineMarker);

// Every helper goes through the callbacks of the record that SetUp fills, so the tests meet the
// handler as a caller holding that record would. Search and List work on a connection from
// Connect, which the test itself ends with the connection's destroy entry.
class NzbHandler : public DirectoryTest {
protected:
    void SetUp() override {
        DirectoryTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the record would be filled on a half-prepared fixture.
        if (HasFatalFailure()) return;
        FillRecord();
    }
    // Gives an untyped callback slot the signature named by the caller. F has to be the type that
    // belongs to that slot, as the call is made through whatever type is named here.
    template <class F> F Proc(TarvCallback cb) { return TarvCallbackProc<F>(cb); }
    // Turns a null answer into "(none)", so that a property without a text can be told from one
    // with an empty text. An unknown name such as "whatever" gives the empty text, not "(none)".
    std::string Text(const char* name) {
        const char* t = Proc<TarvHandlerTextPropertyProc>(rec.getTextProperty)(kEngine, name, 0);
        return t ? t : "(none)";
    }
    // The expectation on the return value is not fatal, so a failed connect still comes back here
    // as null. That is why the tests assert on the pointer before they use it.
    DirConnectionRecord* Connect() {
        DirConnectionRecord* c = nullptr;
        EXPECT_EQ(Proc<TarvHandlerConnectProc>(rec.directory[4])(kEngine, Dir(), nullptr, 0, &c),
                  1);
        return c;
    }
    TarvAtom Dir() { return HostAtom("Orvane.Nzb.Nzb"); }
    // The people of the edge table: a hidden intermediate, a certificate known by its surname,
    // one without any of the name attributes, contacts (one hidden) and three groups.
    void WritePeople() {
        // Several entries are there for their edge case. Contact 2001 names certificate 1999,
        // which no entry has, so it counts one certificate. Certificate 1007 belongs to the hidden
        // contact 2003, yet it is still listed under its own name. Group 3002 has an empty name,
        // which leaves a gap in the group keys.
        WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1},
                     {"type": 1, "id": 1002, "cert": "int.der", "trust": 0, "viewable": false},
                     {"type": 1, "id": 1003, "cert": "ann.der", "trust": 34},
                     {"type": 1, "id": 1004, "cert": "bob.der", "trust": 32},
                     {"type": 1, "id": 1005, "cert": "sam.der", "trust": 32},
                     {"type": 1, "id": 1006, "cert": "nameless.der", "trust": 0},
                     {"type": 1, "id": 1007, "cert": "self.der", "trust": 32},
                     {"type": 2, "id": 2001, "name": "Ann Contact", "email": "ann@contact.example",
                      "certs": [1003, 1999], "encrypt": 1003},
                     {"type": 2, "id": 2002, "name": "Bobby Zoë", "certs": [1004]},
                     {"type": 2, "id": 2003, "name": "Hidden", "viewable": false, "certs": [1007]},
                     {"type": 3, "id": 3001, "name": "Friends", "members": [2001]},
                     {"type": 3, "id": 3002, "name": "", "members": [2002]},
                     {"type": 3, "id": 3003, "name": "Work", "members": [2002, 2003]})");
    }
    // Runs one search and returns its results. A null group searches the whole book, and expect is
    // the entry's return value, which is 1 even when nothing matches.
    CHxCab Search(DirConnectionRecord* c, std::vector<std::pair<const char*, const char*>> criteria,
                  const char* group = nullptr, int32_t expect = 1) {
        CHxCab in, out;
        // Texts, but an empty one as a string (the cabinet drops empty texts).
        for (auto [k, v] : criteria)
            if (*v)
                in.PutText(k, booktest::Text(v).Text());
            else
                in.PutString(k, v);
        // Makes sure that there is a cabinet to pass, even when the criteria put nothing into it.
        in.EnsureCab();
        CHxCab g;
        // The cast gives both branches the type CHxText and picks its constructor from a TarvText.
        // The text is held in a local because the call below receives a pointer from it.
        CHxText groupText = group ? booktest::Text(group) : CHxText(static_cast<TarvText>(nullptr));
        EXPECT_EQ(Proc<DirConnSearchProc>(c->search)(c, in.Cab(), group ? groupText.Text() : nullptr,
                                                     out.Cab()),
                  expect);
        return out;
    }
    // Expects the entry to succeed, so tests of a failing list call the entry directly instead.
    CHxCab List(DirConnectionRecord* c, const char* group = nullptr) {
        CHxCab out;
        CHxText groupText = group ? booktest::Text(group) : CHxText(static_cast<TarvText>(nullptr));
        EXPECT_EQ(Proc<DirConnListProc>(c->list)(c, group ? groupText.Text() : nullptr, out.Cab()),
                  1);
        return out;
    }
};

TEST_F(NzbHandler, PropertiesAnswerAsTheHandlerOfTheDirectory) {
    auto boolean = Proc<TarvHandlerBoolPropertyProc>(rec.getBoolProperty);
    EXPECT_EQ(boolean(kEngine, "importContact", 0), 1u);
    EXPECT_EQ(boolean(kEngine, "importContact", 1), 1u);
    EXPECT_EQ(boolean(kEngine, "signVisible", 0), 0u);
    // A default other than 0 is answered as 1, not handed back as it came: 7 gives 1. The integer
    // property below does hand its default back, so "other" with 5 gives 5.
    EXPECT_EQ(boolean(kEngine, nullptr, 7), 1u);
    auto atom = Proc<TarvHandlerAtomPropertyProc>(rec.getAtomProperty);
    EXPECT_EQ(atom(kEngine, "RizOreHandlerName"), HostAtom("Orvane.Nzb"));
    EXPECT_EQ(atom(kEngine, "TelvorHandlerName"), kTarvNullAtom);
    EXPECT_EQ(atom(kEngine, nullptr), kTarvNullAtom);
    auto int32 = Proc<TarvHandlerInt32PropertyProc>(rec.getInt32Property);
    EXPECT_EQ(int32(kEngine, "directories", 5), 1);
    EXPECT_EQ(int32(kEngine, "other", 5), 5);
    // The expected name is read from the same text resource instead of being spelled out here. The
    // check that it is not empty keeps the two comparisons below from passing on two empty
    // strings.
    const std::string name = Utf8(CHxText(static_cast<uint16_t>(561)));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(Text("uiName"), name);
    EXPECT_EQ(Text("directories"), name);
    EXPECT_EQ(Text("whatever"), "");
    EXPECT_EQ(Proc<TarvHandlerTextPropertyProc>(rec.getTextProperty)(kEngine, nullptr, 0),
              nullptr);
    EXPECT_EQ(rec.directory[0] && rec.directory[1] && rec.directory[2] && rec.directory[3] &&
                  rec.directory[4],
              true);
    EXPECT_NE(rec.getReservedData, nullptr);
    EXPECT_EQ(rec.authenticateSigner, nullptr); // it signs nothing
    // Login succeeds with 0, unlike the directory entries, where 1 is success and 0 means that the
    // directory is not this handler's. A null engine is -1 in both.
    EXPECT_EQ(Proc<TarvHandlerLoginProc>(rec.login)(kEngine, 1, nullptr, 0), 0);
    EXPECT_EQ(Proc<TarvHandlerLoginProc>(rec.login)(nullptr, 1, nullptr, 0), -1);
}

TEST_F(NzbHandler, DirectoryEntriesGiveTheOneDirectoryAndRefuseChangesAndMissingEngines) {
    CHxCab handlers, dirs, info, other;
    ASSERT_EQ(Proc<TarvHandlerListDirHandlersProc>(rec.directory[0])(kEngine, handlers.Cab()), 1);
    ASSERT_EQ(Proc<TarvHandlerListDirectoriesProc>(rec.directory[1])(kEngine, dirs.Cab()), 1);
    CHxCab h = handlers.GetCab("0"), d = dirs.GetCab("0");
    EXPECT_EQ(h.GetAtom("id", 0), Dir());
    EXPECT_EQ(Utf8(h.GetText("name")), Text("uiName"));
    EXPECT_EQ(d.GetAtom("dirStdEntryID", 0), Dir());
    EXPECT_EQ(handlers.NumKeys(), 1);
    auto dirInfo = Proc<TarvHandlerDirInfoProc>(rec.directory[2]);
    ASSERT_EQ(dirInfo(kEngine, Dir(), info.Cab()), 1);
    EXPECT_EQ(info.NumKeys(), 5);
    EXPECT_EQ(info.GetAtom("dirStdEntryPrefDirHandlerID", 0), Dir());
    EXPECT_EQ(info.GetAtom("dirStdEntryDirType", 0), HostAtom("Orvane.DirType.File"));
    EXPECT_EQ(info.GetInt("dirStdEntryVersion", 0), 0x10000);
    // The cabinet starts with a key of its own. Asking about another handler's directory must
    // answer 0 and leave the cabinet as it was, so the count stays at 1.
    other.PutInt("mine", 1);
    EXPECT_EQ(dirInfo(kEngine, HostAtom("Orvane.Qvkline"), other.Cab()), 0);
    EXPECT_EQ(other.NumKeys(), 1);
    DirConnectionRecord* none = nullptr;
    auto connect = Proc<TarvHandlerConnectProc>(rec.directory[4]);
    EXPECT_EQ(connect(kEngine, HostAtom("Elsewhere"), nullptr, 0, &none), 0);
    EXPECT_EQ(none, nullptr);

    // A change is refused with -2, and the reason is then read through the "exception" text
    // property. Its text is checked before the next failing call, because the null-engine calls
    // below put another text in its place.
    EXPECT_EQ(Proc<TarvHandlerSetDirInfoProc>(rec.directory[3])(kEngine, info.Cab()), -2);
    EXPECT_EQ(Text("exception"), Utf8(CHxText(static_cast<uint16_t>(2195))));
    EXPECT_EQ(dirInfo(nullptr, Dir(), info.Cab()), -1);
    EXPECT_EQ(connect(nullptr, Dir(), nullptr, 0, &none), -1);
    EXPECT_EQ(Text("exception"), Utf8(CHxText(static_cast<uint16_t>(2008))));
}

TEST_F(NzbHandler, AConnectionOffersListAndStandardSearchAndEndsOnce) {
    WritePeople();
    DirConnectionRecord* c = Connect();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->size, sizeof(DirConnectionRecord));
    // Fixes the place of the list entry at eleven pointers from the start. Callers reach the
    // entries by their offset, so a field added or removed before it would break them. Counting in
    // pointer sizes makes the check hold for 32-bit and 64-bit builds.
    EXPECT_EQ(offsetof(DirConnectionRecord, list), 11 * sizeof(void*));
    EXPECT_TRUE(c->list && c->search && c->groups && c->directoryInfo && c->exception);
    EXPECT_FALSE(c->customSearch || c->customUISearch || c->setOutputFields || c->setCustomOutputFields);
    CHxCab info;
    EXPECT_EQ(Proc<DirConnCabProc>(c->directoryInfo)(c, info.Cab()), 1);
    EXPECT_EQ(info.NumKeys(), 5);
    CHxCab groups;
    // A key left over from an earlier use. The count of 2 below holds only if the groups entry
    // empties the cabinet before filling it.
    groups.PutText("stale", booktest::Text("x").Text());
    EXPECT_EQ(Proc<DirConnCabProc>(c->groups)(c, groups.Cab()), 1);
    EXPECT_EQ(groups.NumKeys(), 2);
    EXPECT_EQ(Utf8(groups.GetText("0")), "Friends");
    // The keys are the groups' positions in the book, not a running count of the names given. The
    // unnamed group holds position 1 and has no text, so "Work" is found under "2".
    EXPECT_EQ(Utf8(groups.GetText("2")), "Work");
    Proc<DirConnDestroyProc>(c->destroy)(c);
}

TEST_F(NzbHandler, ListAndSearchFollowTheEdgeTable) {
    WritePeople();
    DirConnectionRecord* c = Connect();
    ASSERT_NE(c, nullptr);
    // Contacts come first, then the certificates that no listed contact holds, each in book order.
    // The hidden intermediate is left out, and so are Ann's and Bob's certificates, which their
    // contacts already stand for.
    const std::string everyone = "Ann Contact|ann@contact.example|1; Bobby Zoë||1; "
                                 "Directory Root|-|1; Surnamesam|sam.sur@example.org|1; "
                                 "o=Directory Test, c=DE|-|1; Self Signed|-|1";
    CHxCab all = List(c);
    EXPECT_EQ(DescribeResults(all), everyone);
    CHxCab ann = all.GetCab(0);
    EXPECT_EQ(booktest::Bytes(ann.GetBinary("defaultEncryptCert")), Der("ann"));
    CHxCab annCerts = ann.GetCab("certificates");
    EXPECT_EQ(CabDer(annCerts, 0), Der("ann"));
    // Result 3 is the certificate known by its surname: two contacts and the root come before it.
    CHxCab sam = all.GetCab(3), samCerts = sam.GetCab("certificates");
    EXPECT_EQ(CabDer(samCerts, 0), Der("sam"));

    struct Case {
        std::vector<std::pair<const char*, const char*>> criteria;
        const char* group;
        std::string expected;
    };
    // An empty or "*" full name matches everyone, even beside a first name that would narrow the
    // search. Other values match a part of the name in its exact case: "Bob" finds Bobby, but
    // "zoë" does not find Zoë. All criteria must hold, so "Ann" with the e-mail "nobody" finds
    // nothing. "DE" finds nothing either, although the nameless certificate is shown with c=DE. A
    // group limits the search to its members.
    const Case cases[] = {
        {{{"fullName", "*"}}, nullptr, everyone},
        {{{"firstName", "Bob"}, {"fullName", ""}}, nullptr, everyone},
        {{{"firstName", "Bob"}}, nullptr, "Bobby Zoë||1"},
        {{{"fullName", "*Surname*"}}, nullptr, "Surnamesam|sam.sur@example.org|1"},
        // The contact fails, so its certificate is still there to be found by its own name.
        {{{"fullName", "Able"}}, nullptr, "Ann Able|ann.able@example.org|1"},
        {{{"fullName", "Ann"}}, nullptr, "Ann Contact|ann@contact.example|1"},
        {{{"fullName", "Zoë"}}, nullptr, "Bobby Zoë||1"},
        {{{"fullName", "zoë"}}, nullptr, ""},
        {{{"email", "sam.sur@"}}, nullptr, "Surnamesam|sam.sur@example.org|1"},
        {{{"fullName", "DE"}}, nullptr, ""},
        {{{"fullName", "Ann"}, {"email", "nobody"}}, nullptr, ""},
        {{{"fullName", "Bob"}}, "Work", "Bobby Zoë||1"},
        {{{"fullName", "Ann"}}, "Work", ""},
        {{{"fullName", "Ann"}}, "Nowhere", ""},
    };
    for (const Case& t : cases) {
        std::string label;
        for (auto [k, v] : t.criteria)
            label += std::string(k) + "=" + v + " ";
        EXPECT_EQ(DescribeResults(Search(c, t.criteria, t.group)), t.expected) << label;
    }
    EXPECT_EQ(DescribeResults(List(c, "Friends")), "Ann Contact|ann@contact.example|1");
    // An unknown group is an empty result and not a failure, since List still expects the return
    // value 1.
    EXPECT_EQ(DescribeResults(List(c, "Nowhere")), "");
    Proc<DirConnDestroyProc>(c->destroy)(c);
}

TEST_F(NzbHandler, AFailureInsideAConnectionEntryIsItsLastErrorAndMinusOne) {
    sigtest::WriteFile(certs + "/junk.der", "not a certificate");
    WriteBook(R"({"type": 1, "id": 1001, "cert": "junk.der", "trust": 32})");
    DirConnectionRecord* c = Connect();
    ASSERT_NE(c, nullptr);
    // The record is fetched once, before anything has failed, and its text is null. The same
    // pointer is read again after the failing list, so the connection has to update this record in
    // place and not hand out a new one.
    HandlerExceptionRecord* e = Proc<DirConnExceptionProc>(c->exception)(c);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->size, sizeof(HandlerExceptionRecord));
    EXPECT_EQ(e->text, nullptr);
    CHxCab out;
    EXPECT_EQ(Proc<DirConnListProc>(c->list)(c, nullptr, out.Cab()), -1);
    ASSERT_NE(e->text, nullptr);
    EXPECT_FALSE(Utf8(CHxText(e->text)).empty());
    Proc<DirConnDestroyProc>(c->destroy)(c);
}

TEST_F(NzbHandler, WithoutAnAddressBookTheConnectionAnswersMinusOne) {
    DirConnectionRecord* c = Connect();
    ASSERT_NE(c, nullptr);
    // The book is taken away after connecting. The connection must therefore look for the book at
    // each call, and both entries answer -1 without putting anything into the cabinet.
    SetAddressBookFiles(nullptr);
    CHxCab out;
    EXPECT_EQ(Proc<DirConnListProc>(c->list)(c, nullptr, out.Cab()), -1);
    EXPECT_EQ(Proc<DirConnCabProc>(c->groups)(c, out.Cab()), -1);
    EXPECT_EQ(out.NumKeys(), 0);
    Proc<DirConnDestroyProc>(c->destroy)(c);
}

} // namespace

// Directory and DirConnection objects against a handler record with directory words and a
// connection double that records what it is asked: the search choices, groups, output fields,
// the directory's settings, connecting and the texts.
#include "CHxCab.h"
#include "KsDirectory.h"
#include "KsRecipients.h"
#include "KsValues.h"
#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gAsked;
int gEngine = 0;
int32_t gConnectStatus = 1;
int32_t gInfoStatus = 1; // the connection's information call
size_t gGroups = 0;
int gReleased = 0;

std::string Text(TarvText t) {
    return t ? KsUtf8(CHxText(t)) : std::string("none");
}
void PutEntry(CHxCab& results, int32_t at, const char* name, bool email) {
    CHxCab e;
    e.PutText("fullName", KsText(name).Text());
    if (email) e.PutText("email", KsText(std::string(name) + "@example.org").Text());
    results.PutCab(at, e.Handover());
}

int32_t Info(KsDirConnection*, TarvCab out) {
    CHxCab cab = CHxCab::Borrow(out);
    cab.PutAtom("dirStdEntryID", HostAtom("dir.people"));
    cab.PutText("dirStdEntryName", KsText("People").Text());
    return gInfoStatus;
}
int32_t Groups(KsDirConnection*, TarvCab out) {
    CHxCab cab = CHxCab::Borrow(out);
    for (size_t i = 0; i < gGroups; ++i)
        cab.PutText(std::to_string(i).c_str(), KsText("g" + std::to_string(i)).Text());
    return 1;
}
int32_t Fields(KsDirConnection*, TarvCab fields, TarvCab unsupported) {
    CHxCab in = CHxCab::Borrow(fields), out = CHxCab::Borrow(unsupported);
    gAsked.push_back("fields " + KsDescribeCab(in));
    out.PutBool("phone", true);
    return 1;
}
int32_t Search(KsDirConnection*, TarvCab params, TarvText group, TarvCab results) {
    CHxCab in = CHxCab::Borrow(params), out = CHxCab::Borrow(results);
    gAsked.push_back("search " + KsDescribeCab(in) + " " + Text(group));
    PutEntry(out, 0, "Ann", true);
    PutEntry(out, 1, "Ben", false);
    PutEntry(out, 3, "Dan", true); // after a hole: not read
    return 1;
}
int32_t GroupSearch(const char* what, TarvText group, TarvCab results) {
    gAsked.push_back(std::string(what) + " " + Text(group));
    CHxCab out = CHxCab::Borrow(results);
    PutEntry(out, 0, "Ann", true);
    return 1;
}
int32_t List(KsDirConnection*, TarvText group, TarvCab results) {
    return GroupSearch("list", group, results);
}
int32_t UISearch(KsDirConnection*, TarvText group, TarvCab results) {
    return GroupSearch("ui", group, results);
}
int32_t Failing(KsDirConnection*, TarvCab) {
    return -1;
}
void* gError[2] = {nullptr, nullptr};
void** LastError(KsDirConnection*) {
    return gError;
}
void Release(KsDirConnection*) {
    ++gReleased;
}

KsDirConnection gConnection{};

int32_t ListDirs(void*, TarvCab out) {
    CHxCab cab = CHxCab::Borrow(out), entry, other;
    entry.PutAtom("dirStdEntryID", HostAtom("dir.people"));
    cab.PutCab(int32_t{0}, entry.Handover());
    other.PutInt("x", 1);
    cab.PutCab(int32_t{1}, other.Handover());
    return 1;
}
int32_t ReadInfo(void*, TarvAtom id, TarvCab out) {
    const char* name =
        HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT, TarvCore::kAtomGetString)(id);
    gAsked.push_back(std::string("read ") + name);
    CHxCab cab = CHxCab::Borrow(out);
    cab.PutAtom("dirStdEntryID", id);
    cab.PutText("dirStdEntryName", KsText("People").Text());
    return 1;
}
int32_t WriteInfo(void*, TarvCab settings) {
    CHxCab cab = CHxCab::Borrow(settings);
    gAsked.push_back("write " + KsDescribeCab(cab));
    return 1;
}
int32_t Connect(void*, TarvAtom, TarvCab params, uint32_t ui, void** connection) {
    CHxCab cab = CHxCab::Borrow(params);
    gAsked.push_back("connect " + KsDescribeCab(cab) + (ui ? " ui" : ""));
    if (gConnectStatus == 1) *connection = &gConnection;
    return gConnectStatus;
}
int32_t Begin(void*, void*, int32_t, uintptr_t, uintptr_t, uint16_t) {
    return 1;
}
void End(void*, int32_t) {}

class Directories : public scripting::ScriptHost {
protected:
    void SetUp() override {
        ScriptHost::SetUp();
        gAsked.clear();
        gConnectStatus = gInfoStatus = 1;
        gGroups = 0;
        gReleased = 0;
        gConnection = KsDirConnection{};
        void** w = gConnection.words;
        w[KsDirWord::kRelease] = reinterpret_cast<void*>(&Release);
        w[KsDirWord::kLastError] = reinterpret_cast<void*>(&LastError);
        w[KsDirWord::kInfo] = reinterpret_cast<void*>(&Info);
        w[KsDirWord::kGroups] = reinterpret_cast<void*>(&Groups);
        w[KsDirWord::kStdFields] = reinterpret_cast<void*>(&Fields);
        w[KsDirWord::kStdSearch] = reinterpret_cast<void*>(&Search);
        w[KsDirWord::kCustomSearch] = reinterpret_cast<void*>(&Search);
        w[KsDirWord::kCustomUISearch] = reinterpret_cast<void*>(&UISearch);
        w[KsDirWord::kList] = reinterpret_cast<void*>(&List);
        record.size = sizeof record;
        record.engine = &gEngine;
        record.selectCredential = reinterpret_cast<TarvCallback>(&Begin);
        record.performOperation = reinterpret_cast<TarvCallback>(&End);
        record.directory[0] = reinterpret_cast<TarvCallback>(1);
        record.directory[1] = reinterpret_cast<TarvCallback>(&ListDirs);
        record.directory[2] = reinterpret_cast<TarvCallback>(&ReadInfo);
        record.directory[3] = reinterpret_cast<TarvCallback>(&WriteInfo);
        record.directory[4] = reinterpret_cast<TarvCallback>(&Connect);
        ASSERT_TRUE(Js("").ok);
        CKs::Context ctx = CKs::Context::OfObject(scripting::SecurityHandle());
        CKs::Property(CKs::Val::Global(ctx), "h") =
            CKs::Val(MakeKsSecurityHandlerObject(ctx, &record, false));
        ASSERT_TRUE(Js("var d = h.directories[0]; var c = d.connect();").ok);
    }
    void TearDown() override {
        Js("h = d = c = undefined;");
        ScriptHost::TearDown();
    }
    // What the script printed, or "error N" (with the error's text when withText).
    std::string Out(const std::string& js, bool withText = false) {
        auto out = Js(js);
        if (!out.ok) return "error " + std::to_string(out.code) + (withText ? ": " + out.text : "");
        std::string s = printed_;
        while (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    TarvSecurityHandlerRec record{};
};

TEST_F(Directories, SearchesChooseTheirOperationAndGiveUserIdentities) {
    struct Case {
        const char* call;
        const char* printed;
        const char* asked;
    } cases[] = {
        {"c.search()", "Ann Ann@example.org", "list none"},
        {"c.search({cGroupName: 'Staff'})", "Ann Ann@example.org", "list Staff"},
        {"c.search({oParams: {}, cGroupName: ''})", "Ann Ann@example.org", "list none"},
        {"c.search({oParams: {email: 'a*'}})", "Ann Ann@example.org|Ben undefined",
         "search {email='a*'} none"},
        {"c.search({oParams: {email: 'a*'}, cGroupName: 'Staff'})",
         "Ann Ann@example.org|Ben undefined", "search {email='a*'} Staff"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.call);
        gAsked.clear();
        EXPECT_EQ(Out(std::string("var r = ") + k.call +
                      "; console.println(r.map(function (u) { return u.fullName + ' ' + u.email; })"
                      ".join('|'));"),
                  k.printed);
        EXPECT_EQ(gAsked, std::vector<std::string>{k.asked});
    }
    // Custom searches answer the whole result as one object; bUI wins over bCustom.
    gAsked.clear();
    EXPECT_EQ(Out("var r = c.search({bCustom: true, bUI: true});"
                  "console.println(r.toString() + ' ' + r[0].fullName);"),
              "[object Object] Ann");
    EXPECT_EQ(gAsked, std::vector<std::string>{"ui none"});
    gAsked.clear();
    EXPECT_EQ(Out("console.println(c.search({oParams: {cn: 'x'}, bCustom: true})[3].fullName);"),
              "Dan");
    // An operation the connection does not offer.
    gConnection.words[KsDirWord::kList] = nullptr;
    EXPECT_EQ(Out("c.search()"), "error 9");
    EXPECT_EQ(Out("console.println(c.canList + ' ' + c.canDoStandardSearch)"), "false true");
}

TEST_F(Directories, ConnectionsTellTheirNameGroupsAndFields) {
    EXPECT_EQ(Out("console.println(c.name + ' ' + c.uiName + ' ' + c)"),
              "dir.people People [DirConnection Object: id = dir.people]");
    gInfoStatus = 0;
    EXPECT_EQ(Out("console.println(String(c))"), "[DirConnection Object:]");
    EXPECT_EQ(Out("c.name"), "error 14");
    gGroups = 250;
    EXPECT_EQ(Out("var g = c.groups; console.println(g.length + ' ' + g[198])"), "199 g198");
    gGroups = 0;
    EXPECT_EQ(Out("console.println(c.groups.length)"), "0");
    gConnection.words[KsDirWord::kGroups] = reinterpret_cast<void*>(&Failing);
    CHxText message = KsText("directory offline");
    gError[1] = message.Text();
    EXPECT_EQ(Out("c.groups", true), "error 14: directory offline");
    EXPECT_EQ(Out("console.println(c.setOutputFields({oFields: ['cn']}).phone)"), "true");
    EXPECT_EQ(Out("c.setOutputFields({oFields: ['cn'], bCustom: true})"), "error 9");
    EXPECT_EQ(Out("c.setOutputFields()", true), "error 3: oFields");
}

TEST_F(Directories, DirectorySettingsAndConnecting) {
    EXPECT_EQ(Out("console.println(h.directories.length + ' ' + h.directories[1] + ' ' + d)"),
              "2 null [Directory Object: id = dir.people]");
    EXPECT_EQ(Out("var i = d.info; console.println(i.dirStdEntryID + ' ' + i.dirStdEntryName)"),
              "dir.people People");
    gAsked.clear();
    // Settings without an identifier keep the directory's; another identifier re-targets it.
    EXPECT_EQ(Out("d.info = {dirStdEntryName: 'Staff'}; console.println(String(d))"),
              "[Directory Object: id = dir.people]");
    EXPECT_EQ(Out("d.info = {dirStdEntryID: 'dir.staff'}; console.println(String(d))"),
              "[Directory Object: id = dir.staff]");
    ASSERT_EQ(gAsked.size(), 2u);
    EXPECT_NE(gAsked[0].find("dirStdEntryName='Staff'"), std::string::npos) << gAsked[0];
    EXPECT_NE(gAsked[0].find("dir.people"), std::string::npos) << gAsked[0];
    EXPECT_NE(gAsked[1].find("dir.staff"), std::string::npos) << gAsked[1];
    // A new directory object must be given an identifier first.
    EXPECT_EQ(Out("var n = h.newDirectory(); n.info = {dirStdEntryName: 'x'}", true),
              "error 14: PROP_DirectoryInfo_ID not specified");
    gAsked.clear();
    EXPECT_EQ(Out("n.info = {dirStdEntryID: 'dir.new'}; console.println(String(n))"),
              "[Directory Object: id = dir.new]");
    EXPECT_EQ(gAsked.size(), 1u);
    ASSERT_TRUE(Js("n = undefined;").ok);
    // Connecting: the parameters and bUI reach the handler; status 0 gives nothing.
    gAsked.clear();
    gConnectStatus = 0;
    EXPECT_EQ(Out("console.println(d.connect({oParams: {user: 'u'}, bUI: true}) === undefined)"),
              "true");
    EXPECT_EQ(gAsked, std::vector<std::string>{"connect {user='u'} ui"});
    // A connection outlives its directory; its finaliser releases the connection once.
    gConnectStatus = 1;
    ASSERT_EQ(Out("var c2 = d.connect(); d = undefined; Duktape.gc(); console.println(c2.name)"),
              "dir.people");
    int before = gReleased;
    ASSERT_EQ(Out("c2 = undefined; Duktape.gc(); console.println(1)"), "1");
    EXPECT_EQ(gReleased, before + 1);
    // A dead directory object.
    ASSERT_TRUE(Js("var e = h.directories[0];").ok);
    CKs::Context ctx = CKs::Context::OfObject(scripting::SecurityHandle());
    CKs::Val e = CKs::Property(CKs::Val::Global(ctx), "e").Read();
    CKs::ObjectRef(e.ObjectHandle()).SetPrivate("Dead", reinterpret_cast<void*>(1));
    EXPECT_EQ(Out("e.info"), "error 13");
    EXPECT_EQ(Out("e.connect()"), "error 13");
}

} // namespace

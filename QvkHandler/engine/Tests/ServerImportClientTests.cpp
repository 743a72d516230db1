// The FDF import clients of server settings over an FDF double: the items they build, the
// time-stamp servers stored in the handler preferences (passwords in a lockbox double, never
// in the list), duplicates logged, and the signing-server client's single line.
#include "EngineTestSupport.h"

#include "EngineInternal.h"
#include "ServerImportClients.h"

#include "CSubPluginPrefs.h"
#include "Lockbox.h"

#include "HostTestUser.h"

#include <HxPKI/PrefContext.h>
#include <HxPKI/Providers/ProviderPrefs.h>
#include <HxUtil/Exception.h>
#include <Jq_PrefsImpl.h>

#include <map>

using namespace enginetest;
using namespace QvkHandler;
namespace ui = tarv::host::ui;

namespace {

// Drives the two import clients without a host dialog: a double serves FDF entries from memory,
// another records what reaches the password lockbox, and a script answers the alerts. A client is
// loaded from the FDF, its items are checked, and Import then writes to the handler preferences,
// which the tests read back as plain text lines. Preferences outlast a single case, so the looping
// tests reset them before they load the next one. The script has to be set before Import, since
// the questions are put while it runs.
CHxText T(const char* utf8) { return CHxText(utf8, TextEncoding::PDFText); }

// Holds one list cabinet per kind. A kind that was never added reads as zero entries and an empty
// cabinet, which is how the tests present an FDF without servers.
class FDFDouble : public IFDFServerData {
public:
    int32_t EntryCount(const char* kind) const override {
        auto it = kinds.find(kind);
        return it == kinds.end() ? 0 : it->second.NumKeys();
    }
    CHxCab Data(const char* kind) const override {
        auto it = kinds.find(kind);
        return it == kinds.end() ? CHxCab() : it->second;
    }
    // An entry {"Name", "Attr": {"URL", and the optional texts}}; no "Attr" without a URL.
    void Add(const char* kind, const char* name, const char* url,
             std::vector<std::pair<const char*, const char*>> more = {}) {
        CHxCab entry, attr;
        entry.PutText("Name", T(name).Text());
        if (url) {
            attr.PutText("URL", T(url).Text());
            for (auto& [key, value] : more)
                attr.PutText(key, T(value).Text());
            // Put inside the condition, so an entry without a URL has a name and no "Attr" key at
            // all, rather than an empty one.
            entry.PutCab("Attr", attr.Handover());
        }
        CHxCab& list = kinds[kind];
        list.EnsureCab();
        // The current count serves as the next index: the first entry of a kind goes to 0, the
        // second to 1, so the client meets them in the order they were added.
        list.PutCab(list.NumKeys(), entry.Handover());
    }
    std::map<std::string, CHxCab> kinds;
};

class LockboxDouble : public CPasswordLockbox {
public:
    // Passwords are expected through the overload for secret data. A call here leaves a telltale
    // id, which would show up as the LockboxId of the stored server and fail the comparison.
    void AddEntry(std::string& id, const CHxText& user, const HxUtil::IConstText&) override {
        id = "text entries are not expected";
        added.push_back({ToUtf8(user), ""});
    }
    void AddEntry(std::string& id, const CHxText& user, const HxCrypt::CSecData& secret) override {
        const HxUtil::CMemBlob bytes = secret.getData();
        // The id is taken from the count before the entry is recorded, so the first is lockbox-0
        // and the second lockbox-1, matching the positions in added.
        id = "lockbox-" + std::to_string(added.size());
        // Built from pointer and size, because the secret ends in zero bytes that a plain C string
        // would lose.
        added.push_back({ToUtf8(user), std::string(reinterpret_cast<const char*>(bytes.Data()),
                                                 bytes.Size())});
    }
    // From here on the double answers as a lockbox that holds nothing: updates, lookups and
    // removals fail, and there are no ids to walk.
    bool UpdateEntry(const char*, const CHxText&, const HxUtil::IConstText&) override {
        return false;
    }
    bool UpdateEntry(const char*, const CHxText&, const HxCrypt::CSecData&) override {
        return false;
    }
    bool GetEntry(const char*, CHxText&, HxCrypt::CSecData&) override { return false; }
    LockboxIdIterator* BeginIds(const CHxText&) override { return nullptr; }
    LockboxIdIterator* EndIds(const CHxText&) override { return nullptr; }
    bool RemoveEntry(const char*) override { return false; }

    std::vector<std::pair<std::string, std::string>> added; // user, secret bytes
};

// A cabinet as "key=value" lines of its texts and booleans, in key order.
std::string Shown(const CHxCab& cab) {
    // The map sorts by key, so expected strings do not depend on the order in which a client
    // filled the cabinet.
    std::map<std::string, std::string> lines;
    for (int32_t i = 0; !cab.IsEmpty() && i < cab.NumKeys(); ++i) {
        int16_t type = 0;
        const char* key = cab.GetKeyAt(i, &type);
        // The type shows in the output: a text entry gives Name=One, a string entry Name='One',
        // and a type not handled here gives a question mark. A value stored with the wrong type
        // therefore fails the comparison instead of passing or vanishing.
        if (type == kTarvCabText) lines[key] = TextEntry(cab, key);
        else if (type == kTarvCabString)
            lines[key] = std::string("'") + cab.GetString(key) + "'";
        else if (type == kTarvCabBool) lines[key] = cab.GetBool(key, false) ? "true" : "false";
        else lines[key] = "?";
    }
    std::string out;
    for (auto& [k, v] : lines)
        out += (out.empty() ? "" : " ") + k + "=" + v;
    return out;
}

std::vector<std::string> StoredServers() {
    CQvkHandlerPrefs prefs;
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:TimeStampServers"));
    std::vector<std::string> out;
    // Walks the indexes from 0 and stops at the first one missing, so the list has to be stored
    // without gaps to be seen whole.
    for (int32_t i = 0; !list.IsEmpty() && list.HasKey(i); ++i) {
        CHxCab entry = list.GetCab(i);
        out.push_back(Shown(entry));
    }
    return out;
}

class ServerImport : public EngineTest {
protected:
    // An empty server list, the default server of an earlier choice, and long-term validation
    // as given (absent: on); the PKI preferences are read afresh afterwards.
    static void StartWith(bool longTermValidation = true) {
        CQvkHandlerPrefs prefs;
        CHxCab none, provider, ltv;
        none.EnsureCab();
        prefs.PutCab("QvkHandler:TimeStampServers", none);
        provider.PutString("URL", "http://before.test/");
        provider.PutBool("AuthReqd", true);
        provider.PutString("LockboxId", "earlier-id");
        prefs.PutCab("HxPKI:Orvane_TSPProvider", provider);
        ltv.EnsureCab();
        if (!longTermValidation) ltv.PutBool("IsEnabled", false);
        prefs.PutCab("HxPKI:Orvane_LTVProvider", ltv);
        // Has to follow the writes above: the next read then picks up this case's values rather
        // than those the case before had loaded.
        Jq_PrefsRelease();
    }
    // The default server as the time-stamp provider reads it: "URL|auth|lockbox id".
    static std::string ProviderReads() {
        // Goes through the PKI preference context instead of the handler preferences, so it shows
        // what a signing would use and not merely what was written.
        HxPKI::DefaultPrefContext pki;
        return std::string(HxCrypt::ProviderPrefs::GetTSPURL(pki).c_str()) + "|" +
               (pki.GetBool("Orvane_TSPProvider", "AuthReqd", false) ? "auth" : "") + "|" +
               HxCrypt::ProviderPrefs::GetTSPLockboxId(pki).c_str();
    }
    static bool LongTermValidationReads() {
        HxPKI::DefaultPrefContext pki;
        return HxCrypt::ProviderPrefs::GetLTVIsEnabled(pki);
    }
    // An import of the FDF's servers under the script; the alerts it showed.
    static std::vector<ui::AlertShown> Imported(const FDFDouble& fdf, ui::Script script,
                                                bool savingAllowed = true) {
        LockboxDouble lockbox;
        TimeStampImportClient client(lockbox, [&] { return savingAllowed; });
        client.Load(fdf);
        // Alerts and failures pile up over a whole test. The counts taken here cut off the earlier
        // ones: if one alert was shown before, the result starts at index 1.
        const size_t shown = ui::Alerts().size(), failed = ui::Failures().size();
        ui::SetScript(std::move(script));
        std::vector<std::string> log;
        // The result is 1 even when every server was stored before and nothing is added; 0 is for
        // an import with no items.
        EXPECT_EQ(client.Import(log), 1);
        // The message is evaluated just when the check fails, which means a failure was added, so
        // back() has an element to return.
        EXPECT_EQ(ui::Failures().size(), failed) << ui::Failures().back();
        // An answer left over would mean that a scripted question was never put.
        EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});
        return {ui::Alerts().begin() + static_cast<std::ptrdiff_t>(shown), ui::Alerts().end()};
    }
};

// The script matches an alert by part of its text: this is the beginning of a longer message that
// goes on to name the server.
const char kMakeDefault[] = "Make this the default server?";
const char kLongTermValidation[] = "Check revocation of the server's certificate";

TEST_F(ServerImport, TimeStampEntriesUpToTheFirstWithoutAttributesBecomeItems) {
    FDFDouble fdf;
    LockboxDouble lockbox;
    TimeStampImportClient client(lockbox, [] { return true; });
    // With no entries the client declines the FDF, and loading it anyway leaves nothing to finish
    // or import.
    EXPECT_FALSE(client.Accepts(fdf));
    client.Load(fdf);
    EXPECT_FALSE(client.CanFinish());
    std::vector<std::string> log;
    EXPECT_EQ(client.Import(log), 0) << "nothing to import";

    fdf.Add("TimeStamp", "One", "http://one.test/tsa", {{"Userid", "alice"}, {"Password", "pw1"}});
    // The entry without attributes ends the reading, so "Three" is not taken up although it has a
    // URL: three entries, one item.
    fdf.Add("TimeStamp", "Two", nullptr);
    fdf.Add("TimeStamp", "Three", "http://three.test/");
    fdf.Add("Tqrv", "Roaming", "https://roam.test/");
    EXPECT_TRUE(client.Accepts(fdf));
    EXPECT_TRUE(client.CanImport(fdf));
    client.Load(fdf);
    ASSERT_EQ(client.Items().size(), 1u);
    EXPECT_EQ(ToUtf8(client.Items()[0].display), "One (http://one.test/tsa)");
    // The FDF's "URL" has become "Server", the key of the stored list. The password is still in
    // the item here; it is held back when Import stores the server.
    EXPECT_EQ(Shown(client.Items()[0].server),
              "Name=One Password=pw1 Server=http://one.test/tsa Userid=alice");
    // Whether a list is shown follows the number of entries in the FDF, not the single item that
    // came of them.
    EXPECT_TRUE(client.ShowsList()) << "three entries";
    EXPECT_TRUE(client.CanFinish());
    EXPECT_FALSE(client.HasDetails());
    EXPECT_STREQ(client.ContentsText(), "IDS_ExportTSSContents");
    EXPECT_STREQ(client.ListLabel(), "IDS_SC_Category_TimeStampServers");
    EXPECT_STREQ(client.IconName(), "A_AddServer_Lg_N.png");
    // Removing the last item brings the client back to the state of an empty FDF.
    client.Remove(0);
    EXPECT_FALSE(client.CanFinish());
    EXPECT_EQ(client.Import(log), 0);
    EXPECT_TRUE(StoredServers().empty());
}

// New servers are appended; a password goes to the lockbox only where saving is allowed, and
// never into the list; a stored URL is logged, not stored again.
TEST_F(ServerImport, TimeStampServersAreStoredWithoutTheirPasswords) {
    struct Case {
        bool savingAllowed;
        std::vector<std::string> stored; // after the one stored before
        size_t lockboxEntries;
    } cases[] = {
        {true,
         {"AuthRequired=true LockboxId=lockbox-0 Name=With Server=http://with.test/ Userid=alice",
          "AuthRequired=true LockboxId=lockbox-1 Name=User only Server=http://user.test/ "
          "Userid=bob",
          "Name=Open Server=http://open.test/"},
         2},
        {false,
         {"Name=With Server=http://with.test/ Userid=alice",
          "Name=User only Server=http://user.test/ Userid=bob", "Name=Open Server=http://open.test/"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savingAllowed ? "saving allowed" : "saving not allowed");
        {
            // Both cases import the same URLs. Without this reset the second would find those of
            // the first in the list and log them instead of storing them.
            CQvkHandlerPrefs prefs;
            CHxCab none, noDefault;
            none.EnsureCab();
            noDefault.EnsureCab();
            prefs.PutCab("QvkHandler:TimeStampServers", none);
            prefs.PutCab("HxPKI:Orvane_TSPProvider", noDefault);
        }
        // Stored under another name than the FDF's entry "Again": a server counts as a duplicate
        // by its URL, not by its name.
        StoreTimeStampServer("Known", "http://dup.test/");
        FDFDouble fdf;
        fdf.Add("TimeStamp", "With", "http://with.test/", {{"Userid", "alice"}, {"Password", "s3cret"}});
        fdf.Add("TimeStamp", "Again", "http://dup.test/");
        fdf.Add("TimeStamp", "User only", "http://user.test/", {{"Userid", "bob"}});
        // A password without a user id is dropped: this server is stored with no authentication
        // and gets no lockbox entry.
        fdf.Add("TimeStamp", "Open", "http://open.test/", {{"Password", "unused"}});
        LockboxDouble lockbox;
        TimeStampImportClient client(lockbox, [&] { return c.savingAllowed; });
        client.Load(fdf);
        // The duplicate is still an item after Load; it is sorted out during Import.
        ASSERT_EQ(client.Items().size(), 4u);
        std::vector<std::string> log;
        ui::SetScript(ui::Script().Alert("Make this the default server?").Button("No"));
        EXPECT_EQ(client.Import(log), 1);
        EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{}) << "the question was asked";
        std::vector<std::string> expected = {"Name=Known Server=http://dup.test/"};
        expected.insert(expected.end(), c.stored.begin(), c.stored.end());
        EXPECT_EQ(StoredServers(), expected);
        EXPECT_EQ(log, std::vector<std::string>{"The server http://dup.test/ is already in your list."});
        // Stops the test on a wrong count, since the entries are read by index below.
        ASSERT_EQ(lockbox.added.size(), c.lockboxEntries);
        if (c.lockboxEntries) {
            // A text password: its UTF-8 and two zero bytes; none is an empty text.
            EXPECT_EQ(lockbox.added[0], std::make_pair(std::string("alice"), std::string("s3cret\0\0", 8)));
            // The length is passed because the literal contains zeros. "s3cret" is 6 bytes and 2
            // zeros, 8 in all; bob has a user id but no password, so just the 2 zeros remain.
            EXPECT_EQ(lockbox.added[1], std::make_pair(std::string("bob"), std::string("\0\0", 2)));
        }
        // The favourite question answered no: the default server stays as it was.
        CQvkHandlerPrefs prefs;
        CHxCab provider = CHxCab::Adopt(prefs.GetCab("HxPKI:Orvane_TSPProvider"));
        EXPECT_EQ(Shown(provider), "");
    }
}

// The question names the first server the import stored; Yes makes it the default with its
// authentication, No and an import of stored servers only leave the earlier default.
TEST_F(ServerImport, TheFirstNewServerIsOfferedAsTheDefault) {
    const struct Case {
        const char* what;
        // StartWith empties the list, so these are stored after it and before the import.
        std::vector<const char*> stored; // URLs in the list before
        bool savingAllowed;
        const char* answer; // "" when nothing is to be asked
        const char* named;  // the server the question names
        const char* provider;
    } cases[] = {
        {"the first entry, its password saved",
         {},
         true,
         "Yes",
         "With (http://with.test/)",
         "http://with.test/|auth|lockbox-0"},
        {"the first entry, passwords not saved: no authentication",
         {},
         false,
         "Yes",
         "With (http://with.test/)",
         "http://with.test/||"},
        {"a stored first entry is passed over",
         {"http://with.test/"},
         true,
         "Yes",
         "Open (http://open.test/)",
         "http://open.test/||"},
        {"no", {}, true, "No", "With (http://with.test/)", "http://before.test/|auth|earlier-id"},
        {"every entry stored before: no question",
         {"http://with.test/", "http://open.test/"},
         true,
         "",
         "",
         "http://before.test/|auth|earlier-id"},
    };
    FDFDouble fdf;
    fdf.Add("TimeStamp", "With", "http://with.test/",
            {{"Userid", "alice"}, {"Password", "s3cret"}});
    fdf.Add("TimeStamp", "Open", "http://open.test/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith();
        for (const char* url : c.stored)
            StoreTimeStampServer("Known", url);
        // Read once before, as a signing would: the change must reach the provider's reading.
        ASSERT_EQ(ProviderReads(), "http://before.test/|auth|earlier-id");
        ui::Script script;
        // With no answer given the script stays empty, and the check below expects that no alert
        // came up.
        if (*c.answer) script.Alert(kMakeDefault).Button(c.answer);
        const std::vector<ui::AlertShown> alerts =
            Imported(fdf, std::move(script), c.savingAllowed);
        EXPECT_EQ(ProviderReads(), c.provider);
        if (!*c.answer) {
            EXPECT_TRUE(alerts.empty());
            // There is no alert to look at in this case, and alerts[0] below would be out of
            // range.
            continue;
        }
        ASSERT_EQ(alerts.size(), 1u);
        const ui::AlertShown& a = alerts[0];
        EXPECT_EQ(a.title, "Security");
        // Question and explanation follow each other with no space between them; two carriage
        // returns set off the server's name and URL.
        EXPECT_EQ(a.message, std::string("Make this the default server?New signatures will be "
                                         "time-stamped by this server.\r\r") +
                                 c.named);
        EXPECT_EQ(a.icon, 4);
        ASSERT_GE(a.buttons.size(), 2u);
        EXPECT_EQ(a.buttons[0], "Yes");
        EXPECT_EQ(a.buttons[1], "No");
        // The size is tested first, so the third button is read just when there is one; an empty
        // text counts as no button.
        EXPECT_TRUE(a.buttons.size() == 2 || a.buttons[2].empty()) << "no third button";
        EXPECT_FALSE(a.hasCheckBox) << "asked at every import";
    }
}

// With long-term validation off, a new default asks whether to turn it on; that question can be
// put away for good, and is then taken as Yes.
TEST_F(ServerImport, ANewDefaultOffersLongTermValidationWhileItIsOff) {
    const struct Case {
        const char* what;
        bool ltvBefore;
        const char* makeDefault;
        const char* turnOn; // "" when it is not to be asked
        bool ltvAfter;
    } cases[] = {
        {"on already: not asked", true, "Yes", "", true},
        {"off, turned on", false, "Yes", "Yes", true},
        {"off, left off", false, "Yes", "No", false},
        {"no new default: not asked", false, "No", "", false},
    };
    FDFDouble fdf;
    fdf.Add("TimeStamp", "Open", "http://open.test/");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWith(c.ltvBefore);
        // Makes sure the starting state really took hold; otherwise a case could end with the
        // expected value without the import having done anything.
        ASSERT_EQ(LongTermValidationReads(), c.ltvBefore);
        ui::Script script;
        script.Alert(kMakeDefault).Button(c.makeDefault);
        // Scripted second, because the question about validation comes after Yes to the default
        // server.
        if (*c.turnOn) script.Alert(kLongTermValidation).Button(c.turnOn);
        const size_t asked = Imported(fdf, std::move(script)).size();
        // One alert for the default server, and a second when validation is offered.
        EXPECT_EQ(asked, *c.turnOn ? 2u : 1u);
        EXPECT_EQ(LongTermValidationReads(), c.ltvAfter);
        // The box was not ticked, so no answer may be kept. A remembered one would silence the
        // question in the cases that follow.
        EXPECT_EQ(ui::StoredAnswer("qvkline:TSSEmbedRevocation"), 0) << "nothing remembered";
    }

    // Put away with Yes: the next new default turns it on without asking.
    StartWith(false);
    // The box is ticked before the button is pressed, since pressing closes the alert and the
    // answer is kept with it.
    std::vector<ui::AlertShown> alerts = Imported(fdf, ui::Script()
                                                           .Alert(kMakeDefault)
                                                           .Button("Yes")
                                                           .Alert(kLongTermValidation)
                                                           .TickBox()
                                                           .Button("Yes"));
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1].message, kLongTermValidation);
    EXPECT_EQ(alerts[1].icon, 4);
    EXPECT_TRUE(alerts[1].hasCheckBox);
    EXPECT_TRUE(LongTermValidationReads());
    EXPECT_NE(ui::StoredAnswer("qvkline:TSSEmbedRevocation"), 0);
    // Turns validation off again but leaves the remembered answer in place, so the next import has
    // both a reason to ask and an answer already.
    StartWith(false);
    alerts = Imported(fdf, ui::Script().Alert(kMakeDefault).Button("Yes"));
    // Just the question about the default server is left, yet validation is on afterwards: the
    // remembered Yes was applied.
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(LongTermValidationReads());
    EXPECT_EQ(ProviderReads(), "http://open.test/||");
}

TEST_F(ServerImport, TheSigningServerClientTakesTheFirstEntryOnly) {
    FDFDouble fdf;
    SigningServerImportClient client;
    EXPECT_FALSE(client.Accepts(fdf));
    fdf.Add("Tqrv", "Roaming", "https://roam.test/");
    fdf.Add("Tqrv", "Second", "https://second.test/");
    // An entry of the other kind, to show that this client passes it by.
    fdf.Add("TimeStamp", "One", "http://one.test/");
    ASSERT_TRUE(client.Accepts(fdf));
    client.Load(fdf);
    ASSERT_EQ(client.Items().size(), 1u);
    EXPECT_EQ(ToUtf8(client.Items()[0].display), "Roaming (https://roam.test/)");
    // The key stays "URL" here, while the time-stamp client renames it to "Server".
    EXPECT_EQ(Shown(client.Items()[0].server), "Name=Roaming URL=https://roam.test/");
    // False despite two entries in the FDF: the client keeps to one line whatever the count.
    EXPECT_FALSE(client.ShowsList());
    EXPECT_TRUE(client.CanFinish());
    EXPECT_STREQ(client.ContentsText(), "IDS_ExportDataType_RoamingIDServer");
    EXPECT_STREQ(client.ListLabel(), "IDS_SC_RC_CategoryTitle");
    // This client has no details to offer, and asking for them is an error rather than a quiet no.
    EXPECT_THROW(client.DetailsEnabled(0), HxUtil::CErr);
    EXPECT_THROW(client.DetailsAction(0), HxUtil::CErr);
    std::vector<std::string> log;
    EXPECT_EQ(client.Import(log), 0) << "no registered engine: as cancelled";
    client.Remove(0);
    // Unlike the time-stamp client, this one can still finish after Remove; the import then gives
    // 0 as before.
    EXPECT_TRUE(client.CanFinish());
    EXPECT_EQ(client.Import(log), 0);

    FDFDouble noAttributes;
    // An entry without attributes gives no item here either, even as the first and sole one.
    noAttributes.Add("Tqrv", "Roaming", nullptr);
    client.Load(noAttributes);
    EXPECT_TRUE(client.Items().empty());
}

} // namespace

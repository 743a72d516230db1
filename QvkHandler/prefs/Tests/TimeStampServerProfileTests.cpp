// The time-stamp server list under the scripted user, read back from the profile by another
// process: after each of New, Edit, Delete and Favorite, `tarvix prefs get` lists the saved
// server list and the time-stamp provider's cabinet; and the password of a server that asks
// for one is nowhere in the profile's files, only its lockbox id.
#include "HandlerTestSupport.h"

#include <QvkHandler/TimeStampServers.h>

#include "CSubPluginPrefs.h"
#include "LockboxImpl.h"
#include "SecretForms.h"

#include <Jq_PrefsImpl.h>
#include <MSKeyItem.h>
#include <TestFiles.h>

#include <HxCrypt/Algorithms/SecData.h>

#include <cstdlib>
#include <functional>
#include <optional>

using namespace handlertest;
using QvkHandler::SCTSSListHandler;

namespace {

struct Server {
    const char* name;
    const char* url;
    bool auth;
    std::string lockbox;
};

// Hex of bytes, upper case, as the preference file writes strings and texts.
std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string UTF16BE(const std::string& ascii) {
    std::string out;
    for (char c : ascii)
        out += std::string(1, '\0') + c;
    return out;
}

class TimeStampServerProfile : public HandlerTest {
protected:
    // The test's own profile: the host of each case is built on it.
    void SetUp() override {
        if (const char* was = std::getenv("TARVIX_HOME")) home_ = was;
        setenv("TARVIX_HOME", profile_.Path().c_str(), 1);
        HandlerTest::SetUp();
        MSSetKeyItemStore(nullptr);
    }
    void TearDown() override {
        Jq_PrefsRelease();
        HandlerTest::TearDown();
        if (home_)
            setenv("TARVIX_HOME", home_->c_str(), 1);
        else
            unsetenv("TARVIX_HOME");
    }

    // The editor applies the next server of the script; nullptr there is Cancel.
    SCTSSListHandler::Editor Editor() {
        return [this](CHxCab& entry) {
            const std::optional<Server> s = edits_.at(next_++);
            if (!s) return false;
            entry.PutText("Name", CHxText(s->name, TextEncoding::PDFText).Text());
            entry.PutText("Server", CHxText(s->url, TextEncoding::PDFText).Text());
            entry.PutBool("AuthRequired", s->auth);
            entry.PutText("LockboxId", CHxText(s->lockbox.c_str(), TextEncoding::PDFText).Text());
            return true;
        };
    }

    // What another process finds: tarvix's listing of a cabinet of the handler's section,
    // or its complaint with its exit status.
    static std::string Listed(const char* cabinet, const char* key) {
        const auto r = tarv::testing::Shell(std::string(TARVIX_PROGRAM) + " prefs get " +
                                            ShellQuote(CQvkHandlerPrefs().Section()) + " " +
                                            cabinet + " " + ShellQuote(key));
        return r.status == 0 ? r.out : "status " + std::to_string(r.status) + ": " + r.out;
    }

    // Whether some file of the profile matches (grep -a, case ignored; -F fixed bytes, -P a
    // Perl pattern).
    bool ProfileHolds(const std::string& pattern, const char* kind = "-F") const {
        const auto r =
            tarv::testing::Shell("grep -raqi " + std::string(kind) + " -e " + ShellQuote(pattern) +
                                 " " + ShellQuote(profile_.Path().string()));
        EXPECT_LE(r.status, 1) << r.out;
        return r.status == 0;
    }

    tarv::testing::TempDir profile_;
    CQvkHandlerPrefs prefs_;
    std::vector<std::optional<Server>> edits_;
    size_t next_ = 0;

private:
    std::optional<std::string> home_;
};

TEST_F(TimeStampServerProfile, EachActionLeavesTheListAndTheProviderInTheProfile) {
    const std::string password = "tsa-Secret-4711";
    CPasswordLockboxImpl lockbox;
    std::string id;
    lockbox.AddEntry(id, CHxText("tsa-user", TextEncoding::PDFText),
                     HxUtil::CText(password.c_str()));
    ASSERT_FALSE(id.empty());

    edits_ = {Server{"Alpha", "http://alpha.test/", false, ""},
              Server{"Beta", "http://beta.test/", true, id}, std::nullopt,
              Server{"Gamma", "http://gamma.test/tsa", false, ""},
              Server{"Beta moved", "https://beta.test:8443/", true, id}};
    SCTSSListHandler list(prefs_, Editor());
    const std::string favorite = Text("IDS_SC_FavoriteConfirm") + Text("IDS_SC_FavoriteTSSNote"),
                      remove = Text("IDS_SC_DeleteConfirm") + Text("IDS_SC_DeleteTSSNote");
    auto answer = [](const std::string& alert) { Script(ui::Script().Alert(alert).Button("Yes")); };
    // The listing of a server entry, and of the list: its entries under "0", "1", ...
    auto server = [](const char* name, const char* url, bool auth, const std::string& box) {
        return std::string("  AuthRequired (bool) ") + (auth ? "true" : "false") + "\n" +
               (box.empty() ? "" : "  LockboxId (text) " + box + "\n") + "  Name (text) " + name +
               "\n  Server (text) " + url + "\n";
    };
    auto servers = [](const std::vector<std::string>& entries) {
        std::string out;
        for (size_t i = 0; i < entries.size(); ++i)
            out += std::to_string(i) + " (cab)\n" + entries[i];
        return out;
    };
    const std::string alpha = server("Alpha", "http://alpha.test/", false, ""),
                      beta = server("Beta", "http://beta.test/", true, id),
                      betaMoved = server("Beta moved", "https://beta.test:8443/", true, id),
                      gamma = server("Gamma", "http://gamma.test/tsa", false, "");
    // No default yet: no cabinet of the PKI settings at all; a cleared default: no provider's.
    const std::string noPKI = "status 1: tarvix: no cabinet \"HxPKI\" in section \"Security\" (" +
                              profile_.Path().string() + "/Preferences/Security.prefs)\n",
                      noProvider = "status 1: tarvix: no key \"Orvane_TSPProvider\" in cabinet "
                                   "\"HxPKI\" of section \"Security\"\n";
    auto provider = [](const char* url, bool auth, const std::string& box) {
        return std::string("AuthReqd (bool) ") + (auth ? "true" : "false") + "\n" +
               (box.empty() ? "" : "LockboxId (string) " + box + "\n") + "URL (string) " + url +
               "\n";
    };

    const struct {
        const char* what;
        std::function<void()> act;
        size_t asked; // alerts shown
        std::string servers, provider;
    } steps[] = {
        {"New: the first server under 0", [&] { list.New(); }, 0, servers({alpha}), noPKI},
        {"New: a server with a password, then a cancelled New",
         [&] {
             list.New();
             list.New();
         },
         0, servers({alpha, beta}), noPKI},
        {"New: a third server", [&] { list.New(); }, 0, servers({alpha, beta, gamma}), noPKI},
        {"Favorite: the server with a password becomes the default",
         [&] {
             answer(favorite);
             list.Favorite(1);
         },
         1, servers({alpha, beta, gamma}), provider("http://beta.test/", true, id)},
        {"Edit: the default's new URL moves the provider's", [&] { list.Edit(1); }, 0,
         servers({alpha, betaMoved, gamma}), provider("https://beta.test:8443/", true, id)},
        {"Delete: the first server, the others move up without a gap",
         [&] {
             answer(remove);
             list.Delete({0});
         },
         1, servers({betaMoved, gamma}), provider("https://beta.test:8443/", true, id)},
        {"Favorite on the default clears it, without asking", [&] { list.Favorite(0); }, 0,
         servers({betaMoved, gamma}), noProvider},
        {"Favorite: a server without a password leaves no lockbox id",
         [&] {
             answer(favorite);
             list.Favorite(1);
         },
         1, servers({betaMoved, gamma}), provider("http://gamma.test/tsa", false, "")},
        {"Delete: the default goes with the provider's cabinet",
         [&] {
             answer(remove);
             list.Delete({1});
         },
         1, servers({betaMoved}), noProvider},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const size_t before = ui::Alerts().size();
        step.act();
        EXPECT_EQ(ui::Alerts().size() - before, step.asked);
        EXPECT_EQ(Failures(), "");
        EXPECT_EQ(Listed("QvkHandler", "TimeStampServers"), step.servers);
        EXPECT_EQ(Listed("HxPKI", "Orvane_TSPProvider"), step.provider);
    }
    EXPECT_EQ(next_, edits_.size());
    // Making a default set the signing's revocation check, three cabinets deep.
    EXPECT_EQ(Listed("HxPKI", "HxPKI/Sign/ReqRevCheck"), "2\n");

    // The password is in the lockbox, under the id the profile holds; the profile's files
    // hold the id (the preference file writes texts in hex) but not the password in any form.
    CHxText user;
    HxCrypt::CSecData secret;
    ASSERT_TRUE(CPasswordLockboxImpl().GetEntry(id.c_str(), user, secret));
    EXPECT_TRUE(ProfileHolds(Hex(UTF16BE(id))));
    // The password in any form a store writes, and its texts' hex cut short of the first
    // zero byte.
    EXPECT_EQ(secretforms::FilesHolding(profile_.Path(), password), std::vector<std::string>{});
    EXPECT_FALSE(ProfileHolds(Hex(UTF16BE(password)).substr(2, 24)));
}

} // namespace

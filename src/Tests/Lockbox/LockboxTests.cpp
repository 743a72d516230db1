// The password lockbox: entries added, found, updated, listed and removed, in one process and
// across processes; nothing of a password in the clear in the profile; a damaged store kept
// aside, a store that cannot be read left as it is; a creation or a writer killed at any moment.
#include "LifecycleSupport.h"

#include "Errors.h"
#include "LockboxImpl.h"
#include "LockboxTestSupport.h"
#include "SecretForms.h"

#include <MSKeyItem.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using lockboxtest::Bytes;
using lockboxtest::Ids;
using lockboxtest::Slurp;
using lockboxtest::Text;

std::string Utf8(const CHxText& t) {
    return lifecycle::Utf8Of(t);
}

// Whether any file of the folder holds the bytes, in any form a store writes them.
bool ProfileHolds(const std::string& folder, const std::string& bytes) {
    return !secretforms::FilesHolding(folder, bytes).empty();
}

class Lockbox : public lifecycle::PluginHost {
protected:
    void SetUp() override {
        lifecycle::PluginHost::SetUp();
        MSSetKeyItemStore(nullptr);
        box = std::make_unique<CPasswordLockboxImpl>();
    }
    void TearDown() override {
        box.reset();
        lifecycle::PluginHost::TearDown();
    }
    fs::path Security() const { return fs::path(profile_) / "User" / "Security"; }
    std::unique_ptr<CPasswordLockboxImpl> box;
};

TEST_F(Lockbox, WithoutAStoreNothingIsFoundAndNothingIsMade) {
    CHxText user = Text("alice");
    HxCrypt::CSecData secret;
    EXPECT_FALSE(box->GetEntry("AAAAAAAAAAAAAAAAAAAAAA==", user, secret));
    EXPECT_FALSE(box->UpdateEntry("AAAAAAAAAAAAAAAAAAAAAA==", user, HxUtil::CText("pw")));
    EXPECT_FALSE(box->RemoveEntry("AAAAAAAAAAAAAAAAAAAAAA=="));
    EXPECT_TRUE(Ids(*box, user).empty());
    std::unique_ptr<LockboxIdIterator> b(box->BeginIds(user)), e(box->EndIds(user));
    EXPECT_TRUE(b->Equals(e.get()));
    EXPECT_FALSE(fs::exists(Security() / "lb.dat"));
    EXPECT_FALSE(fs::exists(fs::path(profile_) / "KeyStore" / "items"));
}

TEST_F(Lockbox, EntriesAreAddedFoundUpdatedListedAndRemoved) {
    CHxText zoe = Text("Zo\xC3\xAB \xE2\x82\xAC"), bob = Text("bob");
    std::string first, second, third;
    box->AddEntry(first, zoe, HxUtil::CText("p\xC3\xA4ssword"));
    EXPECT_EQ(first.size(), 24u);
    EXPECT_EQ(box->Path(), (Security() / "lb.dat").string());
    box->AddEntry(second, zoe, HxCrypt::CSecData("\x00\x01secret", 8));
    box->AddEntry(third, bob, HxCrypt::CSecData("b", 1));
    EXPECT_NE(first, second);

    CHxText user;
    HxCrypt::CSecData secret;
    ASSERT_TRUE(box->GetEntry(first.c_str(), user, secret));
    EXPECT_EQ(Utf8(user), "Zo\xC3\xAB \xE2\x82\xAC");
    EXPECT_EQ(Bytes(secret), std::string("p\xC3\xA4ssword\0\0", 11)); // a text: UTF-8 and two zeros
    ASSERT_TRUE(box->GetEntry(second.c_str(), user, secret));
    EXPECT_EQ(Bytes(secret), std::string("\x00\x01secret", 8));

    std::vector<std::string> ids = Ids(*box, Text("Zo\xC3\xAB \xE2\x82\xAC"));
    std::sort(ids.begin(), ids.end());
    std::vector<std::string> want{first, second};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want);
    // A copy of an iterator stands where the original stands.
    std::unique_ptr<LockboxIdIterator> it(box->BeginIds(zoe));
    it->Next();
    std::unique_ptr<LockboxIdIterator> copy(it->Clone());
    EXPECT_TRUE(copy->Equals(it.get()));
    EXPECT_STREQ(copy->Get(), it->Get());

    EXPECT_FALSE(box->UpdateEntry("no such entry", bob, HxUtil::CText("x")));
    EXPECT_TRUE(box->UpdateEntry(second.c_str(), bob, HxCrypt::CSecData("new", 3)));
    EXPECT_EQ(Ids(*box, zoe), (std::vector<std::string>{first}));
    EXPECT_EQ(Ids(*box, bob).size(), 2u);
    EXPECT_TRUE(box->RemoveEntry(first.c_str()));
    EXPECT_FALSE(box->RemoveEntry(first.c_str()));
    EXPECT_TRUE(Ids(*box, zoe).empty());

    // The files are the user's alone and hold no password in the clear; the key lives apart.
    for (const fs::path& f : {Security() / "lb.dat", Security() / "lb.dati",
                              fs::path(profile_) / "KeyStore" / "items"}) {
        struct stat st;
        ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    EXPECT_FALSE(ProfileHolds(profile_, "ssword"));
    EXPECT_FALSE(ProfileHolds(profile_, "secret"));
    EXPECT_FALSE(ProfileHolds(Security().string(), "Zo\xC3\xAB"));
}

TEST_F(Lockbox, AnUnreadableStoreIsKeptAsideAndANewOneStarts) {
    std::string id;
    box->AddEntry(id, Text("alice"), HxUtil::CText("kept-password"));
    box.reset();
    fs::path data = Security() / "lb.dat";
    std::string bytes = Slurp(data);
    bytes[bytes.size() / 2] ^= 0x55;
    std::ofstream(data, std::ios::binary | std::ios::trunc) << bytes;

    AnswerAlerts("saved passwords could not be read");
    box = std::make_unique<CPasswordLockboxImpl>();
    CHxText user;
    HxCrypt::CSecData secret;
    EXPECT_FALSE(box->GetEntry(id.c_str(), user, secret)); // the new store is empty
    ASSERT_FALSE(box->MovedAside().empty());
    EXPECT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find(box->MovedAside()), std::string::npos);
    EXPECT_TRUE(fs::exists(box->MovedAside()));
    EXPECT_TRUE(fs::exists(box->MovedAside() + "i"));
    std::string another;
    box->AddEntry(another, Text("bob"), HxUtil::CText("new-password"));
    ASSERT_TRUE(box->GetEntry(another.c_str(), user, secret));

    // Nothing was thrown away: the damaged bytes and the store's key are kept with the name.
    EXPECT_EQ(Slurp(box->MovedAside()), bytes);
    HxUtil::SecretBytes key;
    EXPECT_TRUE(MSGetKeyItemStore()->get(box->MovedAside() + "k", key));
    EXPECT_EQ(key.size(), 32u);
}

TEST_F(Lockbox, AStoreWhoseKeyIsGoneIsKeptAsideWithItsFiles) {
    std::string id;
    box->AddEntry(id, Text("alice"), HxUtil::CText("pw"));
    box.reset();
    fs::remove(fs::path(profile_) / "KeyStore" / "items");
    AnswerAlerts("saved passwords could not be read");
    box = std::make_unique<CPasswordLockboxImpl>();
    std::string next;
    box->AddEntry(next, Text("alice"), HxUtil::CText("pw2"));
    EXPECT_EQ(Ids(*box, Text("alice")), (std::vector<std::string>{next}));
    EXPECT_TRUE(fs::exists(box->MovedAside()));
}

// A creation killed between its steps leaves the key alone, the index file alone, or the
// empty store without its table; the next add starts or finishes the store, nothing goes aside.
TEST_F(Lockbox, ACreationCutShortAtAnyStepIsFinishedByTheNextAdd) {
    const fs::path data = Security() / "lb.dat";
    const std::vector<std::pair<const char*, std::vector<fs::path>>> cuts{
        {"the key alone", {data, data.string() + "i"}},
        {"the index file alone", {data}},
        {"the store without its table", {}}};
    for (auto& [cut, removed] : cuts) {
        SCOPED_TRACE(cut);
        fs::remove_all(Security());
        fs::create_directories(Security());
        std::unique_ptr<MSTypedStoreObj> empty(
            MSTypedStoreObj::checkKeyItem(data.c_str(), "00112233445566778899aabbccddeeff"));
        ASSERT_TRUE(empty);
        empty.reset();
        for (const fs::path& f : removed)
            fs::remove(f);

        box = std::make_unique<CPasswordLockboxImpl>();
        std::string id;
        box->AddEntry(id, Text("alice"), HxUtil::CText("after-the-cut"));
        EXPECT_TRUE(box->MovedAside().empty());
        box.reset();
        CPasswordLockboxImpl next;
        CHxText user;
        HxCrypt::CSecData secret;
        ASSERT_TRUE(next.GetEntry(id.c_str(), user, secret));
        EXPECT_EQ(Bytes(secret), std::string("after-the-cut\0\0", 15));
        EXPECT_TRUE(next.MovedAside().empty());
        for (auto& e : fs::directory_iterator(Security()))
            EXPECT_EQ(e.path().filename().string().find(".unreadable-"), std::string::npos);
    }
    EXPECT_TRUE(AlertTexts().empty());
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Lockbox, AStoreThatCannotBeReadStaysAsItIsAndTheFailurePasses) {
    std::string id;
    box->AddEntry(id, Text("alice"), HxUtil::CText("kept-password"));
    box.reset();
    const fs::path data = Security() / "lb.dat", saved = Security() / "saved";
    const std::vector<std::string> files = Names(Security());
    struct Case {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a folder in the data file's place", [&] { fs::create_directory(data); }},
        {"a data file whose reading fails (EIO)",
         [&] { fs::create_symlink("/proc/self/mem", data); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::rename(data, saved);
        c.make();
        CPasswordLockboxImpl lockbox;
        CHxText user;
        HxCrypt::CSecData secret;
        EXPECT_THROW(lockbox.GetEntry(id.c_str(), user, secret), general_error);
        std::string other;
        EXPECT_THROW(lockbox.AddEntry(other, Text("bob"), HxUtil::CText("pw")), general_error);
        EXPECT_TRUE(lockbox.MovedAside().empty());
        EXPECT_TRUE(AlertTexts().empty());
        fs::remove(data);
        fs::rename(saved, data);
        EXPECT_EQ(Names(Security()), files); // nothing moved, nothing made
        // Once the file reads again, the same lockbox finds the entry.
        ASSERT_TRUE(lockbox.GetEntry(id.c_str(), user, secret));
        EXPECT_EQ(Bytes(secret), std::string("kept-password\0\0", 15));
    }
}

// What a writer process logs: "A <password>" before adding, "a <id>" once added, "U <id>
// <password>" before updating, "u" once updated.
struct WriterLog {
    std::map<std::string, std::string> done; // id -> password
    std::optional<std::string> adding;       // the password of an add not known to be done
    std::optional<std::pair<std::string, std::string>> updating;

    void Read(const std::string& path) {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string op, x, y;
            words >> op >> x >> y;
            if (op == "A") adding = x;
            if (op == "a") done[x] = *adding, adding.reset();
            if (op == "U") updating.emplace(x, y);
            if (op == "u") done[updating->first] = updating->second, updating.reset();
        }
    }
};

// Adds and updates entries of "writer" without end, logging each step (WriterLog).
[[noreturn]] void RunWriter(const std::string& log, std::vector<std::string> ids, int run) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    auto say = [&](const std::string& line) {
        std::string text = line + "\n";
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(2);
    };
    try {
        CPasswordLockboxImpl lockbox;
        std::mt19937 pick(static_cast<unsigned>(run));
        for (int n = 0;; ++n) {
            std::string password = "pw-" + std::to_string(run) + "-" + std::to_string(n);
            if (n % 2 == 0 || ids.empty()) {
                say("A " + password);
                std::string id;
                lockbox.AddEntry(id, Text("writer"), HxUtil::CText(password.c_str()));
                say("a " + id);
                ids.push_back(id);
            } else {
                const std::string& id = ids[pick() % ids.size()];
                say("U " + id + " " + password);
                if (!lockbox.UpdateEntry(id.c_str(), Text("writer"),
                                         HxUtil::CText(password.c_str())))
                    _exit(4);
                say("u");
            }
        }
    } catch (...) {
        say("failed");
        _exit(3);
    }
}

// A writer is killed at random moments, again and again.  Each time the lockbox opens with
// every entry the writer finished, the entry it was writing either whole or not at all, each
// password readable, nothing left of the cut commit, and the store never moved aside.
TEST_F(Lockbox, AWriterKilledAtAnyMomentLosesNothingItSaved) {
    std::string first;
    box->AddEntry(first, Text("writer"), HxUtil::CText("pw-first")); // the store and its key
    box.reset();
    std::map<std::string, std::string> saved{{first, "pw-first"}};
    const std::string log = profile_ + "/writer.log";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::vector<std::string> files = Names(Security());
    int cut = 0; // runs killed with a step not known to be done
    // The moments are drawn from a window that widens after a run in which the writer
    // finished nothing, so that a loaded machine still lets it get on.
    useconds_t window = 100000;
    for (int run = 0; run < 48; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::vector<std::string> ids;
        for (auto& [id, password] : saved)
            ids.push_back(id);
        fs::remove(log);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) RunWriter(log, ids, run);
        // From the writer's first step on, a random moment.
        for (int wait = 0; wait < 5000 && !(fs::exists(log) && fs::file_size(log) > 0); ++wait)
            usleep(1000);
        usleep(random() % window);
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        WriterLog steps;
        steps.Read(log);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped by itself: " << Slurp(log);
        for (auto& [id, password] : steps.done)
            saved[id] = password;
        cut += steps.adding || steps.updating;
        if (steps.done.empty() && window < 1600000) window *= 2;

        CPasswordLockboxImpl lockbox;
        std::vector<std::string> listed = Ids(lockbox, Text("writer"));
        std::sort(listed.begin(), listed.end());
        std::vector<std::string> fresh; // listed, not known to be saved: the cut add, done
        for (const std::string& id : listed)
            if (!saved.count(id)) fresh.push_back(id);
        ASSERT_EQ(listed.size() - fresh.size(), saved.size()); // every saved entry is there
        ASSERT_LE(fresh.size(), steps.adding ? 1u : 0u);
        // The entries this run touched, and every few runs all of them, read back.
        std::vector<std::string> check = run % 8 == 7 ? listed : fresh;
        if (run % 8 != 7) {
            for (auto& [id, password] : steps.done)
                check.push_back(id);
            if (steps.updating) check.push_back(steps.updating->first);
        }
        for (const std::string& id : check) {
            CHxText user;
            HxCrypt::CSecData secret;
            ASSERT_TRUE(lockbox.GetEntry(id.c_str(), user, secret)) << id;
            EXPECT_EQ(Utf8(user), "writer");
            std::string password = Bytes(secret);
            ASSERT_GE(password.size(), 2u);
            ASSERT_EQ(password.substr(password.size() - 2), std::string(2, '\0'));
            password.resize(password.size() - 2);
            auto known = saved.find(id);
            if (known == saved.end()) {
                ASSERT_EQ(password, *steps.adding) << id;
            } else if (steps.updating && steps.updating->first == id) {
                ASSERT_TRUE(password == known->second || password == steps.updating->second)
                    << id << " reads " << password;
            } else {
                ASSERT_EQ(password, known->second) << id;
            }
            saved[id] = password;
        }
        EXPECT_TRUE(lockbox.MovedAside().empty());
        EXPECT_EQ(Names(Security()), files); // no temporary file left, nothing moved aside
    }
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_GT(saved.size(), 10u); // the writer did get on between the kills
    EXPECT_GT(cut, 0);
}

// Runs one lockbox step in a process of its own (the test binary again); answers its output.
std::string RunStep(const std::string& profile, const std::string& step) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "no self";
    self[n] = '\0';
    std::string out = profile + "/step.out";
    std::string cmd = "TARVIX_HOME='" + profile + "' TARV_LOCKBOX_STEP='" + step +
                      "' TARV_LOCKBOX_OUT='" + out + "' '" + self +
                      "' --gtest_filter=LockboxStep.Run --gtest_brief=1 > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return "step failed: " + step;
    std::string result = Slurp(out);
    fs::remove(out);
    return result;
}

TEST_F(Lockbox, EntriesLiveAcrossProcesses) {
    std::string a = RunStep(profile_, "add alice first-secret-1");
    std::string b = RunStep(profile_, "add alice second-secret-2");
    ASSERT_EQ(a.size(), 24u) << a;
    ASSERT_EQ(b.size(), 24u) << b;
    std::string listed = RunStep(profile_, "list alice");
    EXPECT_TRUE(listed == a + "\n" + b + "\n" || listed == b + "\n" + a + "\n") << listed;
    EXPECT_EQ(RunStep(profile_, "get " + a), "alice first-secret-1");
    EXPECT_EQ(RunStep(profile_, "update " + a + " bob third-secret-3"), "true");
    EXPECT_EQ(RunStep(profile_, "get " + a), "bob third-secret-3");
    EXPECT_EQ(RunStep(profile_, "remove " + b), "true");
    EXPECT_EQ(RunStep(profile_, "list alice"), "");
    EXPECT_EQ(RunStep(profile_, "list bob"), a + "\n");
    // This process sees what the others wrote.
    CHxText user;
    HxCrypt::CSecData secret;
    ASSERT_TRUE(box->GetEntry(a.c_str(), user, secret));
    EXPECT_EQ(Bytes(secret), std::string("third-secret-3\0\0", 16));
    for (const char* clear : {"first-secret", "second-secret", "third-secret"})
        EXPECT_FALSE(ProfileHolds(profile_, clear)) << clear;
}

// One step of the test above, when its process is started for it.
TEST(LockboxStep, Run) {
    const char* step = std::getenv("TARV_LOCKBOX_STEP");
    const char* out = std::getenv("TARV_LOCKBOX_OUT");
    if (!step || !out) GTEST_SKIP() << "runs only as a step of Lockbox.EntriesLiveAcrossProcesses";
    struct Host : lifecycle::PluginHost {
        void TestBody() override {}
        using PluginHost::Boot;
    } host;
    host.Boot();
    CPasswordLockboxImpl box;
    std::istringstream words(step);
    std::string verb, x, y, z;
    words >> verb >> x >> y >> z;
    std::string result;
    if (verb == "add") {
        box.AddEntry(result, Text(x), HxUtil::CText(y.c_str()));
    } else if (verb == "list") {
        for (auto& id : Ids(box, Text(x)))
            result += id + "\n";
    } else if (verb == "get") {
        CHxText user;
        HxCrypt::CSecData secret;
        if (box.GetEntry(x.c_str(), user, secret))
            result = Utf8(user) + " " + Bytes(secret).c_str();
    } else if (verb == "update") {
        result = box.UpdateEntry(x.c_str(), Text(y), HxUtil::CText(z.c_str())) ? "true" : "false";
    } else if (verb == "remove") {
        result = box.RemoveEntry(x.c_str()) ? "true" : "false";
    }
    std::ofstream(out, std::ios::binary | std::ios::trunc) << result;
    ResetSubPluginState();
}

} // namespace

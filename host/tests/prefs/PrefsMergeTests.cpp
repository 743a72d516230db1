// Concurrent writers of one profile: each commit merges its own changes into what the others
// wrote meanwhile.
#include "CabTestHost.h"
#include "cab/Cabinets.h"
#include "prefs/PrefsStore.h"

#include "ScopedProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace tarv::host;
namespace fs = std::filesystem;

namespace {

// A cabinet of int entries, held by the caller.
cab::Cab* Ints(std::initializer_list<std::pair<const char*, int32_t>> entries) {
    cab::Cab* c = cab::NewCab();
    for (auto& [key, n] : entries) {
        cab::Value v;
        v.type = kTarvCabInt;
        v.i = n;
        cab::Put(*c, key, std::move(v));
    }
    return c;
}

// A numbered list ("0", "1", ...) of cabinets {"Id": n}.
cab::Cab* List(std::initializer_list<int32_t> ids) {
    cab::Cab* c = cab::NewCab();
    int i = 0;
    for (int32_t id : ids) {
        cab::Value v;
        v.type = kTarvCabCab;
        v.cab = Ints({{"Id", id}});
        cab::Put(*c, std::to_string(i++).c_str(), std::move(v));
    }
    return c;
}

// {"Files": list, "Other": other}
cab::Cab* Handler(std::initializer_list<int32_t> ids, int32_t other) {
    cab::Cab* c = Ints({{"Other", other}});
    cab::Value v;
    v.type = kTarvCabCab;
    v.cab = List(ids);
    cab::Put(*c, "Files", std::move(v));
    return c;
}

class PrefsMerge : public cabtest::CabHostTest {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarv-prefsmerge-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        profile.Use(root);
        StartHost();
        a.Reset(root);
        b.Reset(root);
    }
    void TearDown() override {
        a.Reset("");
        b.Reset("");
        CabHostTest::TearDown();
        profile.Restore();
        fs::remove_all(root);
    }
    // What a fresh reader of the profile finds under name (null: nothing).
    cab::Cab* OnDisk(const char* name) {
        prefs::Store fresh;
        fresh.Reset(root);
        TarvCab c = fresh.Read("Security", name);
        cab::Cab* out = c ? cab::Copy(cab::Resolve(c)) : nullptr;
        if (c) cab::DestroyCab(&cab::Resolve(c));
        fresh.Reset("");
        return out;
    }
    void ExpectOnDisk(const char* name, cab::Cab* want) {
        cab::Cab* got = OnDisk(name);
        if (!want) {
            EXPECT_EQ(got, nullptr) << name;
        } else {
            ASSERT_NE(got, nullptr) << name;
            EXPECT_TRUE(cab::Equal(*got, *want)) << name;
            cab::DestroyCab(want);
        }
        if (got) cab::DestroyCab(got);
    }
    // Reads the section, as a writer does before it changes it.
    static void Touch(prefs::Store& s, const char* name) {
        if (TarvCab t = s.Read("Security", name)) cab::DestroyCab(&cab::Resolve(t));
    }
    void Write(prefs::Store& s, const char* name, cab::Cab* c) {
        s.Write("Security", name, c ? cab::Handle(c) : nullptr);
    }
    ScopedProfile profile;
    std::string root;
    prefs::Store a, b;
};

TEST_F(PrefsMerge, TwoWritersOfDifferentCabinetsBothStay) {
    Write(a, "Shared", Ints({{"n", 1}}));
    a.Commit("Security");
    Touch(a, "Shared");
    Touch(b, "Shared"); // both have read the file
    Write(a, "FromA", Ints({{"a", 1}}));
    Write(b, "FromB", Ints({{"b", 2}}));
    a.Commit("Security");
    b.Commit("Security");
    ExpectOnDisk("FromA", Ints({{"a", 1}}));
    ExpectOnDisk("FromB", Ints({{"b", 2}}));
    ExpectOnDisk("Shared", Ints({{"n", 1}}));
    // What b holds after its commit is the merged file.
    TarvCab seen = b.Read("Security", "FromA");
    ASSERT_NE(seen, nullptr);
    cab::DestroyCab(&cab::Resolve(seen));
}

// Both writers start from one file and change one cabinet; the table says what each makes of
// it and what the file holds after a's commit and then b's.
TEST_F(PrefsMerge, ChangesOfOneCabinetMerge) {
    struct Case {
        const char* what;
        cab::Cab* (*start)();
        cab::Cab* (*byA)();
        cab::Cab* (*byB)();
        cab::Cab* (*merged)();
    };
    const Case cases[] = {
        {"items added to one list by both stay", [] { return Handler({}, 0); },
         [] { return Handler({1}, 0); }, [] { return Handler({2}, 0); },
         [] {
             return Handler({1, 2}, 0);
         }},
        {"a removes an item, b adds one",
         [] {
             return Handler({1, 2}, 0);
         },
         [] { return Handler({2}, 0); },
         [] {
             return Handler({1, 2, 3}, 0);
         },
         [] {
             return Handler({2, 3}, 0);
         }},
        {"different keys of one cabinet", [] { return Handler({1}, 0); },
         [] { return Handler({1}, 5); },
         [] {
             return Handler({1, 2}, 0);
         },
         [] {
             return Handler({1, 2}, 5);
         }},
        {"the same key: the later commit wins",
         [] {
             return Ints({{"k", 0}});
         },
         [] {
             return Ints({{"k", 1}});
         },
         [] {
             return Ints({{"k", 2}});
         },
         [] {
             return Ints({{"k", 2}});
         }},
        {"a key removed by one, another set by the other",
         [] {
             return Ints({{"k", 0}, {"j", 0}});
         },
         [] {
             return Ints({{"j", 0}});
         },
         [] {
             return Ints({{"k", 0}, {"j", 3}});
         },
         [] {
             return Ints({{"j", 3}});
         }},
        {"b leaves it as it was",
         [] {
             return Ints({{"k", 0}});
         },
         [] {
             return Ints({{"k", 1}});
         },
         [] {
             return Ints({{"k", 0}});
         },
         [] {
             return Ints({{"k", 1}});
         }},
        {"a removes the cabinet, b changes it",
         [] {
             return Ints({{"k", 0}});
         },
         []() -> cab::Cab* { return nullptr; },
         [] {
             return Ints({{"k", 1}});
         },
         [] {
             return Ints({{"k", 1}});
         }},
        {"b removes the cabinet a changed",
         [] {
             return Ints({{"k", 0}});
         },
         [] {
             return Ints({{"k", 1}});
         },
         []() -> cab::Cab* { return nullptr; }, []() -> cab::Cab* { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prefs::Store start;
        start.Reset(root);
        Write(start, "H", c.start());
        start.Commit("Security");
        start.Reset("");
        a.Reset(root);
        b.Reset(root);
        Touch(a, "H");
        Touch(b, "H");
        Write(a, "H", c.byA());
        Write(b, "H", c.byB());
        a.Commit("Security");
        b.Commit("Security");
        ExpectOnDisk("H", c.merged());
    }
}

// Each writer changes its own item of a shared list after the other has added one: the file
// ends with each item once, in its latest form (an item seen after a commit and changed by the
// other process since is not taken for one added here).
TEST_F(PrefsMerge, ItemsChangedByEachWriterStayOnce) {
    Touch(a, "H");
    Touch(b, "H");
    Write(b, "H", List({20}));
    b.Commit("Security");
    Write(a, "H", List({10}));
    a.Commit("Security"); // a now holds [20, 10]
    Write(b, "H", List({21}));
    b.Commit("Security");
    Write(a, "H", List({20, 11}));
    a.Commit("Security");
    ExpectOnDisk("H", List({21, 11}));
}

TEST_F(PrefsMerge, ConcurrentProcessesKeepEveryCabinet) {
    constexpr int kWriters = 6, kRounds = 20;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            prefs::Store s;
            s.Reset(root);
            Touch(s, "Any");
            for (int r = 0; r < kRounds; ++r) {
                std::string name = "W" + std::to_string(w) + "R" + std::to_string(r);
                s.Write("Security", name, cab::Handle(Ints({{"w", w}})));
                s.Commit("Security");
            }
            _exit(0);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int w = 0; w < kWriters; ++w)
        for (int r = 0; r < kRounds; ++r) {
            std::string name = "W" + std::to_string(w) + "R" + std::to_string(r);
            ExpectOnDisk(name.c_str(), Ints({{"w", w}}));
        }
}

} // namespace

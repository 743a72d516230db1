// The Resource Manager, bundle maps, string resources by name, the access suite and the
// dialog manager's resource context, called through the host's tables as a plug-in calls them.
#include "core/Host.h"
#include "os/AccessSuite.h"
#include "os/ResourceManager.h"
#include "os/StringTableFile.h"
#include "os/ViewerPrefs.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvResourceHFT.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace tarv::host;

namespace {

std::string SourceBundle() {
    return std::string(TARV_SOURCE_ROOT) + "/bundle";
}

struct Raised {
    uint32_t code;
};
void ThrowRaise(uint32_t code) {
    throw Raised{code};
}

template <class F> F Entry(const char* table, unsigned n) {
    return TarvEntry<F>(Host::Get().Find(table)->Hft(), n);
}

std::string Utf8(TarvText t) {
    return text::ToUTF8(text::Units(t));
}

class Res : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        Host::Get().PushFrame(nullptr, &ThrowRaise);
    }
    void TearDown() override {
        while (Host::Get().FrameDepth())
            Host::Get().PopFrame();
    }
    template <class F> uint32_t RaiseOf(F&& f) {
        try {
            f();
        } catch (const Raised& r) {
            return r.code;
        }
        return 0;
    }
    // path must outlive the reference.
    TarvCFObject Ref(const std::string& path) {
        return TarvCFObject{kTarvCFMagic, 1, path.c_str(), nullptr};
    }

    TarvMacRes::CurResFileProc cur =
        Entry<TarvMacRes::CurResFileProc>("Macintosh", TarvMacRes::kCurResFile);
    TarvMacRes::UseResFileProc use =
        Entry<TarvMacRes::UseResFileProc>("Macintosh", TarvMacRes::kUseResFile);
    TarvMacRes::ResErrorProc err =
        Entry<TarvMacRes::ResErrorProc>("Macintosh", TarvMacRes::kResError);
    TarvMacRes::BundleOpenResourceMapProc open = Entry<TarvMacRes::BundleOpenResourceMapProc>(
        "Macintosh", TarvMacRes::kBundleOpenResourceMap);
    TarvMacRes::Get1ResourceProc get1 =
        Entry<TarvMacRes::Get1ResourceProc>("Macintosh", TarvMacRes::kGet1Resource);
    TarvMacRes::Get1NamedResourceProc get1Named =
        Entry<TarvMacRes::Get1NamedResourceProc>("Macintosh", TarvMacRes::kGet1NamedResource);
    TarvMacRes::GetHandleSizeProc size =
        Entry<TarvMacRes::GetHandleSizeProc>("Macintosh", TarvMacRes::kGetHandleSize);
};

TEST_F(Res, CurrentFileSwitchesOnlyToOpenFiles) {
    EXPECT_EQ(cur(), kTarvHostResFile);
    use(-1);
    EXPECT_EQ(err(), kTarvResFNotFound);
    EXPECT_EQ(cur(), kTarvHostResFile);
    use(2);
    EXPECT_EQ(err(), kTarvResFNotFound);

    std::string bundle = SourceBundle();
    TarvCFObject ref = Ref(bundle);
    int16_t file = open(&ref);
    EXPECT_EQ(file, 2);
    EXPECT_EQ(err(), kTarvResNoErr);
    std::string slashed = bundle + "/";
    TarvCFObject again = Ref(slashed);
    EXPECT_EQ(open(&again), file);
    EXPECT_EQ(cur(), kTarvHostResFile); // opening does not switch
    use(file);
    EXPECT_EQ(cur(), file);
    use(kTarvHostResFile);
    EXPECT_EQ(cur(), kTarvHostResFile);

    EXPECT_EQ(open(nullptr), kTarvResNoFile);
    TarvCFObject noPath{kTarvCFMagic, 1, nullptr, nullptr};
    EXPECT_EQ(open(&noPath), kTarvResNoFile);
    EXPECT_EQ(err(), kTarvResFNotFound);
}

TEST_F(Res, StringsAreFoundByNumberAndByNameInTheCurrentFileOnly) {
    std::string bundle = SourceBundle();
    TarvCFObject ref = Ref(bundle);
    int16_t file = open(&ref);
    EXPECT_EQ(get1(kTarvResTypeString, 1990), nullptr); // the host's file is current
    EXPECT_EQ(err(), kTarvResNotFound);
    use(file);
    TarvResHandle byNumber = get1(kTarvResTypeString, 1990);
    ASSERT_NE(byNumber, nullptr);
    EXPECT_EQ(err(), kTarvResNoErr);
    EXPECT_EQ(get1Named(kTarvResTypeString, "IDS_ErrContextInit"), byNumber);
    std::string textOf1990(*byNumber, static_cast<size_t>(size(byNumber)));
    EXPECT_EQ(textOf1990, "The security component could not be started.");
    EXPECT_EQ((*byNumber)[textOf1990.size()], '\0');
    struct Miss {
        uint32_t type;
        int16_t number;
    } misses[] = {{kTarvResTypeString, 47},
                  {kTarvResTypeString, 2598},
                  {kTarvResTypeString, -5},
                  {TarvResType("TEXT"), 1990}};
    for (auto m : misses) {
        EXPECT_EQ(get1(m.type, m.number), nullptr) << m.number;
        EXPECT_EQ(err(), kTarvResNotFound);
    }
    EXPECT_EQ(get1Named(kTarvResTypeString, "IDS_NoSuchString"), nullptr);
    EXPECT_EQ(RaiseOf([&] { get1Named(kTarvResTypeString, nullptr); }), kTarvResErrParameter);
    char* notAHandle = nullptr;
    EXPECT_EQ(RaiseOf([&] { size(&notAHandle); }), kTarvResErrHandle);
    EXPECT_EQ(RaiseOf([&] { size(nullptr); }), kTarvResErrHandle);
}

TEST_F(Res, ABundleWithABrokenTableKeepsItsGoodLines) {
    auto dir =
        std::filesystem::temp_directory_path() / ("res-bundle-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Resources");
    std::ofstream(dir / "Resources" / "strings.txt")
        << "1\tIDS_One\tone\nbroken line\n2\tIDS_One\tdup\n";
    std::string dirPath = dir.string(), resPath = (dir / "Resources").string();
    TarvCFObject ref = Ref(dirPath);
    int16_t file = open(&ref);
    use(file);
    ASSERT_NE(get1(kTarvResTypeString, 1), nullptr);
    EXPECT_EQ(get1(kTarvResTypeString, 2), nullptr);
    EXPECT_EQ(os::ResourceManager::Get().Problems().size(), 2u);
    // A folder without a table is an empty map.
    TarvCFObject empty = Ref(resPath);
    int16_t emptyFile = open(&empty);
    EXPECT_GT(emptyFile, file);
    use(emptyFile);
    EXPECT_EQ(get1(kTarvResTypeString, 1), nullptr);
    std::filesystem::remove_all(dir);
}

// Binary resources come from the four-character type folders of Resources; badly named and
// repeated files are left out as problems (of two files of one number the first in name
// order is kept).
TEST_F(Res, BinaryResourcesByTypeFolder) {
    auto dir =
        std::filesystem::temp_directory_path() / ("res-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Resources" / "PNGI");
    std::filesystem::create_directories(dir / "Resources" / "icns");
    std::ofstream(dir / "Resources" / "PNGI" / "7.png") << "seven";
    std::ofstream(dir / "Resources" / "PNGI" / "7.gif") << "again";    // repeats 7
    std::ofstream(dir / "Resources" / "PNGI" / "x.png") << "unnamed";   // not a number
    std::ofstream(dir / "Resources" / "PNGI" / "40000.png") << "big";   // out of range
    std::ofstream(dir / "Resources" / "icns" / "3-Lock.icns") << "lock";
    std::string dirPath = dir.string();
    TarvCFObject ref = Ref(dirPath);
    use(open(&ref));
    TarvResHandle seven = get1(TarvResType("PNGI"), 7);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(std::string(*seven, static_cast<size_t>(size(seven))), "again");
    TarvResHandle lock = get1Named(TarvResType("icns"), "Lock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(get1(TarvResType("icns"), 3), lock);
    EXPECT_EQ(std::string(*lock, static_cast<size_t>(size(lock))), "lock");
    EXPECT_EQ(get1(TarvResType("PNGI"), 8), nullptr);
    EXPECT_EQ(os::ResourceManager::Get().Problems().size(), 3u);
    std::filesystem::remove_all(dir);
}

// Links to a type folder and to a file are followed; a link to nothing, a folder where a file
// should be and a folder whose name is no type are left out without a problem.
TEST_F(Res, LinkedResourceFoldersAndFilesAreFollowed) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("res-links-" + std::to_string(::getpid()));
    const fs::path res = dir / "Resources", elsewhere = dir / "elsewhere";
    fs::create_directories(res / "PNGI" / "11.png");
    fs::create_directories(res / "PNGIX");
    fs::create_directories(elsewhere);
    std::ofstream(elsewhere / "1.txt") << "linked folder";
    std::ofstream(dir / "pic") << "linked file";
    std::ofstream(res / "PNGIX" / "5.png") << "no type";
    fs::create_directory_symlink(elsewhere, res / "TEXT");
    fs::create_symlink(dir / "pic", res / "PNGI" / "9.png");
    fs::create_symlink(dir / "nowhere", res / "PNGI" / "10.png");
    std::string dirPath = dir.string();
    TarvCFObject ref = Ref(dirPath);
    use(open(&ref));
    struct {
        char type[5];
        int16_t number;
        const char* bytes; // null: no resource
    } cases[] = {{"TEXT", 1, "linked folder"},
                 {"PNGI", 9, "linked file"},
                 {"PNGI", 10, nullptr},
                 {"PNGI", 11, nullptr},
                 {"PNGI", 5, nullptr}};
    for (const auto& c : cases) {
        TarvResHandle h = get1(TarvResType(c.type), c.number);
        if (!c.bytes) {
            EXPECT_EQ(h, nullptr) << c.type << " " << c.number;
            continue;
        }
        ASSERT_NE(h, nullptr) << c.type << " " << c.number;
        EXPECT_EQ(std::string(*h, static_cast<size_t>(size(h))), c.bytes);
    }
    EXPECT_EQ(os::ResourceManager::Get().Problems().size(), 0u);
    fs::remove_all(dir);
}

// The bundle holds the images 1 to 92, each a PNG file.
TEST_F(Res, BundleImagesOneToNinetyTwo) {
    std::string bundle = SourceBundle();
    TarvCFObject ref = Ref(bundle);
    use(open(&ref));
    for (int16_t n = 1; n <= 92; ++n) {
        TarvResHandle h = get1(TarvResType("PNGI"), n);
        ASSERT_NE(h, nullptr) << n;
        EXPECT_EQ(std::string(*h, 8), "\x89PNG\r\n\x1a\n") << n;
    }
    EXPECT_EQ(get1(TarvResType("PNGI"), 93), nullptr);
}

TEST_F(Res, AccessSuiteHandsOutThePluginsStrings) {
    auto basic = Entry<TarvSuite (*)()>("TarvViewQuenbry", 1)();
    ASSERT_NE(basic, nullptr);
    auto acquire = TarvEntry<TarvBasicSuite::AcquireProc>(basic, TarvBasicSuite::kAcquire);
    auto release = TarvEntry<TarvBasicSuite::ReleaseProc>(basic, TarvBasicSuite::kRelease);
    TarvSuite suite = nullptr;
    EXPECT_NE(acquire(TarvAccessSuite::kName, 4, &suite), 0);
    EXPECT_EQ(suite, nullptr);
    ASSERT_EQ(acquire(TarvAccessSuite::kName, TarvAccessSuite::kVersion, &suite), 0);
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(os::AccessSuiteUsage().Held(), 1);

    auto ref =
        Entry<TarvViewRes::GetPluginRefProc>("TarvViewQuenbry", TarvViewRes::kGetPluginRef)();
    auto resources = TarvEntry<TarvAccessSuite::GetPluginResourcesProc>(
        suite, TarvAccessSuite::kGetPluginResources);
    TarvResMapRef map = nullptr;
    EXPECT_NE(resources(ref, &map), 0); // no bundle known yet
    EXPECT_EQ(map, nullptr);
    os::ResourceManager::Get().SetPluginBundle(SourceBundle());
    ASSERT_EQ(resources(ref, &map), 0);
    ASSERT_NE(map, nullptr);

    auto load = Entry<TarvViewUIRes::LoadStringByNameProc>("TarvViewUserInterface",
                                                           TarvViewUIRes::kLoadStringByName);
    TarvText t = text::NewText(u"before");
    load(map, "IDS_PDCryptHandlerName", t);
    EXPECT_EQ(Utf8(t), "Certificate Security");
    load(map, "IDS_NoSuchString", t);
    EXPECT_EQ(Utf8(t), "Certificate Security");
    load(nullptr, "IDS_ErrContextInit", t);
    EXPECT_EQ(Utf8(t), "Certificate Security");
    EXPECT_EQ(RaiseOf([&] { load(map, nullptr, t); }), kTarvResErrParameter);
    EXPECT_EQ(RaiseOf([&] { load(map, "IDS_Yes", nullptr); }), kTarvResErrParameter);
    EXPECT_EQ(RaiseOf([&] { load(reinterpret_cast<TarvResMapRef>(&t), "IDS_Yes", t); }),
              kTarvResErrHandle);
    load(map, "IDS_COUNTRY_CI", t);
    EXPECT_EQ(Utf8(t), "CI - Cote d'Ivoire");
    text::DestroyText(t);

    EXPECT_EQ(release(TarvAccessSuite::kName, TarvAccessSuite::kVersion), 0);
    EXPECT_NE(release(TarvAccessSuite::kName, TarvAccessSuite::kVersion), 0); // not held any more
    EXPECT_EQ(os::AccessSuiteUsage().Held(), 0);
    EXPECT_NE(acquire(nullptr, 3, &suite), 0);
}

TEST_F(Res, DialogManagerContextRoundTrips) {
    auto ref =
        Entry<TarvViewRes::GetPluginRefProc>("TarvViewQuenbry", TarvViewRes::kGetPluginRef)();
    auto get =
        Entry<TarvViewRes::GetResContextProc>("TarvViewQuenbry", TarvViewRes::kGetResContext);
    auto set =
        Entry<TarvViewRes::SetResContextProc>("TarvViewQuenbry", TarvViewRes::kSetResContext);
    TarvRtkResContext saved = nullptr;
    get(ref, &saved);
    ASSERT_NE(saved, nullptr);
    int16_t mine = 7;
    set(ref, &mine);
    TarvRtkResContext now = nullptr;
    get(ref, &now);
    EXPECT_EQ(now, &mine);
    set(ref, saved);
    get(ref, &now);
    EXPECT_EQ(now, saved);
    EXPECT_EQ(RaiseOf([&] { get(ref, nullptr); }), kTarvResErrParameter);
}

TEST_F(Res, ViewerIntegerPreferences) {
    auto pref = Entry<TarvViewPrefs::GetIntPrefProc>("TarvView", TarvViewPrefs::kGetIntPref);
    EXPECT_EQ(pref("WyPrivate", "uiStringFilter", 0), 0);
    EXPECT_EQ(pref("WyPrivate", "uiStringFilter", -3), -3);
    os::ViewerPrefs::Get().Set("WyPrivate", "uiStringFilter", 5);
    EXPECT_EQ(pref("WyPrivate", "uiStringFilter", 0), 5);
    EXPECT_EQ(pref("Other", "uiStringFilter", 0), 0);
    EXPECT_EQ(RaiseOf([&] { pref(nullptr, "k", 0); }), kTarvResErrParameter);
    Host::Reset(); // a new host starts without preferences
    EXPECT_EQ(Entry<TarvViewPrefs::GetIntPrefProc>("TarvView", TarvViewPrefs::kGetIntPref)(
                  "WyPrivate", "uiStringFilter", 0),
              0);
    Host::Get().PushFrame(nullptr, &ThrowRaise);
}

TEST(ResTables, OtherSuitesStillComeFromTheDialogManager) {
    Host::Reset();
    if (!os::HasEarlierBasicSuite()) GTEST_SKIP() << "this host has no dialog manager";
    auto basic = Entry<TarvSuite (*)()>("TarvViewQuenbry", 1)();
    auto acquire = TarvEntry<TarvBasicSuite::AcquireProc>(basic, TarvBasicSuite::kAcquire);
    auto release = TarvEntry<TarvBasicSuite::ReleaseProc>(basic, TarvBasicSuite::kRelease);
    TarvSuite dialog = nullptr;
    ASSERT_EQ(acquire(TarvSuiteName::kRtkDialog, 1, &dialog), 0);
    EXPECT_NE(dialog, nullptr);
    EXPECT_EQ(release(TarvSuiteName::kRtkDialog, 1), 0);
    TarvSuite none = nullptr;
    EXPECT_NE(acquire("No Such Suite", 1, &none), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(os::AccessSuiteUsage().acquired, 0u);
}

TEST(ResTables, EntriesAreInstalledWhereThePluginLooks) {
    Host& h = Host::Reset();
    // The access suite's procedure for resources is its eighth element.
    auto basic = TarvEntry<TarvSuite (*)()>(h.Find("TarvViewQuenbry")->Hft(), 1)();
    TarvSuite suite = nullptr;
    TarvEntry<TarvBasicSuite::AcquireProc>(basic, 0)(TarvAccessSuite::kName, 3, &suite);
    EXPECT_NE(suite[7], nullptr);
    EXPECT_EQ(TarvAccessSuite::kGetPluginResources * sizeof(TarvProc), 7 * sizeof(void*));
}

} // namespace

namespace {

TEST(ResMap, ReplacingKeepsHandlesAndMovesNames) {
    os::ResourceMap m(3, "x");
    TarvResHandle one = m.Add(kTarvResTypeString, 1, "IDS_A", "first");
    // Same name, new number: the resource is renumbered, its handle stays.
    EXPECT_EQ(m.Add(kTarvResTypeString, 2, "IDS_A", "second"), one);
    EXPECT_EQ(m.Find(kTarvResTypeString, 1), nullptr);
    EXPECT_EQ(m.Find(kTarvResTypeString, 2), one);
    EXPECT_STREQ(*one, "second");
    // Same number, a name that another resource has: the name moves to this number.
    TarvResHandle three = m.Add(kTarvResTypeString, 3, "IDS_C", "c");
    EXPECT_NE(three, one);
    EXPECT_EQ(m.Add(kTarvResTypeString, 3, "IDS_A", "moved"), three);
    EXPECT_EQ(m.FindNamed(kTarvResTypeString, "IDS_A"), three);
    EXPECT_EQ(m.FindNamed(kTarvResTypeString, "IDS_C"), nullptr);
    EXPECT_EQ(m.Find(kTarvResTypeString, 2), one); // kept, without a name
    EXPECT_EQ(m.Count(), 2u);
    EXPECT_EQ(*m.DataOf(three), "moved");
    EXPECT_EQ(m.DataOf(nullptr), nullptr);
}

} // namespace

namespace {

// A string table's entries become resources only when looked up: every lookup and replacement
// answers what the map answers with the same entries added one by one.
TEST(ResMap, AStringTableAnswersAsItsEntriesAddedOneByOne) {
    const std::string table = "1\tIDS_A\tfirst\n3\tIDS_C\tc\n5\tIDS_E\ta\\tb\n7\tIDS_G\tg\n";
    os::ResourceMap eager(3, "x"), lazy(4, "y");
    // A resource that was there before the table gives way to the table's entry.
    TarvResHandle before[] = {eager.Add(kTarvResTypeString, 5, "IDS_Old", "old"),
                              lazy.Add(kTarvResTypeString, 5, "IDS_Old", "old")};
    for (const auto& e : os::ParseStringTable(table).entries)
        eager.Add(kTarvResTypeString, e.number, e.name, e.text);
    lazy.AddStringTable(os::IndexStringTable(table));
    os::ResourceMap* maps[] = {&eager, &lazy};
    auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(lazy.Count(), eager.Count());
        for (int16_t n = 0; n < 9; ++n) {
            TarvResHandle a = eager.Find(kTarvResTypeString, n),
                          b = lazy.Find(kTarvResTypeString, n);
            ASSERT_EQ(a == nullptr, b == nullptr) << n;
            if (a) {
                EXPECT_STREQ(*a, *b) << n;
            }
        }
        for (const char* name : {"IDS_A", "IDS_C", "IDS_E", "IDS_G", "IDS_Old", "IDS_New"}) {
            TarvResHandle a = eager.FindNamed(kTarvResTypeString, name),
                          b = lazy.FindNamed(kTarvResTypeString, name);
            ASSERT_EQ(a == nullptr, b == nullptr) << name;
            if (a) {
                EXPECT_STREQ(*a, *b) << name;
            }
        }
    };
    EXPECT_EQ(lazy.Find(kTarvResTypeString, 5), before[1]); // replaced in place
    EXPECT_STREQ(*before[1], "a\tb");
    same("as added");
    for (auto* m : maps)
        m->Add(kTarvResTypeString, 2, "IDS_G", "renumbered");
    same("a name of the table at a new number");
    for (auto* m : maps)
        m->Add(kTarvResTypeString, 3, "IDS_New", "replaced");
    same("a number of the table under a new name");
    for (auto* m : maps)
        m->Add(kTarvResTypeString, 8, "IDS_A", "moved");
    same("a name of the table never looked up");
}

TEST(ResErrorStrings, KnownCodesAreWrittenAndCut) {
    Host::Reset();
    auto text = Entry<TarvSupportErrors::GetErrorStringProc>("TarvSupport",
                                                             TarvSupportErrors::kGetErrorString);
    char buf[512] = {};
    EXPECT_EQ(text(kTarvResErrHandle, buf, sizeof buf), buf);
    EXPECT_STREQ(buf, "The resource map or handle is not known.");
    char small[8];
    std::memset(small, 'x', sizeof small);
    text(kTarvResErrHandle, small, sizeof small);
    EXPECT_STREQ(small, "The res");
    char untouched[4] = {'a', 0, 0, 0};
    text(0x12345678, untouched, sizeof untouched);
    EXPECT_STREQ(untouched, "a");
    EXPECT_EQ(text(kTarvResErrHandle, nullptr, 10), nullptr);
}

} // namespace

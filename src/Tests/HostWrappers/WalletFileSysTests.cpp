// The wallet file system: folders from HOME, links and the application folder, the listing's
// name and size filters, link file syntax, and writes that replace a wallet whole or not at
// all, even when the writer is killed.
#include "WalletHomeTestSupport.h"
#include "CHxFile.h"
#include "WalletFileSys.h"

#include <ArcotCrypto/ArcotWallet.h>
#include <HxUtil/Text.h>
#include <osutil/AtomicFile.h>

#include <TarvFileHFT.h>
#include <TestHost.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using tarv::host::Host;
namespace fs = std::filesystem;

class WalletFileSys : public filetest::WalletHomeTest {
protected:
    static ArcotCrypto::IWalletFileSys& Sys() { return *CWalletFileSys::Instance(); }
    std::string Ids() const { return home + "/.arcot/ids"; }
    void Put(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static std::set<std::string> Names(const std::string& folder) {
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }
    // Makes a file entry raise code, or, when off, run again.
    static void Fail(unsigned entry, bool on, uint32_t code) {
        auto& failure = Host::Get().Find("TarvSupport")->State(entry).failCode;
        if (on)
            failure = code;
        else
            failure.reset();
    }
    // The file names the folder lists, as read through the wallet file system.
    static std::set<std::string> Listed(ArcotCrypto::IWalletFolder& folder) {
        std::set<std::string> names;
        for (std::unique_ptr<ArcotCrypto::IWalletFile> f(folder.FirstFile()); f;
             f.reset(folder.NextFile()))
            names.insert(fs::path(f->PathName().Text()).filename().string());
        return names;
    }
};

TEST_F(WalletFileSys, ListsOnlyWalletFilesOfASize) {
    Put(Ids() + "/my.wlt", "");
    Put(Ids() + "/my.Wlt", "1");
    Put(Ids() + "/my.aidx", "1");
    Put(Ids() + "/x.aid", "1");
    Put(Ids() + "/.aid", "1");
    Put(Ids() + "/a.AID", "1");
    Put(Ids() + "/b.WLT", "12");
    Put(Ids() + "/b.wlx", "path=/nowhere");
    Put(Ids() + "/big.aid", std::string(ArcotCrypto::kMaxWalletFileSize + 1, 'x'));
    Put(Ids() + "/max.aid", std::string(ArcotCrypto::kMaxWalletFileSize, 'x'));
    fs::create_directories(Ids() + "/folder.aid");
    std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
    ASSERT_TRUE(ids);
    EXPECT_EQ(Listed(*ids), (std::set<std::string>{"x.aid", "a.AID", "b.WLT", "max.aid"}));
    std::unique_ptr<ArcotCrypto::IWalletFile> file(ids->FirstFile());
    for (; file && fs::path(file->PathName().Text()).filename() != "b.WLT";
         file.reset(ids->NextFile()))
        ;
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Size(), 2u);
    std::unique_ptr<uint8_t[]> bytes(file->ReadContents());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes.get()), 2), "12");
    // Changed since it was listed: not read as if whole.
    Put(Ids() + "/b.WLT", "1");
    EXPECT_THROW(std::unique_ptr<uint8_t[]>(file->ReadContents()), asfileraise_error);
    // The wallets folder does not exist.
    EXPECT_FALSE(std::unique_ptr<ArcotCrypto::IWalletFolder>(Sys().WalletsFolder()));
}

TEST_F(WalletFileSys, WithoutHomeNoFolderAndNoHostCall) {
    unsetenv("HOME");
    const size_t before = Host::Get().Calls().size();
    EXPECT_FALSE(std::unique_ptr<ArcotCrypto::IWalletFolder>(Sys().IDsFolder()));
    EXPECT_FALSE(std::unique_ptr<ArcotCrypto::IWalletFolder>(Sys().WalletsFolder()));
    EXPECT_EQ(Host::Get().Calls().size(), before);
}

TEST_F(WalletFileSys, LinkFileSyntax) {
    struct Case {
        const char* name;
        std::string text;
        const char* path;
    };
    const Case cases[] = {
        {"key trimmed, comment skipped, one slash removed",
         "# path=/other\nPath =/Users/a/w/\n", "/Users/a/w"},
        {"semicolon comment", ";path=/x\n", ""},
        {"leading blank in the key", " path=/x\n", ""},
        {"blank after = stays", "path= /x\n", " /x"},
        {"trailing blanks and CR of the value", "PATH=/x \t\r\n", "/x"},
        {"a later line replaces an earlier one", "path=/a\npath=/b", "/b"},
        {"other keys ignored", "name=/a\nline without equals\n", ""},
        {"line starting with CR skipped", "\rpath=/a\n", ""},
        {"only one trailing slash", "path=/a//\n", "/a/"},
        {"past 4096 bytes not read", std::string(4096, '\n') + "path=/late\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(ArcotCrypto::LinkFilePath(c.text.data(),
                                                        static_cast<uint32_t>(c.text.size()))
                                  .c_str()),
                  c.path);
    }
}

TEST_F(WalletFileSys, LinkFilesNameFoldersOnly) {
    fs::create_directories(root + "/linked");
    Put(root + "/plain", "x");
    Put(Ids() + "/a.wlx", "path=" + root + "/linked/\n");
    Put(Ids() + "/b.WLX", "path=" + root + "/plain\n");
    Put(Ids() + "/c.wlx", "path=" + root + "/nothing\n");
    Put(Ids() + "/d.wlx", "");
    Put(Ids() + "/e.txt", "path=" + root + "/linked\n");
    Put(Ids() + "/f.wlx", "path=" + Ids() + "\n"); // the folder itself
    fs::create_directories(Ids() + "/real");        // real subfolders are not listed
    std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
    ASSERT_TRUE(ids);
    std::vector<std::string> found;
    for (std::unique_ptr<ArcotCrypto::IWalletFolder> f(ids->FirstSubfolder()); f;
         f.reset(ids->NextSubfolder()))
        found.push_back(f->PathName().Text());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{Ids(), root + "/linked"}));
    // The same folder through HOME and through a link; another implementation never equals.
    std::unique_ptr<ArcotCrypto::IWalletFolder> again(
        Sys().FolderFromPath(HxUtil::CText((home + "/.arcot/../.arcot/ids").c_str())));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->PathName().Equals(ids->PathName()));
    struct Other : ArcotCrypto::IWalletPathName {
        const char* Text() const override { return ""; }
        bool Equals(const IWalletPathName&) const override { return true; }
    } other;
    EXPECT_FALSE(ids->PathName().Equals(other));
    EXPECT_FALSE(std::unique_ptr<ArcotCrypto::IWalletFolder>(Sys().FolderFromPath(HxUtil::CText(""))));
    EXPECT_FALSE(std::unique_ptr<ArcotCrypto::IWalletFolder>(
        Sys().FolderFromPath(HxUtil::CText((root + "/plain").c_str()))));
}

TEST_F(WalletFileSys, WritesReplaceWholeWithMode0600) {
    std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
    ASSERT_TRUE(ids);
    const std::string path = Ids() + "/w.aid";
    ASSERT_TRUE(ids->WriteFile("w.aid", "first version", 13));
    EXPECT_EQ(Read(path), "first version");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A rewrite puts a new file in place of the old one, and a wallet the user left readable
    // to others is 0600 from then on.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    const ino_t first = st.st_ino;
    ASSERT_TRUE(ids->WriteFile("w.aid", "2nd", 3));
    EXPECT_EQ(Read(path), "2nd");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(st.st_ino, first);
    // A write that stops short or raises keeps the old file byte for byte and leaves nothing
    // beside; a name that had no file is left without one.
    struct Fault {
        const char* what;
        void (*set)(bool on);
    };
    const Fault faults[] = {
        {"short write", [](bool on) { Host::Get().ShortenWrites(on); }},
        {"write raises", [](bool on) { Fail(TarvFiles::kWrite, on, kTarvFileErrDiskFull); }},
        {"open raises", [](bool on) { Fail(TarvFiles::kOpen, on, kTarvFileErrTooMany); }},
    };
    // Also where the temporary file has a name in the folder from the start.
    for (bool unnamed : {true, false})
        for (const Fault& fault : faults) {
            for (const char* name : {"w.aid", "new.aid"}) {
                SCOPED_TRACE(std::string(fault.what) + ", " + name +
                             (unnamed ? "" : ", named temporary"));
                osutil::SetUnnamedTemporaries(unnamed);
                fault.set(true);
                bool saved = true;
                try {
                    saved = ids->WriteFile(name, "a longer third version", 22);
                } catch (const HxUtil::CErr&) {
                    saved = false;
                }
                fault.set(false);
                osutil::SetUnnamedTemporaries(true);
                EXPECT_FALSE(saved);
                EXPECT_EQ(Read(path), "2nd");
                EXPECT_EQ(Names(Ids()), std::set<std::string>{"w.aid"});
                EXPECT_EQ(Listed(*ids), std::set<std::string>{"w.aid"});
            }
        }
    // Names that make no path, and deletes.
    EXPECT_FALSE(ids->WriteFile("a/b.aid", "x", 1));
    EXPECT_FALSE(ids->WriteFile("..", "x", 1));
    EXPECT_TRUE(ids->DeleteFile("missing.aid"));
    EXPECT_TRUE(ids->DeleteFile("w.aid"));
    EXPECT_FALSE(fs::exists(path));
}

// A save into a folder that went away raises the host's code for the system's reason.
TEST_F(WalletFileSys, ASaveIntoAFolderGoneRaisesNotFound) {
    const struct {
        const char* what;
        void (*spoil)(const std::string& folder);
    } cases[] = {
        {"removed", [](const std::string& folder) { fs::remove_all(folder); }},
        {"replaced by a file",
         [](const std::string& folder) {
             fs::remove_all(folder);
             std::ofstream(folder) << "not a folder";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::create_directories(Ids());
        std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
        ASSERT_TRUE(ids);
        c.spoil(Ids());
        uint32_t code = 0;
        try {
            ids->WriteFile("w.aid", "x", 1);
        } catch (const asfileraise_error& e) {
            code = e.Code();
        }
        EXPECT_EQ(code, static_cast<uint32_t>(kTarvFileErrNotFound));
        fs::remove_all(Ids());
    }
}

TEST_F(WalletFileSys, TheApplicationFolderIsMadeWithMode0700) {
    EXPECT_FALSE(std::unique_ptr<ArcotCrypto::IWalletFolder>(Sys().ArcotIDsFolder(false)));
    std::unique_ptr<ArcotCrypto::IWalletFolder> made(Sys().ArcotIDsFolder(true));
    ASSERT_TRUE(made);
    const std::string path = made->PathName().Text();
    EXPECT_EQ(fs::path(path).filename(), "ArcotIDs");
    EXPECT_EQ(path.rfind(root, 0), 0u); // under the profile
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(std::unique_ptr<ArcotCrypto::IWalletFolder>(Sys().ArcotIDsFolder(false)));
}

// A writer saving the wallet over and over is killed at many moments: the file is always one
// whole version, and the next save leaves nothing beside it.
TEST_F(WalletFileSys, AKilledWriterLeavesTheOldOrTheNewFile) {
    constexpr size_t kSize = 256 * 1024;
    auto version = [&](int n) { return std::string(kSize, char('a' + n % 26)); };
    const std::string path = Ids() + "/k.aid";
    {
        std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
        ASSERT_TRUE(ids->WriteFile("k.aid", version(0).data(), kSize));
    }
    srand(static_cast<unsigned>(getpid()));
    int later = 0;
    for (int round = 0; round < 8; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
            for (int n = 1; n < 1000000; ++n)
                ids->WriteFile("k.aid", version(n).data(), kSize);
            _exit(0);
        }
        struct stat before {};
        stat(path.c_str(), &before);
        for (int waited = 0; waited < 1000; ++waited) {
            struct stat now {};
            if (stat(path.c_str(), &now) == 0 && now.st_ino != before.st_ino) break;
            usleep(5000);
        }
        usleep(static_cast<useconds_t>(rand() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        const std::string now = Read(path);
        ASSERT_EQ(now.size(), kSize) << "round " << round;
        EXPECT_EQ(now, std::string(kSize, now[0]));
        later += now[0] != 'a';
        std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
        ASSERT_TRUE(ids->WriteFile("k.aid", now.data(), kSize));
        EXPECT_EQ(Names(Ids()), std::set<std::string>{"k.aid"}) << "round " << round;
    }
    EXPECT_GT(later, 0);
}

// A writer making new wallets, one after the other, is killed at many moments: every wallet
// file there is whole (a first save leaves no file or the whole one, never an empty one).
TEST_F(WalletFileSys, AKilledFirstSaveLeavesNoFileOrTheWholeOne) {
    constexpr size_t kSize = 256 * 1024;
    const std::string wallet(kSize, 'w');
    srand(static_cast<unsigned>(getpid()));
    for (int round = 0; round < 8; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::unique_ptr<ArcotCrypto::IWalletFolder> ids(Sys().IDsFolder());
            for (int n = 0; n < 1000000; ++n)
                ids->WriteFile(("r" + std::to_string(round) + "-" + std::to_string(n) + ".aid").c_str(),
                               wallet.data(), kSize);
            _exit(0);
        }
        usleep(static_cast<useconds_t>(20000 + rand() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    size_t wallets = 0;
    for (const std::string& name : Names(Ids())) {
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".aid") != 0) continue;
        ++wallets;
        EXPECT_EQ(Read(Ids() + "/" + name), wallet) << name;
    }
    EXPECT_GT(wallets, 0u);
}

// A wallet without a file gets its derived name in the application folder; saved again it
// is rewritten in place, not written a second time under that name.
TEST_F(WalletFileSys, AWalletIsSavedOnceAndThenInPlace) {
    ArcotCrypto::SetWalletFileSysAccessor(&CWalletFileSys::Instance);
    ArcotCrypto::ArcotWallet wallet;
    // A first save that fails reports it and leaves no file and no path.
    Host::Get().ShortenWrites(true);
    EXPECT_FALSE(wallet.SaveToFile(HxUtil::CMemBlob("first", 5), "name"));
    Host::Get().ShortenWrites(false);
    EXPECT_TRUE(HxUtil::IsEmpty(wallet.GetFilePath()));
    {
        std::unique_ptr<ArcotCrypto::IWalletFolder> folder(Sys().ArcotIDsFolder(false));
        if (folder) {
            EXPECT_EQ(Names(folder->PathName().Text()), std::set<std::string>{});
        }
    }
    ASSERT_TRUE(wallet.SaveToFile(HxUtil::CMemBlob("first", 5), "name"));
    const std::string path = std::string(HxUtil::ToString(wallet.GetFilePath()).c_str());
    EXPECT_EQ(fs::path(path).filename(), "name.aid");
    EXPECT_EQ(fs::path(path).parent_path().filename(), "ArcotIDs");
    EXPECT_EQ(Read(path), "first");
    ASSERT_TRUE(wallet.SaveToFile(HxUtil::CMemBlob("second", 6), ""));
    EXPECT_EQ(std::string(HxUtil::ToString(wallet.GetFilePath()).c_str()), path);
    EXPECT_EQ(Read(path), "second");
    EXPECT_EQ(Names(fs::path(path).parent_path().string()), std::set<std::string>{"name.aid"});
    // A failed write keeps the old file and leaves the wallet without a path.
    Host::Get().ShortenWrites(true);
    EXPECT_FALSE(wallet.SaveToFile(HxUtil::CMemBlob("third!", 6), ""));
    Host::Get().ShortenWrites(false);
    EXPECT_EQ(Read(path), "second");
    EXPECT_TRUE(HxUtil::IsEmpty(wallet.GetFilePath()));
    // A stored path in another folder; then deleted.
    wallet.SetFilePath(HxUtil::CText((Ids() + "/mine.wlt").c_str()));
    ASSERT_TRUE(wallet.SaveToFile(HxUtil::CMemBlob("here", 4), ""));
    EXPECT_EQ(Read(Ids() + "/mine.wlt"), "here");
    wallet.Impl().DeleteFile();
    EXPECT_FALSE(fs::exists(Ids() + "/mine.wlt"));
    ArcotCrypto::SetWalletFileSysAccessor(nullptr);
}

} // namespace

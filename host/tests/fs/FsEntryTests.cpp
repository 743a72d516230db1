// The file, path, stream and folder entries of "TarvSupport", the standard folders of
// "TarvView" and "TarvViewUserInterface", and the file-system records.
#include "PdfTestSupport.h"
#include "ScopedEnv.h"

#include "fs/FileSystem.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvFileHFT.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>

using namespace tarv::testing::pdf;
namespace F = TarvFiles;
namespace SF = TarvStandardFolder;

namespace {

class FsEntries : public HostTest {
protected:
    void TearDown() override {
        frame.reset();
        EXPECT_EQ(tarv::host::fs::LiveStreams(), 0u);
        EXPECT_EQ(tarv::host::fs::LiveIterations(), 0u);
    }
    TarvPath Make(const char* kind, const void* data, const void* extra = nullptr) {
        return Entry<F::MakePathProc>("TarvSupport", F::kMakePath)(nullptr, Atom(kind), data,
                                                                   extra);
    }
    std::string PathText(TarvPath p) { return tarv::host::fs::PathRec(p).path; }
    void Release(TarvPath p) {
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
    }
    int32_t Open(TarvPath p, int32_t mode, TarvFile* f) {
        return Entry<F::OpenProc>("TarvSupport", F::kOpen)(nullptr, p, mode, f);
    }

    TempDir tmp;
};

TEST_F(FsEntries, PathKindsNamesAndParents) {
    std::string dir = tmp.Path().string();
    TarvPath folder = Make("DIPath", dir.c_str());
    ASSERT_TRUE(folder);
    // Item names are one component: "..", "a/b" and "" make no path; "report..pdf" is a name.
    for (const char* bad : {"..", ".", "a/b", ""})
        EXPECT_FALSE(Make("FolderPathName", folder, bad)) << bad;
    TarvPath item = Make("FolderPathName", folder, "report..pdf");
    EXPECT_EQ(PathText(item), dir + "/report..pdf");
    EXPECT_FALSE(Make("DIPath", "relative/x"));
    EXPECT_FALSE(Make("Cstring", ""));
    EXPECT_FALSE(Make("NoSuchKind", "/x"));
    TarvPath rel = Make("Cstring", "a/./b/../c.pdf");
    EXPECT_EQ(PathText(rel), tarv::host::fs::Normalise("a/c.pdf"));

    char name[16];
    EXPECT_EQ(Entry<F::GetNameProc>("TarvSupport", F::kGetName)(nullptr, item, name, sizeof name),
              0);
    EXPECT_STREQ(name, "report..pdf");
    EXPECT_EQ(Entry<F::GetNameProc>("TarvSupport", F::kGetName)(nullptr, item, name, 5),
              kTarvFileErrBadName);
    TarvPath parent = Entry<F::ParentProc>("TarvSupport", F::kParent)(nullptr, item);
    EXPECT_EQ(PathText(parent), dir);
    TarvPath root = Make("DIPath", "/");
    EXPECT_FALSE(Entry<F::ParentProc>("TarvSupport", F::kParent)(nullptr, root));

    // Splitting names, as the plug-in's extension list asks.
    auto split = Entry<SF::SplitNameProc>("TarvView", SF::kSplitName);
    char *base = nullptr, *ext = nullptr;
    EXPECT_EQ(split(nullptr, item, 0, nullptr, &base, &ext), 2);
    EXPECT_STREQ(base, "report.");
    EXPECT_STREQ(ext, "pdf");
    Entry<TarvSupport::FreeProc>("TarvSupport", TarvSupport::kFree)(base);
    Entry<TarvSupport::FreeProc>("TarvSupport", TarvSupport::kFree)(ext);
    TarvPath plain = Make("FolderPathName", folder, ".hidden");
    EXPECT_EQ(split(nullptr, plain, 0, nullptr, &base, &ext), 1);
    EXPECT_FALSE(ext);
    Entry<TarvSupport::FreeProc>("TarvSupport", TarvSupport::kFree)(base);
    TarvText text = tarv::host::text::NewText();
    EXPECT_EQ(Entry<SF::SplitNameTextProc>("TarvView", SF::kSplitNameText)(nullptr, item, 0, 0,
                                                                           nullptr, text, &ext),
              2);
    EXPECT_EQ(tarv::host::text::ToUTF8(tarv::host::text::Units(text)), "report.");
    Entry<TarvSupport::FreeProc>("TarvSupport", TarvSupport::kFree)(ext);

    // Texts: display, device-independent (relative to a folder) and name.
    EXPECT_EQ(Entry<F::DIPathTextProc>("TarvSupport", F::kDIPathText)(nullptr, item, folder, text),
              0);
    EXPECT_EQ(tarv::host::text::ToUTF8(tarv::host::text::Units(text)), "report..pdf");
    tarv::host::text::SetUnits(text, tarv::host::text::FromUTF8(dir + "/caf\xC3\xA9.pdf"));
    TarvPath fromText = Make("DIPathWithHxText", text);
    EXPECT_EQ(PathText(fromText), dir + "/caf\xC3\xA9.pdf");
    tarv::host::text::DestroyText(text);

    for (TarvPath p : {folder, item, rel, parent, root, plain, fromText})
        Release(p);
    EXPECT_EQ(tarv::host::fs::LivePaths(), 0u);
    EXPECT_EQ(RaisedBy([&] { Release(item); }), kTarvErrFileParameter);
}

TEST_F(FsEntries, FilesOpenReadWriteSeekAndLength) {
    std::string path = tmp / "data.bin";
    TarvPath p = Make("Cstring", path.c_str());
    TarvFile f = nullptr;
    EXPECT_EQ(Open(p, kTarvFileRead, &f), kTarvFileErrNotFound);
    EXPECT_FALSE(f);
    ASSERT_EQ(Open(p, kTarvFileWrite | kTarvFileCreate, &f), 0);
    struct stat st;
    EXPECT_NE(stat(path.c_str(), &st), 0); // written beside, made at the close
    auto write = Entry<F::WriteProc>("TarvSupport", F::kWrite);
    EXPECT_EQ(write(f, "hello world", 11), 11);
    EXPECT_EQ(Entry<F::GetLengthProc>("TarvSupport", F::kGetLength)(f), 11);
    Entry<F::SetLengthProc>("TarvSupport", F::kSetLength)(f, 5);
    EXPECT_EQ(Entry<F::GetLengthProc>("TarvSupport", F::kGetLength)(f), 5);
    EXPECT_EQ(RaisedBy([&] { Entry<F::SeekProc>("TarvSupport", F::kSeek)(f, 6); }),
              static_cast<uint32_t>(kTarvFileErrPosition));
    char buf[16] = {};
    EXPECT_EQ(RaisedBy([&] { Entry<F::ReadProc>("TarvSupport", F::kRead)(f, buf, 5); }),
              static_cast<uint32_t>(kTarvFileErrBadFile)); // opened without read
    TarvPath back = Entry<F::FilePathProc>("TarvSupport", F::kFilePath)(f);
    EXPECT_EQ(PathText(back), path);
    EXPECT_EQ(Entry<F::FileFileSysProc>("TarvSupport", F::kFileFileSys)(f),
              tarv::host::fs::DiskFileSys());
    EXPECT_EQ(Entry<F::CloseProc>("TarvSupport", F::kClose)(f), 0);
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // A new file gets the bits any program's new file gets: 0666 less the umask.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

    ASSERT_EQ(Open(p, kTarvFileRead, &f), 0);
    Entry<F::SeekProc>("TarvSupport", F::kSeek)(f, 5); // the end itself is a position
    EXPECT_EQ(Entry<F::ReadProc>("TarvSupport", F::kRead)(f, buf, 16), 0);
    Entry<F::SeekProc>("TarvSupport", F::kSeek)(f, 1);
    EXPECT_EQ(Entry<F::ReadProc>("TarvSupport", F::kRead)(f, buf, 16), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
    // A read stream starts at the file's beginning whatever the position.
    TarvStream s = Entry<F::OpenFileStreamProc>("TarvSupport", F::kOpenFileStream)(f, 8194);
    EXPECT_EQ(Entry<F::StreamReadProc>("TarvSupport", F::kStreamRead)(s, buf, 2, 8),
              2); // whole items
    EXPECT_EQ(std::string(buf, 4), "hell");
    Entry<F::StreamCloseProc>("TarvSupport", F::kStreamClose)(s);
    // Mode bits: each call answers the bits before it and changes only those under the mask.
    auto setMode = Entry<F::SetModeProc>("TarvSupport", F::kSetMode);
    EXPECT_EQ(setMode(f, 0x1000, 0x1000), 0);
    EXPECT_EQ(setMode(f, 0x0003, 0x0001), 0x1000);
    EXPECT_EQ(setMode(f, 0, 0x1000), 0x1001);
    EXPECT_EQ(setMode(f, 0, 0), 0x0001);
    Entry<F::CloseProc>("TarvSupport", F::kClose)(f);
    EXPECT_EQ(RaisedBy([&] { Entry<F::CloseProc>("TarvSupport", F::kClose)(f); }),
              kTarvErrFileParameter);
    EXPECT_EQ(RaisedBy([&] { setMode(f, 0x1000, 0x1000); }), kTarvErrFileParameter);

    // Folders and pipes are not opened as files; a pipe does not block.
    TarvPath dir = Make("Cstring", tmp.Path().c_str());
    EXPECT_EQ(Open(dir, kTarvFileRead, &f), kTarvFileErrIsFolder);
    std::string fifo = tmp / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TarvPath fp = Make("Cstring", fifo.c_str());
    EXPECT_EQ(Open(fp, kTarvFileRead, &f), kTarvFileErrBadName);
    EXPECT_EQ(Entry<F::RemoveProc>("TarvSupport", F::kRemove)(nullptr, p), 0);
    EXPECT_EQ(Entry<F::RemoveProc>("TarvSupport", F::kRemove)(nullptr, p), kTarvFileErrNotFound);
    for (TarvPath x : {p, back, dir, fp})
        Release(x);
    EXPECT_EQ(tarv::host::fs::LiveFiles(), 0u);
}

TEST_F(FsEntries, MemoryAndProcedureStreams) {
    const char bytes[] = "0123456789";
    TarvStream m = Entry<F::OpenMemStreamProc>("TarvSupport", F::kOpenMemStream)(bytes, 10);
    char buf[16];
    auto read = Entry<F::StreamReadProc>("TarvSupport", F::kStreamRead);
    EXPECT_EQ(read(m, buf, 4, 2), 2);
    EXPECT_EQ(read(m, buf, 4, 2), 0); // two bytes left: no whole item
    Entry<F::StreamCloseProc>("TarvSupport", F::kStreamClose)(m);

    struct State {
        int left = 3;
        bool released = false;
    } state;
    TarvProcStreamRec rec{sizeof(TarvProcStreamRec),
                          [](void* b, int32_t, void* s) -> int32_t {
                              auto* st = static_cast<State*>(s);
                              if (st->left-- <= 0) return 0;
                              std::memcpy(b, "ab", 2);
                              return 2;
                          },
                          [](void* s) { static_cast<State*>(s)->released = true; },
                          nullptr,
                          nullptr,
                          1024};
    TarvStream ps = Entry<F::ProcStreamProc>("TarvSupport", F::kProcStream)(&rec, &state);
    EXPECT_EQ(read(ps, buf, 1, 16), 6);
    EXPECT_EQ(std::string(buf, 6), "ababab");
    Entry<F::StreamCloseProc>("TarvSupport", F::kStreamClose)(ps);
    EXPECT_TRUE(state.released);
}

TEST_F(FsEntries, FolderIterationPropertiesAndForms) {
    std::filesystem::create_directory(tmp.Path() / "sub");
    WriteFile(tmp / "b.txt", "bb");
    WriteFile(tmp / "a.pdf", "a");
    TarvPath dir = Make("Cstring", tmp.Path().c_str());
    TarvItemProps props{};
    props.size = sizeof props;
    TarvPath item = nullptr;
    TarvFolderIter it =
        Entry<F::FolderFirstProc>("TarvSupport", F::kFolderFirst)(nullptr, dir, &props, &item);
    std::vector<std::pair<std::string, int>> seen;
    while (it && item) {
        seen.emplace_back(tarv::host::fs::NameOf(PathText(item)), props.type);
        EXPECT_TRUE(props.exists);
        Release(item);
        if (!Entry<F::FolderNextProc>("TarvSupport", F::kFolderNext)(nullptr, it, &props, &item))
            break;
    }
    EXPECT_FALSE(item);
    Entry<F::FolderEndProc>("TarvSupport", F::kFolderEnd)(nullptr, it);
    EXPECT_EQ(seen,
              (std::vector<std::pair<std::string, int>>{{"a.pdf", 0}, {"b.txt", 0}, {"sub", 1}}));
    TarvPath sub = Make("FolderPathName", dir, "sub");
    EXPECT_FALSE(
        Entry<F::FolderFirstProc>("TarvSupport", F::kFolderFirst)(nullptr, sub, &props, &item));

    TarvPath missing = Make("FolderPathName", dir, "none");
    props = TarvItemProps{};
    props.size = 8; // a record that carries only the first fields
    EXPECT_EQ(Entry<F::ItemPropsProc>("TarvSupport", F::kItemProps)(nullptr, missing, &props),
              kTarvFileErrNotFound);
    EXPECT_FALSE(props.exists);
    EXPECT_EQ(Entry<F::CreateFolderProc>("TarvSupport", F::kCreateFolder)(nullptr, missing, 0), 0);
    EXPECT_EQ(Entry<F::ItemPropsProc>("TarvSupport", F::kItemProps)(nullptr, missing, &props), 0);
    EXPECT_EQ(props.type, 1);

    // The POSIX form of a folder ends in "/" (callers append a file name to it).
    TarvPathForm form =
        Entry<F::PathFormProc>("TarvSupport", F::kPathForm)(nullptr, Atom("POSIXPath"), dir);
    EXPECT_EQ(std::string(Entry<F::PathFormTextProc>("TarvSupport", F::kPathFormText)(form)),
              tmp.Path().string() + "/");
    Entry<F::PathFormReleaseProc>("TarvSupport", F::kPathFormRelease)(form);
    EXPECT_FALSE(Entry<F::PathFormProc>("TarvSupport", F::kPathForm)(nullptr, Atom("Other"), dir));

    // A temporary path names a fresh empty file, here beside a sibling.
    TarvPath t = Entry<F::TempPathProc>("TarvSupport", F::kTempPath)(nullptr, missing);
    ASSERT_TRUE(t);
    EXPECT_EQ(tarv::host::fs::ParentOf(PathText(t)), tmp.Path().string());
    EXPECT_EQ(std::filesystem::file_size(PathText(t)), 0u);
    EXPECT_EQ(Entry<F::SetTypeCreatorProc>("TarvSupport",
                                           F::kSetTypeCreator)(nullptr, t, 0x51504620, 0x54565258),
              0);
    EXPECT_EQ(tarv::host::fs::TypeAndCreator(PathText(t))->second, 0x54565258u);
    for (TarvPath x : {dir, sub, missing, t})
        Release(x);
}

TEST_F(FsEntries, FileSystemsCompareAndName) {
    TarvFileSys disk = Entry<F::DefaultFileSysProc>("TarvSupport", F::kDefaultFileSys)();
    TarvFileSys alt = Entry<F::AltFileSysProc>("TarvSupport", F::kAltFileSys)();
    ASSERT_NE(disk, alt);
    EXPECT_EQ(disk->size, sizeof(TarvFileSysRec));
    EXPECT_EQ(disk->fileSysName(), Atom("TarvDiskFileSys"));
    EXPECT_EQ(alt->fileSysName(), Atom("TarvAltFileSys"));
    EXPECT_EQ(tarv::host::fs::EmbeddedFileSys()->fileSysName(), Atom("EWHFileSys"));
    WriteFile(tmp / "x.pdf", "x");
    std::string a = tmp / "x.pdf", b = tmp / "./x.pdf";
    TarvPath pa = Make("Cstring", a.c_str()), pb = Make("Cstring", b.c_str());
    std::filesystem::create_symlink(a, tmp / "link.pdf");
    std::string l = tmp / "link.pdf";
    TarvPath pl = Make("Cstring", l.c_str());
    TarvPath parent = Entry<F::ParentProc>("TarvSupport", F::kParent)(nullptr, pa);
    TarvPath other = Make("FolderPathName", parent, "y.pdf");
    EXPECT_GT(disk->comparePaths(0, pa, pb), 0);
    EXPECT_GT(disk->comparePaths(0, pa, pl), 0); // the same file through a link
    EXPECT_EQ(disk->comparePaths(0, pa, other), 0);
    for (TarvPath x : {pa, pb, pl, other, parent})
        Release(x);
}

TEST_F(FsEntries, StandardFoldersUnderTheProfileRoot) {
    std::string home = tmp / "profile";
    // Both come back as they were, also when a check below ends the test early.
    tarv::testing::ScopedEnv profile("TARVIX_HOME", home);
    tarv::testing::ScopedEnv config("XDG_CONFIG_HOME", home);
    auto folder = Entry<SF::FolderProc>("TarvView", SF::kFolder);
    TarvFileSys fs = nullptr;
    TarvPath p = nullptr;
    EXPECT_EQ(folder(0, SF::kSecurity, 0, &fs, &p), kTarvFileErrNotFound);
    EXPECT_FALSE(p);
    EXPECT_EQ(folder(0, SF::kSecurity, 1, &fs, &p), 0);
    EXPECT_EQ(PathText(p), home + "/User/Security");
    EXPECT_EQ(fs, tarv::host::fs::DiskFileSys());
    struct stat st;
    ASSERT_EQ(stat((home + "/User/Security").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    Release(p);
    EXPECT_EQ(folder(1, SF::kSecurityResources, 1, &fs, &p), 0);
    EXPECT_EQ(PathText(p), home + "/Application/Resources/Security");
    Release(p);
    // The installation's own folder, whose "Resource/CIDFont" holds the CJK fonts it installed.
    EXPECT_EQ(folder(1, SF::kRoot, 0, &fs, &p), 0);
    EXPECT_EQ(PathText(p), home + "/Application");
    Release(p);
    EXPECT_EQ(folder(2, SF::kSecurity, 1, &fs, &p), kTarvFileErrUnknownKind);
    EXPECT_EQ(folder(0, 99, 1, &fs, &p), kTarvFileErrUnknownKind);

    auto inFolder = Entry<SF::FileInFolderProc>("TarvView", SF::kFileInFolder);
    EXPECT_EQ(inFolder(0, SF::kSecurity, "SignatureLogo.pdf", &fs, &p), 0);
    EXPECT_EQ(PathText(p), home + "/User/Security/SignatureLogo.pdf");
    Release(p);
    EXPECT_EQ(inFolder(0, SF::kSecurity, "../escape", &fs, &p), kTarvFileErrBadName);
    EXPECT_EQ(inFolder(0, SF::kDocuments, "x", &fs, &p), kTarvFileErrNotFound);
    TarvText name = tarv::host::text::NewText(tarv::host::text::FromUTF8("addressbook.qvk"));
    EXPECT_EQ(
        Entry<TarvUserFile::FileInUserFolderProc>(
            "TarvViewUserInterface", TarvUserFile::kFileInUserFolder)(SF::kSecurity, name, &fs, &p),
        0);
    EXPECT_EQ(PathText(p), home + "/User/Security/addressbook.qvk");
    Release(p);
    tarv::host::text::DestroyText(name);

    unsetenv("TARVIX_HOME");
    EXPECT_EQ(tarv::host::fs::ProfileRoot(), home + "/tarvix");
}

} // namespace

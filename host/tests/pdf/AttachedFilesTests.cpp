// "CoreTool" 433 and 238 over a document's embedded files, checked with qpdf: files qpdf
// attached are read (entries whose name is not a plain file name, or whose stream does not
// decode, are left out), files written into the folder are saved into the document and given
// back byte-equal by qpdf, and a folder only read changes nothing.
#include "PdfTestSupport.h"
#include "ScopedProfile.h"

#include "fs/FileSystem.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvRizOreHFT.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace tarv::testing::pdf;
namespace P = TarvPDModel;
namespace F = TarvFiles;
namespace A = TarvAttachedFiles;

namespace {

class AttachedFiles : public HostTest {
protected:
    // A profile of the fixture's own, set while the test object lives.
    tarv::testing::TempDir profileFolder_;
    ScopedProfile profile_{profileFolder_.Path().string()};
    // The folder of the document's attached files (433), as a disk path.
    std::string Folder(TarvPDDoc pd, TarvFileSys* fs) {
        TarvPath base = nullptr;
        EXPECT_EQ(Entry<A::OpenProc>("CoreTool", A::kOpen)(pd, fs, &base), 0);
        char* platform = Entry<F::PlatformPathProc>("TarvSupport", F::kPlatformPath)(*fs, base);
        std::string folder = platform ? platform : "";
        tarv::host::Host::Get().Free(platform);
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(*fs, base);
        return folder;
    }
    std::set<std::string> Listed(const std::string& folder) {
        std::set<std::string> names;
        for (auto& e : std::filesystem::directory_iterator(folder))
            names.insert(e.path().filename().string());
        return names;
    }
    TempDir tmp;
};

TEST_F(AttachedFiles, ReadWrittenAndGivenBackByQpdf) {
    const std::string base = tmp / "base.pdf", in = tmp / "in.pdf", out = tmp / "out.pdf";
    WriteFile(tmp / "a.xml", "<A>1</A>");
    WriteFile(tmp / "b.bin", std::string("\x00\x01\xFF", 3));
    ASSERT_EQ(Shell("qpdf --empty " + base).status, 0);
    ASSERT_EQ(Shell("qpdf " + base + " --add-attachment " + (tmp / "a.xml") +
                    " --key=a.xml -- --add-attachment " + (tmp / "b.bin") +
                    " --key=evil --filename=../evil -- " + in)
                  .status,
              0);
    TarvPDDoc pd = OpenPD(in);
    TarvFileSys fs = nullptr;
    const std::string folder = Folder(pd, &fs);
    EXPECT_EQ(Listed(folder), (std::set<std::string>{"a.xml"})); // "../evil" is left out
    EXPECT_EQ(ReadFile(folder + "/a.xml"), "<A>1</A>");
    Entry<A::CloseProc>("CoreTool", A::kClose)(pd, fs);
    EXPECT_FALSE(Entry<P::GetFlagsProc>("PDModel", P::kGetFlags)(pd) & kTarvPDDocNeedsSave);

    Folder(pd, &fs);
    const std::string settings = "<?xml version=\"1.0\"?>\n<SecuritySettings/>\r\n\x01";
    WriteFile(folder + "/SecuritySettings.xml", settings);
    WriteFile(folder + "/a.xml", "<A>2</A>");
    Entry<A::CloseProc>("CoreTool", A::kClose)(pd, fs);
    EXPECT_TRUE(Entry<P::GetFlagsProc>("PDModel", P::kGetFlags)(pd) & kTarvPDDocNeedsSave);
    TarvPath p = PathOf(out);
    Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, kTarvPDSaveFull, p, nullptr,
                                                               nullptr, nullptr);
    Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
    Entry<P::CloseProc>("PDModel", P::kClose)(pd);

    auto check = Shell("qpdf --check " + out);
    EXPECT_EQ(check.status, 0) << check.out;
    auto list = Shell("qpdf --list-attachments " + out);
    EXPECT_NE(list.out.find("SecuritySettings.xml"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("a.xml"), std::string::npos) << list.out;
    EXPECT_EQ(Shell("qpdf --show-attachment=SecuritySettings.xml " + out).out, settings);
    EXPECT_EQ(Shell("qpdf --show-attachment=a.xml " + out).out, "<A>2</A>");
}

} // namespace

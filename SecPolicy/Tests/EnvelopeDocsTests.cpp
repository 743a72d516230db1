// The secure envelope's documents: a template copy cut short raises and leaves no temporary
// file, a whole copy opens with fresh identifiers, titles read with their line breaks made
// CRs and the protection of a document, and template folders of categories above 1.
#include "PolicyTestSupport.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "TestFiles.h"

#include "SecPolicy/SecureEnvelope.h"

#include <filesystem>

namespace fs = std::filesystem;
using tarv::testing::Shell;

namespace {

class EnvelopeDocs : public policytest::PolicyHost {
protected:
    void SetUp() override {
        PolicyHost::SetUp();
        setenv("TMPDIR", tmp_.Path().c_str(), 1);
    }
    void TearDown() override {
        tarv::host::Host::Get().ShortenWrites(false);
        unsetenv("TMPDIR");
        PolicyHost::TearDown();
    }
    std::string Make(const std::string& name, const std::string& pythonTitle, const std::string& extra = "") {
        const std::string out = dir_ / name;
        const std::string script = dir_ / "make.py";
        std::ofstream(script) << "import pikepdf\np = pikepdf.new(); p.add_blank_page()\n"
                              << (pythonTitle.empty() ? "" : "p.docinfo['/Title'] = " + pythonTitle + "\n")
                              << "p.save('" << out << "'" << extra << ")\n";
        EXPECT_EQ(Shell("/usr/bin/python3 " + script).status, 0);
        return out;
    }
    size_t TempFiles() const {
        size_t n = 0;
        for (auto& e : fs::directory_iterator(tmp_.Path()))
            if (e.path().filename().string().rfind("tarvix-", 0) == 0) ++n;
        return n;
    }
    static void Close(TarvPDDoc d) {
        HX_HOST_CALL("test", (HostEntry<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose)(d), 0));
    }
    tarv::testing::TempDir tmp_, dir_;
};

TEST_F(EnvelopeDocs, ACopyCutShortRaisesAndLeavesNothing) {
    const std::string source = Make("t.pdf", "'T'");
    CHxPathName path(source.c_str(), true);
    tarv::host::Host::Get().ShortenWrites(true);
    EXPECT_THROW(eEnvelope::OpenTemplateCopy(path, 10, nullptr), HxUtil::CErr);
    EXPECT_EQ(TempFiles(), 0u);
    tarv::host::Host::Get().ShortenWrites(false);
    CHxPathName copy;
    TarvPDDoc doc = eEnvelope::OpenTemplateCopy(path, 10, &copy);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(TempFiles(), 1u);
    EXPECT_EQ(HX_HOST_CALL("test", HostEntry<TarvPDModel::GetFlagsProc>(gPDModelHFT, TarvPDModel::kGetFlags)(doc)) & 10, 10u);
    Close(doc);
    eEnvelope::RemoveFile(copy);
    // Not a PDF: no document, quietly, and the copy goes.
    const std::string text = dir_ / "x.pdf";
    std::ofstream(text) << "no document here";
    EXPECT_EQ(eEnvelope::OpenTemplateCopy(CHxPathName(text.c_str(), true), 10, nullptr), nullptr);
    EXPECT_EQ(TempFiles(), 0u);
}

TEST_F(EnvelopeDocs, TitlesAndProtection) {
    const std::string plain = Make("plain.pdf", "'Line one\\r\\nLine two\\nthree'");
    const std::string locked =
        Make("locked.pdf", "'Locked'", ", encryption=pikepdf.Encryption(owner='o', user='', allow=pikepdf.Permissions(print_lowres=False, print_highres=False))");
    const std::string untitled = Make("none.pdf", "");
    bool isProtected = true;
    EXPECT_EQ(policytest::Utf8(eEnvelope::GetDocumentTitle(CHxPathName(plain.c_str(), true), &isProtected)),
              "Line one\rLine two\rthree");
    EXPECT_FALSE(isProtected);
    EXPECT_EQ(policytest::Utf8(eEnvelope::GetDocumentTitle(CHxPathName(locked.c_str(), true), &isProtected)), "Locked");
    EXPECT_TRUE(isProtected);
    EXPECT_TRUE(eEnvelope::GetDocumentTitle(CHxPathName(untitled.c_str(), true), nullptr).IsEmpty());
    const std::string missing = dir_ / "missing.pdf";
    isProtected = false;
    EXPECT_TRUE(eEnvelope::GetDocumentTitle(CHxPathName(missing.c_str(), true), &isProtected).IsEmpty());
    EXPECT_FALSE(isProtected);
}

TEST_F(EnvelopeDocs, CategoriesAboveOneCollectNothing) {
    const std::string folder = policytest::Profile() + "/User/Envelopes/Templates";
    fs::create_directories(folder);
    Make("a.pdf", "");
    fs::copy_file(dir_ / "a.pdf", folder + "/a.pdf");
    std::vector<CHxPathName> found;
    eEnvelope::CollectEnvelopeTemplates(2, found);
    EXPECT_TRUE(found.empty());
    eEnvelope::CollectEnvelopeTemplates(0, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].GetName(), "a.pdf");
    eEnvelope::CollectEnvelopeTemplates(1, found); // the application's folder is not there
    EXPECT_EQ(found.size(), 1u);
}

} // namespace

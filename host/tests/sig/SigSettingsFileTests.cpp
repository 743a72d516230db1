// The signature plug-in's entries for settings files: the certification check (a verdict of
// the document or its file first; status 2 only without any certification), the status of an
// imported file's certification, and certify-and-save refused without the default handler or
// when the save dialog is cancelled.
#include "PdfTestSupport.h"

#include "sig/HostServices.h"
#include "text/HostTexts.h"
#include "ui/script/ScriptedUser.h"

#include <TarvRizOreHFT.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace tarv::testing::pdf;
namespace sig = tarv::host::sig;
namespace ui = tarv::host::ui;
namespace C = TarvTelvorSettingsFile;

namespace {

const std::string kData =
    (std::filesystem::path(TARV_SOURCE_ROOT) / "RizOre" /
     "core" / "Tests" / "testdata")
        .string();

class SigSettingsFile : public HostTest {
protected:
    void TearDown() override {
        for (TarvPDDoc d : open) Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(d);
    }
    TarvPDDoc Doc(const std::string& name) {
        open.push_back(OpenPD(kData + "/" + name));
        return open.back();
    }
    static TarvBool32 Check(TarvPDDoc d, int32_t& status) {
        status = 1;
        return Entry<TarvTelvorCertification::CheckProc>("TelvorPrivHFT",
                                                         TarvTelvorCertification::kCheck)(d, &status);
    }
    std::vector<TarvPDDoc> open;
};

TEST_F(SigSettingsFile, TheCertificationCheckTellsAMissingCertificationFromAnUntrustedOne) {
    struct Case {
        const char* file;
        int verdict; // -1 none, 0 untrusted, 1 trusted
        bool byFile;
        TarvBool32 answer;
        int32_t status;
    } cases[] = {
        {"form.pdf", -1, false, 0, 2},    {"cert-p2.pdf", -1, false, 0, 1},
        {"cert-p2.pdf", 1, false, 1, 1},  {"cert-p2.pdf", 0, false, 0, 1},
        {"form.pdf", 1, false, 1, 1},     {"cert-p2.pdf", 1, true, 1, 1}, // the file's verdict last
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + std::to_string(k.verdict));
        TarvPDDoc d = Doc(k.file);
        if (k.verdict >= 0 && k.byFile) sig::SetCertificationValidForFile(kData + "/" + k.file, k.verdict);
        if (k.verdict >= 0 && !k.byFile) sig::SetCertificationValid(d, k.verdict == 1);
        int32_t status = 0;
        EXPECT_EQ(Check(d, status), k.answer);
        EXPECT_EQ(status, k.status);
    }
}

TEST_F(SigSettingsFile, TheStatusOfTheCertificationNamesItsImageAndText) {
    char icon[64] = {};
    TarvText text = tarv::host::text::NewText();
    auto status = Entry<C::CertificationStatusProc>("TelvorPrivHFT", C::kCertificationStatus);
    EXPECT_EQ(status(Doc("form.pdf"), icon, sizeof icon, text), 0);
    EXPECT_EQ(icon[0], 0);
    TarvPDDoc certified = Doc("cert-p2.pdf");
    EXPECT_NE(status(certified, icon, sizeof icon, text), 0);
    EXPECT_STREQ(icon, "A_SecurityUnknown_Sm_N.png");
    sig::SetCertificationValid(certified, true);
    EXPECT_NE(status(certified, icon, sizeof icon, text), 0);
    EXPECT_STREQ(icon, "A_SecurityValid_Sm_N.png");
    EXPECT_FALSE(tarv::host::text::Units(text).empty());
    tarv::host::text::DestroyText(text);
}

TEST_F(SigSettingsFile, CertifyAndSaveNeedsTheDefaultHandler) {
    ui::SetScript(ui::ParseScript("file \"save\"\n  cancel\n"));
    auto certify = Entry<C::CertifyAndSaveProc>("TelvorPrivHFT", C::kCertifyAndSave);
    EXPECT_EQ(certify(Doc("form.pdf")), 0);
    // Without the handler no save dialog is shown.
    EXPECT_TRUE(ui::FileDialogs().empty());
}

} // namespace

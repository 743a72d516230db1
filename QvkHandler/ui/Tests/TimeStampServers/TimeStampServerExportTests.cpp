// The time-stamp server list's export through the FDF export wizard under the scripted user:
// only the FDF choice is offered, and the FDF carries the servers (read back by fdf_qvk.py).
#include "PromptTestSupport.h"

#include "QvkHandler/TimeStampServerDlg.h"

#include <FDFExport/FDFExportWizard.h>
#include <QvkHandler/TSSCategoryHandler.h>
#include <QvkHandler/TimeStampServers.h>

#include "CUtil.h"
#include "FdfQvkLines.h"

#include <sstream>

using namespace prompttest;

namespace {

using sigtest::Quote;
using sigtest::RunResult;
using sigtest::Shell;

std::string Next(int times) {
    std::string s;
    for (int i = 0; i < times; ++i)
        s += "  press 'wzNX'\n";
    return s;
}

class TSSExport : public PromptTest {
protected:
    void SetUp() override {
        PromptTest::SetUp();
        ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
        CUtil::SetIdentity(1, CHxText("Tess Sender", TextEncoding::Viewer8Bit), false);
        CUtil::SetIdentity(3, CHxText("tess@example.org", TextEncoding::Viewer8Bit), false);
    }
    // The FDF's Qvk dictionary: one JSON line per Import item, then the rest.
    std::vector<std::string> Qvk(const std::string& path) { return FdfQvkLines(path); }

    std::string failures;
};

TEST_F(TSSExport, TheTimeStampServersExportAnFdfTheirListImportsBack) {
    std::vector<CHxCab> servers(2);
    const char* names[] = {"Alpha TSA", "Beta TSA"};
    const char* urls[] = {"http://a.tsa/", "http://b.tsa/"};
    for (int i = 0; i < 2; ++i) {
        servers[i].PutText("Name", CHxText(names[i], TextEncoding::Viewer8Bit).Text());
        servers[i].PutText("Server", CHxText(urls[i], TextEncoding::Viewer8Bit).Text());
    }
    QvkHandler::TSSExportClient client(servers);
    const std::string out = Path("tss.fdf");
    failures.clear();
    // Only the FDF choice: the destination group is short, bundle and certificate hidden.
    ui::SetScript(ui::ParseScript("dialog \"Export Time-Stamp Server Settings\"\n" + Next(4) +
                                  "file \"save\"\n  choose \"" + out + "\"\n"));
    RunFDFExportWizard(CUIContext(), client);
    EXPECT_EQ(failures, "");
    const std::vector<std::string> qvk = Qvk(out);
    ASSERT_EQ(qvk.size(), 1u);
    EXPECT_NE(qvk[0].find("\"V\": 262153"), std::string::npos) << qvk[0]; // 0x40009
    EXPECT_NE(qvk[0].find("\"R\": 131094"), std::string::npos) << qvk[0]; // 0x20016
    EXPECT_NE(qvk[0].find("qvkline:tsaConfig:"), std::string::npos) << qvk[0];
    EXPECT_NE(qvk[0].find("\"URL\": \"http://b.tsa/\""), std::string::npos) << qvk[0];
    ui::SetScript(ui::ParseScript("dialog \"Export Time-Stamp Server Settings\"\n  tick 'fCMS'\n"));
    RunFDFExportWizard(CUIContext(), client);
    EXPECT_NE(failures.find("is hidden"), std::string::npos) << failures;
}

// The bundle's start-up makes the list's Export this wizard.
TEST_F(TSSExport, TheListsExportIsTheWizard) {
    TSSCategoryServices().exportWizard = nullptr;
    QvkHandler::InstallTimeStampServerExport();
    ASSERT_TRUE(static_cast<bool>(TSSCategoryServices().exportWizard));
    QvkHandler::TSSExportClient client({});
    ui::SetScript(ui::ParseScript("dialog \"Export Time-Stamp Server Settings\"\n  press 'wzCN'\n"));
    TSSCategoryServices().exportWizard(client);
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty()) << "the wizard was not shown";
    TSSCategoryServices().exportWizard = nullptr;
}

} // namespace

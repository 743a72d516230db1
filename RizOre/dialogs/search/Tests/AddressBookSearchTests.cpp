// The recipient search over the built-in address-book directory beside a sibling plug-in's
// directories: the book's directory, made the default, leads the list and is selected, and a
// search of all directories finds the book's contact beside the sibling's entry.
#include "State/LayerProfile.h"
#include "RecipientTestSupport.h"

#include "RizOreDialogs/SearchForRecipients.h"

#include "CSubPluginPrefs.h"
#include "HandlerRecords.h"
#include "HostAccess.h"
#include "HostTestDirectories.h"
#include "HostTestUser.h"
#include "RizOre/Directory/NzbDirectory.h"
#include "SecurityHandler.h"
#include "TableExport.h"
#include "ToolkitSuites.h"

#include <TarvUiAlert.h>

#include <algorithm>
#include <cstdio>

namespace {

namespace ui = tarv::host::ui;
using tarv::host::directories::TestDirectory;
using tarv::host::directories::TestDirectoryHandler;
using tarv::host::directories::TestEntry;
using ui::ItemRef;

using recipienttest::Shell;

std::string EncryptionCert(const std::string& dir, const std::string& name) {
    std::string file = name;
    std::replace(file.begin(), file.end(), ' ', '-');
    const std::string base = dir + "/" + file;
    Shell("openssl req -x509 -nodes -days 30 -subj '/CN=" + name +
          "' -newkey rsa:1024 -addext keyUsage=keyEncipherment"
          " -addext basicConstraints=CA:FALSE -keyout " + base + ".key -out " + base +
          ".pem && openssl x509 -in " + base + ".pem -outform DER -out " + base + ".der");
    return Shell("cat " + base + ".der");
}

class AddressBookSearch : public LayerProfileTest {
protected:
    void SetUp() override {
        StartLayer(nullptr);
        if (HasFatalFailure()) return;
        ResetToolkitSuites();
        ResetSecurityHandlerState();
        ASSERT_TRUE(ExportRizOreHFT());
        InstallNzbDirectory();
        ASSERT_TRUE(RegisterAddressBookHandler());
        ui::FailureHandler() = [this](const std::string& f) { failures += f + "\n"; };
        HostEntry<TarvUiAlert::StoreAnswerProc>(gTarvViewHFT, TarvUiAlert::kStoreAnswer)(
            "qvkline:NoSearchResults", 0);
    }
    void TearDown() override {
        ui::FailureHandler() = nullptr;
        sibling.reset();
        TearDownAddressBookHandler();
        ResetSecurityHandlerState();
        ResetToolkitSuites();
        LayerProfileTest::TearDown();
    }
    std::string failures;
    std::unique_ptr<TestDirectoryHandler> sibling;
};

TEST_F(AddressBookSearch, TheDefaultAddressBookLeadsAndASearchFindsItsContactBesideTheOthers) {
    const std::string der = EncryptionCert(Path(""), "Smith Book");
    {
        auto* book = dynamic_cast<CQvkAddressBook*>(GetRizOreGlobal()->GetAddressBook());
        ASSERT_NE(book, nullptr);
        const int32_t cert = book->AddCertificate(
            HxUtil::CMemBlob(der.data(), static_cast<uint32_t>(der.size())), 0x20, 1);
        ASSERT_GT(cert, 0);
        ASSERT_GT(book->AddContact(CHxText("Smith Book", TextEncoding::Viewer8Bit), {cert}), 0);
        GetRizOreGlobal()->ReleaseAddressBook();
    }
    TestDirectory dir;
    dir.id = "dir.s";
    dir.name = "Sibling";
    TestEntry e;
    e.fullName = "Smith Sib";
    e.email = "sib@x";
    e.certificates = {EncryptionCert(Path(""), "Smith Sib")};
    dir.entries = {e};
    sibling = std::make_unique<TestDirectoryHandler>(std::vector<TestDirectory>{dir});
    ASSERT_TRUE(sibling->Register());
    CRizOrePrefs().PutAtom("QvkHandler:DefDirectory", HostAtom("Orvane.Nzb.Nzb"));

    const std::string dirs = Path("dirs.txt"), rows = Path("rows.txt");
    ui::SetScript(ui::Script()
                      .Dialog("Search for Recipients")
                      .Untick(ItemRef::Code("AllB"))
                      .Dump(ItemRef::Code("DirL"), dirs)
                      .Tick(ItemRef::Code("AllB"))
                      .Type(ItemRef::Code("NamE"), "Smi")
                      .Press(ItemRef::Code("SrcB"))
                      .Dump(ItemRef::Code("RslL"), rows)
                      .Press(ItemRef::Cancel()));
    CDirectoryManager manager;
    std::vector<const DirectoryRecord*> found;
    SelectDirectories(manager, nullptr, nullptr, found);
    using It = HxUtil::CSTLIterator<const DirectoryRecord*,
                                    std::vector<const DirectoryRecord*>::iterator>;
    CHxCab fields, extra, requirements, chosen;
    fields.PutTextList({CHxText("fullName", TextEncoding::Viewer8Bit),
                        CHxText("certificates", TextEncoding::Viewer8Bit),
                        CHxText("email", TextEncoding::Viewer8Bit)});
    extra.PutText("certificates", CHxText("*", TextEncoding::Viewer8Bit).Text());
    requirements.PutBool("encryption", true);
    RunSearchForRecipientsDialog(nullptr, It(found.begin()), It(found.end()), fields, nullptr,
                                 true, extra, requirements, chosen);
    EXPECT_EQ(failures, "");
    const std::string listed = Shell("cat " + dirs);
    const std::string last = "\n0\tSibling\n";
    EXPECT_TRUE(listed.size() > last.size() &&
                listed.compare(listed.size() - last.size(), last.size(), last) == 0 &&
                std::count(listed.begin(), listed.end(), '\n') == 2)
        << "the book's directory leads: " << listed;
    const std::string results = Shell("cat " + rows);
    EXPECT_NE(results.find("Smith Book"), std::string::npos) << results;
    EXPECT_NE(results.find("0\tSmith Sib\tsib@x\n"), std::string::npos) << results;
}

} // namespace

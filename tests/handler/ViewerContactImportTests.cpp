// The certificate viewer's Trust tab over the user's address book, with the trusted-identity
// dialogs in place as the bundle has them: its "Add" imports through the single-contact dialog.
#include "TrustedTestSupport.h"

#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include <QvkHandler/ViewerTrustedIdentities.h>
#include <RizOre/Directory/NzbDirectory.h>

#include <gtest/gtest.h>

namespace {

using trustedtest::TrustedTest;

class ViewerContactImport : public TrustedTest {
protected:
    void SetUp() override {
        TrustedTest::SetUp();
        if (HasFatalFailure()) return;
        FillRecord();
    }
    void TearDown() override {
        SetViewerContactImport(nullptr);
        TrustedTest::TearDown();
    }
};

TEST_F(ViewerContactImport, TheViewersTrustTabImportsThroughTheSingleContactDialog) {
    WriteBook("");
    InstallViewerAddressBook();
    // As the bundle has it: the viewer's "Add" goes through the contact import.
    SetViewerContactImport(&NzbImportCertificateContact);
    IViewerTrustedIdentities* identities = ViewerTrustedIdentities();
    ASSERT_NE(identities, nullptr);
    const HxUtil::CMemBlob der = booktest::Blob(Der("root"));
    Script("dialog \"Import Contact Settings\"\n    press 2\n");
    EXPECT_FALSE(identities->ImportContact(der, 0x20));
    EXPECT_FALSE(identities->FindCertificate(der).has_value());
    Script("dialog \"Import Contact Settings\"\n    tick 'TrAn'\n    press 1\n"
           "dialog \"rtkImportLog\"\n    press 1\n");
    EXPECT_TRUE(identities->ImportContact(der, 0x20));
    ASSERT_TRUE(identities->FindCertificate(der).has_value());
    EXPECT_EQ(identities->FindCertificate(der)->trust, 0x60u);
    EXPECT_EQ(failures, "");
    SetViewerTrustedIdentities(nullptr);
}

} // namespace

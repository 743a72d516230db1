// The contact import of the address-book handler with these dialogs in place, called on its
// record as a sibling plug-in calls it: two contacts go through the choice of contacts and
// the import log into the book; one contact with one certificate through the single-contact
// dialog.
#include "TrustedTestSupport.h"

#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include "SubPluginsHooks.h"


#include <TarvSecurityHandler.h>

#include <gtest/gtest.h>

namespace {

namespace ui = tarv::host::ui;
using trustedtest::TrustedTest;

class ImportData : public TrustedTest {
protected:
    void SetUp() override {
        TrustedTest::SetUp();
        if (HasFatalFailure()) return;
        FillRecord();
    }
    // An FDF contacts cabinet: each person's name and certificates, all trusted as identities.
    CHxCab Contacts(const std::vector<std::pair<std::string, std::vector<std::string>>>& people) {
        CHxCab all;
        for (size_t i = 0; i < people.size(); ++i) {
            CHxCab c, certs;
            c.PutText("Contact", booktest::Text(people[i].first.c_str()).Text());
            for (size_t k = 0; k < people[i].second.size(); ++k)
                certs.PutBinary(static_cast<int32_t>(k), booktest::Blob(Der(people[i].second[k])));
            certs.EnsureCab();
            c.PutCab("Certs", certs.Handover());
            c.EnsureCab();
            all.PutCab(std::to_string(i).c_str(), c.Handover());
        }
        return all;
    }
    int32_t Import(CHxCab& data) {
        ImportDataRecord r{sizeof(ImportDataRecord), 1, data.Cab(), 1};
        return TarvCallbackProc<TarvHandlerImportDataProc>(rec.getReservedData)(
            reinterpret_cast<void*>(kTarvNoEngineMarker), &r, 1);
    }
    static std::string ContactNamed(const char* name) {
        trusted::BookHold hold;
        auto c = hold.book->FindContactByName(trusted::Text(name));
        return c ? Describe(c->GetID()) : "none";
    }
};

TEST_F(ImportData, TwoContactsAreChosenAndLoggedIntoTheBook) {
    WriteBook("");
    CHxCab data = Contacts({{"Ann", {"ann"}}, {"Bob", {"bob"}}});
    Script("dialog \"rtkChooseContacts\"\n    select 'conL' \"Bob\"\n    press 'remv'\n    press 1\n"
           "dialog \"rtkImportLog\"\n    press 1\n");
    EXPECT_EQ(Import(data), 1);
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    EXPECT_EQ(ContactNamed("Bob"), "none") << "removed in the dialog";
    EXPECT_NE(ContactNamed("Ann").find("contact Ann mail ann.able@example.org"), std::string::npos)
        << ContactNamed("Ann");
}

TEST_F(ImportData, OneContactWithOneCertificateGoesThroughTheSingleContactDialog) {
    WriteBook("");
    CHxCab data = Contacts({{"Sam", {"sam"}}});
    Script("dialog \"Import Contact Settings\"\n    tick 'TrCe'\n    press 1\n"
           "dialog \"rtkImportLog\"\n    press 1\n");
    EXPECT_EQ(Import(data), 1);
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    trusted::BookHold hold;
    auto cert = hold.book->FindCertificate(booktest::Blob(Der("sam")));
    ASSERT_NE(cert, nullptr);
    EXPECT_EQ(cert->GetTrust(), 0x22);
    // Cancelled, nothing is imported.
    CHxCab other = Contacts({{"Eve", {"eve"}}});
    Script("dialog \"Import Contact Settings\"\n    press 2\n");
    EXPECT_EQ(Import(other), 0);
    EXPECT_EQ(ContactNamed("Eve"), "none");
    EXPECT_EQ(failures, "");
}

} // namespace

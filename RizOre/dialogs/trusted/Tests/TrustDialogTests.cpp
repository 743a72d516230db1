// The single-certificate trust dialog and the choose-contacts dialog under the scripted user:
// the trust bits each box gives, the boxes a certificate allows, the policies, the warning
// before inherited trust is broken; the contacts kept, removed and shown.
#include "TrustedTestSupport.h"

#include "TrustedIdentities/TrustedIdentityDialogs.h"

#include <RizOre/State/CRizOreGlobal.h>

#include <gtest/gtest.h>

#include <regex>

namespace {

namespace ui = tarv::host::ui;
using trustedtest::TrustedTest;

// Most tests build a contact in memory, run the dialog on it and read the outcome from
// GetTrust(0), the trust of its first certificate. The dialog returns 1 for OK and 0 for cancel,
// unlike the contact editor, which answers 2.
class TrustDialog : public TrustedTest {
protected:
    // A self-signed certificate whose only key usage is keyEncipherment.
    std::string EnciphermentOnly() {
        // CA:FALSE matters as much as the key usage, because a CA certificate may be trusted for
        // certification. The section takes effect through -extensions ext in the command below.
        sigtest::WriteFile(Path("ke.cnf"), "[req]\ndistinguished_name = dn\n[dn]\n[ext]\n"
                                           "basicConstraints = CA:FALSE\nkeyUsage = keyEncipherment\n");
        auto r = sigtest::Shell("cd " + sigtest::Quote(Path("")) +
                                " && openssl req -x509 -newkey rsa:1024 -nodes -keyout ke.key"
                                " -subj /CN=Key\\ Only -days 9 -config ke.cnf -extensions ext"
                                " -outform DER -out ke.der 2>&1");
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and does not
        // compile in a function that returns a string.
        EXPECT_EQ(r.status, 0) << r.out;
        return sigtest::ReadFile(Path("ke.der"));
    }
    // Eight hex digits, the prefix and the terminator need 11 bytes, so 16 are enough for any
    // int32_t. Example: 96 gives 0x60.
    static std::string Hex(int32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%x", static_cast<unsigned>(v));
        return b;
    }
};

// TrAn gives 0x40, TrCe 0x02 and TrRS 0x1f80, each beside the identity bit 0x20: 0x20 + 0x02 +
// 0x1f80 is 0x1fa2. Unticking TrCe takes the bits below it along, so 0x36 falls to 0x20. A start
// of 0x02 without the identity bit ends as 0x0.
TEST_F(TrustDialog, TheBoxesGiveTheirBitsAndApplyKeepsWhatCertificationAllows) {
    struct Case {
        const char* cert;
        int32_t trust;
        std::string actions;
        const char* result;
    } cases[] = {
        {"ann", 0, "    tick 'TrAn'\n", "0x60"},
        {"ann", 0, "    tick 'TrAn'\n    untick 'TrAn'\n", "0x20"},
        {"ann", 0x02, "", "0x0"},
        {"ann", 0x36, "    untick 'TrCe'\n", "0x20"},
        {"ann", 0x20, "    tick 'TrCe'\n    tick 'TrRS'\n", "0x1fa2"},
        {"ann", 0x20, "    tick 'TrCe'\n    tick 'TrJS'\n    untick 'TrCe'\n", "0x20"},
    };
    for (const Case& c : cases) {
        // A new contact for every case, so that the trust written by one run is not the start of
        // the next.
        auto contact = ContactFromCertificate(booktest::Blob(Der(c.cert)), c.trust, {});
        Script("dialog \"rtkMultiPanelDlg\"\n" + c.actions + "    press 1\n");
        EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1180, true, true, false), 1);
        EXPECT_EQ(Hex(contact->GetTrust(0)), c.result) << c.actions;
        EXPECT_EQ(failures, "") << c.actions;
    }
}

// A box is off for one of two reasons. With the key-encipherment certificate TrCe itself is off,
// although the contact came with 0x36. With ann at 0x20 TrCe can be ticked but is not yet, so the
// three boxes that depend on it stay off.
TEST_F(TrustDialog, CertificationNeedsASigningOrCACertificate) {
    struct Case {
        std::string der;
        int32_t trust;
        const char* states;
    } cases[] = {
        {EnciphermentOnly(), 0x36,
         "TrAn=on TrSg=off TrCe=off TrDy=off TrJS=off TrRS=off"},
        {Der("canoku"), 0x22, "TrAn=on TrSg=off TrCe=on TrDy=on TrJS=on TrRS=on"},
        {Der("ann"), 0x20, "TrAn=on TrSg=off TrCe=on TrDy=off TrJS=off TrRS=off"},
    };
    for (const Case& c : cases) {
        auto contact = ContactFromCertificate(booktest::Blob(c.der), c.trust, {});
        Script("dialog \"rtkMultiPanelDlg\"\n    snapshot\n    press 1\n");
        EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1180, true, false, false), 1);
        EXPECT_EQ(States({"TrAn", "TrSg", "TrCe", "TrDy", "TrJS", "TrRS"}), c.states);
    }
    // What the key-encipherment certificate cannot be trusted for is not written back either.
    auto contact = ContactFromCertificate(booktest::Blob(cases[0].der), 0x36, {});
    // Without the details and attribute buttons their row is given up.
    Script("dialog \"rtkMultiPanelDlg\"\n    press 1\n");
    // The check is switched on for this one run and off again right after, so that later dialogs
    // are not run under it.
    ui::SetLayoutCheck(true);
    EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1180, false, false, false), 1);
    ui::SetLayoutCheck(false);
    // OK was pressed with no box touched, and still 0x36 became 0x20: the bits 0x16 belong to
    // certification, which this certificate does not allow.
    EXPECT_EQ(Hex(contact->GetTrust(0)), "0x20");
    EXPECT_EQ(failures, "");
}

// Ticking TrCe again enables the three boxes but does not bring back their ticks. The contact
// therefore goes from 0x36 to 0x22 and not back to 0x36.
TEST_F(TrustDialog, UncheckingCertifiedDocumentsDisablesTheThreeBelowIt) {
    auto contact = ContactFromCertificate(booktest::Blob(Der("ann")), 0x36, {});
    Script("dialog \"rtkMultiPanelDlg\"\n    snapshot\n    untick 'TrCe'\n    snapshot\n"
           "    tick 'TrCe'\n    snapshot\n    press 1\n");
    EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1180, true, true, false), 1);
    EXPECT_EQ(States({"TrDy", "TrJS", "TrRS"}), "TrDy=on TrJS=on TrRS=on") << "enabled, unchecked";
    // State counts snapshots back from the latest: 2 is the start, 1 is after the untick and 0 is
    // after the second tick. Joining the three answers checks them in one comparison.
    EXPECT_EQ(State("TrDy", 1) + State("TrJS", 1) + State("TrRS", 1), "offoffoff");
    EXPECT_EQ(State("TrDy", 2), "on");
    EXPECT_EQ(Hex(contact->GetTrust(0)), "0x22");
    EXPECT_EQ(failures, "");
}

// The policy fields can be typed into once TrAn is ticked on the other tab, so the script has to
// go there and come back. The snapshot is taken before that, while they are still disabled.
TEST_F(TrustDialog, ThePolicyTabOfARootTakesCommaSeparatedIdentifiers) {
    auto contact = ContactFromCertificate(booktest::Blob(Der("root")), 0, {});
    Script("dialog \"rtkMultiPanelDlg\"\n    tab 'Tabs' \"Policy restrictions\"\n    snapshot\n"
           "    tab 'Tabs' \"Trust\"\n    tick 'TrAn'\n    tab 'Tabs' \"Policy restrictions\"\n"
           "    type 'Plcy' \"1.2.3, 1.2.4\"\n    type 'ufnm' \"Two\"\n    press 1\n");
    EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1181, true, true, false), 1);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(States({"Plcy", "ufnm"}), "Plcy=off ufnm=off") << "not a trusted root yet";
    std::vector<HxUtil::CText> oids;
    // The list writes through to oids, so the vector has to outlive it, and the results are read
    // from the vector.
    PolicyList list(oids);
    contact->GetPolicies(0, list);
    // Asserted because the next lines index both elements. The typed text splits at the comma, and
    // the space after it is not part of the second identifier.
    ASSERT_EQ(oids.size(), 2u);
    EXPECT_EQ(ToUtf8(oids[0]), "1.2.3");
    EXPECT_EQ(ToUtf8(oids[1]), "1.2.4");
    EXPECT_EQ(ToUtf8(contact->GetPolicyName(0)), "Two");
    EXPECT_EQ(Hex(contact->GetTrust(0)), "0x60");
}

// The last argument turns the question on. Declining returns 0 before the trust dialog opens,
// which is why the script has no block for that dialog.
TEST_F(TrustDialog, BreakingInheritedTrustIsAskedFirstAndDecliningShowsNothing) {
    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    StartPKI();
    auto contact = ContactFromCertificate(booktest::Blob(Der("ann")), 0x20, {});
    // The chain is ann with the identity bit, then the intermediate with no trust of its own, up
    // to the root that the book trusts with 0x60.
    contact->AddCertificate(booktest::Blob(Der("int")), 0, {});
    Script("alert \"stops it from inheriting\"\n    press 2\n");
    EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1180, true, true, true), 0);
    EXPECT_EQ(failures, "");
    EXPECT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(Hex(contact->GetTrust(0)), "0x20");
    // Without a certificate carrying the identity bit nothing is asked.
    auto plain = ContactFromCertificate(booktest::Blob(Der("ann")), 0, {});
    Script("dialog \"rtkMultiPanelDlg\"\n    press 2\n");
    EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *plain, 1180, true, true, true), 0);
    // Still the one alert of the first run. The 0 returned here comes from press 2 in the dialog
    // itself, not from a declined question.
    EXPECT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(failures, "");
}

// Two runs on one contact: the first shows that both buttons are missing when the fourth argument
// is false, the second presses Attr and then cancels. Cancel undoes the trust boxes but not the
// stored attribute certificates.
TEST_F(TrustDialog, AttributeCertificatesAreStoredAtOnceWhateverTheEnd) {
    CRizOreGlobal* global = GetRizOreGlobal();
    ASSERT_NE(global, nullptr);
    auto contact = ContactFromCertificate(booktest::Blob(Der("ann")), 0x20, {});
    Script("dialog \"rtkMultiPanelDlg\"\n    snapshot\n    press 2\n");
    RunImportSingleContactDialog(CUIContext(), *contact, 1180, false, true, false);
    EXPECT_EQ(States({"More", "Attr"}), "More=gone Attr=gone");
    global->PutBool("RizOre:SetAttrCertsForNonCreds", true);
    // The chooser confirms an empty choice, as the handler's dialog does on OK.
    std::vector<std::string> holders;
    SetAttributeCertChooser([&](const CUIContext&, const HxCrypt::CCert& holder, CHxCab& record) {
        const HxUtil::CMemBlob der = holder.getEncoded();
        holders.emplace_back(reinterpret_cast<const char*>(der.Data()), der.Size());
        CHxCab used;
        // An empty choice still needs a real cabinet to hand over; EnsureCab creates it when
        // nothing was put in.
        used.EnsureCab();
        record.PutCab("SelectedAttributeCerts", used.Handover());
        return true;
    });
    Script("dialog \"rtkMultiPanelDlg\"\n    press 'Attr'\n    press 2\n");
    EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1180, true, true, false), 0);
    // The chooser refers to the local holders by reference, so it must be removed before this test
    // returns.
    SetAttributeCertChooser(nullptr);
    // One entry means the chooser was called once, and the holder it was given is the contact's
    // own certificate, byte for byte.
    EXPECT_EQ(holders, std::vector<std::string>{Der("ann")});
    EXPECT_EQ(failures, "");
    TarvCab stored = GetExtendedCertInfo(booktest::Blob(Der("ann")));
    EXPECT_NE(stored, nullptr) << "kept although the dialog was cancelled";
    if (stored) CHxCab::Adopt(stored).Release();
}

// Without the handler's chooser the button says so; nothing is stored.
TEST_F(TrustDialog, WithoutAChooserAttributeCertificatesAreNotSupported) {
    CRizOreGlobal* global = GetRizOreGlobal();
    ASSERT_NE(global, nullptr);
    global->PutBool("RizOre:SetAttrCertsForNonCreds", true);
    auto contact = ContactFromCertificate(booktest::Blob(Der("ann")), 0x20, {});
    // The alert comes up while the trust dialog is open; once it is answered, the dialog goes on
    // with press 2.
    Script("dialog \"rtkMultiPanelDlg\"\n    press 'Attr'\n    press 2\n"
           "alert \"not supported\"\n    press 1\n");
    EXPECT_EQ(RunImportSingleContactDialog(CUIContext(), *contact, 1180, true, true, false), 0);
    // Put back because the setting sits in the global object and not in the fixture, so it would
    // outlast this test.
    global->PutBool("RizOre:SetAttrCertsForNonCreds", false);
    EXPECT_EQ(failures, "");
    ASSERT_EQ(ui::Alerts().size(), 1u);
    EXPECT_EQ(GetExtendedCertInfo(booktest::Blob(Der("ann"))), nullptr);
}

class ChooseContactsDialog : public TrustedTest {
protected:
    // One contact for each kind of row: a name with an identity certificate, a name without
    // certificates, and a certificate of trust 0 without a name, which the dialog lists as
    // Unknown. The entries are shared pointers, so a copy of the list still points to the same
    // contacts.
    ImportContacts People() {
        ImportContacts list;
        auto ann = ContactFromCertificate(booktest::Blob(Der("ann")), 0x20, {});
        *ann->GetName() = trusted::Text("Ann");
        *ann->GetEmail() = trusted::Text("ann@example.org");
        list.push_back(ann);
        auto none = std::make_shared<CImportContactImpl>();
        *none->GetName() = trusted::Text("No Certificates");
        list.push_back(none);
        list.push_back(ContactFromCertificate(booktest::Blob(Der("bob")), 0, {})); // no name
        return list;
    }
};

// With an empty list OK is off, so cancel is the way out and the function returns false. The last
// argument is what brings the browse button; the next test passes false and finds it gone.
TEST_F(ChooseContactsDialog, EmptyWithSearchingAllowedOKWaitsForAContact) {
    ImportContacts list;
    Script("dialog \"rtkChooseContacts\"\n    snapshot\n    press 2\n");
    EXPECT_FALSE(ChooseContacts(list, trusted::Text("Choose Contacts"), trusted::Text("Note"), true));
    // Only the address book's own directory is known: nothing to search.
    EXPECT_EQ(States({"1", "srch", "brws", "remv", "info", "trst"}),
              "1=off srch=gone brws=on remv=off info=off trst=off");
    EXPECT_EQ(failures, "");
}

// Three snapshots are taken: with the contact that has no certificates selected, with Ann's
// certificate selected, and after Ann's removal. State's second argument reaches them as 2, 1 and
// 0.
TEST_F(ChooseContactsDialog, RowsCertificatesAndRemovalAndCancelLeavesTheList) {
    ImportContacts list = People();
    Script("dialog \"rtkChooseContacts\"\n"
           "    dump 'conL' \"" + DumpPath("rows.txt") + "\"\n"
           "    select 'conL' \"No Certificates\"\n    snapshot\n"
           "    select 'conL' \"Unknown\"\n    dump 'cerL' \"" + DumpPath("bob.txt") + "\"\n"
           "    select 'conL' \"Ann\"\n    dump 'cerL' \"" + DumpPath("ann.txt") + "\"\n"
           "    select 'cerL' #0\n    snapshot\n"
           "    press 'remv'\n    snapshot\n    press 2\n");
    EXPECT_FALSE(ChooseContacts(list, trusted::Text("T"), trusted::Text("N"), false));
    EXPECT_EQ(failures, "");
    // The expiry column is the viewer's localised display text of the end of validity.
    EXPECT_TRUE(std::regex_search(Dumped("ann.txt"),
                                  std::regex("\t[0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9:]{8}\n$")))
        << Dumped("ann.txt");
    EXPECT_EQ(Dumped("rows.txt"), "0\tAnn\tann@example.org\n0\tNo Certificates\t\n0\tUnknown\t\n");
    EXPECT_EQ(Dumped("bob.txt"), "") << "a certificate without the identity bit is not shown";
    EXPECT_EQ(States({"info", "trst", "srch", "brws"}), "info=off trst=off srch=gone brws=gone");
    // Asserted because the code below takes the first snapshot by its index.
    ASSERT_EQ(ui::Snapshots().size(), 3u);
    EXPECT_EQ(State("info", 1) + State("trst", 1), "onon") << "Ann's certificate selected";
    EXPECT_EQ(State("cerC", 2) + State("info", 2), "offoff") << "a contact without certificates";
    // A row shows the certificate image when its contact has certificates, whatever their trust.
    const std::string& first = ui::Snapshots()[0].svg;
    // The first snapshot suits the count because the selected contact has no certificates, so no
    // certificate row can add an image of its own.
    size_t images = 0;
    for (size_t at = first.find("data-image=\"100\""); at != std::string::npos;
         at = first.find("data-image=\"100\"", at + 1))
        ++images;
    EXPECT_EQ(images, 2u) << "Ann and the unnamed contact, not the one without certificates";
    // The removal took place in the dialog's own list; the caller's list is replaced on OK alone.
    EXPECT_EQ(list.size(), 3u) << "cancelled";
    EXPECT_EQ(ToUtf8(*list[0]->GetName()), "Ann");
}

// The trust button opens the trust dialog on the selected certificate. Ticking TrCe there adds
// 0x02 to Ann's 0x20, and OK in both dialogs carries the 0x22 back to the caller.
TEST_F(ChooseContactsDialog, OKHandsBackWhatIsLeftWithTheTrustGiven) {
    ImportContacts list = People();
    Script("dialog \"rtkChooseContacts\"\n    select 'conL' \"No Certificates\"\n    press 'remv'\n"
           "    select 'conL' \"Ann\"\n    select 'cerL' #0\n    press 'trst'\n    press 1\n"
           "dialog \"rtkMultiPanelDlg\"\n    tick 'TrCe'\n    press 1\n");
    EXPECT_TRUE(ChooseContacts(list, trusted::Text("T"), trusted::Text("N"), false));
    EXPECT_EQ(failures, "");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(ToUtf8(*list[0]->GetName()), "Ann");
    EXPECT_EQ(list[0]->GetTrust(0), 0x22);
    // Unknown is display text: the contact goes back with its name still empty.
    EXPECT_TRUE(ToUtf8(*list[1]->GetName()).empty());
}

} // namespace

// The certificate policy in the policy wizard as the scripted user works it: the kind chosen
// and changed, the algorithm and attachments only stored as settings, the view that changes
// nothing; the live security data the panels edit; the recipient list view, the refused
// recipients and the recipient picker; and the manager's modification dates.
#include "PolicyStudioFixture.h"

#include "PolicyWizardPanels.h"
#include "RecipientsEditor.h"
#include "WizardItems.h"

#include "HostTestDialogs.h"

#include "RtkDialog.h"

#include <cstdlib>
#include <ctime>

namespace {

using namespace policytest;
namespace ui = tarv::host::ui;
using ui::ItemRef;

// The atom is asked for on each call, once the fixture's SetUp has booted a host. A
// namespace-scope constant would be initialised before any host runs.
TarvAtom Rizore() {
    return secpolicy::Atom(secpolicy::kRizOreName);
}

// The stored policy of that name of the certificate handler.
CHxCab* StoredCertificatePolicy(const std::string& name) {
    // Works in two steps: the name is resolved to an id among this handler's policies, then the id
    // to its cabinet. A password policy of the same name therefore gives null, which a later test
    // relies on. The pointer comes from the store and is not the caller's to delete.
    std::string id;
    if (!SecPolicy_NameExists(SecPolicy_GetPolicyStore(), Rizore(), T(name), &id)) return nullptr;
    return SecPolicy_Find(SecPolicy_GetPolicyStore(), id);
}

class PolicyWizard : public PolicyStudio {
protected:
    // The base set-up goes first, because the host has to be running before the wizard hook is
    // touched; clearing the hook afterwards also replaces one the base may have set.
    void SetUp() override {
        PolicyStudio::SetUp();
        secpolicy::SetPolicyWizard(nullptr);
    }
    // Returns an unfinished script whose last block is the wizard, so whatever a test chains on
    // acts on the wizard's first page. Steps are grouped by dialog, not by time: the press of item
    // 2 belongs to the manager and takes effect only after the wizard that New_ opened has closed.
    static ui::Script NewPolicy() {
        return Studio().Press(I("New_")).Press(ItemRef::Id(2)).Dialog("New security policy");
    }
};

TEST_F(PolicyWizard, AttachmentsOnlyAndTheAlgorithmBecomeTheStoredSettings) {
    struct Case {
        const char* name;
        // The same number is compared with the stored algorithm below, so the order of the
        // pop-up's entries has to match the algorithm constants; entry 2, for example, is
        // kAlgorithmAES256 in the edit test.
        int algorithm; // the pop-up's entry
        bool attachments;
    };
    // All three cases run on one host and one store, so each needs its own name for the lookup by
    // name to find the policy just made.
    for (const Case& c : {Case{"Whole RC4", 0, false}, Case{"Whole AES", 1, false},
                          Case{"Files AES-256", 2, true}}) {
        SCOPED_TRACE(c.name);
        ui::Script s = NewPolicy().Tick(I("PKI_")).Press(ItemRef::Label("Next >"))
                           .Type(I("name"), c.name).SelectIndex(I("alg_"), c.algorithm);
        // The box is ticked only for the attachments case; the other two rely on it starting
        // unticked in a new policy, which the expected target of 0 confirms.
        if (c.attachments) s.Tick(I("attc"));
        Manage(s.Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Next >"))
                   .Press(ItemRef::Label("Finish")));
        EXPECT_EQ(NewFailures(), 0u) << Failed();
        CHxCab* p = StoredCertificatePolicy(c.name);
        ASSERT_NE(p, nullptr);
        // The default of -1 is neither valid answer, so a missing entry fails instead of passing
        // as the 0 of a whole-document policy.
        EXPECT_EQ(p->GetInt("SP_Target", -1), c.attachments ? 1 : 0);
        EXPECT_FALSE(p->HasKey("SP_Category"));
        // Borrowed from the stored policy, so data is only a view and must not be used after p
        // goes away.
        CHxCab data = CHxCab::Borrow(secpolicy::SubCab(*p, "SP_HandlerData"));
        CSecurityData sd(data);
        if (c.attachments) {
            // The scope shows in where the filter sits. Attachments only means no default filter
            // and a single named one, DefEmbeddedFile; the whole document means a default filter
            // and no named ones. "Files AES-256" takes the first branch with algorithm 2.
            EXPECT_EQ(sd.defaultFilter, nullptr);
            ASSERT_EQ(sd.filters.size(), 1u);
            EXPECT_EQ(sd.filters.begin()->first, secpolicy::Atom("DefEmbeddedFile"));
            EXPECT_EQ(sd.filters.begin()->second.algorithm, c.algorithm);
        } else {
            ASSERT_NE(sd.defaultFilter, nullptr);
            EXPECT_EQ(sd.defaultFilter->algorithm, c.algorithm);
            EXPECT_TRUE(sd.filters.empty());
        }
        // The live pointer the panels used is gone from what was stored.
        EXPECT_FALSE(data.HasKey("LiveSecurityData"));
    }
}

// The policy step of an envelope asks for a policy of attachments only: both kinds encrypt
// only attachments, whatever the box.
TEST_F(PolicyWizard, AnEnvelopesPolicyEncryptsOnlyAttachments) {
    for (const char* kind : {"PKI_", "STD_"}) {
        SCOPED_TRACE(kind);
        // The cabinet goes both ways: the attachment flag is read from it when the wizard opens,
        // and the finished settings are read back from it below. Nothing is looked up in the store
        // here.
        CHxCab policy;
        policy.PutBool("SP_AttachmentOnly", true);
        // The wizard is run directly and not through Manage, so the count that NewFailures
        // compares against has to be taken by hand before each script.
        failures_ = ui::Failures().size();
        ui::Script s = ui::Script().Dialog("New security policy").Tick(I(kind))
                           .Press(ItemRef::Label("Next >")).Type(I("name"), std::string("For files ") + kind)
                           .Press(ItemRef::Label("Next >"));
        // The certificate kind has one page more than the password kind, the recipients, and so
        // needs one more Next before Finish.
        if (std::string(kind) == "PKI_") s.Press(ItemRef::Label("Next >"));
        ui::SetScript(s.Press(ItemRef::Label("Finish")));
        // The result tells how the wizard ended: 1 for Finish here, 2 when cancelled and 0 when
        // the kind asked for is not usable, as the tests further down expect.
        EXPECT_EQ(secpolicy::RunNewPolicyWizard(
                      nullptr, secpolicy::wizard::Ids("IDS_SECPOLICY_CREATE_POLICY_STEP"), 0,
                      kTarvNullAtom, policy),
                  1);
        EXPECT_EQ(NewFailures(), 0u) << Failed();
        CHxCab data = CHxCab::Borrow(secpolicy::SubCab(policy, "SP_HandlerData"));
        // The two kinds record the same choice in different places: the certificate kind in
        // SP_Target and in the name of its filter, the password kind as a flag inside its handler
        // data.
        if (std::string(kind) == "PKI_") {
            EXPECT_EQ(policy.GetInt("SP_Target", -1), 1);
            CSecurityData sd(data);
            EXPECT_EQ(sd.defaultFilter, nullptr);
            EXPECT_EQ(sd.filters.count(secpolicy::Atom("DefEmbeddedFile")), 1u);
        } else {
            EXPECT_TRUE(data.GetBool("EncryptAttachmentsOnly", false));
        }
    }
}

// A certificate policy of one recipient, stored; its id.
std::string StoreWithOneRecipient(const std::string& name, const std::string& who) {
    // The process id keeps test processes running at the same time out of each other's directory,
    // which lies beside the profile and not in it.
    const std::string dir = Profile() + "/../one-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=" + who +
                            "/emailAddress=" + who + "@example.com' -keyout " + dir +
                            "/k.pem -outform DER -out " + dir + "/c.der 2>/dev/null";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // The certificate has to be read into memory before the directory is removed on the next line.
    const std::string der = ReadAll(dir + "/c.der");
    std::filesystem::remove_all(dir);
    RecipientList list;
    list.Insert(UserEntity::FromCertificate(HxCrypt::CCert(HxUtil::CMemBlob(der.data(), der.size()))));
    ::Permissions all;
    // Permissions belong to a recipient already in the list, so the insert comes first; index 0 is
    // the only entry.
    all.PermissionsFromCode(kPermissionCodeAll);
    list.SetPermissions(0, all);
    // Starts at AES-128 so that the edit test, which picks AES-256, can see a change.
    CSecurityData sd(std::make_unique<DefaultCryptFilterData>(list, true, kAlgorithmAES128));
    CHxCab data, policy;
    sd.WriteBatchParams(data);
    // These three entries are what the tests depend on: the handler and the name let
    // StoredCertificatePolicy find the policy, and the handler data holds the recipients. The
    // cabinet of data is handed over, so data is not used after this.
    policy.PutAtom("SP_Handler", Rizore());
    policy.PutText("SP_Name", T(name).Text());
    policy.PutCab("SP_HandlerData", data.Handover());
    std::string id;
    SecPolicy_CreatePolicy(SecPolicy_GetPolicyStore(), policy, &id);
    return id;
}

// Builds new security data from the stored settings on each call, so it counts what was really
// saved and not what a panel held in memory. It throws if the settings have neither a default
// filter nor one for attachments.
size_t RecipientsOf(CHxCab& policy) {
    CHxCab data = CHxCab::Borrow(secpolicy::SubCab(policy, "SP_HandlerData"));
    CSecurityData sd(data);
    return secpolicy::PKIPolicy_GetRecipientList(sd).size();
}

// Editing keeps the recipients and changes the algorithm; a copy takes the recipients along;
// removing the one recipient leaves none.
TEST_F(PolicyWizard, EditCopyAndRemoveWorkOnTheStoredRecipients) {
    // The id is kept because the edit must change the policy in place: the lookups by id after it
    // have to find the same entry.
    const std::string id = StoreWithOneRecipient("Crew", "carol");
    Manage(Studio().Select(I("Pols"), "Crew").Press(I("Edit")).Press(ItemRef::Id(2))
               .Dialog("Edit security policy").SelectIndex(I("alg_"), 2)
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Next >"))
               .Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    CHxCab* edited = SecPolicy_Find(Store(), id);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(RecipientsOf(*edited), 1u);
    {
        CHxCab data = CHxCab::Borrow(secpolicy::SubCab(*edited, "SP_HandlerData"));
        EXPECT_EQ(CSecurityData(data).defaultFilter->algorithm, kAlgorithmAES256);
    }
    // No name is typed in this run, so "Copy of Crew" is the name the wizard itself proposes.
    Manage(Studio().Select(I("Pols"), "Crew").Press(I("Copy")).Press(ItemRef::Id(2))
               .Dialog("Copy security policy").Press(ItemRef::Label("Next >"))
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    CHxCab* copy = StoredCertificatePolicy("Copy of Crew");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(RecipientsOf(*copy), 1u);
    Manage(Studio().Select(I("Pols"), "Copy of Crew").Press(I("Edit")).Press(ItemRef::Id(2))
               .Dialog("Edit security policy").Press(ItemRef::Label("Next >"))
               .Select(I("RcpL"), "carol@example.com").Select(I("RcpL"), "carol@example.com")
               .Press(I("Remv"))
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    // The recipient is removed from the copy only. The next check, that the original still has
    // one, shows that copying duplicated the recipient data and did not share it.
    EXPECT_EQ(RecipientsOf(*StoredCertificatePolicy("Copy of Crew")), 0u);
    EXPECT_EQ(RecipientsOf(*SecPolicy_Find(Store(), id)), 1u);
}

// Choosing the certificate kind swaps the panels; choosing it again changes nothing; going back
// to passwords brings the password panels.
TEST_F(PolicyWizard, TheKindChosenDecidesThePanels) {
    // The script counts on exactly one set of certificate panels: kind, settings, recipients,
    // summary. If the second tick added the panels again, the presses of Next would no longer lead
    // to the last page.
    Manage(NewPolicy().Tick(I("PKI_")).Tick(I("PKI_")).Press(ItemRef::Label("Next >"))
               .Type(I("name"), "Twice").Press(ItemRef::Label("Next >"))
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_NE(StoredCertificatePolicy("Twice"), nullptr);
    // Certificate, then passwords: the password panel's permission field is there.
    Manage(NewPolicy().Tick(I("PKI_")).Tick(I("STD_")).Press(ItemRef::Label("Next >"))
               .Type(I("name"), "Back").Type(I("prm_"), "4").Press(ItemRef::Label("Next >"))
               .Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    std::string id;
    // The name is looked up under both handlers. It must be found among the password policies and
    // be absent from the certificate ones, so the first tick has left nothing behind.
    EXPECT_TRUE(SecPolicy_NameExists(Store(), secpolicy::Atom(secpolicy::kStandardName), T("Back"), &id));
    EXPECT_EQ(StoredCertificatePolicy("Back"), nullptr);
}

// A policy naming the server kind while no server is configured opens on passwords with the
// server kind disabled.
TEST_F(PolicyWizard, TheServerKindWithoutAServerOpensOnPasswords) {
    CHxCab policy;
    policy.PutAtom("SP_Handler", secpolicy::Atom(secpolicy::kKvtName));
    failures_ = ui::Failures().size();
    // The refused tick is the script's only step, and the run still gives 2, the same result as
    // pressing the cancel button in the second half.
    ui::SetScript(ui::Script().Dialog("New security policy").Tick(I("Rmx_")));
    EXPECT_EQ(secpolicy::RunNewPolicyWizard(nullptr, secpolicy::wizard::Ids("IDS_SECPOLICY_CREATE_POLICY_STEP"), 0, kTarvNullAtom, policy), 2);
    EXPECT_NE(NewFailures(), 0u); // disabled
    // The failure just provoked was expected, so the count is taken again; otherwise it would be
    // charged to the next run.
    failures_ = ui::Failures().size();
    // Only the password panel has the prm_ field, so typing into it without a failure proves which
    // panel followed the first page.
    ui::SetScript(ui::Script().Dialog("New security policy").Press(ItemRef::Label("Next >"))
                      .Type(I("prm_"), "4").Press(I("wzCN")));
    EXPECT_EQ(secpolicy::RunNewPolicyWizard(nullptr, secpolicy::wizard::Ids("IDS_SECPOLICY_CREATE_POLICY_STEP"), 0, kTarvNullAtom, policy), 2);
    EXPECT_EQ(NewFailures(), 0u) << Failed(); // the password panel came
}

TEST_F(PolicyWizard, UsableKindsAndTheServerKindWithoutItsEngine) {
    using secpolicy::Atom;
    // The null atom has to count as usable, because the other tests pass it to the wizard when no
    // kind is fixed in advance. A name that no handler was registered under, such as "Aaa.Other",
    // does not.
    const std::pair<TarvAtom, bool> cases[] = {
        {Atom(secpolicy::kStandardName), true}, {Atom(secpolicy::kRizOreName), true},
        {kTarvNullAtom, true},                  {static_cast<TarvAtom>(0xFFFF), true},
        {Atom(secpolicy::kKvtName), false},     {Atom("Aaa.Other"), false}};
    for (const auto& [kind, usable] : cases)
        EXPECT_EQ(secpolicy::IsPolicyHandlerUsable(kind), usable) << kind;
    // Not usable: nothing is shown (a dialog would fail the run) and nothing is finished.
    CHxCab policy;
    // No script is set on purpose: with none to answer it, a dialog that opened would add a
    // failure and be caught below.
    failures_ = ui::Failures().size();
    EXPECT_EQ(secpolicy::RunNewPolicyWizard(nullptr, secpolicy::wizard::Ids("IDS_SECPOLICY_CREATE_POLICY_STEP"),
                                            0, Atom(secpolicy::kKvtName), policy),
              0);
    EXPECT_EQ(NewFailures(), 0u) << Failed();
}

// Viewing a certificate policy changes nothing, and its summary names what it encrypts.
TEST_F(PolicyWizard, ViewingACertificatePolicyChangesNothing) {
    Manage(NewPolicy().Tick(I("PKI_")).Press(ItemRef::Label("Next >")).Type(I("name"), "Seen")
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Next >"))
               .Press(ItemRef::Label("Finish")));
    ASSERT_NE(StoredCertificatePolicy("Seen"), nullptr);
    // Read after the policy is saved and before it is viewed. Comparing the bytes of the whole
    // file also catches a changed date or another policy touched, which a comparison of single
    // entries would miss.
    const std::string before = ReadAll(PolicyFilePath());
    const std::string summary = Profile() + "/../summary-" + std::to_string(getpid());
    // The view is left with Finish and not with cancel, since Finish is the way on which a change
    // could be written.
    Manage(Studio().Select(I("Pols"), "Seen").Press(I("View")).Press(ItemRef::Id(2))
               .Dialog("View security policy").Press(ItemRef::Label("Next >"))
               .Press(ItemRef::Label("Next >")).Dump(I("smry"), summary)
               .Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_EQ(ReadAll(PolicyFilePath()), before);
    const std::string shown = ReadAll(summary);
    EXPECT_NE(shown.find("Seen"), std::string::npos) << shown;
    // The algorithm pop-up was never touched, so this is the default of a new certificate policy,
    // the same AES-128 that the live security data test expects.
    EXPECT_NE(shown.find("128-bit AES"), std::string::npos) << shown;
    std::remove(summary.c_str());
}

TEST_F(PolicyWizard, LiveSecurityDataIsMadeOnceAndFreshWhenTheSettingsDoNotRead) {
    struct Case {
        const char* what;
        int32_t target;
        bool unreadable;
        bool documentLevel;
    };
    // The target decides the shape of the fresh data: 0 gives a default filter, 1 gives none,
    // because then only attachments are encrypted. The third case has settings, but of a version
    // the reader does not take, and must end up like the first.
    for (const Case& c : {Case{"no settings, document", 0, false, true},
                          Case{"no settings, attachments", 1, false, false},
                          Case{"unreadable settings", 0, true, true}}) {
        SCOPED_TRACE(c.what);
        CHxCab policy;
        policy.PutInt("SP_Target", c.target);
        if (c.unreadable) {
            CHxCab data;
            data.PutInt("BatchParamsVersion", 7);
            policy.PutCab("SP_HandlerData", data.Handover());
        }
        CSecurityData* sd = secpolicy::PKIPolicy_GetLiveSecurityData(policy);
        ASSERT_NE(sd, nullptr);
        // The second call must return the same object. The panels edit it one after another, and a
        // new one on each call would lose what the previous panel had set.
        EXPECT_EQ(secpolicy::PKIPolicy_GetLiveSecurityData(policy), sd);
        EXPECT_EQ(sd->defaultFilter != nullptr, c.documentLevel);
        EXPECT_FALSE(secpolicy::PKIPolicy_GetRecipientList(*sd).HasRecipients());
        if (c.documentLevel) {
            EXPECT_EQ(sd->defaultFilter->algorithm, kAlgorithmAES128);
        }
    }
    // Security data without either part has no recipient list.
    CSecurityData bare(secpolicy::Atom("Other"), CryptFilterData(kAlgorithmAES128));
    // The only filter here is named "Other". The recipient list is looked for in the default
    // filter and under DefEmbeddedFile, so there is none to return, and the function throws
    // instead of giving an empty list.
    EXPECT_THROW(secpolicy::PKIPolicy_GetRecipientList(bare), HxUtil::CErr);
}

// A dialog of one multi-column list 330 wide holding the recipient list view.
class ListDialog : public CTarvRtkDialog {
public:
    explicit ListDialog(RecipientList& list) : list_(list) {}
    void CreateItems() override {
        // The view needs the dialog's item, which exists only from this point on, so it is made
        // here and not in the constructor.
        view = std::make_unique<secpolicy::CRecipientMCLV>(ItemByID(TarvFourCC("RcpL")), list_);
        // Taken after the view has filled the list and while the item still exists; the test reads
        // it after RunModal has returned, when the dialog is gone.
        shown = ui::ListViewOf(ItemByID(TarvFourCC("RcpL")));
    }
    bool Validate() override { return true; }
    // The view is bound to the item, so it is dropped before the item goes; the ListDialog object
    // itself lives on in the test.
    void DestroyItems() override { view.reset(); }
    std::unique_ptr<secpolicy::CRecipientMCLV> view;
    ui::ListViewShown shown;

private:
    // Held by reference: the list must outlive the dialog.
    RecipientList& list_;
};

TEST_F(PolicyWizard, TheRecipientListViewOfEnvelopesShowsUnknownNames) {
    ui::AddDialogResource(29001, "dialog(name: 'Listed') { mclv(item_id: 'RcpL', width: 330, "
                                 "height: 100); ok(); }");
    RecipientList made;
    // Declared outside the block so that the envelopes outlast the source list, whose recipients
    // still know their names.
    std::vector<HxUtil::CMemBlob> envelopes;
    {
        // Two envelopes of a list: rebuilt from them, no recipient has a name or an address.
        RecipientList source;
        const std::string dir = Profile() + "/../mclv-" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        for (const char* who : {"ann", "bob"}) {
            const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=" +
                                    std::string(who) + "' -keyout " + dir + "/k.pem -outform DER -out " +
                                    dir + "/" + who + ".der 2>/dev/null";
            ASSERT_EQ(std::system(cmd.c_str()), 0);
            const std::string der = ReadAll(dir + "/" + who + ".der");
            source.Insert(UserEntity::FromCertificate(
                HxCrypt::CCert(HxUtil::CMemBlob(der.data(), der.size()))));
            ::Permissions p;
            // The two codes differ, 211 for ann and 19 for bob, and that is what gives two
            // envelopes: recipients with equal permissions form one group.
            p.PermissionsFromCode(static_cast<uint8_t>(std::string(who) == "ann" ? 211 : 0x13));
            // Relies on Insert adding at the end, so the last index is the recipient just
            // inserted.
            source.SetPermissions(source.size() - 1, p);
        }
        envelopes = source.GetEnvelopes();
        std::filesystem::remove_all(dir);
    }
    ASSERT_EQ(envelopes.size(), 2u);
    made = RecipientList::FromEnvelopes(envelopes);
    ui::SetScript(ui::Script().Dialog("Listed").Press(ItemRef::Id(1)));
    ListDialog d(made);
    StRtkResourceContext resources;
    d.RunModal(false, DialogPluginRef(), nullptr, "Listed", 29001, 0, 0);
    ASSERT_EQ(d.shown.columns.size(), 2u);
    // The columns take 200 and 100 of the list's width of 330, which leaves 30 over.
    EXPECT_EQ(d.shown.columns[0].width, 200);
    EXPECT_EQ(d.shown.columns[1].width, 100);
    EXPECT_EQ(d.shown.columns[0].title, "Name");
    ASSERT_EQ(d.shown.rows.size(), 2u);
    for (const auto& row : d.shown.rows) {
        EXPECT_EQ(row[0], "Unknown");
        EXPECT_EQ(row[1], "");
    }
    EXPECT_EQ(d.shown.selected, d.shown.rowIds.back()); // the last row added
}

TEST_F(PolicyWizard, RefusedRecipientsAreListedWithTheirReasons) {
    const std::string rows = Profile() + "/../rejected-" + std::to_string(getpid());
    failures_ = ui::Failures().size();
    ui::SetScript(ui::Script().Dialog("admRejectedRecipients").Dump(I("RejL"), rows).Press(ItemRef::Id(1)));
    // The reasons are passed as resource names, while the dump holds their texts, so the dialog
    // does the lookup. The second entry has an empty name and must be listed as Unknown.
    secpolicy::RunRejectedRecipientsDialog(
        nullptr, {{"Cid Nocert", secpolicy::wizard::Ids("IDS_EncryptionCertCoudntFind")},
                  {"", secpolicy::wizard::Ids("IDS_NotAnEncryptionCert")}});
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    const std::string listed = ReadAll(rows);
    // A dumped row is the name, a tab and the reason, so matching across the tab proves that each
    // reason stands beside its own recipient.
    EXPECT_NE(listed.find("Cid Nocert\tNo encryption certificate was found for this recipient."),
              std::string::npos)
        << listed;
    EXPECT_NE(listed.find("Unknown\tThe certificate cannot be used for encryption."), std::string::npos)
        << listed;
    std::remove(rows.c_str());
}

TEST_F(PolicyWizard, ThePickerTakesItsTitleAndNoteFromTheOptions) {
    RecipientList list;
    CHxCab options;
    options.PutText("cTitle", T("Pick them").Text());
    options.PutText("cNote", T("Who reads it").Text());
    const std::string items = Profile() + "/../picker-" + std::to_string(getpid());
    failures_ = ui::Failures().size();
    // The script finds the dialog by its title, so this line is also the check that cTitle was
    // used; the note has to be looked for in the dumped items.
    ui::SetScript(ui::Script().Dialog("Pick them").Dump(items).Press(ItemRef::Id(1)));
    EXPECT_EQ(secpolicy::RunRecipientPickerDialog(nullptr, options, list), 1);
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_NE(ReadAll(items).find("Who reads it"), std::string::npos) << ReadAll(items);
    // Without a title the default caption; cancelled.
    failures_ = ui::Failures().size();
    ui::SetScript(ui::Script().Dialog("Choose Recipients").Press(ItemRef::Id(2)));
    EXPECT_EQ(secpolicy::RunRecipientPickerDialog(nullptr, CHxCab(), list), 2);
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    std::remove(items.c_str());
}

// A certificate file adds its person with every permission; the file dialog cancelled adds
// nobody.
TEST_F(PolicyWizard, ACertificateFileAddsItsPersonWithEveryPermission) {
    const std::string dir = Profile() + "/../browse-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // Without further extensions openssl makes a CA certificate, which the picker refuses by
    // default. CA:FALSE with keyEncipherment makes one that it takes.
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj "
                           "'/CN=Filed/emailAddress=filed@example.com' -addext "
                           "basicConstraints=critical,CA:FALSE -addext keyUsage=keyEncipherment "
                           "-keyout " + dir + "/k.pem -outform DER -out " + dir +
                           "/filed.cer 2>/dev/null")
                              .c_str()),
              0);
    RecipientList list;
    failures_ = ui::Failures().size();
    // Browse is pressed twice and the two file blocks answer in that order: the first chooses the
    // certificate, the second chooses nothing and so counts as cancelled. One recipient at the end
    // means that the cancelled dialog added nobody.
    ui::SetScript(ui::Script().Dialog("Choose Recipients").Press(I("Brws")).Press(I("Brws"))
                      .Press(ItemRef::Id(1)).File("open").Choose(dir + "/filed.cer").File("open"));
    EXPECT_EQ(secpolicy::RunRecipientPickerDialog(nullptr, CHxCab(), list), 1);
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    // Stops the test here if the list is empty, since the lines below index entry 0.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(Utf8(CHxText(list.at(0).GetEmail().GetText())), "filed@example.com");
    ASSERT_TRUE(list.at(0).HasPermissions());
    EXPECT_EQ(list.at(0).GetPermissions().PermissionsToCode(), kPermissionCodeAll);
    EXPECT_EQ(list.GroupCount(), 1u);
    std::filesystem::remove_all(dir);
}

// By default the picker refuses a certificate that cannot encrypt (openssl's CA certificate)
// and takes a person without an e-mail address; "bRequireEncryptionCert" false and
// "bRequireEmail" true turn that round.  A refused person is listed with the reason.
TEST_F(PolicyWizard, ThePickerRefusesWhatItsOptionsRequire) {
    const std::string dir = Profile() + "/../require-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // Shared start of both commands. Both write the same key file, which does no harm because only
    // the certificates are used.
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 30 -keyout " + dir +
                             "/k.pem -outform DER ";
    ASSERT_EQ(std::system((make + "-subj '/CN=Root/emailAddress=root@example.com' -out " + dir +
                           "/ca.cer 2>/dev/null").c_str()),
              0);
    ASSERT_EQ(std::system((make + "-subj '/CN=Nomail' -addext basicConstraints=CA:FALSE "
                           "-addext keyUsage=keyEncipherment -out " + dir + "/nomail.cer 2>/dev/null")
                              .c_str()),
              0);
    const std::string rows = dir + "/rejected.txt";
    struct Case {
        const char* what;
        const char* file;
        const char* option; // null: the defaults
        bool value;
        const char* refusal; // null: added
    } cases[] = {
        {"a CA certificate", "ca.cer", nullptr, false, "The certificate cannot be used for encryption."},
        {"a CA certificate, no encryption required", "ca.cer", "bRequireEncryptionCert", false, nullptr},
        {"no e-mail address", "nomail.cer", nullptr, false, nullptr},
        {"no e-mail address, one required", "nomail.cer", "bRequireEmail", true,
         "The recipient has no e-mail address."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the rows dumped by an earlier case, so that a refusal is never matched against
        // old text.
        std::remove(rows.c_str());
        RecipientList list;
        CHxCab options;
        if (c.option) options.PutBool(c.option, c.value);
        failures_ = ui::Failures().size();
        ui::Script s;
        s.Dialog("Choose Recipients").Press(I("Brws")).Press(ItemRef::Id(1)).File("open")
            .Choose(dir + "/" + c.file);
        // The dialog of refused recipients is scripted only where a refusal is expected. Where
        // none is, its appearance would be reported as a failure.
        if (c.refusal) s.Dialog("admRejectedRecipients").Dump(I("RejL"), rows).Press(ItemRef::Id(1));
        ui::SetScript(s);
        EXPECT_EQ(secpolicy::RunRecipientPickerDialog(nullptr, options, list), 1);
        EXPECT_EQ(NewFailures(), 0u) << Failed();
        if (c.refusal) {
            // A refusal does not end the picker: it is still closed with item 1 and returns 1,
            // only with nobody in the list.
            EXPECT_EQ(list.size(), 0u);
            EXPECT_NE(ReadAll(rows).find(std::string("\t") + c.refusal), std::string::npos)
                << ReadAll(rows);
        } else {
            EXPECT_EQ(list.size(), 1u);
        }
    }
    std::filesystem::remove_all(dir);
}

// Options set false keep the certificate-file import and the permissions out of reach, even
// with a recipient selected; set true (or absent) they stay usable.
TEST_F(PolicyWizard, ThePickerOptionsDisableImportAndPermissions) {
    const std::string dir = Profile() + "/../options-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 30 -subj '/CN=Opt' "
                           "-keyout " + dir + "/k.pem -outform DER -out " + dir +
                           "/c.der 2>/dev/null")
                              .c_str()),
              0);
    const std::string der = ReadAll(dir + "/c.der");
    std::filesystem::remove_all(dir);
    struct Case {
        const char* option;
        bool value;
        const char* button;
        bool disabled;
    } cases[] = {{"bAllowImportFromFile", false, "Brws", true},
                 {"bAllowPermGroups", false, "Perm", true},
                 {"bAllowImportFromFile", true, "Brws", false},
                 {"bAllowPermGroups", false, "Brws", false}};
    // The first two cases each switch one option off and press its own button. The third sets the
    // import option to true, and the fourth shows that switching the permissions off leaves the
    // import usable.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.button);
        RecipientList list;
        // Inserted straight into the list and not through the import, so the picker's checks on
        // certificate files play no part and the plain certificate will do.
        list.Insert(
            UserEntity::FromCertificate(HxCrypt::CCert(HxUtil::CMemBlob(der.data(), der.size()))));
        CHxCab options;
        options.PutBool(c.option, c.value);
        failures_ = ui::Failures().size();
        ui::Script script;
        script.Dialog("Choose Recipients").Press(I(c.button)).Press(ItemRef::Id(1));
        if (!c.disabled) script.File("open"); // the certificate file dialog, nothing chosen
        ui::SetScript(script);
        secpolicy::RunRecipientPickerDialog(nullptr, options, list);
        if (c.disabled) {
            // Has to stop the test when there is no new failure, because back() on an empty list
            // is undefined.
            ASSERT_NE(NewFailures(), 0u);
            const std::string refused = "item '" + std::string(c.button) +
                                        "' of dialog \"Choose Recipients\" (name " +
                                        "\"rtkRecipientPicker\") is disabled";
            EXPECT_NE(ui::Failures().back().find(refused), std::string::npos) << Failed();
        } else {
            EXPECT_EQ(NewFailures(), 0u) << Failed();
        }
    }
}

// The display text of "SP_ModifiedDate": the general host form in, the display form (local
// time, here UTC) out, not available without a date or for one that does not parse.
TEST_F(PolicyWizard, ModifiedDatesShowInTheDisplayForm) {
    const char* old = std::getenv("TZ");
    // Copied at once, since setenv may invalidate the pointer getenv returned. From here on, old
    // only tells whether TZ was set at all.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the changed variable; setenv alone need not change the zone
    // already in use.
    tzset();
    struct Case {
        const char* stored; // null: no entry
        const char* shown;
    };
    // Must outlive the cases, which keep only a pointer to its characters.
    const std::string na = "This kind of policy is not available.";
    // The offset is subtracted to get UTC: 15:30 at +02:00 becomes 13:30, and 23:59:59 at -01:00
    // becomes 00:59:59 the next day, here also the next year. The last of these also shows a day
    // written without a leading zero.
    for (const Case& c : {Case{nullptr, na.c_str()}, Case{"", na.c_str()},
                          Case{"2024-02-29 15:30:00 +00:00", "29 Feb 2024 15:30:00"},
                          Case{"2024-02-29 15:30:00 +02:00", "29 Feb 2024 13:30:00"},
                          Case{"2030-12-31 23:59:59 -01:00", "1 Jan 2031 00:59:59"},
                          Case{"yesterday", na.c_str()}}) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        CHxCab policy;
        // Makes a real but empty cabinet, so the case without an entry tests a missing date and
        // not a missing cabinet.
        policy.EnsureCab();
        if (c.stored) policy.PutText("SP_ModifiedDate", T(c.stored).Text());
        CHxText out;
        secpolicy::SecPolicy_ModifiedDateText(out, policy);
        EXPECT_EQ(Utf8(out), c.shown);
    }
    // The environment belongs to the whole process, so later tests would see UTC. An unset TZ is
    // restored by unsetting it, because an empty value does not mean the same as none.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// The server policy's summary: its handler's description, one line each, in a fixed order;
// texts as they are, resource names as their texts, empty and missing lines left out.
TEST_F(PolicyWizard, TheServerPolicySummaryShowsItsDescriptionLineByLine) {
    using secpolicy::wizard::Ids;
    using secpolicy::wizard::TextOfIds;
    struct Case {
        const char* what;
        // Pairs in a vector keep the order written here, so a case can fill the cabinet in another
        // order than the rows come out. The two lists are stored differently, as texts and as
        // plain strings, and the summary has to read both.
        std::vector<std::pair<const char*, std::string>> texts, strings;
        std::vector<std::string> rows;
    };
    // Fetched from the resources and not written out, so the case checks that the name was looked
    // up without fixing the wording.
    const std::string never = TextOfIds(Ids("IDS_SP_Rmx_DOC_EXPIRY_NEVER"));
    const Case cases[] = {
        {"nothing described", {}, {}, {}},
        {"name only", {{"SP_Name", "Board"}}, {}, {"Board"}},
        {"the order is fixed, not the cabinet's",
         {{"SP_PrintingText", "Printing: none"}, {"SP_Comments", "Board papers"},
          {"SP_Name", "Board"}, {"SP_AuditingText", "Audited"}},
         {},
         {"Board", "Board papers", "Audited", "Printing: none"}},
        {"a resource name gives its text, another string itself",
         {{"SP_Name", "Board"}},
         {{"SP_ExpirationText", "IDS_SP_Rmx_DOC_EXPIRY_NEVER"}, {"SP_CopyText", "Copying: allowed"}},
         {"Board", never, "Copying: allowed"}},
        {"empty lines are left out",
         {{"SP_Name", "Board"}, {"SP_Comments", ""}, {"SP_ChangeText", "Changes: none"}},
         {{"SP_AccessibleText", ""}},
         {"Board", "Changes: none"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CHxCab policy;
        policy.PutAtom("SP_Handler", secpolicy::Atom(secpolicy::kKvtName));
        for (const auto& [key, value] : c.texts)
            policy.PutText(key, secpolicy::TextOfUtf8(value).Text());
        for (const auto& [key, value] : c.strings)
            policy.PutString(key, value.c_str());
        // In the third case the entries go in as printing, comments, name, auditing and come out
        // as name, comments, auditing, printing.
        EXPECT_EQ(secpolicy::RmxPolicySummaryRows(policy), c.rows);
    }
    // A cabinet without even a handler gives no rows and does not fail.
    EXPECT_TRUE(secpolicy::RmxPolicySummaryRows(CHxCab()).empty());
}

// The server kind's panels: the summary alone, titled as the other summaries.
TEST_F(PolicyWizard, TheServerKindAddsItsSummaryPanel) {
    // Collects the panels in place of the wizard. It takes ownership, so they stay alive for the
    // checks after the call that added them.
    struct Sink : secpolicy::IPolicyPanelSink {
        std::vector<std::unique_ptr<IRtkPluginPanel>> panels;
        void Add(std::unique_ptr<IRtkPluginPanel> panel) override { panels.push_back(std::move(panel)); }
    } sink;
    CHxCab policy;
    policy.PutAtom("SP_Handler", secpolicy::Atom(secpolicy::kKvtName));
    for (int32_t mode : {0, 1, 2, 3})
        secpolicy::SecPolicy_AddRmxSummaryPanel(sink, mode, policy, 1);
    // One panel for each of the four modes: none of them adds further pages or leaves the summary
    // out.
    ASSERT_EQ(sink.panels.size(), 4u);
    for (auto& panel : sink.panels) {
        EXPECT_EQ(panel->getResourceID(), 20528);
        EXPECT_EQ(NameOf(panel->getTitle()),
                  secpolicy::wizard::TextOfIds(secpolicy::wizard::Ids("IDS_SECPOLICY_SUMMARY_PANEL")));
    }
}

} // namespace

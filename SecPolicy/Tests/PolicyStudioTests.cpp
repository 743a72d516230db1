// The policy manager as the scripted user works it: the limit of ten favourites and its
// silenced alert, a favourite swapped for another, organisation policies that cannot be
// edited or deleted, an ampersand in the details, the rows of details a policy lacks, the
// filters, the manager without a document, and the choosing mode without permission.
#include "PolicyStudioFixture.h"

#include "PolicyStudio.h"
#include "SecPolicyMenus.h"
#include "SecPolicyText.h"

#include "SecPolicy/SecPolicyStartup.h"

#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "CResContext.h"
#include "PluginMain.h"
#include "LockboxEntries.h"

#include <HxCrypt/Algorithms/SecData.h>

#include <TarvCF.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace policytest;
namespace ui = tarv::host::ui;
using ui::ItemRef;

TEST_F(PolicyStudio, TheEleventhFavouriteIsRefusedWithAnAlertThatItsBoxSilences) {
    for (int i = 0; i < 10; ++i)
        Add("Fav " + std::to_string(i), true);
    const std::string zulu = Add("Zulu", false);
    EXPECT_EQ(Manage(Studio().Select(I("Pols"), "Zulu").Press(I("Favt")).Press(ItemRef::Id(2))
                         .Alert("at most 10").TickBox().Button(1)),
              0);
    EXPECT_FALSE(Favourite(zulu));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    // Silenced: no alert comes (one would fail the run).
    Manage(Studio().Select(I("Pols"), "Zulu").Press(I("Favt")).Press(ItemRef::Id(2)));
    EXPECT_FALSE(Favourite(zulu));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
}

TEST_F(PolicyStudio, AFavouriteAndANonFavouriteAreSwappedAtTheLimit) {
    std::vector<std::string> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(Add("Fav " + std::to_string(i), true));
    const std::string zulu = Add("Zulu", false);
    Manage(Studio().Select(I("Pols"), "Fav 3").AlsoSelect(I("Pols"), "Zulu").Press(I("Favt"))
               .Press(ItemRef::Id(2)));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_FALSE(Favourite(ids[3]));
    EXPECT_TRUE(Favourite(zulu));
}

TEST_F(PolicyStudio, OrganisationPoliciesAreNeitherEditedNorDeleted) {
    const std::string org = Add("Org", false, 1);
    const std::string mine = Add("Mine", false);
    ASSERT_EQ(SecPolicy_Find(Store(), org)->GetInt("SP_Category", 0), 1);
    for (const char* button : {"Edit", "Copy", "Remv"}) {
        SCOPED_TRACE(button);
        Manage(Studio().Select(I("Pols"), "Org").Press(I(button)).Press(ItemRef::Id(2)));
        EXPECT_NE(NewFailures(), 0u); // the button is disabled
    }
    Manage(Studio().Select(I("Pols"), "Org").AlsoSelect(I("Pols"), "Mine").Press(I("Remv"))
               .Press(ItemRef::Id(2))
               .Alert("Delete the selected security policies").Button(1));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_NE(SecPolicy_Find(Store(), org), nullptr);
    EXPECT_EQ(SecPolicy_Find(Store(), mine), nullptr);
}

TEST_F(PolicyStudio, DetailsShowAnAmpersandAndTheFiltersSplitByOrigin) {
    Add("R&D", false);
    Add("Org", false, 1);
    const std::string name = Temp("name.txt"), own = Temp("own.txt"), corp = Temp("corp.txt");
    Manage(Studio().Select(I("Pols"), "R&D").Dump(I("pnam"), name)
               .Select(I("Filt"), "My policies").Dump(I("Pols"), own)
               .Select(I("Filt"), "Organization policies").Dump(I("Pols"), corp)
               .Press(ItemRef::Id(2)));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_EQ(ReadAll(name), "R&&D");
    const std::string mine = ReadAll(own), theirs = ReadAll(corp);
    EXPECT_NE(mine.find("R&D"), std::string::npos) << mine;
    EXPECT_NE(mine.find("Password security"), std::string::npos) << mine; // built-in: category 0
    EXPECT_EQ(mine.find("Org"), std::string::npos) << mine;
    EXPECT_NE(theirs.find("Org"), std::string::npos) << theirs;
    EXPECT_EQ(theirs.find("R&D"), std::string::npos) << theirs;
    for (const std::string& f : {name, own, corp})
        std::remove(f.c_str());
}

// A policy's details show only the rows it has: a hidden row gives its room up, and takes it
// back when the next policy has it (the layout check reports a row left empty).
TEST_F(PolicyStudio, DetailRowsAPolicyLacksGiveUpTheirRoom) {
    Add("Solo", false);
    ui::SetLayoutCheck(true);
    Manage(Studio().Select(I("Pols"), "Solo").Select(I("Pols"), "Password security")
               .Select(I("Pols"), "Solo").Press(ItemRef::Id(2)));
    ui::SetLayoutCheck(false);
    EXPECT_EQ(NewFailures(), 0u) << Failed();
}

TEST_F(PolicyStudio, WithoutADocumentOnlyCloseShowsAndADoubleClickViews) {
    Add("Solo", false);
    Manage(Studio().Select(I("Pols"), "Solo").Press(ItemRef::Id(1)).Press(ItemRef::Id(2)));
    EXPECT_NE(NewFailures(), 0u); // the default button is hidden
    Manage(Studio().DoubleClick(I("Pols"), "Solo").Press(ItemRef::Id(2)));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    ASSERT_EQ(secpolicy::PendingServiceCalls().size(), 1u);
    EXPECT_EQ(secpolicy::PendingServiceCalls()[0], "policy wizard mode 2");
}

TEST_F(PolicyStudio, ChoosingWithoutPermissionADoubleClickDoesNothing) {
    Add("Solo", false);
    failures_ = ui::Failures().size();
    ui::SetScript(Studio().DoubleClick(I("Pols"), "Solo").Press(ItemRef::Id(2)));
    std::string id;
    EXPECT_EQ(secpolicy::SecPolicy_ChoosePolicyDialog(nullptr, CHxCab(), &id), 0);
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_TRUE(secpolicy::PendingServiceCalls().empty());
    // Its default button chooses.
    ui::SetScript(Studio().Select(I("Pols"), "Solo").Press(ItemRef::Id(1)));
    EXPECT_EQ(secpolicy::SecPolicy_ChoosePolicyDialog(nullptr, CHxCab(), &id), 1);
    EXPECT_NE(SecPolicy_Find(Store(), id), nullptr);
    EXPECT_FALSE(id.empty());
}

// A settings file that does not open, or a document without certification, is told to the
// user with its own message and runs no console.
TEST_F(PolicyStudio, ASettingsFileThatFailsToOpenIsReported) {
    const std::string bad = Profile() + "/../not-settings-" + std::to_string(getpid()) + ".tarvixsecuritysettings";
    { std::ofstream(bad) << "not a document"; }
    const std::string plain =
        (std::filesystem::path(__FILE__).parent_path() / "../../host/tests/testdata/cairo.pdf").string();
    const struct {
        std::string file;
        const char* message;
    } cases[] = {
        {bad, "could not be installed"},
        {plain, "can only be installed from a certified document"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const size_t alerts = ui::Alerts().size(), failures = ui::Failures().size();
        ui::SetScript(ui::Script().File("open").Choose(c.file).Alert(c.message).Button(1));
        secpolicy::SecPolicyCmd_ImportSettings();
        EXPECT_EQ(ui::Failures().size(), failures);
        EXPECT_EQ(ui::Alerts().size(), alerts + 1);
        EXPECT_TRUE(ui::UnusedAnswers().empty());
    }
    std::remove(bad.c_str());
}

} // namespace

namespace {

// The wizard's saved passwords go into the lockbox under the ids the policy keeps, nowhere else.
// The second round runs in a new host, as after an unload and a load: the lockbox is
// opened again in that host's memory.
TEST_F(PolicyStudio, TheWizardSavesPasswordsOnlyInTheLockbox) {
    auto saveAndCheck = [&](const std::string& name) {
        SCOPED_TRACE(name);
        secpolicy::SetPolicyWizard(nullptr);
        Manage(Studio().Press(I("New_")).Press(ItemRef::Id(2))
                   .Dialog("New security policy").Press(ItemRef::Label("Next >"))
                   .Type(I("name"), name).Tick(I("upwc")).Type(I("upw_"), "kept-pw-77")
                   .Tick(I("opwc")).Type(I("opw_"), "kept-own-78").Tick(I("save"))
                   .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
        EXPECT_EQ(NewFailures(), 0u) << Failed();
        std::string id;
        ASSERT_TRUE(SecPolicy_NameExists(Store(), secpolicy::Atom(secpolicy::kStandardName), T(name), &id));
        CHxCab data = CHxCab::Borrow(secpolicy::SubCab(*SecPolicy_Find(Store(), id), "SP_HandlerData"));
        for (auto [key, pw] : {std::pair{"UserPWId", "kept-pw-77"}, std::pair{"OwnerPWId", "kept-own-78"}}) {
            SCOPED_TRACE(key);
            CHxText user;
            HxCrypt::CSecData secret;
            ASSERT_TRUE(LockboxGetEntry(secpolicy::StringOf(data, key).c_str(), user, secret));
            HxUtil::CMemBlob blob = secret.getData();
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(blob.Data()), blob.Size()), pw);
            EXPECT_FALSE(HoldsAnyForm(ReadAll(PolicyFilePath()), pw));
        }
    };
    saveAndCheck("Kept");
    TearDown();
    SetUp();
    saveAndCheck("Kept again");
}

} // namespace

namespace {

// Edit shows the stored settings and replaces the policy; Copy makes a new one named after it.
TEST_F(PolicyStudio, EditReplacesAndCopyAddsThroughTheWizard) {
    secpolicy::SetPolicyWizard(nullptr);
    const std::string id = Add("Draft", false);
    Manage(Studio().Select(I("Pols"), "Draft").Press(I("Edit")).Press(ItemRef::Id(2))
               .Dialog("Edit security policy").Type(I("name"), "Final").Type(I("prm_"), "4")
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    ASSERT_NE(SecPolicy_Find(Store(), id), nullptr);
    EXPECT_EQ(NameOf(*SecPolicy_Find(Store(), id)), "Final");
    {
        CHxCab data =
            CHxCab::Borrow(secpolicy::SubCab(*SecPolicy_Find(Store(), id), "SP_HandlerData"));
        EXPECT_EQ(data.GetInt("PDPerms", -1), 4);
        EXPECT_EQ(data.GetInt("Revision", 0), 3); // shown as stored, kept
    }
    const size_t before = Store().policies.size();
    Manage(Studio().Select(I("Pols"), "Final").Press(I("Copy")).Press(ItemRef::Id(2))
               .Dialog("Copy security policy")
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_EQ(Store().policies.size(), before + 1);
    std::string copy;
    EXPECT_TRUE(SecPolicy_NameExists(Store(), secpolicy::Atom(secpolicy::kStandardName),
                                     T("Copy of Final"), &copy));
    EXPECT_NE(copy, id);
    // Viewing changes nothing.
    Manage(Studio().Select(I("Pols"), "Final").Press(I("View")).Press(ItemRef::Id(2))
               .Dialog("View security policy")
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    EXPECT_EQ(Store().policies.size(), before + 1);
}

} // namespace

namespace {

// Without a policy server the wizard opens on the password kind with the server kind
// disabled; choosing the password kind again changes nothing.
TEST_F(PolicyStudio, TheWizardOpensOnPasswordsWithTheServerKindDisabled) {
    secpolicy::SetPolicyWizard(nullptr);
    Manage(Studio().Press(I("New_")).Press(ItemRef::Id(2))
               .Dialog("New security policy").Tick(I("Rmx_")));
    EXPECT_NE(NewFailures(), 0u); // disabled
    Manage(Studio().Press(I("New_")).Press(ItemRef::Id(2))
               .Dialog("New security policy").Tick(I("STD_")).Tick(I("STD_"))
               .Press(ItemRef::Label("Next >")).Type(I("name"), "Twice")
               .Press(ItemRef::Label("Next >")).Press(ItemRef::Label("Finish")));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    std::string id;
    EXPECT_TRUE(SecPolicy_NameExists(Store(), secpolicy::Atom(secpolicy::kStandardName), T("Twice"), &id));
}

// An unload and a load inside a new host: the studio opens on the new host's dialog suites.
TEST_F(PolicyStudio, TheStudioOpensAgainAfterAReloadInANewHost) {
    Manage(Studio().Press(ItemRef::Id(2)));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
    TearDown();
    SetUp();
    Manage(Studio().Press(ItemRef::Id(2)));
    EXPECT_EQ(NewFailures(), 0u) << Failed();
}

} // namespace

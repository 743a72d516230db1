// The password and certificate handlers' policies in the user's policy file: built-ins, ids,
// names, deletion, FIPS mode, persistence at once, a file that cannot be read.
#include "PolicyTestSupport.h"

#include "SPHandlerCommon.h"

#include "HostTestUser.h"

#include "PolicyFile.h"

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace policytest;

class PolicyFile : public PolicyHost {};

TEST_F(PolicyFile, AFreshProfileHasBothBuiltInsAsFavourites) {
    // The expected order counts as well: the certificate built-in comes before the password one.
    // The filtered list then still has both, so each of them carries the favourite mark.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"SP_PKI_default", "SP_STD_default"}));
    CHxCab filter;
    filter.PutBool("SP_IsFavorite", true);
    EXPECT_EQ(Listed(filter).size(), 2u);
}

TEST_F(PolicyFile, ANewPolicyIsWrittenAtOnceAndSurvivesARestart) {
    std::string id;
    {
        CHxCab p = PasswordPolicy("Office"); // gone before the restart, with its host
        SecPolicy_CreatePolicy(Store(), p, &id);
        // The id is the handler's prefix and 24 more characters, 4 + 24 = 28. Searching backwards
        // from position 0 can match only at the start, so this is a prefix test.
        ASSERT_EQ(id.size(), 28u);
        EXPECT_EQ(id.rfind("STD_", 0), 0u);
        EXPECT_EQ(secpolicy::StringOf(p, "SP_Id"), id); // the caller learns the id
    }

    // Written before any unload, 0600.
    struct stat st{};
    ASSERT_EQ(stat(PolicyFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(HoldsAnyForm(ReadAll(PolicyFilePath()), id));

    Restart();
    CHxCab* stored = SecPolicy_Find(Store(), id);
    EXPECT_EQ(stored, nullptr); // not loaded yet
    // SecPolicy_Find looks only at what is already in memory, while the favourite question brings
    // the file in. That is why the same search fails before this line and succeeds after it;
    // swapping the calls would change the result.
    EXPECT_TRUE(SecPolicy_IsFavorite(Store(), id));
    stored = SecPolicy_Find(Store(), id);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(NameOf(*stored), "Office");
}

TEST_F(PolicyFile, NamesAreUniquePerHandler) {
    CHxCab a = PasswordPolicy("Shared");
    SecPolicy_CreatePolicy(Store(), a, nullptr);
    CHxCab again = PasswordPolicy("Shared");
    try {
        SecPolicy_CreatePolicy(Store(), again, nullptr);
        FAIL() << "a second password policy of the same name was stored";
    } catch (const sec_policy_error& e) {
        EXPECT_EQ(e.Kind(), 1);
        EXPECT_EQ(e.MessageId(), 472u);
    }
    // The same name is accepted here because the handler is another one. The prefix of the new id
    // shows which handler the policy was filed under.
    CHxCab cert;
    cert.PutAtom("SP_Handler", Atom(secpolicy::kRizOreName));
    cert.PutText("SP_Name", T("Shared").Text());
    std::string certId;
    SecPolicy_CreatePolicy(Store(), cert, &certId);
    EXPECT_EQ(certId.rfind("PKI_", 0), 0u);

    // A rename to its own name passes; a rename to another's name does not.
    CHxCab b = PasswordPolicy("Other");
    SecPolicy_CreatePolicy(Store(), b, nullptr);
    SecPolicy_UpdatePolicy(Store(), b);
    b.PutText("SP_Name", T("Shared").Text());
    EXPECT_THROW(SecPolicy_UpdatePolicy(Store(), b), sec_policy_error);
}

TEST_F(PolicyFile, AFreedKeyIsReusedAndTheCallersCabinetStaysItsOwn) {
    auto& common = *secpolicy::SPHandlerCommon::Get();
    std::vector<std::string> ids;
    for (const char* name : {"A", "B", "C"}) {
        CHxCab p = PasswordPolicy(name);
        std::string id;
        SecPolicy_CreatePolicy(Store(), p, &id);
        ids.push_back(id);
        // The caller's cabinet is changed after the policy was stored. If the store shared it, the
        // last line of the test would find this text in place of "A".
        p.PutText("SP_Name", T("changed afterwards").Text());
    }
    // The key is noted while B is still stored, because the id leads nowhere after the deletion.
    // A, B and C hold three keys; D then has to take B's, not a fourth.
    auto keyOfB = common.FindById(ids[1].c_str());
    ASSERT_TRUE(keyOfB);
    SecPolicy_Delete(Store(), ids[1]);
    CHxCab d = PasswordPolicy("D");
    std::string idD;
    SecPolicy_CreatePolicy(Store(), d, &idD);
    EXPECT_EQ(common.FindById(idD.c_str()), keyOfB);
    EXPECT_EQ(NameOf(*SecPolicy_Find(Store(), ids[0])), "A");
}

TEST_F(PolicyFile, DeletingABuiltInHidesItAndThePasswordOneComesBack) {
    SecPolicy_Delete(Store(), "SP_STD_default");
    SecPolicy_Delete(Store(), "SP_PKI_default");
    EXPECT_TRUE(Listed().empty());
    Restart();
    // The two deletions differ in how long they last: the certificate built-in stays away after
    // the restart, the password built-in is listed again.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"SP_STD_default"}));
}

TEST_F(PolicyFile, FipsModeHasNoPasswordBuiltIn) {
    Restart(true);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"SP_PKI_default"}));
}

TEST_F(PolicyFile, PasswordsNeverReachTheFile) {
    CHxCab p = PasswordPolicy("Secret");
    {
        CHxCab data = CHxCab::Borrow(secpolicy::SubCab(p, "SP_HandlerData"));
        data.PutText("UserPW", T("open-sesame-42").Text());
        data.PutText("OwnerPW", T("owner-sesame-43").Text());
    }
    std::string id;
    SecPolicy_CreatePolicy(Store(), p, &id);
    // Creating and updating both store the policy, so the passwords have to be kept out on both
    // ways before the file is read.
    SecPolicy_UpdatePolicy(Store(), p);
    const std::string file = ReadAll(PolicyFilePath());
    // This has to hold first: in an empty or wrong file the searches below would find no password
    // either. The last two strings are key names, so the entries themselves must be absent, not
    // just their values.
    ASSERT_TRUE(HoldsAnyForm(file, id));
    for (const char* secret : {"open-sesame-42", "owner-sesame-43", ":UserPW ", ":OwnerPW "})
        EXPECT_FALSE(HoldsAnyForm(file, secret)) << secret;
}

TEST_F(PolicyFile, AnUnreadableFileIsKeptAsideBeforeAnythingIsWritten) {
    // Nothing has been saved in this profile yet, so the folder may not exist, and opening the
    // stream would then fail without a word.
    std::filesystem::create_directories(std::filesystem::path(PolicyFilePath()).parent_path());
    const std::string garbage = "not a cabinet\n\x01\x02";
    {
        std::ofstream(PolicyFilePath(), std::ios::binary) << garbage;
    }
    // The answer to the alert is prepared before the first listing, since that is the call that
    // reads the file and meets the garbage.
    tarv::host::ui::SetScript(tarv::host::ui::Script().Alert("", true).Button(1));
    EXPECT_EQ(Listed().size(), 2u); // the built-ins only
    {
        CHxCab p = PasswordPolicy("After");
        std::string id;
        SecPolicy_CreatePolicy(Store(), p, &id);
    }
    // The name of the set-aside file has a varying end, so it is looked up by its fixed beginning.
    // Its content must be the old bytes unchanged, although a new policy has been saved since.
    std::string kept;
    for (auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(PolicyFilePath()).parent_path()))
        if (e.path().filename().string().rfind("security-policy.tarvdata.unreadable-", 0) == 0)
            kept = e.path();
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(ReadAll(kept), garbage);
    EXPECT_EQ(tarv::host::ui::Alerts().size(), 1u); // told once
    Restart();
    // The two built-ins and "After" make three: the new file loads normally after the restart.
    EXPECT_EQ(Listed().size(), 3u);
}

TEST_F(PolicyFile, APathPreferenceMovesTheFile) {
    const std::string elsewhere = Profile() + "/moved.tarvdata";
    // The preference is set before the first save. The default path must then stay without a file,
    // so the policy is moved and not written twice.
    SecPolicy_GetPrefs().PutText("Qvkline:SP_Path", T(elsewhere).Text());
    CHxCab p = PasswordPolicy("Moved");
    std::string id;
    SecPolicy_CreatePolicy(Store(), p, &id);
    EXPECT_TRUE(HoldsAnyForm(ReadAll(elsewhere), id));
    EXPECT_FALSE(std::filesystem::exists(PolicyFilePath()));
}

} // namespace

namespace {

using namespace policytest;

// A writer that creates policies in a loop, each saved at once, is killed at random moments:
// the policy file then loads whole, with the policies of the last save that landed, and is
// never set aside as unreadable.
TEST_F(PolicyFile, AKilledWriterLeavesAFileThatLoadsWithTheOldOrTheNewSet) {
    const std::string comment(64 * 1024, 'c'); // slow writes widen the window
    srand(static_cast<unsigned>(getpid()));
    size_t before = Listed().size(), grew = 0;
    for (int round = 0; round < 6; ++round) {
        // The structure starts as zeros. If there is no policy file yet, stat fails and leaves
        // them, and the first file to appear differs from them.
        struct stat old {};
        stat(PolicyFilePath().c_str(), &old);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int n = 0; n < 100000; ++n) {
                // Round and number are both in the name because names must be unique per handler,
                // and policies of earlier rounds are still in the file.
                CHxCab p = PasswordPolicy("Round " + std::to_string(round) + " n " + std::to_string(n));
                p.PutText("SP_Comments", T(comment).Text());
                std::string id;
                SecPolicy_CreatePolicy(Store(), p, &id);
            }
            // _exit ends the child without running the parent's test framework or exit handlers a
            // second time.
            _exit(0);
        }
        // After the child's first save has landed, at a random moment.
        for (int waited = 0; waited < 1000; ++waited) {
            // A new inode means the file was replaced, a new time that it was written. The wait
            // gives up after 1000 steps of 5 ms, about five seconds; the kill then follows up to
            // 40 ms later.
            struct stat now {};
            if (stat(PolicyFilePath().c_str(), &now) == 0 &&
                (now.st_ino != old.st_ino || now.st_mtim.tv_nsec != old.st_mtim.tv_nsec))
                break;
            usleep(5000);
        }
        usleep(static_cast<useconds_t>(rand() % 40000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // A normal end would mean that the loop finished before the kill, and the round would have
        // tested nothing.
        ASSERT_TRUE(WIFSIGNALED(status));

        {
            // Gone before the restart: its cabinet lives in this host's memory.
            CHxCab read;
            bool exists = false;
            ASSERT_TRUE(secpolicy::ReadPolicyFile(PolicyFilePath(), read, exists))
                << "round " << round;
            ASSERT_TRUE(exists);
        }
        // The child's policies never reached this process's memory. The restart drops the parent's
        // own set, so the listing has to come from the file.
        Restart();
        const size_t now = Listed().size();
        EXPECT_GE(now, before) << "round " << round; // the old set or a newer one
        // The comparison adds 1 for a round that brought new policies. Without the check after the
        // loop, a writer that never saved anything would pass all six rounds.
        grew += now > before;
        before = now;
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(PolicyFilePath()).parent_path()))
            EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos)
                << entry.path();
    }
    EXPECT_GT(grew, 0u); // some saves got through
}

} // namespace

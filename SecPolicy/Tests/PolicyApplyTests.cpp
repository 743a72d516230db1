// Applying policies to an open document: a password policy whose passwords come from the
// lockbox (judged by qpdf, and never written anywhere in the profile), a reserved identifier,
// an unknown one, and working policies of their own identifier.
#include "PolicyTestSupport.h"

#include "SecPolicy/SecPolicyApply.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "LockboxEntries.h"
#include "TestFiles.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

namespace {

using namespace policytest;

// Finding this sentence in the text of the decrypted copy shows that the saved file still holds
// its page content, which a mere successful opening would not.
const char* kText = "Sealed for two groups of recipients";

std::string Fixture() {
    return (std::filesystem::path(__FILE__).parent_path() / "../../host/tests/testdata/secure-plain.pdf")
        .string();
}

// Open() records what it opens in open_, so a test that leaves early through a failed ASSERT still
// has its documents closed by TearDown.
class PolicyApply : public PolicyHost {
protected:
    void TearDown() override {
        // The documents are closed before the base class takes its turn. The comma gives the
        // wrapped expression the value 0, whatever the close procedure itself returns.
        for (TarvPDDoc d : open_)
            HX_HOST_CALL("test", (HostEntry<TarvPDModel::CloseProc>(gPDModelHFT,
                                                                    TarvPDModel::kClose)(d),
                                  0));
        PolicyHost::TearDown();
    }
    TarvPath PathOf(const std::string& p) {
        return HX_HOST_CALL("test", HostEntry<TarvFiles::MakePathProc>(
                                        gTarvSupportHFT, TarvFiles::kMakePath)(
                                        nullptr, HostAtom("Cstring"), p.c_str(), nullptr));
    }
    TarvPDDoc Open() {
        TarvPath path = PathOf(Fixture());
        TarvPDDoc pd = HX_HOST_CALL("test", HostEntry<TarvPDModel::OpenDocProc>(
                                                gPDModelHFT, TarvPDModel::kOpenDoc)(
                                                path, nullptr, nullptr, 0));
        open_.push_back(pd);
        return pd;
    }
    void Save(TarvPDDoc pd, const std::string& out) {
        TarvPath path = PathOf(out);
        HX_HOST_CALL("test", (HostEntry<TarvPDSave::SaveProc>(gCoreToolHFT, TarvPDSave::kSave)(
                                  pd, kTarvPDSaveFull, path, nullptr, nullptr, nullptr),
                              0));
    }
    std::vector<TarvPDDoc> open_;
};

TEST_F(PolicyApply, SavedPasswordsSecureTheDocumentAndStayInTheLockbox) {
    // The two passwords differ so that user and owner access can be told apart below. The policy
    // gets only the lockbox ids, never these strings.
    const std::string user = "lockbox-open-31", owner = "lockbox-owner-32";
    const std::string userId = LockboxAddEntry(T("u"), HxCrypt::CSecData(user.data(), uint32_t(user.size())));
    const std::string ownerId =
        LockboxAddEntry(T("o"), HxCrypt::CSecData(owner.data(), uint32_t(owner.size())));
    CHxCab p = PasswordPolicy("Saved", 4, 0x804);
    {
        // d borrows the sub-cabinet inside p, so what is written here lands in the policy itself.
        // The block ends the borrow before p is handed on.
        CHxCab d = CHxCab::Borrow(secpolicy::SubCab(p, "SP_HandlerData"));
        d.PutInt("EncryptionMethod", 3);
        d.PutBool("NewOwnerPW", true);
        d.PutString("UserPWId", userId.c_str());
        d.PutString("OwnerPWId", ownerId.c_str());
    }
    std::string id;
    SecPolicy_CreatePolicy(Store(), p, &id);
    TarvPDDoc doc = Open();
    CHxCab working;
    working.EnsureCab();
    SecPolicy_ApplyToDocument(Store(), id.c_str(), doc, 0, nullptr, nullptr, nullptr, &working);
    // The process id keeps parallel runs apart. The file lies beside the profile, not in it, so
    // the search of the profile further down does not meet it.
    const std::string out = Profile() + "/../out-" + std::to_string(getpid()) + ".pdf";
    Save(doc, out);
    auto shown = tarv::testing::Shell("qpdf --password=" + user + " --show-encryption " + out);
    EXPECT_NE(shown.out.find("R = 4"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("stream encryption method: AESv2"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("print high resolution: allowed"), std::string::npos) << shown.out;
    // The owner password has to open the file and a wrong one has to fail; without the second
    // check an unencrypted file would pass the first.
    EXPECT_EQ(tarv::testing::Shell("qpdf --password=" + owner + " --check " + out).status, 0);
    EXPECT_NE(tarv::testing::Shell("qpdf --password=wrong --check " + out).status, 0);
    // The "&&" lets pdftotext run only when the decryption succeeded, so the sentence can't come
    // from an earlier step's leftovers.
    EXPECT_NE(tarv::testing::Shell("qpdf --password=" + user + " --decrypt " + out + " " + out +
                                   ".clear && pdftotext " + out + ".clear -")
                  .out.find(kText),
              std::string::npos);
    std::filesystem::remove(out);
    std::filesystem::remove(out + ".clear");
    // The working policy, the set and every file of the profile are without the passwords.
    CHxCab data = CHxCab::Borrow(secpolicy::SubCab(working, "SP_HandlerData"));
    EXPECT_FALSE(data.HasKey("UserPW"));
    EXPECT_FALSE(data.HasKey("OwnerPW"));
    for (auto& e : std::filesystem::recursive_directory_iterator(Profile())) {
        if (!e.is_regular_file()) continue;
        const std::string bytes = ReadAll(e.path());
        EXPECT_FALSE(HoldsAnyForm(bytes, user)) << e.path();
        EXPECT_FALSE(HoldsAnyForm(bytes, owner)) << e.path();
    }
    // The id does belong in the policy file. Finding it also shows that the search can see text in
    // there, which gives the failed searches for the passwords their meaning.
    EXPECT_TRUE(HoldsAnyForm(ReadAll(PolicyFilePath()), userId));
    // Deleting the policy removes its lockbox entries.
    SecPolicy_Delete(Store(), id);
    CHxText who;
    HxCrypt::CSecData secret;
    EXPECT_FALSE(LockboxGetEntry(userId.c_str(), who, secret));
    EXPECT_FALSE(LockboxGetEntry(ownerId.c_str(), who, secret));
}

TEST_F(PolicyApply, IdentifiersNeitherStoredNorReservedAreRefused) {
    TarvPDDoc doc = Open();
    // The more specific error type is caught first, so that it can't pass as the general one.
    // FAIL() returns from the test and is not itself caught here.
    try {
        SecPolicy_ApplyToDocument(Store(), "nobody", doc, 0, nullptr, nullptr, nullptr, nullptr);
        FAIL();
    } catch (const sec_policy_error&) {
        FAIL() << "not a general error";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), 474u);
    }
    // The server handler's reserved identifier reaches it as a two-key policy; without a
    // server it fails with its own reported error.
    CHxCab working;
    working.EnsureCab();
    try {
        SecPolicy_ApplyToDocument(Store(), "orvane_secure_for_recipients", doc, 0, nullptr,
                                  nullptr, nullptr, &working);
        FAIL();
    } catch (const sec_policy_error& e) {
        EXPECT_EQ(e.Kind(), 1);
    }
    // The working policy is filled before the error is thrown, so it can be examined after the
    // catch: two keys, one of them the reserved identifier unchanged.
    EXPECT_EQ(working.NumKeys(), 2);
    EXPECT_EQ(secpolicy::StringOf(working, "SP_Id"), "orvane_secure_for_recipients");
}

// A password handler of the test's own whose preparation may give the working policy an
// identifier of its own.
const char* gPreparedId = nullptr;
// Operation 3 is answered with 1 and leaves out untouched. Any other operation copies the whole
// policy to out and then, if gPreparedId is set, replaces SP_Id. The copy has to come first, or it
// would bring the stored id back.
extern "C" int32_t PreparingDescribe(void*, TarvCab policy, int32_t op, TarvCab out) {
    if (op == 3) return 1;
    CHxCab p = CHxCab::Borrow(policy), o = CHxCab::Borrow(out);
    secpolicy::CopyEntries(p, o);
    if (gPreparedId) o.PutString("SP_Id", gPreparedId);
    return 0;
}

TEST_F(PolicyApply, OnlyAPreparationWithItsOwnIdAddsATemporaryPolicy) {
    SPHandlerProcs* real = Store().handlers[Atom("Standard")];
    SPHandlerProcs fake = *real;
    fake.DescribePolicy = &PreparingDescribe;
    Store().handlers[fake.handler] = &fake;
    CHxCab p = PasswordPolicy("Prepared", 3, 0);
    {
        CHxCab d = CHxCab::Borrow(secpolicy::SubCab(p, "SP_HandlerData"));
        d.PutBool("NewUserPW", false);
    }
    std::string id;
    SecPolicy_CreatePolicy(Store(), p, &id);
    const size_t before = Store().policies.size();
    // The first round keeps the policy's id and adds nothing; the second brings an id of its own
    // and adds one policy, hence before + 1 after two applications. The cast lets the list mix a
    // null pointer with a string literal.
    for (const char* prepared : {static_cast<const char*>(nullptr), "tmp_prepared"}) {
        gPreparedId = prepared;
        TarvPDDoc doc = Open();
        SecPolicy_ApplyToDocument(Store(), id.c_str(), doc, 0, nullptr, nullptr, nullptr, nullptr);
    }
    gPreparedId = nullptr;
    Store().handlers[fake.handler] = real;
    EXPECT_EQ(Store().policies.size(), before + 1);
    // The added policy can be found by its id, but as a temporary one it stays out of the list.
    CHxCab* temp = SecPolicy_Find(Store(), "tmp_prepared");
    ASSERT_NE(temp, nullptr);
    EXPECT_TRUE(temp->GetBool("SP_IsTemporary", false));
    for (const std::string& listed : Listed())
        EXPECT_NE(listed, "tmp_prepared");
}

} // namespace

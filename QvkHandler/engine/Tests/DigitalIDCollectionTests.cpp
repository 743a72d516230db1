// The collections of the user's digital IDs over the engine: all of the context's IDs or a
// chosen few, the defaults and last-used IDs kept by the engine, and the refusal of an engine
// that is not the default handler's.
#include "EngineTestSupport.h"

#include "QvkHandler/DigitalIDCollections.h"

#include "QvkHandler/CredConstraints.h"

#include <typeinfo>

using namespace enginetest;
using namespace sigtest;

namespace {

class DigitalIDCollection : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        AddUserAndPolicy();
    }
    // The test IDs of the list by name, in order.
    std::string Names(const std::vector<HxPKI::Credential>& list) {
        std::string out;
        for (const HxPKI::Credential& id : list)
            out += (out.empty() ? "" : " ") + IDName(id);
        return out;
    }
    HxCrypt::CCert Cert(const std::string& name) {
        return HxCrypt::CCert(ids.Der(name + ".der"));
    }
};

TEST_F(DigitalIDCollection, DirectCoversTheContextAndIndirectOnlyWhatItIncludes) {
    QvkHandler::DirectDigitalIDs direct(*engine, true);
    std::vector<HxPKI::Credential> all = direct.Credentials();
    ASSERT_EQ(all.size(), 2u);
    const std::string names = Names(all);
    EXPECT_TRUE(names == "user policy" || names == "policy user") << names;
    direct.Include(all[0]);
    EXPECT_EQ(direct.Credentials().size(), 2u) << "include changes nothing";

    QvkHandler::IndirectDigitalIDs chosen(*engine);
    EXPECT_TRUE(chosen.Credentials().empty()) << "the context's IDs are not the list";
    std::optional<HxPKI::Credential> policy = QvkHandler::FindCredentialByCertificate(direct, Cert("policy"));
    ASSERT_TRUE(policy);
    EXPECT_FALSE(QvkHandler::FindCredentialByCertificate(chosen, Cert("policy")));
    chosen.Include(*policy);
    EXPECT_EQ(Names(chosen.Credentials()), "policy");
    EXPECT_FALSE(QvkHandler::FindCredentialByCertificate(chosen, Cert("user")));
    EXPECT_FALSE(QvkHandler::FindCredentialByCertificate(direct, Cert("stranger")));

    // No wizard yet: adding an ID ends as cancelled.
    EXPECT_FALSE(direct.AddDigitalID(CCredConstraints()));
    direct.Refresh(true);
    EXPECT_EQ(direct.Credentials().size(), 2u);
}

TEST_F(DigitalIDCollection, DefaultsAndLastUsedIDsAreTheEnginesPerUse) {
    QvkHandler::IndirectDigitalIDs ids(*engine);
    const HxPKI::Credential user = IDOf("user");
    for (int32_t use : {QvkHandler::kUseSign, QvkHandler::kUseEncrypt, QvkHandler::kUseCertify})
        EXPECT_FALSE(ids.IsLastUsed(user, use)) << use;
    for (int32_t use : {QvkHandler::kUseSign, QvkHandler::kUseEncrypt, QvkHandler::kUseCertify}) {
        SCOPED_TRACE(use);
        EXPECT_FALSE(ids.GetDefault(use));
        ids.SetDefault(user, use);
        ASSERT_TRUE(ids.GetDefault(use));
        EXPECT_EQ(Names({*ids.GetDefault(use)}), "user");
        EXPECT_TRUE(engine->IsDefaultCredential(user, use));
        ids.ClearDefault(use);
        EXPECT_FALSE(ids.GetDefault(use));
        ids.SetLastUsed(user, use);
        EXPECT_TRUE(ids.IsLastUsed(user, use));
        EXPECT_TRUE(engine->IsLastUsedCredential(user, use));
    }
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(user, QvkHandler::kUseSign));
}

TEST_F(DigitalIDCollection, AnotherHandlersEngineIsRefused) {
    CQvkHandlerBasicEngine basic(1);
    EXPECT_THROW(QvkHandler::DirectDigitalIDs(basic, false), std::bad_cast);
}

} // namespace

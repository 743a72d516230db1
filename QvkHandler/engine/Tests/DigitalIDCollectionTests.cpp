// The collections of the user's digital IDs over the engine: all of the context's IDs or a
// chosen few, the defaults and last-used IDs kept by the engine, and the refusal of an engine
// that is not the default handler's; what a list shows for one ID, and the start of an
// operation that needs the user's IDs.
#include "EngineTestSupport.h"

#include "QvkHandler/DigitalIDCollections.h"

#include "QvkHandler/CredConstraints.h"

#include "EmptyCredProvider.h"
#include "TextConversion.h"

#include <RizOre/State/CRizOreGlobal.h>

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

namespace {

// One ID in the login state the test sets, alone in its provider.
class ServerID : public HxPKI::ICredential {
public:
    explicit ServerID(HxUtil::CMemBlob der) : der_(std::move(der)) {}
    uint32_t GetLoginState() override { return state; }
    uint32_t Logout() override { return state = HxPKI::kLoggedOut; }
    uint32_t PrepareLogin(bool) override { return state; }
    HxUtil::CMemBlob GetCertificate() override { return der_; }
    HxUtil::CText GetName() override { return HxUtil::CText("Server ID"); }
    HxUtil::CText GetDisplayName() override { return HxUtil::CText(); }
    const char* GetType() override { return "RC"; }
    HxUtil::CText GetLocation() override { return HxUtil::CText("https://signing.test"); }
    HxCrypt::CAlgorithmID GetKeyAlgorithm() override {
        return HxCrypt::CAlgorithmID(HxCrypt::RSAParams());
    }

    uint32_t state = HxPKI::kNeedsPassword;

private:
    HxUtil::CMemBlob der_;
};

class OnlyID : public HxUtil::IIterator<HxPKI::ICredential> {
public:
    explicit OnlyID(HxPKI::ICredential* id) : id_(id) {}
    IIterator* Clone() const override { return new OnlyID(id_); }
    HxPKI::ICredential& Get() const override { return *id_; }
    bool Equals(const IIterator* other) const override {
        auto* same = dynamic_cast<const OnlyID*>(other);
        return same && same->id_ == id_;
    }
    void Next() override { id_ = nullptr; }

private:
    HxPKI::ICredential* id_;
};

void GiveName(const HxPKI::Credential& id, const char* name) {
    CHxCab info;
    info.EnsureCab();
    if (name) info.PutText("FriendlyName", CHxText(name, TextEncoding::Utf8).Text());
    SetExtendedCertInfo(id.GetCertificate().getEncoded(), info.Handover());
}

} // namespace

// The name the user gave the ID, else the ID's own name: none given, an empty one and one
// given.
TEST_F(DigitalIDCollection, ADisplayItemShowsTheGivenNameElseTheIDsOwn) {
    QvkHandler::DirectDigitalIDs direct(*engine, false);
    const HxPKI::Credential user = IDOf("user");
    ASSERT_EQ(ToUtf8(user.GetDisplayName()), "Engine Test User");
    const struct {
        const char* given; // nullptr: no "FriendlyName" at all
        const char* shown;
    } cases[] = {{nullptr, "Engine Test User"}, {"", "Engine Test User"}, {"Work ID", "Work ID"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given ? c.given : "(none)");
        GiveName(user, c.given);
        std::unique_ptr<QvkHandler::CredentialDisplayItem> item =
            QvkHandler::CredentialDisplayItem::Make(direct, user);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Name(), c.shown);
        EXPECT_TRUE(HxUtil::EqualMem(item->Certificate().getEncoded(), ids.Der("user.der")));
        EXPECT_EQ(&item->Collection(), &direct);
    }
}

// A file ID waiting for its password is locked, and the collection keeps the state it read;
// one whose file was never asked is not yet known to be locked.
TEST_F(DigitalIDCollection, AFileIDIsLockedUntilItsFileLogsIn) {
    QvkHandler::IndirectDigitalIDs chosen(*engine);
    HxPKI::Credential user = IDOf("user");
    EXPECT_FALSE(chosen.NotedLoginState(user));
    ASSERT_EQ(user.GetLoginState(), HxPKI::kLoggedOut);
    EXPECT_FALSE(QvkHandler::CredentialDisplayItem::Make(chosen, user)->Locked());
    EXPECT_EQ(chosen.NotedLoginState(user), std::optional<uint32_t>(HxPKI::kLoggedOut));
    ASSERT_EQ(user.Object().PrepareLogin(false), HxPKI::kNeedsPassword); // its file asked
    EXPECT_TRUE(QvkHandler::CredentialDisplayItem::Make(chosen, user)->Locked());
    EXPECT_EQ(chosen.NotedLoginState(user), std::optional<uint32_t>(HxPKI::kNeedsPassword));
    EXPECT_FALSE(chosen.NotedLoginState(IDOf("policy"))) << "no item was made for it";
}

// Locked is a state of 3 (a password is wanted), except for a signing-server ID, which is
// never shown locked: its server asks for the password.
TEST_F(DigitalIDCollection, LockedIsAPasswordWantedExceptOnASigningServer) {
    tarv::testing::EmptyCredProvider server("Orvane_RoamingCredentialProvider"),
        other("Other_CredProvider");
    ServerID account(ids.Der("user.der"));
    const struct {
        tarv::testing::EmptyCredProvider* provider;
        uint32_t state;
        bool locked;
    } cases[] = {
        {&server, HxPKI::kNeedsPassword, false}, {&server, HxPKI::kLoggedIn, false},
        {&other, HxPKI::kNeedsPassword, true},   {&other, HxPKI::kLoggedIn, false},
        {&other, HxPKI::kLoggedOut, false},      {&other, HxPKI::kNeedsNoPassword, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.provider->GetID()) + " " + std::to_string(c.state));
        account.state = c.state;
        const HxPKI::Credential id(nullptr, c.provider, HxPKI::CredPosition(new OnlyID(&account)));
        QvkHandler::DirectDigitalIDs direct(*engine, false);
        std::unique_ptr<QvkHandler::CredentialDisplayItem> item =
            QvkHandler::CredentialDisplayItem::Make(direct, id);
        EXPECT_EQ(item->Locked(), c.locked);
        EXPECT_EQ(direct.NotedLoginState(id),
                  c.provider == &server ? std::nullopt : std::optional<uint32_t>(c.state));
        EXPECT_EQ(item->Name(), "Server ID") << "no display name: the name";
    }
}

class OperationGuard : public EngineTest {};

// The guard begins the operation and keeps the engine's answer: none without an ID for it,
// yes with one; the operation stays open until the caller ends it.
TEST_F(OperationGuard, KeepsTheAnswerOfTheOperationsStart) {
    {
        QvkHandler::CredentialOperationGuard none(*engine, 11, 0);
        EXPECT_FALSE(none.Selected());
        EXPECT_EQ(none.Answer(), 0);
        EXPECT_EQ(none.Operation(), 11);
        EXPECT_EQ(&none.Engine(), engine.get());
        EXPECT_FALSE(engine->IsOperationAvailable(11));
    }
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    {
        QvkHandler::CredentialOperationGuard begun(*engine, 11, 0);
        EXPECT_TRUE(begun.Selected());
        EXPECT_EQ(begun.Answer(), 1);
        EXPECT_TRUE(engine->IsOperationAvailable(11));
    }
    EXPECT_TRUE(engine->IsOperationAvailable(11)) << "ending it is the caller's";
    engine->PerformOperation(11);
    EXPECT_FALSE(engine->IsOperationAvailable(11));
}

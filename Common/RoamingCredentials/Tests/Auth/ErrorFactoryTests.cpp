// The authentication exception, the empty factory and the login's extra information entry.
#include "AuthTestSupport.h"

#include <RC/AuthExtraInfo.h>
#include <RC/AuthFactory.h>
#include <RC/SoapErrors.h>

namespace {

using namespace authtest;

class AuthBasics : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
};

TEST_F(AuthBasics, FaultNamesAndMatching) {
    for (uint32_t code : {0u, 8u, 0x11000003u}) EXPECT_STREQ(HxAuth::AuthException::FaultName(code), "") << code;
    EXPECT_STREQ(HxAuth::AuthException::FaultName(1), "Tqrv:InvalidSessionId");
    EXPECT_STREQ(HxAuth::AuthException::FaultName(7), "Tqrv:InternalError");
    HxAuth::AuthException a(3, "one text", "f", 1), b(3, "another", "g", 2), c(4, "one text", "f", 1);
    EXPECT_TRUE(a.Matches(&b));
    EXPECT_FALSE(a.Matches(&c));
    HxUtil::SimpleException other(3, "f", 1);
    EXPECT_FALSE(a.Matches(&other));

    HxAuth::AuthError error;
    error.code = 5;
    error.reason = HxUtil::CText("the server's reason");
    error.url = "https://more/";
    HxAuth::AuthException fromError(error, "f", 3);
    std::unique_ptr<HxUtil::ChainedException> clone(fromError.Clone());
    auto* copy = dynamic_cast<HxAuth::AuthException*>(clone.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetCode(), 5u);
    EXPECT_EQ(copy->GetValue(), -1);
    EXPECT_EQ(HxUtil::ToString(copy->GetError().reason), "the server's reason");
    EXPECT_EQ(copy->GetError().url, "https://more/");
    EXPECT_EQ(HxUtil::ToString(copy->Text()), "the server's reason");

    HxAuth::AuthException valued(0x22000001, 2, "f", 4);
    std::unique_ptr<HxUtil::ChainedException> valuedClone(valued.Clone());
    EXPECT_EQ(dynamic_cast<HxAuth::AuthException&>(*valuedClone).GetValue(), 2);
    std::unique_ptr<HxUtil::ChainedException> messageClone(a.Clone());
    EXPECT_EQ(HxUtil::ToString(dynamic_cast<HxAuth::AuthException&>(*messageClone).GetMessage()), "one text");

    HxAuth::AuthException zero(HxAuth::AuthError(), "f", 5);
    EXPECT_EQ(zero.GetCode(), 0u);
    EXPECT_STREQ(HxAuth::AuthException::FaultName(zero.GetCode()), "");
}

// Visitors that handle a type see the exception as that type; any other gets the catch-all.
TEST_F(AuthBasics, VisitorsOfTheLoginExceptions) {
    struct Seen : HxUtil::BaseVisitor,
                  HxUtil::Visitor<const HxAuth::AuthException>,
                  HxUtil::Visitor<const RC::HTMLFormEnrollException> {
        void Visit(const HxAuth::AuthException& e) override { auth = e.GetCode(); }
        void Visit(const RC::HTMLFormEnrollException& e) override { enroll = e.GetReason(); }
        void Unhandled() override { ++unhandled; }
        uint32_t auth = 0;
        int32_t enroll = -1;
        int unhandled = 0;
    } seen;
    struct Other : HxUtil::BaseVisitor {
        void Unhandled() override { ++unhandled; }
        int unhandled = 0;
    } other;
    const HxAuth::AuthException auth(0x22000002, "q1", "f", 1);
    const RC::HTMLFormEnrollExceptionImpl enroll("f", 1, 2);
    auth.Accept(seen);
    enroll.Accept(seen);
    EXPECT_EQ(seen.auth, 0x22000002u);
    EXPECT_EQ(seen.enroll, 2);
    EXPECT_EQ(seen.unhandled, 0);
    auth.Accept(other);
    enroll.Accept(other);
    EXPECT_EQ(other.unhandled, 2);
}

TEST_F(AuthBasics, TheFactoryIsEmpty) {
    EXPECT_TRUE(RC::AuthFactory::MechanismsBegin() == RC::AuthFactory::MechanismsEnd());
    EXPECT_FALSE(RC::AuthFactory::IsRegistered(RC::RCString("PLAIN")));
    EXPECT_FALSE(RC::AuthFactory::IsRegistered(RC::RCString("plain")));
    EXPECT_SIMPLE(RC::AuthFactory::CreateAuth(RC::RCString("PLAIN"), HxPKI::URL("https://server/")), 0x22000036);
}

TEST_F(AuthBasics, TheExtraInfoEntry) {
    HxUtil::CCab::CustomCabEntry<RC::AuthExtraInfo> empty(nullptr);
    std::unique_ptr<HxUtil::ICustomCabEntry> emptyClone(empty.Clone());
    EXPECT_EQ(emptyClone->Get(), nullptr);

    auto* info = HxUtil::HostNew<RC::AuthExtraInfo>();
    info->enrollmentURL = HxUtil::CText("https://enrol/");
    info->authServerHost = HxUtil::CText("server");
    EXPECT_TRUE(HxUtil::IsEmpty(info->imageType));
    EXPECT_EQ(info->image.Size(), 0u);
    HxUtil::CCab cab;
    RC::PutAuthExtraInfo(cab, RC::kAuthExtraInfoKey, info);
    EXPECT_EQ(RC::GetAuthExtraInfo(cab, RC::kAuthExtraInfoKey), info);
    HxUtil::CCab copy(cab);
    const RC::AuthExtraInfo* copied = RC::GetAuthExtraInfo(copy, RC::kAuthExtraInfoKey);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, info);
    EXPECT_EQ(HxUtil::ToString(copied->authServerHost), "server");

    auto* entry = new HxUtil::CCab::CustomCabEntry<RC::AuthExtraInfo>(HxUtil::HostNew<RC::AuthExtraInfo>());
    auto* released = static_cast<RC::AuthExtraInfo*>(entry->Release());
    delete entry;
    released->customText = HxUtil::CText("still here");
    EXPECT_EQ(HxUtil::ToString(released->customText), "still here");
    HxUtil::Destroy(released);
}

} // namespace

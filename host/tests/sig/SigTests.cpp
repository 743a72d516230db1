// The signature plug-in's handler records ("TelvorHFT" 1 and 41) and the crypt-handler and
// trust-handler registries.
#include "PdfTestSupport.h"

#include "sig/Sig.h"
#include "view/View.h"

#include <TarvViewNotifyHFT.h>
#include <gtest/gtest.h>

#include <optional>

using namespace tarv::testing::pdf;
using tarv::host::Host;
namespace sig = tarv::host::sig;

namespace {

class SigEntries : public ::testing::Test {
protected:
    void SetUp() override {
        Host::Reset();
        frame.emplace();
    }
    void TearDown() override { frame.reset(); }
    std::optional<Frame> frame;
};

TEST_F(SigEntries, KeepsTheRecordsItIsGivenUntilWithdrawn) {
    auto reg = Entry<TarvTelvor::RegisterHandlerProc>("TelvorHFT", TarvTelvor::kRegisterHandler);
    auto withdraw =
        Entry<TarvTelvor::WithdrawHandlerProc>("TelvorHFT", TarvTelvor::kWithdrawHandler);
    TarvTelvorHandlerRec a{}, b{}, bad{};
    a.size = b.size = sizeof(TarvTelvorHandlerRec);
    bad.size = 148;
    a.nameAtom = Host::Get().Atom("Orvane.Qvkline");
    b.nameAtom = Host::Get().Atom("Orvane.Nzb");
    a.aliasAtom = b.aliasAtom = kTarvNullAtom;
    a.exportSeedValue = a.importSeedValue = a.beginSign =
        reinterpret_cast<TarvCallback>(&sig::LookForHandlers);
    reg(1, &a);
    reg(1, &b);
    reg(1, &a); // once only
    EXPECT_EQ(sig::Handlers(), (std::vector<TarvTelvorHandlerRec*>{&a, &b}));
    EXPECT_EQ(RaisedBy([&] { reg(1, &bad); }), 0x40000001u);
    EXPECT_EQ(RaisedBy([&] { reg(1, nullptr); }), 0x40000001u);
    withdraw(&a);
    EXPECT_EQ(RaisedBy([&] { withdraw(&a); }), 0x40000001u);
    EXPECT_EQ(sig::HandlerLog(),
              (std::vector<std::string>{"register Orvane.Qvkline", "register Orvane.Nzb",
                                        "register Orvane.Qvkline", "withdraw Orvane.Qvkline"}));
    reg(1, &a);
    auto summary = sig::Summary();
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[1],
              "signature handler Orvane.Qvkline (\"\", alias none, 3 callbacks, seed-value slots)");
}

TEST_F(SigEntries, LookingForHandlersIsANamedNotification) {
    static int asked = 0;
    TarvNamedNotifyProc answer = [](void*, void*) { ++asked; };
    Entry<TarvViewNotify::RegisterNamedProc>("TarvView", TarvViewNotify::kRegisterNamed)(
        kTarvLookingForHandlers, reinterpret_cast<TarvProc>(answer), nullptr);
    EXPECT_EQ(sig::LookForHandlers(), 1u);
    EXPECT_EQ(asked, 1);
}

TEST_F(SigEntries, CryptAndTrustHandlersRegisterOncePerName) {
    auto crypt = Entry<TarvCryptHandlers::RegisterProc>("PDModel", TarvCryptHandlers::kRegister);
    auto trust = Entry<TarvTrustHandlers::RegisterProc>("CoreTool", TarvTrustHandlers::kRegister);
    TarvCryptHandlerRec main{};
    main.size = sizeof main;
    crypt(&main, "Orvane.RizOre", "Certificate Security");
    EXPECT_EQ(RaisedBy([&] { crypt(&main, "Orvane.RizOre", "again"); }), kTarvCryptErrDuplicate);
    TarvCryptHandlerRec small{};
    small.size = 104;
    EXPECT_EQ(RaisedBy([&] { crypt(&small, "Other", ""); }), kTarvCryptErrParameter);
    ASSERT_EQ(sig::CryptHandlers().size(), 1u);
    EXPECT_EQ(sig::CryptHandlers()[0].uiName, "Certificate Security");

    TarvTrustHandlerRec t{};
    t.size = sizeof t;
    EXPECT_EQ(trust("ORVQ_DocAuthorBasedTrustHandler", &t), 1u);
    EXPECT_EQ(trust("ORVQ_DocAuthorBasedTrustHandler", &t), 0u);
    EXPECT_EQ(sig::TrustHandlers().size(), 1u);
    auto untrust = Entry<TarvTrustHandlers::UnregisterProc>("CoreTool", TarvTrustHandlers::kUnregister);
    TarvTrustHandlerRec other{};
    EXPECT_EQ(untrust(&t, "Other", 0), 0u);
    EXPECT_EQ(untrust(&other, "ORVQ_DocAuthorBasedTrustHandler", 0), 0u) << "another block";
    EXPECT_EQ(untrust(&t, "ORVQ_DocAuthorBasedTrustHandler", 0), 1u);
    EXPECT_TRUE(sig::TrustHandlers().empty());
    EXPECT_EQ(RaisedBy([&] { untrust(&t, nullptr, 0); }), kTarvCryptErrParameter);
    EXPECT_EQ(RaisedBy([&] { untrust(nullptr, "Other", 0); }), kTarvCryptErrParameter);
}

} // namespace

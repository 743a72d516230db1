// The ArcotID page over the login library's step, the process's wallet store reading soft-token
// fixtures from a HOME of the test's own, and an exchange whose answers the test scripts: one
// wallet is the one (list disabled, PIN focused), several are a choice, an empty PIN or a wrong
// one that the card's check value refuses sends nothing, and the certificate is shown only
// while an envelope is opened.
#include "PromptTestSupport.h"
#include "WizardTestSupport.h"

#include "RoamingSteps.h"
#include "RoamingTestSupport.h"
#include "WorkflowDrivers.h"

#include <QvkHandler/EngineGlobal.h>

using namespace prompttest;
using roamingtest::ScriptedExchange;
using wizardtest::ItemIn;
using ui::ItemRef;

namespace {

struct ArcotIDPage : PromptTest {
    void TearDown() override {
        QvkHandler::ShutdownProviders(); // the certificate viewer built chains through them
        exchange.reset();
        home.reset();
        PromptTest::TearDown();
    }
    // The wallets of the store, and an exchange whose latest answer is an ArcotID challenge;
    // then is what the server answers the signature.
    void Start(std::initializer_list<const char*> wallets, HxAuth::SASLStepResult then) {
        home = std::make_unique<roamingtest::ArcotHome>(wallets);
        exchange = std::make_unique<ScriptedExchange>();
        exchange->answers = {ScriptedExchange::Answer(HxAuth::Continue, roamingtest::ArcotIDChallenge()), then};
        exchange->SetMechanism(&arcot);
        exchange->Restart();
    }
    int32_t Run(ui::Script s, const char* operation = nullptr) {
        ui::SetScript(std::move(s));
        DialogSequenceWorkflowDriver driver(nullptr, "IDS_CDW_AUTHENTICATE_TITLE");
        HxAuth::SASLExchange::StoreInCab(driver, *exchange);
        if (operation) driver.put("CryptoOperation", new HxUtil::CText(operation));
        HxUtil::AppendStep(driver, std::make_unique<HxAuth::ArcotIDWorkflowStepImpl>(*exchange));
        return driver.run();
    }
    std::string Recorded() const {
        if (!exchange->Properties().KnownKey("principal")) return "";
        return HxUtil::ToString(exchange->Properties().GetCab("principal").GetText("principal")).c_str();
    }
    static std::string Shot() { return ui::Snapshots().empty() ? "" : ui::Snapshots().back().svg; }

    HxAuth::ArcotIDAuthMechanism arcot;
    std::unique_ptr<roamingtest::ArcotHome> home;
    std::unique_ptr<ScriptedExchange> exchange;
};

TEST_F(ArcotIDPage, OneWalletIsTheOneAndItsPINSignsTheChallenge) {
    Start({"ann-1024.aid"}, ScriptedExchange::Answer(HxAuth::OK));
    ui::Script s;
    s.Dialog("Log In").Snapshot().Press(ItemRef::Id(1)).Type(ItemRef::Code("apin"), "1234").Press(ItemRef::Id(1));
    s.Alert("Please enter the password.");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(Failures(), "");
    const std::string shot = Shot();
    EXPECT_NE(ItemIn(shot, "list").find("data-disabled"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "list").find("Ann"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "apin").find("data-active"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "pkup"), "") << "the step allows a pick-up";
    EXPECT_EQ(ItemIn(shot, "show"), "") << "no certificate outside an envelope's opening";
    EXPECT_NE(ItemIn(shot, "inst").find("Choose your ArcotID, or pick up a new one."), std::string::npos);
    ASSERT_EQ(exchange->sent.size(), 2u) << "the challenge asked for, then the signature";
    EXPECT_GT(exchange->sent[1].size(), 64u);
    EXPECT_EQ(Recorded(), "Ann  (Org1)");
}

TEST_F(ArcotIDPage, AWrongPINTheCardRefusesSendsNothingThenTheChosenWalletSigns) {
    Start({"ann-1024.aid", "bob-1025.aid", "cara-2048.aid"}, ScriptedExchange::Answer(HxAuth::OK));
    ui::Script s;
    s.Dialog("Log In")
        .Snapshot()
        .Select(ItemRef::Code("list"), "Bob  (Org2)")
        .Type(ItemRef::Code("apin"), "bob-pim")
        .Press(ItemRef::Id(1))
        .Select(ItemRef::Code("list"), "Ann  (Org1)")
        .Type(ItemRef::Code("apin"), "1235")
        .Press(ItemRef::Id(1))
        .Type(ItemRef::Code("apin"), "1234")
        .Press(ItemRef::Id(1));
    // Both cards' check values refuse the wrong PINs.
    s.Alert("password is not correct").Alert("password is not correct");
    EXPECT_EQ(Run(s), 0);
    EXPECT_EQ(Failures(), "");
    const std::string shot = ui::Snapshots().front().svg;
    EXPECT_EQ(ItemIn(shot, "list").find("data-disabled"), std::string::npos) << "a choice";
    EXPECT_NE(ItemIn(shot, "list").find("Cara"), std::string::npos);
    EXPECT_NE(ItemIn(shot, "list").find("data-active"), std::string::npos);
    ASSERT_EQ(exchange->sent.size(), 2u) << "the refused PINs sent nothing";
    EXPECT_EQ(Recorded(), "Ann  (Org1)");
}

TEST_F(ArcotIDPage, TheCertificateOfTheChosenCardIsShownWhileAnEnvelopeIsOpened) {
    Start({"ann-1024.aid"}, ScriptedExchange::Answer(HxAuth::OK));
    ui::Script s;
    s.Dialog("Log In").Press(ItemRef::Code("show")).Type(ItemRef::Code("apin"), "1234").Press(ItemRef::Id(1));
    s.Dialog("Certificate Viewer").Snapshot().Press(ItemRef::Id(2));
    EXPECT_EQ(Run(s, "OpenCMSEnvelope"), 0);
    EXPECT_EQ(Failures(), "");
    EXPECT_NE(Shot().find("Ann"), std::string::npos);
    EXPECT_EQ(Recorded(), "Ann  (Org1)");
}

} // namespace

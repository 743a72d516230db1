// The signing report over sessions the tests build: no messages, no dialog; a message only in
// the second list; "0" and "2" without "1"; entries without text under "0" shortening the
// dialog; and the engine's end of a session showing it.
#include "PromptTestSupport.h"

#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/SignReport.h"

#include "EngineInternal.h"
#include "Jq_PrefsImpl.h"

#include <HxPKI/PropAttributes.h>
#include <HxPKI/Sessions.h>

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace prompttest;
using ui::ItemRef;

namespace {

// One result whose "Errors" holds the texts under their keys.
HxPKI::CPropAttributes Result(const std::vector<std::pair<std::string, std::string>>& errors) {
    HxPKI::CPropAttributes result;
    HxUtil::CCab list = HxPKI::CPropAttributes::GetErrors(result.GetCab());
    for (const auto& [key, text] : errors)
        list.PutString(key.c_str(), text.c_str());
    return result;
}

struct Case {
    const char* what;
    std::vector<std::vector<std::pair<std::string, std::string>>> first, second;
    bool dialog;
    std::vector<std::string> messages;
    bool listShown;
};

class SignReport : public PromptTest {
protected:
    void TearDown() override {
        QvkHandler::ShutdownProviders();
        Jq_PrefsRelease();
        PromptTest::TearDown();
    }
};

TEST_F(SignReport, WhatTheDialogShows) {
    const Case cases[] = {
        {"no messages at all", {{}, {{"x", "y"}}}, {{}}, true, {}, false},
        {"empty results", {{}}, {{}}, false, {}, false},
        {"a message only in the second list", {{}}, {{{"0", "late"}}}, true, {"late"}, true},
        {"0 and 2 without 1", {{{"0", "zero"}, {"2", "two"}}}, {}, true, {"zero"}, true},
        {"the first list before the second", {{{"0", "a"}}}, {{{"0", "b"}, {"1", "c"}}}, true,
         {"a", "b", "c"}, true},
    };
    for (const Case& c : cases) {
        {
            HxPKI::CDocSigSession session("Doc", nullptr);
            for (const auto& r : c.first)
                session.AddSignedPropResult(Result(r));
            for (const auto& r : c.second)
                session.AddUnsignedPropResult(Result(r));
            EXPECT_EQ(SignReport_Messages(session), c.messages) << c.what;
            ui::Script script;
            if (c.dialog) script.Dialog("FinishSignReport").Snapshot().Press(ItemRef::Id(1));
            ui::SetScript(script);
            // With or without the list, the dialog holds its picture and its OK.
            ui::SetLayoutCheck(true);
            SignReport_Show(&session);
            ui::SetLayoutCheck(false);
            EXPECT_EQ(Failures(), "") << c.what;
            EXPECT_EQ(ui::Snapshots().size(), c.dialog ? 1u : 0u) << c.what;
            if (c.dialog && !ui::Snapshots().empty()) {
                const std::string svg = ui::Snapshots()[0].svg;
                EXPECT_EQ(Shown(svg, "errs"), c.listShown) << c.what;
                EXPECT_EQ(Shown(svg, "clst"), c.listShown) << c.what;
                for (const std::string& m : c.messages)
                    EXPECT_NE(svg.find(m), std::string::npos) << c.what << ": " << m;
                // Without a list OK stands where the label stood and the dialog is shorter.
                if (!c.listShown) {
                    EXPECT_LT(PictureHeight(svg), 150) << c.what;
                }
            }
        }
        Fresh();
    }
    SignReport_Show(nullptr);
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The messages show as the error dialog shows a chain: one list entry each, on one line, and
// all of them whole in a read-only text.
TEST_F(SignReport, TheMessagesShowAsAListAndAsOneText) {
    HxPKI::CDocSigSession session("Doc", nullptr);
    session.AddSignedPropResult(Result({{"0", "The time-stamp server did not answer."}}));
    session.AddUnsignedPropResult(Result({{"0", "No revocation information:\nthe CRL is stale."}}));
    const std::string list = ::testing::TempDir() + "sign-report-list.txt",
                      text = ::testing::TempDir() + "sign-report-text.txt";
    std::remove(list.c_str());
    std::remove(text.c_str());
    ui::SetScript(ui::Script()
                      .Dialog("FinishSignReport")
                      .Dump(ItemRef::Code("MsLs"), list)
                      .Tab(ItemRef::Code("errs"), "Text")
                      .Dump(ItemRef::Code("MsTx"), text)
                      .Press(ItemRef::Id(1)));
    SignReport_Show(&session);
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(ReadFile(list), "0\tThe time-stamp server did not answer.\n"
                              "0\tNo revocation information: the CRL is stale.\n");
    EXPECT_EQ(ReadFile(text), "The time-stamp server did not answer.\r\r"
                              "No revocation information:\nthe CRL is stale.");
}

// The engine's end of a signing session shows the report through the installed procedure.
TEST_F(SignReport, TheEngineEndsASessionWithTheReport) {
    QvkHandler::InstallSignReport();
    EXPECT_EQ(QvkHandler::SignReport(), &SignReport_Show);
    {
        auto session = std::make_unique<HxPKI::CDocSigSession>("Doc", nullptr);
        session->AddUnsignedPropResult(Result({{"0", "no time-stamp"}}));
        CHxCab cab;
        QvkHandler::PutPointerEntry(cab.Cab(), QvkHandler::kSigSessionKey, QvkHandler::kSigSessionType,
                                    static_cast<HxPKI::IDocSigSession*>(session.get()), nullptr);
        SignSessionReport report{sizeof(SignSessionReport), cab.Cab()};
        ui::SetScript(ui::Script().Dialog("FinishSignReport").Snapshot().Press(ItemRef::Id(1)));
        CQvkHandlerEngineImpl engine(1);
        engine.EndSignSession(&report);
        EXPECT_EQ(Failures(), "");
        ASSERT_EQ(ui::Snapshots().size(), 1u);
        EXPECT_NE(ui::Snapshots()[0].svg.find("no time-stamp"), std::string::npos);
        EXPECT_EQ(ui::Alerts().size(), 0u) << "no note besides the report";
        cab.RemoveKey(QvkHandler::kSigSessionKey);
    }
    QvkHandler::SetSignReport(nullptr);
}

} // namespace

// The scripting layer's start ("Quillet:JS") and the class extenders of "KsHFT" entry 86.
#include "PdfTestSupport.h"

#include "script/Scripting.h"

#include <TarvKsHFT.h>
#include <TarvViewNotifyHFT.h>
#include <gtest/gtest.h>

#include <optional>

using namespace tarv::testing::pdf;
using tarv::host::Host;
namespace script = tarv::host::script;

namespace {

void NoMembers(TarvKsObject, void*) {}
void OtherMembers(TarvKsObject, void*) {}

TEST(ScriptEntries, ExtendersAreRegisteredOnceTheLayerHasStarted) {
    Host::Reset();
    Frame frame;
    auto add = Entry<TarvKs::AddExtenderProc>("KsHFT", TarvKs::kAddExtender);
    EXPECT_EQ(RaisedBy([&] { add(&NoMembers, "SigInfo", nullptr); }), kTarvKsErrNotStarted);

    // The start is announced to the procedures registered for "Quillet:JS"; they register.
    TarvNamedNotifyProc onStart = [](void*, void*) {
        Entry<TarvKs::AddExtenderProc>("KsHFT", TarvKs::kAddExtender)(&NoMembers, "SigInfo",
                                                                      nullptr);
    };
    Entry<TarvViewNotify::RegisterNamedProc>("TarvView", TarvViewNotify::kRegisterNamed)(
        kTarvScriptingStarted, reinterpret_cast<TarvProc>(onStart), nullptr);
    EXPECT_EQ(script::StartScripting(), 1u);
    EXPECT_EQ(script::StartScripting(), 0u); // once
    EXPECT_EQ(script::ExtendedClasses(), (std::vector<std::string>{"SigInfo"}));
    EXPECT_EQ(add(&NoMembers, "SigInfo", nullptr), 0u); // the same pair again
    EXPECT_EQ(add(&OtherMembers, "SigInfo", nullptr), 1u);
    EXPECT_EQ(add(&NoMembers, "Doc", nullptr), 1u);
    EXPECT_EQ(script::ExtendedClasses(), (std::vector<std::string>{"SigInfo", "Doc"}));
    EXPECT_EQ(RaisedBy([&] { add(&NoMembers, "", nullptr); }), kTarvKsErrParameter);
    EXPECT_EQ(RaisedBy([&] { add(nullptr, "Doc", nullptr); }), kTarvKsErrParameter);
}

int gInits = 0, gTerms = 0;
int32_t CountInit(TarvKsContext) {
    ++gInits;
    return 0;
}
int32_t CountTerm(TarvKsContext) {
    ++gTerms;
    return 0;
}

TEST(ScriptEntries, TheContextIsMadeOnTheLayersFirstUse) {
    Host::Reset();
    Frame frame;
    gInits = gTerms = 0;
    TarvNamedNotifyProc onStart = [](void*, void*) {
        Entry<TarvKs::AddContextProcsProc>("KsHFT", TarvKs::kAddContextProcs)(&CountInit,
                                                                               &CountTerm);
    };
    Entry<TarvViewNotify::RegisterNamedProc>("TarvView", TarvViewNotify::kRegisterNamed)(
        kTarvScriptingStarted, reinterpret_cast<TarvProc>(onStart), nullptr);
    ASSERT_EQ(script::StartScripting(), 1u);
    // Started and registered, but no engine yet: a command without scripts ends here.
    EXPECT_FALSE(script::ContextRunning());
    EXPECT_EQ(gInits, 0);
    script::StopScripting();
    EXPECT_EQ(gTerms, 0); // no context ended

    // The first script makes the context and runs the initialisation once.
    EXPECT_TRUE(script::RunScript("1", "a.js", nullptr, "Console", "Exec").ok);
    EXPECT_TRUE(script::ContextRunning());
    EXPECT_TRUE(script::RunScript("2", "b.js", nullptr, "Console", "Exec").ok);
    EXPECT_EQ(gInits, 1);
    // Procedures registered while it runs are called at once.
    Entry<TarvKs::AddContextProcsProc>("KsHFT", TarvKs::kAddContextProcs)(&CountInit, nullptr);
    EXPECT_EQ(gInits, 2);
    script::StopScripting();
    EXPECT_FALSE(script::ContextRunning());
    EXPECT_EQ(gTerms, 1);

    // A document's object is a first use too; each new context runs both initialisations.
    TarvPDDoc doc = Entry<TarvPDModel::NewDocProc>("PDModel", TarvPDModel::kNewDoc)();
    EXPECT_NE(Entry<TarvKs::DocObjectProc>("KsHFT", TarvKs::kDocObject)(doc), nullptr);
    EXPECT_EQ(gInits, 4);
    script::StopScripting();
    EXPECT_EQ(gTerms, 2);
    Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(doc);
}

} // namespace

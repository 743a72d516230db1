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

// Follows the extender entry from before the scripting layer starts, when it raises, to after,
// when it accepts pairs of procedure and class name. The two empty procedures serve as distinct
// addresses, so that one class can be given two different extenders.
void NoMembers(TarvKsObject, void*) {}
void OtherMembers(TarvKsObject, void*) {}

TEST(ScriptEntries, ExtendersAreRegisteredOnceTheLayerHasStarted) {
    Host::Reset();
    Frame frame;
    auto add = Entry<TarvKs::AddExtenderProc>("KsHFT", TarvKs::kAddExtender);
    EXPECT_EQ(RaisedBy([&] { add(&NoMembers, "SigInfo", nullptr); }), kTarvKsErrNotStarted);

    // The start is announced to the procedures registered for "Quillet:JS"; they register.
    TarvNamedNotifyProc onStart = [](void*, void*) {
        // The entry is looked up afresh because a lambda that captures, as using add would need,
        // does not convert to a plain procedure pointer.
        Entry<TarvKs::AddExtenderProc>("KsHFT", TarvKs::kAddExtender)(&NoMembers, "SigInfo",
                                                                      nullptr);
    };
    Entry<TarvViewNotify::RegisterNamedProc>("TarvView", TarvViewNotify::kRegisterNamed)(
        kTarvScriptingStarted, reinterpret_cast<TarvProc>(onStart), nullptr);
    EXPECT_EQ(script::StartScripting(), 1u);
    EXPECT_EQ(script::StartScripting(), 0u); // once
    // The class is listed although add has not yet succeeded in the test body, so onStart ran
    // within StartScripting.
    EXPECT_EQ(script::ExtendedClasses(), (std::vector<std::string>{"SigInfo"}));
    EXPECT_EQ(add(&NoMembers, "SigInfo", nullptr), 0u); // the same pair again
    EXPECT_EQ(add(&OtherMembers, "SigInfo", nullptr), 1u);
    EXPECT_EQ(add(&NoMembers, "Doc", nullptr), 1u);
    // SigInfo has two extenders by now but is listed once, ahead of Doc, which was added later.
    EXPECT_EQ(script::ExtendedClasses(), (std::vector<std::string>{"SigInfo", "Doc"}));
    EXPECT_EQ(RaisedBy([&] { add(&NoMembers, "", nullptr); }), kTarvKsErrParameter);
    EXPECT_EQ(RaisedBy([&] { add(nullptr, "Doc", nullptr); }), kTarvKsErrParameter);
}

} // namespace

// The scripting layer's start ("Quillet:JS") and the objects added through "KsHFT" entry 86.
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

TEST(ScriptEntries, ObjectsAreAddedOnceTheLayerHasStarted) {
    Host::Reset();
    Frame frame;
    auto add = Entry<TarvKs::AddObjectProc>("KsHFT", TarvKs::kAddObject);
    EXPECT_EQ(RaisedBy([&] { add("SigInfo", nullptr, nullptr); }), kTarvKsErrNotStarted);

    // The start is announced to the procedures registered for "Quillet:JS"; they add objects.
    TarvNamedNotifyProc onStart = [](void*, void*) {
        Entry<TarvKs::AddObjectProc>("KsHFT", TarvKs::kAddObject)("SigInfo", nullptr, nullptr);
    };
    Entry<TarvViewNotify::RegisterNamedProc>("TarvView", TarvViewNotify::kRegisterNamed)(
        kTarvScriptingStarted, reinterpret_cast<TarvProc>(onStart), nullptr);
    EXPECT_EQ(script::StartScripting(), 1u);
    EXPECT_EQ(script::StartScripting(), 0u); // once
    EXPECT_EQ(script::Objects(), (std::vector<std::string>{"SigInfo"}));
    EXPECT_EQ(add("SigInfo", nullptr, nullptr), 0u);
    EXPECT_EQ(RaisedBy([&] { add("", nullptr, nullptr); }), kTarvKsErrParameter);
}

} // namespace

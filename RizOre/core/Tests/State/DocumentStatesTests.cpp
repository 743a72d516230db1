// The per-document keepers: a closed document is forgotten by every keeper, each on its own.
#include "DocumentStates.h"
#include "SigTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::string gForgotten;

using DocumentStates = sigtest::SigTest; // a host, for the log

TEST_F(DocumentStates, AKeeperThatFailsLeavesTheOthersToForget) {
    RegisterDocumentState("first", [](TarvPDDoc) { gForgotten += "first "; });
    RegisterDocumentState("failing", [](TarvPDDoc) -> void {
        gForgotten += "failing ";
        throw std::runtime_error("broken");
    });
    RegisterDocumentState("throwing anything", [](TarvPDDoc) -> void { throw 7; });
    RegisterDocumentState("last", [](TarvPDDoc) { gForgotten += "last"; });
    auto* doc = reinterpret_cast<TarvPDDoc>(0x1000);
    ForgetDocumentStates(doc);
    EXPECT_EQ(gForgotten, "first failing last");

    // A second registration of a name replaces its keeper, in its place.
    RegisterDocumentState("failing", [](TarvPDDoc) { gForgotten += "mended "; });
    gForgotten.clear();
    ForgetDocumentStates(doc);
    EXPECT_EQ(gForgotten, "first mended last");
}

} // namespace

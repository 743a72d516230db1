// A signature-core test whose test handler is registered with the signature layer, so that the
// signature plug-in's record of callbacks exists for it, with the callbacks and the thin
// field-state table installed.
#pragma once
#include "RizOre/CSignCallbacks.h"

#include "SigTestSupport.h"

#include "SecurityHandler.h"

namespace sigtest {

class RegisteredHandlerTest : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        ResetSecurityHandlerState();
        InstallCSignCallbacks();
        ASSERT_TRUE(RegisterSecurityHandler(1, &handler->rec));
        ASSERT_NE(handler->rec.telvor, nullptr);
        atom_ = handler->rec.telvor->nameAtom;
    }
    void TearDown() override {
        DefaultSigFieldStates().Forget(nullptr);
        UnregisterSecurityHandler(&handler->rec);
        ResetSecurityHandlerState();
        SigTest::TearDown();
    }
    TarvAtom atom_ = kTarvNullAtom;
};

} // namespace sigtest

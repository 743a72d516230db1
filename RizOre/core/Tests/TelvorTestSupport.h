// A signature-core test whose test handler is registered with the signature layer, so that the
// signature plug-in's record of callbacks exists for it, with the callbacks, the thin
// field-state table and the layer's document notifications installed.
#pragma once
#include "RizOre/SigDict/CSigData.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"

#include "SigTestSupport.h"

#include "CQelObj.h"
#include "SecurityHandler.h"

#include <optional>
#include <string>

namespace sigtest {

class RegisteredHandlerTest : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        ResetSecurityHandlerState();
        InstallCSignCallbacks();
        // Documents closed here take their field states along, as in the viewer.
        ASSERT_TRUE(SigLayerRegisterNotifications());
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

// A form XObject of the document with the /Name and the content, for appearances made by
// doubles.
inline CQelObj NamedForm(TarvPDDoc doc, const char* name, const std::string& content) {
    CQelDoc qel(CPDDoc(doc).GetQelDoc());
    CQelObj attrs = qel.NewDict(3, false);
    attrs.DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Form"), false));
    attrs.DictPut(QelAtom("Name"), qel.NewName(QelAtom(name), false));
    CHxStm in(content.data(), static_cast<int32_t>(content.size()));
    CQelObj s = qel.NewStream(in, attrs, CQelObj(), 0, -1, 0);
    in.Close();
    return s;
}

// Script values stand for cabinets: the signing options a test hands the signature plug-in
// reach the layer as the cabinet options_ (a reason to begin with).
class ScriptOptionsTest : public RegisteredHandlerTest {
protected:
    static void CabAsScriptValue(void* value, CHxCab& out) { out = static_cast<TarvCab>(value); }
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        SetScriptValueToCab(&CabAsScriptValue);
        options_.emplace();
        options_->PutText("reason", CHxText("Testing", TextEncoding::Viewer8Bit).Text());
    }
    void TearDown() override {
        SetScriptValueToCab(nullptr);
        options_.reset();
        RegisteredHandlerTest::TearDown();
    }
    std::optional<CHxCab> options_;
};

} // namespace sigtest

// The status texts a signature field gives the appearance code: its validity texts and the two
// icon entries, by the sign-info's icon state and the on-page icon preference.
#include "RizOre/Fields/CSigField.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/State/SigLayerState.h"

#include "TelvorTestSupport.h"

#include "HostAccess.h"
#include "HostTestScript.h"

#include <TarvKsHFT.h>

#include <optional>

// The signature plug-in's callback 0x50.
extern "C" void CSign_SetSignatureInfo(TarvPDDoc doc, TarvQelObj field, TarvQelObj widget,
                                       uintptr_t, TarvKsObject object);

namespace {

using namespace sigtest;

struct IconPrefs : ISigLayerPrefs {
    std::optional<int32_t> displayValidIcon;
    bool GetInt(const char* key, int32_t* v) override {
        if (std::string(key) != "RizOre:DisplayValidIcon" || !displayValidIcon) return false;
        *v = *displayValidIcon;
        return true;
    }
    bool GetBool(const char*, bool*) override { return false; }
    bool GetAtom(const char*, TarvAtom*) override { return false; }
};

class SigFieldStatus : public RegisteredHandlerTest {
protected:
    void TearDown() override {
        SetSigLayerPrefs(nullptr);
        RegisteredHandlerTest::TearDown();
    }
};

TEST_F(SigFieldStatus, TheOnPageIconFollowsThePreferenceAndTheIconStateTheSignInfo) {
    IconPrefs prefs;
    struct Case {
        const char* what;
        bool globalState;
        std::optional<int32_t> pref;
        int32_t display;
    } cases[] = {
        {"no global state", false, 0, 2},
        {"not stored", true, std::nullopt, 2},
        {"never", true, 0, 0},
        {"when valid", true, 1, 1},
        {"always", true, 2, 2},
        {"out of range", true, 7, 2},
        {"negative", true, -1, 2},
    };
    for (const Case& c : cases) {
        prefs.displayValidIcon = c.pref;
        SetSigLayerPrefs(c.globalState ? &prefs : nullptr);
        CSigField f;
        f.SetIconStateEntries();
        EXPECT_EQ(f.results.GetInt("ORVQ:sigDisplayOnPageIcon", -9), c.display) << c.what;
        EXPECT_EQ(f.results.GetInt("ORVQ:sigIconState", -9), 1) << c.what;
    }
    CSigField f;
    f.sigInfo.PutInt("ORVQ:sigIconState", 3);
    f.SetIconStateEntries();
    EXPECT_EQ(f.results.GetInt("ORVQ:sigIconState", -9), 3);
}

TEST_F(SigFieldStatus, AValidatedFieldsStatusTextsCarryTheIconEntries) {
    CPDDoc doc = Open(Copy("openssl-kind2.pdf", "doc.pdf"));
    TarvQelObj sig1 = Field(doc, "Sig1").Value();
    ASSERT_NE(CSign_ValidateField(doc.Doc(), sig1, sig1, atom_, nullptr, 0), 1);
    SigFieldState* state =
        CSign_GetFieldState(doc.Doc(), sig1, sig1, kTarvNullAtom, nullptr, false);
    ASSERT_NE(state, nullptr);
    CSigField f;
    f.document = doc.Doc();
    f.Attach(CQelObj(sig1), CQelObj(sig1));
    f.sigInfo.cab = state->sigInfo.cab;
    f.BuildStatusTexts(&handler->rec);
    EXPECT_TRUE(f.results.HasKey("SigValTextTop"));
    EXPECT_TRUE(f.results.HasKey("SigValTextTooltip"));
    EXPECT_EQ(f.results.GetInt("ORVQ:sigDisplayOnPageIcon", -9), 2);
    EXPECT_TRUE(f.results.HasKey("ORVQ:sigIconState"));
}

// A script's signature information (its object's "signatureInfo") reloads the state of a field
// that has one; an object without it, or none, leaves the state as it was.
TEST_F(SigFieldStatus, AScriptsSignatureInformationReloadsTheFieldState) {
    CPDDoc doc = Open(Copy("openssl-kind2.pdf", "doc.pdf"));
    TarvQelObj sig1 = Field(doc, "Sig1").Value();
    CSign_ValidateField(doc.Doc(), sig1, sig1, atom_, nullptr, 0);
    SigFieldState* state =
        CSign_GetFieldState(doc.Doc(), sig1, sig1, kTarvNullAtom, nullptr, false);
    ASSERT_NE(state, nullptr);
    auto setPrivate = HostEntry<TarvKs::SetPrivateProc>(gKsHFT, TarvKs::kSetPrivate);
    CHxCab info;
    info.PutInt("status", 4);
    info.PutText("Name", CHxText("From Script", TextEncoding::Viewer8Bit).Text());
    tarv::host::script::OwnedValue object = tarv::host::script::OwnedValue::Object();
    setPrivate(object.get(), "signatureInfo", info.Cab());
    CSign_SetSignatureInfo(doc.Doc(), sig1, sig1, 0, object.get());
    EXPECT_TRUE(state->validated);
    EXPECT_EQ(state->signInfoCab.GetInt("status", -1), 4);
    EXPECT_EQ(Utf8(CHxText(state->signInfoCab.GetTextRef("Name"))), "From Script");
    setPrivate(object.get(), "signatureInfo", nullptr); // the cabinet is this test's

    tarv::host::script::OwnedValue none = tarv::host::script::OwnedValue::Object();
    CSign_SetSignatureInfo(doc.Doc(), sig1, sig1, 0, none.get());
    CSign_SetSignatureInfo(doc.Doc(), sig1, sig1, 0, nullptr);
    EXPECT_EQ(state->signInfoCab.GetInt("status", -1), 4);
}

} // namespace

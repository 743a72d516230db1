// Validating signed files through the signature plug-in's callbacks with the field-state table
// that draws: a field whose saved appearance was drawn before signing shows a green tick when
// valid (blue when the signer's identity is trusted too), a red cross once a signed byte changed,
// and no mark while the validity is unknown (a value that cannot be read); the document's flags
// stay as they were, so no save is asked and closing writes nothing.  Pages rendered by pdftoppm
// from copies.
#include "AppearanceSupport.h"

#include "RizOre/Appearances/APStatusForms.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/DSS/DSSigFieldStates.h"
#include "RizOre/Callbacks/ExportedTables.h"

#include "HostAccess.h"
#include "HostTestViewer.h"
#include "SecurityHandler.h"

#include <TarvRizOreHFT.h>

extern "C" TarvBool32 PluginExportTables();

namespace {

using namespace aptest;
namespace hs = tarv::host::sig;

class APValidate : public APTest {
protected:
    void SetUp() override {
        APTest::SetUp();
        ResetSecurityHandlerState();
        InstallCSignCallbacks();
        ASSERT_TRUE(RegisterSecurityHandler(1, &handler->rec));
        oldStates = SetSigFieldStates(&states);
        oldForms = SetSigStatusForms(&forms);
    }
    void TearDown() override {
        states.Forget(nullptr);
        SetSigFieldStates(oldStates);
        SetSigStatusForms(oldForms);
        while (!DSSigRegistry().docs.empty())
            DSRemoveDoc(DSSigRegistry().docs.front()->doc);
        UnregisterSecurityHandler(&handler->rec);
        ResetSecurityHandlerState();
        CRizOreGlobal::Destroy();
        APTest::TearDown();
    }
    // form.pdf with a saved appearance drawn into Sig1, then signed.
    std::string SignedWithAppearance() {
        std::string path = Copy("form.pdf", "drawn.pdf");
        {
            CPDDoc doc = Open(path);
            CQelObj field = Field(doc, "Sig1");
            CAPIconData d;
            d.logo = 0;
            d.items.value[kAPName] = U8("Alice Example");
            d.doc = doc.Doc();
            d.field = d.widget = field;
            CQelObj ap = d.BuildAppearance(1);
            CQelDoc qel(doc.GetQelDoc());
            CQelObj apDict = qel.NewDict(1, false);
            apDict.DictPut(QelAtom("N"), ap);
            field.DictPut(QelAtom("AP"), apDict);
            doc.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
            Close(doc);
        }
        SignResult r = SignField(path, SignOptions{});
        EXPECT_TRUE(r.begun);
        ExpectQpdfCheck(path);
        return path;
    }
    struct Shown {
        int green = 0, red = 0;
        int32_t ds = 0;
        std::string text;
    };
    Shown ValidateAndRender(const std::string& path, const std::string& name) {
        Shown s;
        std::string before = ReadFile(path);
        CPDDoc doc = Open(path);
        uint32_t flags = doc.GetFlags();
        hs::ValidateFieldWith(*handler->rec.telvor, doc.Doc(), "Sig1", false);
        EXPECT_EQ(doc.GetFlags(), flags); // nothing to save
        TarvQelObj widget{};
        TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
        SigFieldState* state =
            states.Get(doc.Doc(), CQelObj(field), CQelObj(widget), nullptr, nullptr, false);
        EXPECT_NE(state, nullptr);
        if (state) s.ds = state->sigInfo.Ds();
        std::string copy = Path(name + ".pdf");
        doc.Save(CHxPathName(copy.c_str(), false), kTarvPDSaveFull | kTarvPDSaveCopy);
        EXPECT_EQ(doc.GetFlags(), flags);
        Close(doc);
        EXPECT_EQ(ReadFile(path), before); // closing wrote nothing
        ExpectQpdfCheck(copy);
        Picture p = Render(copy, Path(name));
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const unsigned char* v = p.At(x, y);
                // A valid mark: the green tick, or the blue one of a fully valid signature.
                s.green += (v[1] > 120 && v[0] < 80 && v[2] < 110) ||
                           (v[2] > 150 && v[0] < 90 && v[1] < 130);
                s.red += v[0] > 180 && v[1] < 80 && v[2] < 80;
            }
        s.text = FlatText(copy);
        return s;
    }

    DrawnSigFieldStates states;
    CAPStatusForms forms;
    ISigFieldStates* oldStates = nullptr;
    ISigStatusForms* oldForms = nullptr;
};

TEST_F(APValidate, StatusLayerFollowsValidModifiedAndUnknown) {
    std::string path = SignedWithAppearance();
    Shown valid = ValidateAndRender(path, "valid");
    EXPECT_GT(valid.green, 100) << valid.ds;
    EXPECT_EQ(valid.red, 0);
    EXPECT_NE(valid.text.find("Alice"), std::string::npos) << valid.text;

    // Valid with a signer the test root did not issue: the plain tick.
    std::string root = handler->rootDer;
    handler->rootDer.clear();
    Shown plain = ValidateAndRender(path, "plain");
    EXPECT_GT(plain.green, 100) << plain.ds;
    handler->rootDer = root;

    // A byte of the signed range changed.
    std::string modified = Path("modified.pdf");
    std::string bytes = ReadFile(path);
    size_t at = bytes.find("/Type /Catalog");
    if (at == std::string::npos) at = bytes.find("/Type/Catalog");
    ASSERT_NE(at, std::string::npos);
    bytes[at + 1] = 't';
    WriteFile(modified, bytes);
    Shown changed = ValidateAndRender(modified, "changed");
    EXPECT_GT(changed.red, 100) << changed.ds;
    EXPECT_EQ(changed.green, 0);

    // A signature value that cannot be read: its validity stays unknown.
    std::string unreadable = Path("unreadable.pdf");
    bytes = ReadFile(path);
    size_t contents = bytes.find("/Contents <");
    ASSERT_NE(contents, std::string::npos);
    for (size_t i = contents + 11; i < contents + 11 + 16; ++i)
        bytes[i] = '0';
    WriteFile(unreadable, bytes);
    Shown unknown = ValidateAndRender(unreadable, "unknown");
    EXPECT_EQ(unknown.green + unknown.red, 0) << unknown.ds;
    EXPECT_NE(unknown.text.find("Alice"), std::string::npos) << unknown.text;
}

// A validated field's controller is the registry's: the widget-state keys of the status
// layers are in its widget state, and the layer's exported refresh entry validates it again
// and redraws without a change of the document.  Once the document closes, nothing is left.
TEST_F(APValidate, ExportedRefreshValidatesTheRegistrysSignatureAgain) {
    InstallAppearanceRefresh();
    InstallSigLayerTables();
    ASSERT_EQ(PluginExportTables(), 1u);
    ASSERT_TRUE(CRizOreGlobal::Create());
    TarvHFT rizore = HostGetTable(HostAtom("RizOreHFT"), 0x10000);
    ASSERT_TRUE(rizore);
    auto refresh =
        TarvEntry<TarvRizOreEx::RequestProc>(rizore, TarvRizOreEx::kRefreshSigAppearance);

    std::string path = SignedWithAppearance();
    CPDDoc doc = Open(path);
    uint32_t flags = doc.GetFlags();
    hs::ValidateFieldWith(*handler->rec.telvor, doc.Doc(), "Sig1", false);
    TarvQelObj widget{};
    TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
    SigFieldState* state =
        states.Get(doc.Doc(), CQelObj(field), CQelObj(widget), nullptr, nullptr, false);
    ASSERT_NE(state, nullptr);
    const int32_t ds = state->sigInfo.Ds();
    for (const char* key : {"ORVQ:sigIconState", "ORVQ:sigDisplayOnPageIcon"})
        EXPECT_TRUE(state->results.HasKey(key)) << key;
    EXPECT_EQ(state->results.GetInt("ORVQ:sigDisplayOnPageIcon", -1), 2);
    ASSERT_NE(RefreshSigAppearanceForStatus(doc.Doc(), CQelObj(field), CQelObj(widget), nullptr,
                                            nullptr, false),
              nullptr);

    state->sigInfo.cab.MakeEmpty(true);
    state->validated = false;
    uintptr_t request[7] = {0, 0, reinterpret_cast<uintptr_t>(doc.Doc()), field.a, field.b,
                            widget.a, widget.b};
    EXPECT_EQ(refresh(request), 1u);
    EXPECT_TRUE(state->validated);
    EXPECT_EQ(state->sigInfo.Ds(), ds);
    EXPECT_EQ(doc.GetFlags(), flags);

    Close(doc);
    EXPECT_TRUE(DSSigRegistry().docs.empty());
}

} // namespace

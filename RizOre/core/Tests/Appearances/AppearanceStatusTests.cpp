// Status layers of a drawn saved appearance: the widget wrapper (CSigAnnot) finds the layers
// n1 and n3 in the appearance, and showing a state installs the marks the signature plug-in's
// builders draw (a green tick for valid, a red cross for invalid or modified, no mark while
// unknown) into the square kept for them, with the status text over the appearance; restoring
// puts the empty layers back.  The pages
// are rendered by pdftoppm.
#include "AppearanceSupport.h"

#include "RizOre/Appearances/APStatusForms.h"
#include "RizOre/Fields/CSigAnnot.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/SigInfo.h"

#include "HostAccess.h"

namespace {

using namespace aptest;

struct Counts {
    int green = 0, red = 0;
};
Counts Count(const Picture& p) {
    Counts c;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const unsigned char* v = p.At(x, y);
            c.green += v[1] > 120 && v[0] < 80 && v[2] < 110;
            c.red += v[0] > 180 && v[1] < 80 && v[2] < 80;
        }
    return c;
}

class APStatus : public APTest {
protected:
    void SetUp() override {
        APTest::SetUp();
        old = SetSigStatusForms(&forms);
    }
    void TearDown() override {
        SetSigStatusForms(old);
        while (!DSSigRegistry().docs.empty())
            DSRemoveDoc(DSSigRegistry().docs.front()->doc);
        APTest::TearDown();
    }
    CAPStatusForms forms;
    ISigStatusForms* old = nullptr;
};

TEST_F(APStatus, ValidityStatesSwitchTheStatusLayer) {
    MakeWidgetDoc(300, 150, 40, 40, 260, 110);
    CAPIconData d;
    d.logo = 0;
    d.items.value[kAPName] = U8("Alice Example");
    DrawAndSave(d, "drawn.pdf");
    CSigAnnot annot;
    annot.Attach(pd.Doc(), widget);
    ASSERT_TRUE(annot.LocateLayers());
    EXPECT_FALSE(annot.LacksLayers());
    struct Case {
        const char* what;
        int32_t ds;
        bool green, red;
    } cases[] = {
        {"valid", 3, true, false}, {"modified", 2, false, true}, {"unknown", 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SigInfo info;
        info.cab.PutInt("ds", c.ds);
        annot.ShowStatus(nullptr, nullptr, info);
        std::string path = Path(std::string(c.what) + ".pdf");
        pd.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull | kTarvPDSaveCopy);
        ExpectQpdfCheck(path);
        Counts n = Count(Render(path, Path(c.what)));
        EXPECT_EQ(n.green > 500, c.green) << n.green;
        EXPECT_EQ(n.red > 500, c.red) << n.red;
        // The appearance stays under the status text the n4 layer shows over it.
        std::string flat = FlatText(path);
        EXPECT_NE(flat.find("Name: Alice"), std::string::npos) << flat;
        EXPECT_NE(flat.find("Signature validity"), std::string::npos) << flat;
        EXPECT_TRUE(annot.RestoreLayers());
        ASSERT_TRUE(annot.LocateLayers());
    }
    std::string path = Path("restored.pdf");
    pd.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull | kTarvPDSaveCopy);
    Counts n = Count(Render(path, Path("restored")));
    EXPECT_EQ(n.green + n.red, 0);
}

// The text layer and the form cache: the lines in the n4 band, cached forms shared by use.
TEST_F(APStatus, TextFormsAndTheFormCache) {
    MakeWidgetDoc(300, 150, 40, 40, 260, 110);
    CHxText lines[3] = {U8("Signature valid"), U8("by Alice"), CHxText()};
    const double heights[3] = {0.5, 0.5, 0};
    CQelObj text = forms.TextForm(pd.Doc(), lines, 2, heights, nullptr);
    ASSERT_EQ(text.GetType(), 8);
    CAPIconData d;
    d.logo = 0;
    d.items.value[kAPName] = U8("Alice Example");
    DrawAndSave(d, "drawn.pdf");
    CQelObj n = widget.DictGet(QelAtom("AP")).DictGet(QelAtom("N"));
    CQelObj xo = n.StreamDict().DictGet(QelAtom("Resources")).DictGet(QelAtom("XObject"));
    ASSERT_TRUE(xo.DictKnown(QelAtom("n4")));
    xo.DictPut(QelAtom("n4"), text);
    std::string path = Path("text.pdf");
    pd.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull | kTarvPDSaveCopy);
    ExpectQpdfCheck(path);
    std::string flat = FlatText(path);
    EXPECT_LT(flat.find("Signature valid"), flat.find("by Alice")) << flat;

    EXPECT_TRUE(forms.HasFormCache(pd.Doc()));
    TarvAtom name = HostAtom("DSAPValid");
    EXPECT_TRUE(forms.CachedForm(pd.Doc(), name).IsNull());
    CQelObj tick = forms.BuiltInForm(pd.Doc(), 3);
    forms.CacheForm(pd.Doc(), name, tick);
    EXPECT_TRUE(forms.CachedForm(pd.Doc(), name).IsEqual(tick));
    forms.ReleaseForm(pd.Doc(), tick);
    forms.ReleaseForm(pd.Doc(), tick);
    EXPECT_TRUE(forms.CachedForm(pd.Doc(), name).IsNull()); // the last use went
    EXPECT_EQ(forms.FrameLayerName(n), "");
    EXPECT_THROW(forms.BuiltInForm(pd.Doc(), 1), HxUtil::CErr);
}

} // namespace

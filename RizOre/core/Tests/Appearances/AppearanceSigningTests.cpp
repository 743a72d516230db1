// The appearance a visible signature gets when the signature plug-in signs its field: the saved
// appearance the signing options name (in a file pikepdf wrote), else the default one with the
// signer's name as its graphic; the items with their labels, in a file qpdf checks and
// pdftotext reads after qpdf flattens the annotations.  An unknown name stops the signing and
// leaves the file as it was.
#include "RizOre/Appearances/APIconFile.h"
#include "RizOre/Appearances/APSign.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/CSigData.h"

#include "TelvorTestSupport.h"

#include "HostAccess.h"
#include "HostTestViewer.h"
#include "ScopedEnv.h"
#include "RizOre/SigDict/SigErrors.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;

void CabAsScriptValue(void* value, CHxCab& out) {
    out = static_cast<TarvCab>(value);
}

class APSigning : public RegisteredHandlerTest {
protected:
    void SetUp() override {
        RegisteredHandlerTest::SetUp();
        home_.emplace("TARVIX_HOME", tmp_.string()); // the profile holds the appearance file
        SetScriptValueToCab(&CabAsScriptValue);
        InstallSigAppearanceBuilder();
        const std::string file = Path("User/Security/appearances.tarvdata");
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        RunResult r = Shell("/usr/bin/python3 " +
                            Quote((DataDir() / "../../../../tests/e2e/appearance/"
                                               "make-appearances.py")
                                      .string()) +
                            " " + Quote(file) + " Plain:None:0 Red:Icon:0");
        ASSERT_EQ(r.status, 0) << r.out;
    }
    void TearDown() override {
        SetSigAppearanceBuilder(nullptr);
        SetScriptValueToCab(nullptr);
        home_.reset();
        RegisteredHandlerTest::TearDown();
    }
    std::optional<tarv::testing::ScopedEnv> home_;
    // Signs Sig1 of a copy of form.pdf visibly, naming the appearance unless it is empty.
    hs::FieldSignOutcome SignVisibly(const std::string& path, const char* appearance) {
        CHxCab options;
        options.PutText("reason", CHxText("Testing", TextEncoding::Viewer8Bit).Text());
        options.PutText("subFilter",
                        CHxText("orvq.pkcs7.detached", TextEncoding::Viewer8Bit).Text());
        if (*appearance)
            options.PutText("appearance", CHxText(appearance, TextEncoding::Viewer8Bit).Text());
        hs::FieldSignRequest r;
        r.field = "Sig1";
        r.scriptOptions = options.Cab();
        CPDDoc doc = Open(path);
        r.callerObject = FindField(doc, "Sig1").Value();
        hs::FieldSignOutcome out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
        Close(doc);
        return out;
    }
    std::string FlatText(const std::string& path) {
        RunResult f = Shell("qpdf --flatten-annotations=all " + Quote(path) + " " +
                            Quote(path + ".flat.pdf"));
        EXPECT_TRUE(f.status == 0 || f.status == 3) << f.out;
        return Shell("pdftotext -layout " + Quote(path + ".flat.pdf") + " -").out;
    }
    // Whether a form the widget's appearance draws, through its sub-forms, is the saved graphic.
    bool DrawsTheGraphic(const std::string& path) {
        WriteFile(Path("forms.py"),
                  "import sys, pikepdf\np = pikepdf.open(sys.argv[1])\n"
                  "f = [x for x in p.Root.AcroForm.Fields if str(x.T) == 'Sig1'][0]\n"
                  "def walk(x, depth):\n"
                  "    if b'0 0 60 30 re f' in x.read_bytes(): return True\n"
                  "    xo = x.get('/Resources', {}).get('/XObject', {})\n"
                  "    return depth < 6 and any(walk(xo[k], depth + 1) for k in xo.keys())\n"
                  "sys.exit(0 if walk(f.AP.N, 0) else 1)\n");
        return Shell("/usr/bin/python3 " + Quote(Path("forms.py")) + " " + Quote(path)).status == 0;
    }
};

TEST_F(APSigning, TheNamedSavedAppearanceOrTheDefaultOne) {
    struct Case {
        const char* appearance;
        bool graphic;   // the saved graphic drawn (its form "FRM" copied in)
        bool nameLarge; // the signer's name set as the graphic
    } cases[] = {{"Red", true, false}, {"Plain", false, false}, {"", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appearance);
        std::string path = Copy("form.pdf", std::string("signed-") + c.appearance + ".pdf");
        hs::FieldSignOutcome out = SignVisibly(path, c.appearance);
        ASSERT_TRUE(out.replaced) << out.errorText;
        ExpectQpdfCheck(path);
        EXPECT_EQ(DrawsTheGraphic(path), c.graphic);
        std::string text = FlatText(path);
        EXPECT_NE(text.find("Reason: Testing"), std::string::npos) << text;
        EXPECT_NE(text.find("Date:"), std::string::npos) << text;
        // The name item, labelled, and in the default appearance the name once more.
        size_t label = text.find("Name:");
        EXPECT_NE(label, std::string::npos) << text;
        size_t first = text.find("Alice Signer");
        EXPECT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.find("Alice Signer", first + 1) != std::string::npos, c.nameLarge) << text;
    }
}

TEST_F(APSigning, AnUnknownAppearanceStopsTheSigning) {
    std::string path = Copy("form.pdf", "unknown.pdf");
    const std::string before = ReadFile(path);
    hs::FieldSignOutcome out = SignVisibly(path, "Nowhere");
    EXPECT_FALSE(out.replaced) << out.begin << " " << out.prepare << " " << out.end;
    EXPECT_NE(out.errorText.find(Utf8(CHxText(static_cast<uint16_t>(SigIds("IDS_ErrAPNotFound"))))),
              std::string::npos)
        << out.errorText;
    EXPECT_TRUE(ReadFile(path) == before);
}

// While a holder of the layer's appearance file has it open, signing searches and draws from
// that open file as it stands (a change not yet saved included) and leaves it open for the
// holder; once the holder lets the change go, the name is no longer there.
TEST_F(APSigning, AFileHeldOpenIsUsedAsItStands) {
    ASSERT_TRUE(CRizOreGlobal::Create());
    struct Destroyed {
        ~Destroyed() { CRizOreGlobal::Destroy(); }
    } destroyed;
    CRizOreGlobal* global = RizOreGlobalIfMade();
    ASSERT_NE(global, nullptr);
    CAPIconFile* file = global->GetAppearanceFile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Acquire(false, false));
    CAPIconData fresh;
    fresh.kind = HostAtom("Name");
    fresh.name = CHxText("Fresh", TextEncoding::Viewer8Bit);
    file->Store(file->Count(), &fresh);
    ASSERT_TRUE(file->IsDirty());

    std::string path = Copy("form.pdf", "fresh.pdf");
    hs::FieldSignOutcome out = SignVisibly(path, "Fresh");
    EXPECT_TRUE(out.replaced) << out.errorText;
    EXPECT_EQ(file->Users(), 1);
    EXPECT_TRUE(file->IsOpen());
    EXPECT_TRUE(file->IsDirty());
    ExpectQpdfCheck(path);
    file->Release(); // closes without saving: "Fresh" goes

    path = Copy("form.pdf", "gone.pdf");
    out = SignVisibly(path, "Fresh");
    EXPECT_FALSE(out.replaced);
    EXPECT_FALSE(file->IsOpen());
}

} // namespace

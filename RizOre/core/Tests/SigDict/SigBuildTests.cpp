// Build properties: what every signature records of the software that made it, and which
// recorded builds are refused as pre-release or as newer than this one.
#include "SigTestSupport.h"

#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/State/SigLayerState.h"

#include "HostAccess.h"
#include "HostTestViewer.h"

namespace {

using namespace sigtest;

// Writes build properties into fresh signature dictionaries and checks how recorded builds are
// judged. CheckBuildProperties answers 1 for an accepted build, 2 for a newer one and 3 for a
// pre-release one; RequireSupportedBuild turns the refusals into exceptions. Prefs stands between
// the two: through it a test can have pre-release refusals ignored, and it answers false for every
// other key, leaving the caller's value untouched. Preferences, trusted mode and the feature query
// are state outside the dictionaries, so they must be set before the call that reads them.
struct Prefs : ISigLayerPrefs {
    bool ignorePreRelease = false;
    bool GetInt(const char*, int32_t*) override { return false; }
    bool GetBool(const char* key, bool* v) override {
        if (std::string(key) != "RizOre:IgnorePreRelease") return false;
        *v = ignorePreRelease;
        return true;
    }
    bool GetAtom(const char*, TarvAtom*) override { return false; }
};

class SigBuild : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        doc = Open(Copy("form.pdf", "doc.pdf"));
        qel = CQelDoc(doc.GetQelDoc());
    }
    void TearDown() override {
        // The tests register a Prefs that lives on their own stack, so the pointer is withdrawn
        // here, also when a test ends early, before a later test could reach it.
        SetSigLayerPrefs(nullptr);
        SigTest::TearDown();
    }
    // Each call gives an empty signature dictionary in the same document, so what one case writes
    // is not seen by the next.
    std::unique_ptr<CSigDict> Fresh() {
        auto sd = std::make_unique<CSigDict>();
        sd->document = doc.Doc();
        sd->qelDoc = qel;
        sd->sigDict = qel.NewDict(8, false);
        return sd;
    }
    CQelObj Dict(std::initializer_list<std::pair<const char*, CQelObj>> entries) {
        CQelObj d = qel.NewDict(4, false);
        for (auto& [k, v] : entries)
            d.DictPut(QelAtom(k), v);
        return d;
    }
    CQelObj Int(int32_t v) { return qel.NewInteger(v, false); }
    CQelObj Name(const char* n) { return qel.NewName(QelAtom(n), false); }

    CPDDoc doc;
    CQelDoc qel;
};

TEST_F(SigBuild, EverySignatureRecordsTheHandlerTheHostAndTheLayer) {
    // Set before the properties are written, since the App entry records the mode.
    tarv::host::sig::SetTrustedMode(1);
    auto sd = Fresh();
    // Entries of buildData end up in the Filter dictionary, next to the handler's name.
    sd->buildData.PutInt("Extra", 7);
    sd->WriteBuildProperties(&handler->rec, handler->rec.engine, QelAtom("Test.Tarv"));
    CQelObj build = sd->sigDict.DictGet(QelAtom("Prop_Build"));
    CQelObj filter = build.DictGet(QelAtom("Filter"));
    EXPECT_EQ(filter.DictGet(QelAtom("Name")).GetName(), QelAtom("Test.Tarv"));
    EXPECT_EQ(filter.DictGet(QelAtom("Extra")).GetInt(), 7);
    EXPECT_FALSE(filter.DictKnown(QelAtom("R"))); // the handler has no version
    CQelObj app = build.DictGet(QelAtom("App"));
    // The major version sits above the low 16 bits: 5 * 65536 is 327680, the number form of the
    // "5.0.0" in REx.
    EXPECT_EQ(app.DictGet(QelAtom("R")).GetInt(), 5 * 65536);
    EXPECT_EQ(app.DictGet(QelAtom("REx")).GetStdString(), "5.0.0");
    EXPECT_EQ(app.DictGet(QelAtom("Name")).GetName(), QelAtom("Tarvix"));
    EXPECT_TRUE(app.DictGet(QelAtom("TrustedMode")).GetBool());
    EXPECT_EQ(app.DictGet(QelAtom("OS")).ArrayGet(0).GetName(), QelAtom("Mac"));
    CQelObj layer = build.DictGet(QelAtom("RizOre"));
    EXPECT_EQ(layer.DictGet(QelAtom("R")).GetInt(), 131103);
    EXPECT_EQ(layer.DictGet(QelAtom("Date")).GetStdString(), "May  8 2013 00:00:00");
    EXPECT_FALSE(layer.DictGet(QelAtom("NonEFontNoWarn")).GetBool()); // no global state
    // The layer's own signatures pass its check.
    EXPECT_EQ(sd->CheckBuildProperties(&handler->rec, handler->rec.engine), 1);
    Prefs prefs;
    // Prefs has no answer for a font key, so the true expected below comes with preferences being
    // registered at all, not with a stored value.
    SetSigLayerPrefs(&prefs);
    auto withState = Fresh();
    withState->WriteBuildProperties(&handler->rec, handler->rec.engine, QelAtom("Test.Tarv"));
    EXPECT_TRUE(withState->sigDict.DictGet(QelAtom("Prop_Build"))
                    .DictGet(QelAtom("RizOre"))
                    .DictGet(QelAtom("NonEFontNoWarn"))
                    .GetBool());
}

TEST_F(SigBuild, PreReleaseAndNewerBuildsAreClassified) {
    struct Case {
        const char* name;
        std::function<void(CSigDict&)> setup;
        int32_t verdict;
    };
    // Sets the members directly and writes no Prop_Build, so the verdict rests on filter and
    // revision alone. Just 0x10004 is refused; its neighbours 0x10003 and 0x10005 pass, so this is
    // a match on one revision and not a lower limit.
    auto qvk = [this](int32_t r) {
        return [this, r](CSigDict& d) {
            d.filter = QelAtom("Orvane.Qvkline");
            d.revision = r;
        };
    };
    // Takes a function, so the inner dictionary is built when the case runs and not when the table
    // is filled.
    auto layer = [this](std::function<CQelObj()> dict) {
        return [this, dict](CSigDict& d) {
            d.sigDict.DictPut(QelAtom("Prop_Build"), Dict({{"RizOre", dict()}}));
        };
    };
    const Case cases[] = {
        {"Qvkline 0x10004", qvk(0x10004), 3},
        {"Qvkline 0x10005", qvk(0x10005), 1},
        {"Qvkline 0x10003", qvk(0x10003), 1},
        {"Qvkline 0", qvk(0), 1},
        {"layer 131094", layer([this] {
             // 131094 is 2 * 65536 + 22 and is refused; 131095, one higher, passes. The layer
             // itself writes 131103, well on the accepted side.
             return Dict({{"R", Int(131094)}});
         }),
         3},
        {"layer 131095", layer([this] {
             return Dict({{"R", Int(131095)}});
         }),
         1},
        {"layer without /R", layer([this] { return Dict({}); }), 1},
        {"/PROP_Build alone",
         [this](CSigDict& d) { d.sigDict.DictPut(QelAtom("PROP_Build"), Dict({})); }, 3},
        {"/App pre-release",
         [this](CSigDict& d) {
             // The layer's number is one that passes, so the verdict of 3 can only come from the
             // PreRelease flag.
             d.sigDict.DictPut(QelAtom("Prop_Build"),
                               Dict({{"App", Dict({{"PreRelease", qel.NewBoolean(true, false)}})},
                                     {"RizOre", Dict({{"R", Int(131103)}})}}));
         },
         3},
        {"a pre-release handler",
         [this](CSigDict& d) {
             // 0x20016 is 131094, the same number that is refused for the layer, here recorded for
             // a handler and with no layer entry beside it.
             d.sigDict.DictPut(
                 QelAtom("Prop_Build"),
                 Dict({{"Filter", Dict({{"Name", Name("Orvane.QvkMS")}, {"R", Int(0x20016)}})}}));
         },
         3},
        {"/Prop_Build not a dictionary",
         [this](CSigDict& d) { d.sigDict.DictPut(QelAtom("Prop_Build"), Int(1)); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sd = Fresh();
        c.setup(*sd);
        EXPECT_EQ(sd->CheckBuildProperties(&handler->rec, handler->rec.engine), c.verdict);
    }
}

// Answers 2 only if the request has the expected size. A layer that filled in another size would
// get 1, and the test expecting 2 would fail.
extern "C" int32_t NewerBuild(void*, BuildCheckRequest* r) {
    return r->size == sizeof(BuildCheckRequest) ? 2 : 1;
}

TEST_F(SigBuild, RefusalsCanBeOverruledOnlyForPreReleaseBuilds) {
    auto pre = Fresh();
    pre->filter = QelAtom("Orvane.Qvkline");
    pre->revision = 0x10004;
    try {
        pre->RequireSupportedBuild(&handler->rec, handler->rec.engine);
        ADD_FAILURE() << "accepted";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrSignVersionOldVersion"));
    }
    Prefs prefs;
    prefs.ignorePreRelease = true;
    SetSigLayerPrefs(&prefs);
    EXPECT_NO_THROW(pre->RequireSupportedBuild(&handler->rec, handler->rec.engine));
    // Preferences are taken away again so that the next call shows the feature query overruling
    // the refusal by itself.
    SetSigLayerPrefs(nullptr);
    tarv::host::sig::SetFeatureQuery(1);
    EXPECT_NO_THROW(pre->RequireSupportedBuild(&handler->rec, handler->rec.engine));
    // Host state outlives this test, so it is put back.
    tarv::host::sig::SetFeatureQuery(0);

    // A handler that says the build is newer: never ignored.
    handler->rec.checkBuild = HostCallback(reinterpret_cast<TarvProc>(&NewerBuild));
    auto newer = Fresh();
    // Properties written by the layer pass its own check, as the first test shows, so the 2 below
    // is the handler's answer.
    newer->WriteBuildProperties(&handler->rec, handler->rec.engine, QelAtom("Test.Tarv"));
    EXPECT_EQ(newer->CheckBuildProperties(&handler->rec, handler->rec.engine), 2);
    // ignorePreRelease is still true in prefs: the setting that let the pre-release build through
    // must not help here.
    SetSigLayerPrefs(&prefs);
    try {
        newer->RequireSupportedBuild(&handler->rec, handler->rec.engine);
        ADD_FAILURE() << "accepted";
    } catch (const revision_error& e) {
        EXPECT_EQ(Utf8(e.Message()), "BuildVersion");
        EXPECT_EQ(e.Component(), QelAtom("Test.Tarv"));
        EXPECT_EQ(e.File(), nullptr);
        EXPECT_EQ(e.Line(), 0);
    }
}

} // namespace

// ID cards: the lookup order (the certificate's card, its issuer's, along the chain, then
// "DefaultID.pdf"), card paths of deleted files passed over, the templates listed, the drawer
// chosen, and the signing dialog's small accessors.  The signature layer's cabinets and chain
// are a double.
#include "AppearanceSupport.h"

#include "RizOre/Appearances/IdCards.h"

#include "HostAccess.h"
#include "HostTestForms.h"
#include "HostTestUser.h"
#include "ToolkitSuites.h"

#include <TarvPDModelHFT.h>

#include <map>

namespace {

using namespace aptest;

struct Source : IIdCardSource {
    std::map<std::string, std::string> cards;
    std::vector<IdCardCert> chain;
    std::vector<std::string> asked;
    std::string CardPath(const std::string& cabinet) override {
        asked.push_back(cabinet);
        auto it = cards.find(cabinet);
        return it == cards.end() ? "" : it->second;
    }
    std::vector<IdCardCert> Chain(const IdCardCert&) override { return chain; }
};

struct Prefs : ISigLayerPrefs {
    std::map<std::string, int32_t> ints;
    bool GetInt(const char* key, int32_t* v) override {
        auto it = ints.find(key);
        if (it == ints.end()) return false;
        *v = it->second;
        return true;
    }
    bool GetBool(const char*, bool*) override { return false; }
    bool GetAtom(const char*, TarvAtom*) override { return false; }
};

class IdCards : public APTest {
protected:
    // A drawer over an off-screen image of the host, and its port.
    struct Canvas {
        TarvRtkImage image;
        TarvRtkDrawer drawer;
        TarvRtkPort port;
    };
    static Canvas MakeCanvas() {
        Canvas c{};
        c.image = SuiteEntry<TarvRtkImageSuite::CreateProc>(GetRtkImageSuite(),
                                                            TarvRtkImageSuite::kCreate)(640, 480, 0);
        c.drawer = SuiteEntry<TarvRtkImageSuite::GetDrawerProc>(
            GetRtkImageSuite(), TarvRtkImageSuite::kGetDrawer)(c.image);
        c.port = DrawerPort(c.drawer);
        return c;
    }
    std::string Card(const std::string& name) {
        std::string p = Path(name);
        WriteFile(p, "%PDF-1.4\n");
        return p;
    }
    std::string Templates() {
        std::string folder = Path("Application/Resources/IDTemplates");
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(Path("Application/Resources/Security"));
        return folder;
    }
    std::string Found(Source& s, const IdCardCert& c, bool skip) {
        CHxPathName out;
        FindIdCardFile(s, out, c, skip);
        return out.IsEmpty() ? "" : std::filesystem::path(out.GetName()).string();
    }
};

TEST_F(IdCards, LookupOrderAndDeletedCards) {
    Source s;
    IdCardCert leaf{"leaf", "ca"}, ca{"ca", "root"}, root{"root", "root"};
    s.chain = {leaf, ca, root};
    s.cards["RizOre:ExtendedCertInfo:leaf"] = Card("leaf.pdf");
    s.cards["RizOre:CertIssuerInfo:ca"] = Card("issuer.pdf");
    s.cards["RizOre:ExtendedCertInfo:root"] = Card("root.pdf");
    EXPECT_EQ(Found(s, leaf, false), "leaf.pdf");
    EXPECT_EQ(Found(s, leaf, true), "root.pdf"); // skip-certificate: above it in the chain
    s.cards["RizOre:ExtendedCertInfo:ca"] = Card("ca.pdf");
    EXPECT_EQ(Found(s, leaf, true), "ca.pdf"); // the issuer's card
    std::filesystem::remove(Path("ca.pdf"));
    std::filesystem::remove(Path("leaf.pdf")); // a deleted card is passed over
    EXPECT_EQ(Found(s, leaf, false), "issuer.pdf");
    std::filesystem::remove(Path("issuer.pdf"));
    s.asked.clear();
    EXPECT_EQ(Found(s, leaf, false), "root.pdf");
    EXPECT_EQ(s.asked,
              (std::vector<std::string>{"RizOre:ExtendedCertInfo:leaf", "RizOre:CertIssuerInfo:ca",
                                        "RizOre:ExtendedCertInfo:ca", "RizOre:CertIssuerInfo:root",
                                        "RizOre:ExtendedCertInfo:root"}));
    std::filesystem::remove(Path("root.pdf"));
    EXPECT_EQ(Found(s, leaf, false), ""); // no templates folder either
    EXPECT_EQ(MakeIdCardDrawer(CHxPathName()), IdCardDrawerKind::kText);
    std::string folder = Templates();
    EXPECT_EQ(Found(s, leaf, false), ""); // no "DefaultID.pdf"
    WriteFile(folder + "/DefaultID.pdf", "%PDF-1.4\n");
    CHxPathName out;
    FindIdCardFile(s, out, leaf, false);
    EXPECT_EQ(out.GetName(), "DefaultID.pdf");
    EXPECT_EQ(MakeIdCardDrawer(out), IdCardDrawerKind::kPage);
}

TEST_F(IdCards, TemplatesAreThePdfFilesOfTheFolder) {
    EXPECT_TRUE(ListIdCardTemplates().empty());
    std::string folder = Templates();
    for (const char* n : {"a.pdf", "b.PDF", "c.txt", "d.pdf.bak"})
        WriteFile(folder + "/" + n, "x");
    std::filesystem::create_directories(folder + "/sub.pdf");
    std::vector<std::string> names;
    for (const CHxPathName& p : ListIdCardTemplates())
        names.push_back(p.GetName());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.pdf", "b.PDF"}));
}

TEST_F(IdCards, SigningDialogAccessors) {
    Prefs p;
    EXPECT_EQ(GetLastAppearanceIndex(nullptr), -1);
    EXPECT_EQ(GetLastAppearanceIndex(&p), -1);
    p.ints["RizOre:APIndex"] = 3;
    EXPECT_EQ(GetLastAppearanceIndex(&p), 3);
    MakeWidgetDoc(100, 100, 0, 0, 10, 10);
    EXPECT_FALSE(IsFormsDocument(pd.Doc())); // no /XFA in its form
}

// A card page drawn into an item: its media box cut by its crop box, fitted into the item less
// 10 units, centred 2 units up and left, upright; the forms layer records it.
TEST_F(IdCards, CardPageIsFittedIntoTheItem) {
    MakeWidgetDoc(400, 300, 0, 0, 10, 10);
    TarvPDPage p = pd.AcquirePage(0);
    CQelObj page(HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(p));
    HostEntry<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage)(p);
    CQelObj crop = qel.NewArray(4, false);
    for (int v : {0, 0, 200, 300})
        crop.ArrayPut(crop.ArrayLength(), qel.NewInteger(v, false));
    page.DictPut(QelAtom("CropBox"), crop);
    int32_t item[4] = {0, 0, 120, 170}; // target 100 by 150: scale 0.5
    TarvFixedMatrix m = IdCardPageMatrix(pd, 0, item);
    auto at = [&](double x, double y) {
        return std::pair<double, double>{(m.a * x + m.c * y + m.h) / 65536.0,
                                         (m.b * x + m.d * y + m.v) / 65536.0};
    };
    EXPECT_EQ(at(100, 150), (std::pair<double, double>{58, 83})); // the centre
    EXPECT_EQ(at(0, 300), (std::pair<double, double>{8, 8}));     // top left
    EXPECT_EQ(at(200, 0), (std::pair<double, double>{108, 158})); // bottom right
    // Drawn into a port for the item less 4 units, erased with colour 12 first, then released.
    const Canvas canvas = MakeCanvas();
    DrawIdCardPage(pd, 0, canvas.drawer, item);
    ASSERT_EQ(tarv::host::sig::FormDrawings().size(), 1u);
    const auto& erased = tarv::host::ui::Erasures();
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0].colour, 12);
    EXPECT_EQ(erased[0].rect, (tarv::host::ui::Rect{4, 4, 166, 116}));
    EXPECT_EQ(tarv::host::sig::FormDrawings()[0].context,
              static_cast<const void*>(erased[0].context));
    EXPECT_NE(tarv::host::sig::FormDrawings()[0].context, static_cast<void*>(canvas.drawer));
    EXPECT_FALSE(tarv::host::ui::IsLive(tarv::host::sig::FormDrawings()[0].context,
                                        tarv::host::ui::ObjKind::Port))
        << "the port is released";
}

// The text card of a certificate: its names as openssl reads them and its validity period as
// the host formats dates; the labels right-aligned to the column 20 units right of the widest
// ("Intended use:", 13 units of 7), values 5 right of it, lines 5 apart and the block centred:
// (200 - 4 - 5 * 16 - 25) / 2 - 1 below the item's top.
TEST_F(IdCards, TextCardLinesStandInTheirColumns) {
    std::string der = ReadFile(DataDir() / "evidence-leaf.der");
    IdCardText card = IdCardTextOf(HxUtil::CMemBlob(der.data(), der.size()), "Signing");
    EXPECT_EQ(card.subject, "Evidence Leaf");
    EXPECT_EQ(card.issuer, "Qvkline Evidence CA");
    EXPECT_EQ(card.from.substr(0, 19), "2026/12/27 23:37:39");
    EXPECT_EQ(card.to.substr(0, 19), "2046/12/22 23:37:39");
    EXPECT_EQ(card.usage, "Signing");

    const Canvas canvas = MakeCanvas();
    const int32_t item[4] = {10, 20, 410, 220};
    DrawDefaultIdCard(card, canvas.port, item);
    const int32_t column = 10 + 13 * 7 + 20;
    struct Drawn {
        std::string text;
        int32_t x, y;
    };
    const Drawn expected[] = {
        {"Evidence Leaf", column + 5, 64},
        {"Issued by:", column - 10 * 7, 85},
        {"Qvkline Evidence CA", column + 5, 85},
        {"Valid from:", column - 11 * 7, 106},
        {card.from, column + 5, 106},
        {"Valid to:", column - 9 * 7, 127},
        {card.to, column + 5, 127},
        {"Intended use:", column - 13 * 7, 148},
        {"Signing", column + 5, 148},
    };
    const auto& d = tarv::host::ui::TextDrawings();
    ASSERT_EQ(d.size(), std::size(expected));
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].text, expected[i].text) << i;
        EXPECT_EQ(d[i].x, expected[i].x) << i;
        EXPECT_EQ(d[i].y, expected[i].y) << i;
        EXPECT_EQ(d[i].font, 15) << i;
        EXPECT_EQ(static_cast<const void*>(d[i].port), static_cast<const void*>(canvas.port)) << i;
    }
    // An empty usage keeps its line and label.
    card.usage.clear();
    DrawDefaultIdCard(card, canvas.port, item);
    ASSERT_EQ(d.size(), 2 * std::size(expected));
    EXPECT_EQ(d.back().text, "");
    EXPECT_EQ(d.back().y, 148);
    // A value longer than the item is cut at its right edge.
    card.issuer = std::string(60, 'x');
    const size_t before = d.size();
    DrawDefaultIdCard(card, canvas.port, item);
    ASSERT_EQ(d.size(), before + std::size(expected));
    EXPECT_EQ(d[before + 2].text, std::string((410 - (column + 5)) / 7, 'x'));
}

// The drawer for the path: the card file's first page into the item, else the text card, also
// for a card file that is no PDF document.
TEST_F(IdCards, CardFileOrTextCard) {
    IdCardText card{"Evidence Leaf", "Qvkline Evidence CA", "from", "to", "Signing"};
    const int32_t item[4] = {0, 0, 120, 170};
    const Canvas canvas = MakeCanvas();
    MakeWidgetDoc(400, 300, 0, 0, 10, 10);
    std::string file = Path("card.pdf");
    pd.Save(CHxPathName(file.c_str(), false), kTarvPDSaveFull);
    WriteFile(Path("broken.pdf"), "not a PDF document");
    struct Case {
        std::string path;
        bool page;
    } cases[] = {{file, true}, {Path("broken.pdf"), false}, {Path("missing.pdf"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        size_t forms = tarv::host::sig::FormDrawings().size();
        size_t texts = tarv::host::ui::TextDrawings().size();
        EXPECT_EQ(DrawIdCard(CHxPathName(c.path.c_str(), false), card, canvas.drawer, item),
                  c.page);
        EXPECT_EQ(tarv::host::sig::FormDrawings().size(), forms + (c.page ? 1 : 0));
        EXPECT_EQ(tarv::host::ui::TextDrawings().size(), texts + (c.page ? 0 : 9));
    }
}

} // namespace

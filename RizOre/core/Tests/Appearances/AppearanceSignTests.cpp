// The appearance of a new signature: saved appearance N (a graphic of its own, kind Icon) or
// the standard one, with the signer's items and the built-in logo, in a file qpdf checks,
// pdftoppm renders and pdftotext reads after flattening.
#include "AppearanceSupport.h"

#include "RizOre/Appearances/APSign.h"
#include "RizOre/SigDict/SigErrors.h"

#include "ErrorsFile.h"
#include "HostAccess.h"

namespace {

using namespace aptest;

class APSign : public APTest {};

TEST_F(APSign, SavedAppearanceOrStandardWithTheBuiltInLogo) {
    {
        CAPIconFile file(APIconFilePath());
        ASSERT_TRUE(file.Acquire(true, true));
        CAPIconData icon;
        icon.kind = HostAtom("Icon");
        icon.name = U8("Red");
        icon.graphic = RedGraphic(CQelDoc(file.Document().GetQelDoc()), 60, 30);
        icon.logo = 0;
        file.Store(0, &icon);
        file.Save();
        file.Release();
    }
    APSignerItems items;
    items.values[kAPName] = "Alice Example";
    items.values[kAPReason] = "Testing";
    items.values[kAPDate] = "2024.01.02";
    CAPIconFile file(APIconFilePath());
    for (int32_t index : {0, -1}) {
        SCOPED_TRACE(index);
        MakeWidgetDoc(300, 150, 40, 40, 260, 110);
        DrawSignatureAppearance(file, index, pd.Doc(), widget, widget, items);
        EXPECT_FALSE(file.IsOpen());
        std::string path = Path("signed" + std::to_string(index + 1) + ".pdf");
        pd.Save(CHxPathName(path.c_str(), false), kTarvPDSaveFull);
        ExpectQpdfCheck(path);
        Picture p = Render(path, Path("signed" + std::to_string(index + 1)));
        int red = 0, pink = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                const unsigned char* c = p.At(x, y);
                red += c[0] > 180 && c[1] < 90 && c[2] < 90;
                pink += c[0] > 240 && c[1] > 200 && c[1] < 235 && c[2] > 200 && c[2] < 235;
            }
        if (index == 0) {
            EXPECT_GT(red, 100 * 40); // the saved graphic, in the left half
            EXPECT_EQ(pink, 0);       // its logo is off
        } else {
            EXPECT_EQ(red, 0);
            EXPECT_GT(pink, 2000); // the built-in logo behind the text
        }
        std::string text = FlatText(path);
        EXPECT_NE(text.find("Name: Alice Example"), std::string::npos) << text;
        EXPECT_NE(text.find("Date: 2024.01.02"), std::string::npos) << text;
        pd.Close();
        pd = CPDDoc();
    }
    MakeWidgetDoc(300, 150, 40, 40, 260, 110);
    EXPECT_THROW(DrawSignatureAppearance(file, 5, pd.Doc(), widget, widget, items), file_error);
    EXPECT_FALSE(file.IsOpen());
}

// The appearance asked for by name becomes its position in the file: the first of equal
// names; the file opened only for the search is closed again, one held open stays open.  An
// empty name, an unknown one, no file and a damaged file are all "not found".
TEST_F(APSign, AppearanceNamedForSigningBecomesItsIndex) {
    CAPIconFile file(APIconFilePath());
    CHxCab options;
    options.PutText("text", U8("None").Text());
    try {
        ResolveAppearanceIndex(options, file); // no file yet
        ADD_FAILURE() << "found";
    } catch (const general_error& e) {
        EXPECT_EQ(ErrorText(e), Utf8(CHxText(static_cast<uint16_t>(SigIds("IDS_ErrAPNotFound")))));
    }
    const std::string onDisk = Path("User/Security/appearances.tarvdata");
    EXPECT_FALSE(std::filesystem::exists(onDisk)); // the search made no file
    {
        ASSERT_TRUE(file.Acquire(true, true));
        const char* names[] = {"Name", "Icon red", "None", "Name"};
        for (int32_t i = 0; i < 4; ++i) {
            CAPIconData d;
            d.kind = HostAtom(i == 1 ? "Icon" : "None");
            if (i == 1) d.graphic = RedGraphic(CQelDoc(file.Document().GetQelDoc()), 10, 10);
            d.name = U8(names[i]);
            file.Store(i, &d);
        }
        file.Save();
        file.Release();
    }
    struct Case {
        const char* name;
        int32_t index;
    } cases[] = {{"Name", 0}, {"Icon red", 1}, {"None", 2}, {"", -1}, {"none", -1}, {"Nam", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(FindSavedAppearance(file, c.name), c.index) << c.name;
        EXPECT_FALSE(file.IsOpen()) << c.name;
        CHxCab o;
        o.PutText("text", U8(c.name).Text()); // an empty text is not kept: no name asked
        if (!*c.name) continue;
        if (c.index >= 0) {
            ResolveAppearanceIndex(o, file);
            EXPECT_EQ(o.GetInt("index", -5), c.index) << c.name;
        } else {
            EXPECT_THROW(ResolveAppearanceIndex(o, file), general_error) << c.name;
            EXPECT_FALSE(o.HasKey("index")) << c.name;
        }
    }
    // Without a name nothing is asked; a name that is no text is found nowhere.
    CHxCab none;
    none.PutInt("other", 1);
    ResolveAppearanceIndex(none, file);
    EXPECT_FALSE(none.HasKey("index"));
    none.PutInt("text", 2);
    EXPECT_THROW(ResolveAppearanceIndex(none, file), general_error);
    // A file held open is searched as it is and stays open.
    ASSERT_TRUE(file.Acquire(false, false));
    EXPECT_EQ(FindSavedAppearance(file, "None"), 2);
    EXPECT_TRUE(file.IsOpen());
    file.Release();
    // A damaged file is not found, and no delete is offered while signing.
    std::string bytes = ReadFile(onDisk);
    WriteFile(onDisk, bytes.substr(0, bytes.size() / 2));
    CAPIconFile damaged(APIconFilePath());
    EXPECT_EQ(FindSavedAppearance(damaged, "None"), -1);
    EXPECT_FALSE(damaged.IsOpen());
    EXPECT_EQ(ReadFile(onDisk).size(), bytes.size() / 2);
}

} // namespace

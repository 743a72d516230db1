// The appearance of a new signature: saved appearance N (a graphic of its own, kind Icon) or
// the standard one, with the signer's items and the built-in logo, in a file qpdf checks,
// pdftoppm renders and pdftotext reads after flattening.
#include "AppearanceSupport.h"

#include "RizOre/APSign.h"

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

} // namespace

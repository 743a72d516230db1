// A PDF null under a dictionary key becomes a cabinet null (present, of the null type) and a
// null again in the document made from the cabinet, checked with qpdf and pikepdf.
#include "CCabQel.h"
#include "CHxCab.h"
#include "CQelDoc.h"
#include "CQelObj.h"
#include "FileTestSupport.h"

#include <TarvCabHFT.h>

#include <string>

namespace {

std::string Fixture(const std::string& name) {
    std::string here = __FILE__;
    return here.substr(0, here.rfind('/')) + "/testdata/nulls/" + name;
}

class CabQelNull : public filetest::FileTest {
protected:
    void TearDown() override {
        for (CQelDoc* d : {&in_, &out_})
            if (!d->IsEmpty()) d->Close();
        FileTest::TearDown();
    }
    std::string Tool(const std::string& command) {
        int status = 0;
        std::string out = filetest::RunTool(command, &status);
        EXPECT_EQ(status, 0) << command << "\n" << out;
        return out;
    }
    CQelDoc in_, out_;
};

TEST_F(CabQelNull, ANullKeyGoesIntoTheCabinetAndBackIntoADocument) {
    in_.Open(CHxPathName(Fixture("null-key.pdf").c_str(), true), "%PDF-", 1);
    CCabQel conv;
    CHxCab cab = CHxCab::Adopt(conv.QelToCab(in_.GetRoot().DictGet(QelAtom("Extra")), 0));
    ASSERT_FALSE(cab.IsEmpty());
    EXPECT_TRUE(cab.HasKey("K"));
    EXPECT_EQ(cab.GetType("K"), kTarvCabNull);
    EXPECT_EQ(cab.GetInt("N", 0), 1);
    EXPECT_FALSE(cab.HasKey("Missing"));

    out_.Create(0);
    CQelObj dict = conv.CabToQel(cab, out_, 0, 0);
    ASSERT_EQ(dict.GetType(), 6);
    out_.GetRoot().DictPut(QelAtom("Back"), dict);
    out_.SaveAs(PathOf("back.pdf"), "%PDF-1.7", 6, 0x50444620);
    Tool("qpdf --check '" + Local("back.pdf") + "'");
    // qpdf drops null-valued keys from its JSON and its object listing (a null entry reads
    // as no entry), so the null is read from the file's own dictionary and through pikepdf,
    // which lists the key with None.
    std::string json = Tool("qpdf --json '" + Local("back.pdf") + "'");
    EXPECT_NE(json.find("\"/Back\""), std::string::npos) << json;
    std::string bytes = ReadLocal("back.pdf");
    EXPECT_NE(bytes.find("/K null"), std::string::npos);
    WriteLocal("check.py", "import pikepdf, sys\n"
                           "d = pikepdf.open(sys.argv[1]).Root.Back\n"
                           "print(repr(d).replace('\\n', ' '))\n");
    std::string view =
        Tool("/usr/bin/python3 '" + Local("check.py") + "' '" + Local("back.pdf") + "'");
    EXPECT_NE(view.find("\"/K\": None"), std::string::npos) << view;
    EXPECT_NE(view.find("\"/N\": 1"), std::string::npos) << view;
}

} // namespace

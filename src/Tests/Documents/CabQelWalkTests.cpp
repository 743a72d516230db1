// Cabinets read from documents as a hostile file makes them: dictionaries that hold
// themselves, page trees whose pages name their parents, nesting without end and objects
// shared many times over.  Each gives a cabinet with the looping or too deep key left out.
#include "CCabQel.h"
#include "CHxCab.h"
#include "CQelDoc.h"
#include "CQelObj.h"
#include "ClassicPdf.h"
#include "FileTestSupport.h"

#include "HostTestCore.h"

#include <string>
#include <vector>

namespace {

// A file of the given object bodies, numbered from 1; object 1 is the catalog.
std::string PdfOf(const std::vector<std::string>& bodies) {
    std::vector<std::string> objects;
    for (size_t k = 0; k < bodies.size(); ++k)
        objects.push_back(std::to_string(k + 1) + " 0 obj\n" + bodies[k] + "\nendobj\n");
    return tarv::testing::ClassicPdf(objects);
}

// The levels of a cabinet along key, itself included, and the keys of the innermost one.
int LevelsAlong(TarvCab cab, const char* key, int32_t* innermostKeys = nullptr) {
    for (int levels = 1;; ++levels) {
        CHxCab at = CHxCab::Borrow(cab);
        TarvCab next = nullptr;
        if (at.GetType(key) == kTarvCabCab) {
            CHxCab sub = at.GetCab(key);
            next = sub.Cab();
        } else if (innermostKeys) {
            *innermostKeys = at.NumKeys();
        }
        if (!next) return levels;
        cab = next;
    }
}

// Entries in a cabinet and every cabinet below it.
int64_t ValuesBelow(const CHxCab& cab) {
    int64_t n = 0;
    for (int32_t k = 0; k < cab.NumKeys(); ++k) {
        ++n;
        int16_t type = 0;
        const char* key = cab.GetKeyAt(k, &type);
        if (type != kTarvCabCab) continue;
        CHxCab sub = cab.GetCab(key);
        n += ValuesBelow(sub);
    }
    return n;
}

class CabQelWalk : public filetest::FileTest {
protected:
    // Opens the file made of bodies; the document is closed at the end of the test.
    CQelDoc Open(const std::vector<std::string>& bodies) {
        WriteLocal("walk.pdf", PdfOf(bodies));
        doc_.Open(PathOf("walk.pdf"), "%PDF-", 1);
        return doc_;
    }
    CHxCab ToCab(const CQelObj& object) {
        CCabQel conv;
        return CHxCab::Adopt(conv.QelToCab(object, 0));
    }
    void TearDown() override {
        if (!doc_.IsEmpty()) doc_.Close();
        EXPECT_EQ(tarv::host::Host::Get().FrameDepth(), 0u);
        FileTest::TearDown();
    }

    CQelDoc doc_;
};

TEST_F(CabQelWalk, ADictionaryHoldingItselfLeavesThatKeyOut) {
    CQelDoc doc = Open({"<< /Type /Catalog /Pages 2 0 R /Data 3 0 R >>",
                        "<< /Type /Pages /Kids [] /Count 0 >>",
                        "<< /Self 3 0 R /Name (three) /List [3 0 R 7] >>"});
    CQelObj three = doc.GetRoot().DictGet(QelAtom("Data"));
    ASSERT_TRUE(three.IsIndirect());
    CHxCab cab = ToCab(three);
    ASSERT_FALSE(cab.IsEmpty());
    EXPECT_FALSE(cab.HasKey("Self"));
    EXPECT_EQ(cab.GetType("Name"), kTarvCabText);
    CHxCab list = cab.GetCab("List");
    EXPECT_EQ(list.NumKeys(), 1);
    EXPECT_FALSE(list.HasKey("0"));
    EXPECT_EQ(list.GetInt("1", 0), 7);

    // Reached from the catalog, the same object loops back to itself one level down.
    CHxCab root = ToCab(doc.GetRoot());
    CHxCab data = root.GetCab("Data");
    EXPECT_FALSE(data.HasKey("Self"));
    EXPECT_EQ(data.GetType("Name"), kTarvCabText);
}

TEST_F(CabQelWalk, AParentListingItsPageAgainLeavesTheLoopOut) {
    CQelDoc doc =
        Open({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"});
    CQelObj kids = doc.GetRoot().DictGet(QelAtom("Pages")).DictGet(QelAtom("Kids"));
    CQelObj page = kids.ArrayGet(0);

    CHxCab fromPage = ToCab(page);
    ASSERT_FALSE(fromPage.IsEmpty());
    EXPECT_EQ(fromPage.GetAtom("Type", kTarvNullAtom), QelAtom("Page"));
    CHxCab parent = fromPage.GetCab("Parent");
    EXPECT_EQ(parent.GetInt("Count", 0), 1);
    CHxCab backToPage = parent.GetCab("Kids");
    EXPECT_EQ(backToPage.NumKeys(), 0); // the page itself, already on the way

    CHxCab fromRoot = ToCab(doc.GetRoot());
    CHxCab pages = fromRoot.GetCab("Pages");
    CHxCab list = pages.GetCab("Kids");
    CHxCab first = list.GetCab("0");
    EXPECT_EQ(first.GetAtom("Type", kTarvNullAtom), QelAtom("Page"));
    EXPECT_FALSE(first.HasKey("Parent"));
    CHxCab box = first.GetCab("MediaBox");
    EXPECT_EQ(box.GetInt("2", 0), 612);
}

// An object reached twice on different branches is no loop: both branches hold it.
TEST_F(CabQelWalk, AnObjectSharedByTwoBranchesIsConvertedInBoth) {
    CQelDoc doc = Open({"<< /Type /Catalog /Pages 2 0 R /A 3 0 R /B 3 0 R >>",
                        "<< /Type /Pages /Kids [] /Count 0 >>", "<< /Shared 42 >>"});
    CHxCab root = ToCab(doc.GetRoot());
    for (const char* key : {"A", "B"}) {
        CHxCab branch = root.GetCab(key);
        EXPECT_EQ(branch.GetInt("Shared", 0), 42) << key;
    }
}

// A chain of arrays 100,000 deep, made one level at a time: the cabinet keeps the levels up
// to the limit, the outermost counted, and the rest of the dictionary.
TEST_F(CabQelWalk, NestingBeyondTheLimitIsCutAtTheLimit) {
    CQelDoc doc;
    doc.Create(0);
    CQelObj root = doc.GetRoot();
    CQelObj top = doc.NewArray(1, false);
    root.DictPut(QelAtom("Deep"), top);
    root.DictPut(QelAtom("Kept"), doc.NewInteger(5, false));
    CQelObj at = top;
    for (int k = 0; k < 100000; ++k) {
        CQelObj inner = doc.NewArray(1, false);
        at.ArrayInsert(0, inner);
        at = at.ArrayGet(0);
    }

    {
        CHxCab cab = ToCab(root);
        ASSERT_FALSE(cab.IsEmpty());
        EXPECT_EQ(cab.GetInt("Kept", 0), 5);
        CHxCab deep = cab.GetCab("Deep");
        int32_t innermostKeys = -1;
        EXPECT_EQ(LevelsAlong(deep.Cab(), "0", &innermostKeys) + 1, CCabQel::kMaxNesting);
        EXPECT_EQ(innermostKeys, 0);
    }
    // From the top array itself the cabinet holds one level more of it.
    CHxCab fromTop = ToCab(top);
    EXPECT_EQ(LevelsAlong(fromTop.Cab(), "0"), CCabQel::kMaxNesting);
    doc.Close();
}

// The same through indirect objects read from a file: each array holds the next one.
TEST_F(CabQelWalk, AChainOfIndirectArraysIsCutAtTheLimit) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R /Chain 3 0 R >>",
                                    "<< /Type /Pages /Kids [] /Count 0 >>"};
    const int chain = 100000;
    for (int k = 0; k < chain; ++k)
        bodies.push_back(k + 1 < chain ? "[" + std::to_string(k + 4) + " 0 R]" : "[(end)]");
    CQelDoc doc = Open(bodies);
    CHxCab cab = ToCab(doc.GetRoot());
    ASSERT_FALSE(cab.IsEmpty());
    CHxCab first = cab.GetCab("Chain");
    EXPECT_EQ(LevelsAlong(first.Cab(), "0") + 1, CCabQel::kMaxNesting);
}

// Sixty objects each holding the next one twice name 2^60 paths; the conversion stops
// entering dictionaries and arrays once it has read its share of values.
TEST_F(CabQelWalk, ObjectsSharedManyTimesOverStayWithinTheValueLimit) {
    std::vector<std::string> bodies{"<< /Type /Catalog /Pages 2 0 R /Tree 3 0 R >>",
                                    "<< /Type /Pages /Kids [] /Count 0 >>"};
    const int levels = 60;
    for (int k = 0; k < levels; ++k) {
        std::string next = std::to_string(k + 4) + " 0 R";
        bodies.push_back(k + 1 < levels ? "[" + next + " " + next + "]" : "[1 2]");
    }
    CQelDoc doc = Open(bodies);
    CHxCab cab = ToCab(doc.GetRoot());
    ASSERT_FALSE(cab.IsEmpty());
    int64_t values = ValuesBelow(cab);
    EXPECT_GT(values, CCabQel::kMaxValues / 2);
    EXPECT_LE(values, CCabQel::kMaxValues + 2 * CCabQel::kMaxNesting);
    // The first branch goes all the way down; the second, met after the values ran out, is
    // left out.
    CHxCab tree = cab.GetCab("Tree");
    EXPECT_EQ(LevelsAlong(tree.Cab(), "0"), levels);
    EXPECT_FALSE(tree.HasKey("1"));
}

} // namespace

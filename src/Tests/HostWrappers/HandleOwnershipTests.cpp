// Who frees a host cabinet or text: an adopting handle frees it once, a borrowing handle never
// does (it owns only what it makes itself), and Handover gives the object up.
#include "CHxCab.h"
#include "CHxText.h"
#include "HostTestRecords.h"
#include "TestHost.h"

#include <gtest/gtest.h>

namespace {

using tarv::host::cab::LiveCabs;
using tarv::host::text::IsText;
using tarv::host::text::LiveTexts;

class HandleOwnership : public ::testing::Test {
protected:
    void SetUp() override { tarv::testing::BootHost(); }
    // A new host cabinet with one entry, owned by the caller.
    static TarvCab NewCab(int32_t n) {
        CHxCab made;
        made.PutInt("n", n);
        return made.Handover();
    }
};

TEST_F(HandleOwnership, AnAdoptedCabinetIsFreedOnceAndABorrowedOneNever) {
    const size_t before = LiveCabs();
    TarvCab raw = NewCab(1);
    ASSERT_EQ(LiveCabs(), before + 1);
    {
        CHxCab borrowed = CHxCab::Borrow(raw);
        EXPECT_FALSE(borrowed.Owns());
        borrowed.PutInt("m", 2); // written in place
        CHxCab again = CHxCab::Borrow(raw);
        again.Release(); // lets it go
        EXPECT_TRUE(again.IsEmpty());
    }
    EXPECT_EQ(LiveCabs(), before + 1);
    {
        CHxCab owner = CHxCab::Adopt(raw);
        EXPECT_TRUE(owner.Owns());
        EXPECT_EQ(owner.GetInt("m", 0), 2);
    }
    EXPECT_EQ(LiveCabs(), before);
}

TEST_F(HandleOwnership, ABorrowingCabinetHandleOwnsOnlyWhatItMakes) {
    const size_t before = LiveCabs();
    TarvCab raw = NewCab(1), other = NewCab(7);
    {
        // Assignment leaves the borrowed cabinet alone and holds a copy of its own.
        CHxCab handle = CHxCab::Borrow(raw);
        handle = other;
        EXPECT_TRUE(handle.Owns());
        EXPECT_NE(handle.Cab(), other);
        EXPECT_EQ(handle.GetInt("n", 0), 7);
        // A copy of a borrowing handle is a cabinet of its own.
        CHxCab view = CHxCab::Borrow(raw);
        CHxCab copy(view);
        EXPECT_TRUE(copy.Owns());
        EXPECT_NE(copy.Cab(), raw);
        // An empty borrowing handle creates on the first write and frees what it created.
        CHxCab none = CHxCab::Borrow(nullptr);
        none.PutInt("k", 1);
        EXPECT_TRUE(none.Owns());
        // A sub-cabinet taken out of its parent into a borrowing handle.
        CHxCab parent;
        parent.PutCab("sub", NewCab(3));
        CHxCab out = CHxCab::Borrow(raw);
        parent.DetachCab("sub", out);
        EXPECT_TRUE(out.Owns());
        EXPECT_EQ(out.GetInt("n", 0), 3);
        EXPECT_FALSE(parent.HasKey("sub"));
    }
    EXPECT_EQ(LiveCabs(), before + 2);
    CHxCab::Adopt(raw).Release();
    CHxCab::Adopt(other).Release();
    EXPECT_EQ(LiveCabs(), before);
}

TEST_F(HandleOwnership, SubCabinetsAndTextsAreHandedOutBorrowed) {
    CHxCab parent;
    parent.PutCab("sub", NewCab(5));
    parent.PutText("t", CHxText("text", TextEncoding::PDFText).Text());
    const size_t cabs = LiveCabs(), texts = LiveTexts();
    {
        CHxCab sub = parent.GetCab("sub");
        CHxText text = parent.GetText("t");
        EXPECT_FALSE(sub.Owns());
        EXPECT_FALSE(text.Owns());
        EXPECT_EQ(text.Text(), parent.GetTextRef("t"));
        sub.PutInt("n", 6);
    }
    EXPECT_EQ(LiveCabs(), cabs);
    EXPECT_EQ(LiveTexts(), texts);
    EXPECT_EQ(parent.GetCab("sub").GetInt("n", 0), 6);
    EXPECT_TRUE(IsText(parent.GetTextRef("t")));
}

TEST_F(HandleOwnership, HandoverGivesTheCabinetUpAndNeverABorrowedOne) {
    const size_t before = LiveCabs();
    CHxCab owner;
    TarvCab held = owner.Cab();
    TarvCab given = owner.Handover();
    EXPECT_EQ(given, held);
    EXPECT_TRUE(owner.IsEmpty());
    EXPECT_EQ(owner.Handover(), nullptr);
    {
        // A borrowed cabinet stays its owner's: the caller gets a copy it owns.
        CHxCab view = CHxCab::Borrow(given);
        TarvCab copy = view.Handover();
        EXPECT_NE(copy, given);
        EXPECT_TRUE(view.IsEmpty());
        CHxCab::Adopt(copy).Release();
    }
    EXPECT_EQ(LiveCabs(), before + 1);
    CHxCab::Adopt(given).Release();
    EXPECT_EQ(LiveCabs(), before);
}

TEST_F(HandleOwnership, TextsFollowTheSameRules) {
    const size_t before = LiveTexts();
    TarvText raw = CHxText("raw", TextEncoding::PDFText).Handover();
    ASSERT_EQ(LiveTexts(), before + 1);
    {
        CHxText borrowed = CHxText::Borrow(raw);
        EXPECT_FALSE(borrowed.Owns());
        borrowed.Append("+"); // appended in place
        CHxText setter = CHxText::Borrow(raw);
        setter.SetString("new", TextEncoding::PDFText); // a new text of its own
        EXPECT_TRUE(setter.Owns());
        EXPECT_NE(setter.Text(), raw);
        CHxText assigned = CHxText::Borrow(raw);
        assigned = CHxText("other", TextEncoding::PDFText);
        EXPECT_TRUE(assigned.Owns());
        CHxText released = CHxText::Borrow(raw);
        released.Release(true);
        TarvText copy = CHxText::Borrow(raw).Handover();
        EXPECT_NE(copy, raw);
        CHxText::Adopt(copy).Release(false);
    }
    EXPECT_EQ(LiveTexts(), before + 1);
    ASSERT_TRUE(IsText(raw));
    {
        CHxText owner = CHxText::Adopt(raw);
        int32_t n = 0;
        EXPECT_STREQ(owner.GetBytesRef(&n, TextEncoding::PDFText), "raw+");
    }
    EXPECT_EQ(LiveTexts(), before);
}

} // namespace

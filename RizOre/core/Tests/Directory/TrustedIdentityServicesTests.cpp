// The two property accessors of an object-layer signature and the alert over a document, with
// and without a viewer document to show it over.
#include "SigTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "RizOre/State/AlertForDoc.h"
#include "RizOre/SigDict/CQelSigData.h"

#include "HostTestUser.h"

#include <gtest/gtest.h>

namespace {

namespace ui = tarv::host::ui;

// Checks two things about text handling at the edges of the signature layer. The accessors give
// empty text while their key is absent, and afterwards a text that outlives the key. The alert
// returns the scripted button, 1, for an opened document and for a default CPDDoc alike.
class TrustedIdentityServices : public sigtest::SigTest {};

TEST_F(TrustedIdentityServices, PropertiesAreCopiesAndEmptyWithoutTheirKeys) {
    CQelSigData sig;
    EXPECT_EQ(booktest::Utf8(sig.GetContactInfo()), "");
    EXPECT_EQ(booktest::Utf8(sig.GetPropMDP()), "");
    sig.properties.PutText("ContactInfo", booktest::Text("+49 30 1234").Text());
    sig.properties.PutText("Prop_MDP", booktest::Text("No changes allowed").Text());
    CHxText info = sig.GetContactInfo();
    EXPECT_EQ(booktest::Utf8(info), "+49 30 1234");
    EXPECT_EQ(booktest::Utf8(sig.GetPropMDP()), "No changes allowed");
    EXPECT_NE(info.Text(), sig.properties.GetTextRef("ContactInfo")); // its own text
    // With the key gone, only a text that info holds itself can still compare equal.
    sig.properties.RemoveKey("ContactInfo");
    EXPECT_EQ(booktest::Utf8(info), "+49 30 1234");
}

TEST_F(TrustedIdentityServices, TheAlertIsShownWithOrWithoutAViewerDocument) {
    const std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    // Set before the first alert, with one answer for each of the two calls below.
    ui::SetScript(ui::Script().Alert("Over the document").Button(1).Alert("Over none").Button(1));
    CHxText first("Over the document", TextEncoding::Viewer8Bit),
        second("Over none", TextEncoding::Viewer8Bit);
    EXPECT_EQ(ShowAlertOK_ForDoc(doc, first.Text(), nullptr, 0), 1);
    EXPECT_EQ(ShowAlertOK_ForDoc(CPDDoc(), second.Text(), nullptr, 0), 1);
    // Stops the test here on a lower count, since the next line indexes the second alert.
    ASSERT_EQ(ui::Alerts().size(), 2u);
    EXPECT_EQ(ui::Alerts()[1].message, "Over none");
    EXPECT_FALSE(first.IsEmpty()); // not handed over
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_TRUE(ui::UnusedAnswers().empty());
}

} // namespace

// The URL display dialog under the scripted user: the address in a read-only two-line field,
// only OK to press.
#include "PromptTestSupport.h"

#include "QvkHandler/URLDisplayDlg.h"

#include <algorithm>

using namespace prompttest;
using ui::ItemRef;

namespace {

// Runs the URL dialog once for a short and once for a long address and compares the field's text
// with the address passed in. The script can press only OK, the default item, and the picture must
// show no Cancel.
TEST_F(PromptTest, TheAddressShowsWholeInAReadOnlyFieldUntilOk) {
    const std::string addresses[] = {
        "http://example.test/id",
        "https://enroll.example.test/digital-ids/new?kind=signing&issuer=Example%20CA&"
        "return=https://viewer.example.test/done&locale=en-US&session=0123456789abcdef",
    };
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        ui::SetScript(ui::Script().Dialog(BundleString("IDS_SC_ServerMCLV_Type")).Snapshot().Press(
            ItemRef::Default()));
        // The loop does not call Fresh(), so this pass is judged by what it adds to the earlier
        // counts.
        const size_t shots = ui::Snapshots().size(), failures = ui::Failures().size();
        QvkHandler::RunRtkURLDisplayDialog(address);
        EXPECT_EQ(ui::Failures().size(), failures) << Failures();
        ASSERT_EQ(ui::Snapshots().size(), shots + 1);
        const std::string& svg = ui::Snapshots()[shots].svg;
        std::string shown = ShownText(svg, "url ");
        shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
        std::string expected = address;
        expected.erase(std::remove(expected.begin(), expected.end(), ' '), expected.end());
        // The picture shows the lines that fit the two-line field.
        ASSERT_FALSE(shown.empty());
        // A prefix test: a long address may be cut at the end, but not altered or begun midway.
        EXPECT_EQ(expected.rfind(shown, 0), 0u) << shown;
        // The 22 characters of the first address give 154, so it must show whole; the second is
        // over the limit.
        if (address.size() * 7 < 400) {
            EXPECT_EQ(shown, expected);
        }
        EXPECT_NE(ItemTag(svg, "url ").find("Multi Line Read-only"), std::string::npos)
            << ItemTag(svg, "url ");
        EXPECT_FALSE(Shown(svg, "2")) << "no Cancel";
    }
}

} // namespace

// The item mark (a field the user must look at): set and cleared through the item suite, and
// shown in pictures.
#include "UiTestSupport.h"

#include "ui/layout/Svg.h"
#include "ui/Ui.h"

#include <gtest/gtest.h>

using namespace uitest;
namespace ui = tarv::host::ui;

namespace {

TEST(UiItemMarks, AMarkIsSetClearedAndShownInPictures) {
    Suites g = Boot();
    g.AddText(200003, "dialog(){ edit_text(item_id: 'name'); edit_text(item_id: 'mail'); ok(); }");
    TarvRtkDialog d = g.Create(200003);
    ASSERT_NE(d, nullptr);
    TarvRtkItem name = g.ItemById(d, TarvFourCC("name"));
    auto mark = SuiteEntry<TarvRtkItemSuite::SetMarkProc>(g.item, TarvRtkItemSuite::kSetMark);
    // The items whose picture carries the mark, by their four letters.
    auto marked = [&] {
        const std::string svg = ui::RenderSvg(*ui::Ui::Get().dialogs.front());
        std::string ids;
        for (const char* id : {"name", "mail"}) {
            const size_t at = svg.find(std::string("data-id=\"") + "&apos;" + id);
            const size_t plain = svg.find(std::string("data-id=\"'") + id);
            const size_t start = at != std::string::npos ? at : plain;
            if (start == std::string::npos) continue;
            const std::string tag = svg.substr(start, svg.find('>', start) - start);
            if (tag.find("data-marked=\"1\"") != std::string::npos) ids += id;
        }
        return ids;
    };
    EXPECT_EQ(marked(), "");
    mark(name, 1);
    EXPECT_EQ(marked(), "name") << "only the marked item";
    mark(name, 0);
    EXPECT_EQ(marked(), "");
    g.Destroy(d);
}

} // namespace

// The viewer's language record ("TarvView" entry 519) by kind.
#include "CabTestHost.h"

#include <TarvViewLanguageHFT.h>

#include <string>

namespace {

using namespace cabtest;

class LanguageRecord : public CabHostTest {};

TEST_F(LanguageRecord, KindThreeIsTheWholeCodeKindTwoItsLanguageOthersNothing) {
    auto get = TarvEntry<TarvViewLanguage::GetLanguageRecordProc>(host->Find("TarvView")->Hft(),
                                                                  TarvViewLanguage::kGetLanguageRecord);
    const struct {
        int16_t kind;
        std::string text;
    } cases[] = {{3, "en-us"}, {2, "en"}, {1, ""}, {4, ""}};
    for (const auto& c : cases) {
        // The caller sets size and kind before the call, and the entry answers in the same struct.
        TarvViewLanguage::LanguageRecord record{};
        record.size = sizeof record;
        record.kind = c.kind;
        // The 'x' filling shows that the entry stores a terminator itself: for kinds 1 and 4 the
        // text compares equal to "" only if the first 'x' was overwritten.
        std::memset(record.text, 'x', sizeof record.text);
        get(&record);
        EXPECT_EQ(std::string(record.text), c.text) << c.kind;
    }
}

} // namespace

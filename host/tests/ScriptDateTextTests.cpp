// The scripting layer's reading of the plug-in's date texts: the parser against the engine's
// own reading of the same moments in ISO form, and the engine's Date once the layer wraps it.
#include "script/DateText.h"

#include <duktape.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace script = tarv::host::script;

namespace {

// Compares the date parser with the script engine's own reading, then checks the engine's Date
// after InstallDateText has changed it. Both tests walk a table of cases and evaluate script text
// through Number, which hands back one number per expression. Each test makes its own heap, so the
// wrapped Date of the second cannot reach the first.
struct Heap {
    duk_context* ctx = duk_create_heap_default();
    ~Heap() { duk_destroy_heap(ctx); }
    double Number(const std::string& js) {
        // Success or failure, the evaluation leaves one value on the stack, the result or the
        // error, so the single pop below keeps the stack level.
        if (duk_peval_string(ctx, js.c_str()) != 0) ADD_FAILURE() << duk_safe_to_string(ctx, -1);
        // A value that is not a number, such as an error object, gives -12345. NaN is a number and
        // passes through, which the NaN cases rely on.
        double n = duk_get_number_default(ctx, -1, -12345);
        duk_pop(ctx);
        return n;
    }
};

TEST(ScriptDateText, TextsAgainstTheEnginesISOReading) {
    struct Case {
        const char* text;
        const char* iso; // null: not a date of the form
    } cases[] = {
        {"31 December 2023 23:59:59 GMT", "2023-12-31T23:59:59Z"},
        {"1 January 1970 00:00:00 GMT", "1970-01-01T00:00:00Z"},
        {"29 February 2024 12:00:00 GMT", "2024-02-29T12:00:00Z"},
        {"5 July 2021 08:30:00 +0200", "2021-07-05T08:30:00+02:00"},
        {"5 July 2021 08:30:00 GMT-0130", "2021-07-05T08:30:00-01:30"},
        {"05 july 2021 08:30:00 utc", "2021-07-05T08:30:00Z"},
        {"  9 September  1999 09:09:09 GMT ", "1999-09-09T09:09:09Z"},
        {"1 January 1900 00:00:00 GMT", "1900-01-01T00:00:00Z"},
        {"31 $$$ 2023 23:59:59 GMT", nullptr},
        {"29 February 2023 12:00:00 GMT", nullptr},
        {"31 April 2023 12:00:00 GMT", nullptr},
        {"0 May 2023 12:00:00 GMT", nullptr},
        {"31 December 2023 24:00:00 GMT", nullptr},
        {"31 December 2023 23:60:00 GMT", nullptr},
        {"31 December 2023 23:59:60 GMT", nullptr},
        {"31 December 2023 23:59:59", nullptr},
        {"31 December 2023 23:59:59 CET", nullptr},
        {"31 December 2023 23:59:59 GMT x", nullptr},
        {"31 December 2023 23:59:59 +01", nullptr},
        {"31 Dec 2023 23:59:59 GMT", nullptr},
        {"31 December 23 23:59:59 GMT", nullptr},
        {"31 December 2023 3:59:59 GMT", nullptr},
        {"2023-12-31T23:59:59Z", nullptr},
        {"", nullptr},
    };
    // InstallDateText is not called on this heap, so Date.parse is a reference independent of the
    // parser under test.
    Heap heap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> ms = script::ParseDateText(c.text);
        if (!c.iso) {
            // The streamed part is evaluated only when the expectation fails, which is when ms
            // holds a value to read.
            EXPECT_FALSE(ms) << *ms;
            continue;
        }
        // Leaves the test here if there is no value, since the next line reads it.
        ASSERT_TRUE(ms);
        EXPECT_EQ(*ms, heap.Number(std::string("Date.parse('") + c.iso + "')"));
    }
}

TEST(ScriptDateText, TheEnginesDateReadsTheFormAndStaysItself) {
    Heap heap;
    script::InstallDateText(heap.ctx);
    // Script months count from 0, so 11 is December. The case built from separate numbers is read
    // in local time, so it compares just the milliseconds, which the zone does not shift.
    // Yes-or-no questions are turned into 1 or 0 because Number returns numbers.
    struct Case {
        const char* js;
        double expected; // NaN: the result is NaN
    } cases[] = {
        {"new Date('31 December 2023 23:59:59 GMT').getTime()", 1704067199000},
        {"Date.parse('31 December 2023 23:59:59 GMT')", 1704067199000},
        {"new Date('31 $$$ 2023 23:59:59 GMT').getTime()", NAN},
        {"Date.parse('no date')", NAN},
        {"new Date('2023-12-31T23:59:59.5Z').getTime()", 1704067199500},
        {"new Date(86400000).getTime()", 86400000},
        {"new Date(2023, 11, 31, 23, 59, 59, 999).getMilliseconds()", 999},
        {"Date.UTC(2023, 11, 31, 23, 59, 59)", 1704067199000},
        {"Math.abs(new Date().getTime() - Date.now()) < 60000 ? 1 : 0", 1},
        {"new Date('1 January 1970 00:00:00 GMT') instanceof Date ? 1 : 0", 1},
        {"new Date(0).constructor === Date ? 1 : 0", 1},
        {"typeof Date() === 'string' ? 1 : 0", 1},
        {"var d = new Date('31 December 2023 23:59:59 GMT'); d.setMilliseconds(999); d.getTime()",
         1704067199999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.js);
        double n = heap.Number(c.js);
        // NaN is unequal even to itself, so EXPECT_EQ could not check these cases.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(n)) << n;
        else
            EXPECT_EQ(n, c.expected);
    }
}

} // namespace

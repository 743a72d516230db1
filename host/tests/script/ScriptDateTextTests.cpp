// The scripting layer's reading of the plug-in's date texts, against the engine's own reading
// of the same moments in ISO form.
#include "script/DateText.h"

#include <duktape.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace script = tarv::host::script;

namespace {

// A bare Duktape engine without the scripting layer, so its Date.parse answers independently of
// ParseDateText. The context lives exactly as long as the struct.
struct Heap {
    duk_context* ctx = duk_create_heap_default();
    ~Heap() { duk_destroy_heap(ctx); }
    double Number(const std::string& js) {
        if (duk_peval_string(ctx, js.c_str()) != 0) ADD_FAILURE() << duk_safe_to_string(ctx, -1);
        // A script that throws leaves its error on the stack, which is no number, so -12345 comes
        // back. The table holds whole seconds only, so that value can't pass for a right answer.
        double n = duk_get_number_default(ctx, -1, -12345);
        duk_pop(ctx);
        return n;
    }
};

TEST(ScriptDateText, TextsAgainstTheEnginesISOReading) {
    // An offset is taken off the written time: 1 January 2023 00:00:00 +0100 is 23:00 UTC the
    // evening before, 1672527600000 ms. The refused rows each bend one part of the form, such as
    // offset minutes of 60 or a one-digit hour.
    struct Case {
        const char* text;
        const char* iso; // null: not a date of the form
    } cases[] = {
        {"31 December 2023 23:59:59 GMT", "2023-12-31T23:59:59Z"},
        {"1 January 1970 00:00:00 GMT", "1970-01-01T00:00:00Z"},
        {"29 February 2024 12:00:00 GMT", "2024-02-29T12:00:00Z"},
        {"29 February 2000 12:00:00 GMT", "2000-02-29T12:00:00Z"},
        {"05 July 2021 08:30:00 GMT", "2021-07-05T08:30:00Z"},
        {"1 January 1900 00:00:00 GMT", "1900-01-01T00:00:00Z"},
        {"1 January 2023 00:00:00 +0100", "2023-01-01T00:00:00+01:00"},
        {"1 January 2023 00:00:00 -0530", "2023-01-01T00:00:00-05:30"},
        {"31 December 2023 23:59:59 +05:45", "2023-12-31T23:59:59+05:45"},
        {"1 March 2024 00:30:00 +0000", "2024-03-01T00:30:00Z"},
        {"1 January 2023 00:00:00 +2400", nullptr},
        {"1 January 2023 00:00:00 +0160", nullptr},
        {"1 January 2023 00:00:00 +01", nullptr},
        {"1 January 2023 00:00:00 0100", nullptr},
        {"1 January 2023 00:00:00 +0100 GMT", nullptr},
        {"31 $$$ 2023 23:59:59 GMT", nullptr},
        {"29 February 2023 12:00:00 GMT", nullptr},
        {"29 February 1900 12:00:00 GMT", nullptr},
        {"31 April 2023 12:00:00 GMT", nullptr},
        {"0 May 2023 12:00:00 GMT", nullptr},
        {"31 December 2023 24:00:00 GMT", nullptr},
        {"31 December 2023 23:60:00 GMT", nullptr},
        {"31 December 2023 23:59:60 GMT", nullptr},
        {"31 December 2023 23:59:59", nullptr},
        {"31 December 2023 23:59:59 CET", nullptr},
        {"31 December 2023 23:59:59 GMT x", nullptr},
        {"31 Dec 2023 23:59:59 GMT", nullptr},
        {"31 December 23 23:59:59 GMT", nullptr},
        {"31 December 2023 3:59:59 GMT", nullptr},
        {"2023-12-31T23:59:59Z", nullptr},
        {"", nullptr},
    };
    Heap heap;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::optional<double> ms = script::ParseDateText(c.text);
        if (!c.iso) {
            // The message is built only when the expectation fails, which is when ms holds a
            // value, so the dereference never meets an empty optional.
            EXPECT_FALSE(ms) << *ms;
            continue;
        }
        // A fatal check, because the next line dereferences ms.
        ASSERT_TRUE(ms);
        EXPECT_EQ(*ms, heap.Number(std::string("Date.parse('") + c.iso + "')"));
    }
}

} // namespace

// Hex strings: pairs of digits of either case make bytes, white space between them is skipped,
// an odd last digit stands for its high half, and anything else, or a missing '>', makes the
// token bad; the lexer goes on after the '>'.
#include "pdf/model/Lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tarv::pdf {
namespace {

struct HexCase {
    std::string_view input;
    bool good;
    std::string_view bytes; // of a good token
};

TEST(LexerHexString, ReadsDigitsSkipsWhiteAndRefusesTheRest) {
    using namespace std::string_view_literals;
    const HexCase cases[] = {
        {"<48656C6C6F>", true, "Hello"},
        {"<48 65\n6c\r6C\t6f>", true, "Hello"},
        {"<4\f8\0" "65>"sv, true, "He"},
        {"<ABC>", true, "\xAB\xC0"},
        {"<a>", true, "\xA0"},
        {"<>", true, ""},
        {"<  >", true, ""},
        {"<00ff>", true, "\x00\xFF"sv},
        {"<4G>", false, ""},
        {"<41-42>", false, ""},
        {"<4142", false, ""},
        {"<", false, ""},
    };
    for (const HexCase& c : cases) {
        Lexer lex(c.input);
        const Token t = lex.Next();
        if (!c.good) {
            EXPECT_EQ(t.kind, Tok::Bad) << c.input;
            continue;
        }
        ASSERT_EQ(t.kind, Tok::String) << c.input;
        EXPECT_TRUE(t.hex) << c.input;
        EXPECT_EQ(t.text, c.bytes) << c.input;
        EXPECT_EQ(lex.Next().kind, Tok::End) << c.input;
    }
}

TEST(LexerHexString, TheNextTokenFollowsTheClosingBracket) {
    Lexer lex("<4142>/N <43>");
    EXPECT_EQ(lex.Next().text, "AB");
    const Token name = lex.Next();
    EXPECT_EQ(name.kind, Tok::Name);
    EXPECT_EQ(name.text, "N");
    EXPECT_EQ(lex.Next().text, "C");
}

} // namespace
} // namespace tarv::pdf

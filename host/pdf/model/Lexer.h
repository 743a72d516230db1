// Tokens of PDF syntax over a byte range.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarv::pdf {

class SourceBytes;

enum class Tok : uint8_t {
    End, // end of the input
    Int,
    Real,
    Name,
    String, // literal or hexadecimal; hex tells which
    ArrayOpen,
    ArrayClose,
    DictOpen,
    DictClose,
    Keyword, // any other run of regular characters (true, obj, R, stream ...)
    Bad,     // a character that starts no token
};

struct Token {
    Tok kind = Tok::End;
    bool hex = false;
    int64_t i = 0;
    double r = 0;
    std::string text; // Name (decoded), String (bytes), Keyword
    size_t start = 0; // offset of the token's first byte
};

constexpr bool IsWhite(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}
inline bool IsDelim(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}
inline bool IsRegular(unsigned char c) {
    return !IsWhite(c) && !IsDelim(c);
}

class Lexer {
public:
    explicit Lexer(std::string_view data, size_t pos = 0) : d_(data), p_(pos) {}

    Token Next();
    // Skips white space and comments.
    void SkipWhite();
    size_t Pos() const { return p_; }
    void Seek(size_t pos) { p_ = pos < d_.size() ? pos : d_.size(); }
    std::string_view Data() const { return d_; }
    // Whether the keyword follows (after white space), with a delimiter or white space after
    // it; consumes it when it does.
    bool Accept(std::string_view keyword);
    // The data is that source's: the mapped pages under a long string are let go as the string
    // is read, so that its text and its bytes are not both resident.
    void LetGoBehind(const SourceBytes* source) { source_ = source; }

private:
    void LiteralString(Token& t);
    void HexString(Token& t);
    // Lets go of the pages under [from, to) of the data when it is a source's.
    void Behind(size_t from, size_t to) const;
    void NameToken(Token& t);
    void Number(Token& t);

    std::string_view d_;
    size_t p_;
    const SourceBytes* source_ = nullptr;
};

} // namespace tarv::pdf

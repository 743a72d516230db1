/*
 * Splits a byte range into PDF tokens, moving one position, p_, forward through it. Next skips
 * white space and comments, then picks a reader by the first byte; the readers fill in the
 * caller's token and leave p_ behind what they took. Malformed input throws nothing here: it comes
 * back as a Bad token or, for a number with stray characters, as a Keyword. Hexadecimal strings
 * are read in two passes, so that their text is allocated once and mapped pages can be released on
 * the way.
 */
#include "Lexer.h"

#include "SourceBytes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>

namespace tarv::pdf {
namespace {

constexpr int HexVal(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// What a byte of a hex string is: its digit's value, or one of the two kinds below.
constexpr int8_t kHexWhite = -1, kHexOther = -2;
// Both kinds of non-digit are negative, so the loop in HexString needs one test for a digit and
// looks closer only when that fails.
constexpr auto kHexClass = [] {
    std::array<int8_t, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = HexVal(static_cast<unsigned char>(c)) >= 0 ? static_cast<int8_t>(HexVal(c))
               : IsWhite(static_cast<unsigned char>(c))   ? kHexWhite
                                                          : kHexOther;
    return t;
}();

} // namespace

void Lexer::SkipWhite() {
    while (p_ < d_.size()) {
        unsigned char c = d_[p_];
        if (IsWhite(c)) {
            ++p_;
        } else if (c == '%') {
            // Stops at the line end without taking it; the outer loop then skips it as white
            // space.
            while (p_ < d_.size() && d_[p_] != '\n' && d_[p_] != '\r')
                ++p_;
        } else {
            break;
        }
    }
}

bool Lexer::Accept(std::string_view keyword) {
    size_t save = p_;
    SkipWhite();
    // The byte after the keyword must not be regular, so "obj" is not accepted at the start of
    // "object". The end of the data counts as a boundary too.
    if (d_.substr(p_, keyword.size()) == keyword &&
        (p_ + keyword.size() >= d_.size() || !IsRegular(d_[p_ + keyword.size()]))) {
        p_ += keyword.size();
        return true;
    }
    // A failed match also gives back the white space skipped, so the caller's position is
    // unchanged.
    p_ = save;
    return false;
}

Token Lexer::Next() {
    SkipWhite();
    Token t;
    t.start = p_;
    // At the end of the data the token keeps its default kind, End, with start at the end.
    if (p_ >= d_.size()) return t;
    unsigned char c = d_[p_];
    switch (c) {
    case '[':
        ++p_;
        t.kind = Tok::ArrayOpen;
        return t;
    case ']':
        ++p_;
        t.kind = Tok::ArrayClose;
        return t;
    case '(':
        LiteralString(t);
        return t;
    case '/':
        NameToken(t);
        return t;
    case '<':
        if (p_ + 1 < d_.size() && d_[p_ + 1] == '<') {
            p_ += 2;
            t.kind = Tok::DictOpen;
        } else {
            HexString(t);
        }
        return t;
    case '>':
        if (p_ + 1 < d_.size() && d_[p_ + 1] == '>') {
            p_ += 2;
            t.kind = Tok::DictClose;
        } else {
            ++p_;
            t.kind = Tok::Bad;
        }
        return t;
    case ')':
    case '{':
    // Stray delimiters are consumed, so a caller that goes on after a Bad token still moves
    // forward.
    case '}':
        ++p_;
        t.kind = Tok::Bad;
        return t;
    default:
        break;
    }
    if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
        Number(t);
        return t;
    }
    // Every delimiter was dealt with above or in SkipWhite, so c is regular and the keyword has at
    // least one byte.
    size_t s = p_;
    while (p_ < d_.size() && IsRegular(d_[p_]))
        ++p_;
    t.kind = Tok::Keyword;
    t.text.assign(d_.substr(s, p_ - s));
    return t;
}

void Lexer::Number(Token& t) {
    size_t s = p_;
    bool dot = false, digits = false;
    if (d_[p_] == '+' || d_[p_] == '-') ++p_;
    // Some writers put a second sign; take it as part of the number.
    while (p_ < d_.size() && (d_[p_] == '-' || d_[p_] == '+') && p_ == s + 1)
        ++p_;
    while (p_ < d_.size()) {
        char c = d_[p_];
        if (c >= '0' && c <= '9') {
            digits = true;
        } else if (c == '.' && !dot) {
            dot = true;
        } else {
            break;
        }
        ++p_;
    }
    // A run such as "1.2.3" or "12abc" is not a number: take it as a keyword.
    if (p_ < d_.size() && IsRegular(d_[p_])) {
        while (p_ < d_.size() && IsRegular(d_[p_]))
            ++p_;
        t.kind = Tok::Keyword;
        t.text.assign(d_.substr(s, p_ - s));
        return;
    }
    std::string text(d_.substr(s, p_ - s));
    size_t k = 0;
    bool neg = false;
    // Each minus flips the sign: "--5" gives 5 and "+-5" gives -5. The signs are cut off because
    // from_chars does not accept a plus. A third sign never gets here, as the run has then become
    // a keyword.
    while (k < text.size() && (text[k] == '+' || text[k] == '-'))
        neg = text[k++] == '-' ? !neg : neg;
    std::string body = text.substr(k);
    // A sign or a point without digits, such as "-" or ".", reads as the real 0.
    if (!digits) {
        t.kind = Tok::Real;
        t.r = 0;
        return;
    }
    // An integer too large for int64_t, such as 9223372036854775808, makes from_chars fail and
    // falls through to a real, losing precision but not the value's size.
    if (!dot) {
        int64_t v = 0;
        auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
        if (ec == std::errc()) {
            t.kind = Tok::Int;
            t.i = neg ? -v : v;
            return;
        }
    }
    t.kind = Tok::Real;
    t.r = std::strtod(body.c_str(), nullptr) * (neg ? -1 : 1);
}

void Lexer::NameToken(Token& t) {
    ++p_;
    t.kind = Tok::Name;
    while (p_ < d_.size() && IsRegular(d_[p_])) {
        unsigned char c = d_[p_];
        // "/A#20B" gives "A B", since 2 * 16 + 0 is 32, a space. A '#' without two hex digits
        // after it stays in the name as it is.
        if (c == '#' && p_ + 2 < d_.size() && HexVal(d_[p_ + 1]) >= 0 && HexVal(d_[p_ + 2]) >= 0) {
            t.text.push_back(static_cast<char>(HexVal(d_[p_ + 1]) * 16 + HexVal(d_[p_ + 2])));
            p_ += 3;
        } else {
            t.text.push_back(static_cast<char>(c));
            ++p_;
        }
    }
}

void Lexer::LiteralString(Token& t) {
    ++p_;
    t.kind = Tok::String;
    // Balanced parentheses inside the string need no backslash and are kept: "(a(b)c)" gives
    // "a(b)c". Only the one that brings depth to 0 ends the string, and it is not stored.
    int depth = 1;
    std::string& out = t.text;
    while (p_ < d_.size()) {
        char c = d_[p_++];
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) return;
        } else if (c == '\r') {
            // An end of line inside a string reads as one line feed.
            if (p_ < d_.size() && d_[p_] == '\n') ++p_;
            c = '\n';
        } else if (c == '\\') {
            if (p_ >= d_.size()) break;
            char e = d_[p_++];
            switch (e) {
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 't':
                c = '\t';
                break;
            case 'b':
                c = '\b';
                break;
            case 'f':
                c = '\f';
                break;
            // A backslash before a line end joins the lines: continue skips the push_back, so
            // neither is stored.
            case '\r':
                if (p_ < d_.size() && d_[p_] == '\n') ++p_;
                continue;
            case '\n':
                continue;
            default:
                if (e >= '0' && e <= '7') {
                    int v = e - '0';
                    // At most three octal digits belong to one escape: "\0053" is the byte 5
                    // followed by the character 3. Values above 255 keep their low eight bits, so
                    // "\400" gives 0.
                    for (int k = 0; k < 2 && p_ < d_.size() && d_[p_] >= '0' && d_[p_] <= '7'; ++k)
                        v = v * 8 + (d_[p_++] - '0');
                    c = static_cast<char>(v & 0xFF);
                } else {
                    // Any other character stands for itself without the backslash, which covers
                    // escaped parentheses and the backslash.
                    c = e;
                }
            }
        }
        out.push_back(c);
    }
    t.kind = Tok::Bad; // unterminated
}

void Lexer::Behind(size_t from, size_t to) const {
    // d_ must be a view of source_'s bytes. HexString reads ranges again after its first pass let
    // them go, so LetGo has to leave them readable.
    if (source_ && to > from) source_->LetGo(d_.substr(from, to - from));
}

void Lexer::HexString(Token& t) {
    ++p_;
    t.kind = Tok::String;
    t.hex = true;
    // Sized once: a large string grown a byte at a time would take up to twice its size.  The
    // pages looked through are let go, step by step, here and while the bytes are read.
    constexpr size_t kStep = size_t(1) << 20;
    size_t close = decltype(d_)::npos;
    for (size_t at = p_; at < d_.size(); at += kStep) {
        const size_t n = std::min(kStep, d_.size() - at);
        const size_t found = d_.substr(at, n).find('>');
        if (found != decltype(d_)::npos) {
            close = at + found;
            break;
        }
        Behind(at, at + n);
    }
    // The bytes are written in place into room for the most the digits can make, and the
    // text cut to what was made.
    const size_t end = close != decltype(d_)::npos ? close : d_.size();
    // Rounded up for an odd digit count: "<48656>" has 5 digits and gets room for 3 bytes. The
    // text must not be resized while out is in use.
    t.text.resize((end - p_ + 1) / 2);
    char* out = t.text.data();
    size_t made = 0;
    int hi = -1;
    size_t kept = p_; // the first byte whose page was not let go
    while (p_ < end) {
        if (p_ - kept >= kStep) {
            Behind(kept, p_);
            kept = p_;
        }
        const int v = kHexClass[static_cast<unsigned char>(d_[p_++])];
        if (v < 0) {
            if (v == kHexWhite) continue;
            // The whole bytes made so far are kept, and p_ stands just behind the offending byte.
            t.text.resize(made);
            t.kind = Tok::Bad;
            return;
        }
        if (hi < 0) {
            hi = v;
        } else {
            out[made++] = static_cast<char>(hi * 16 + v);
            hi = -1;
        }
    }
    if (p_ < d_.size()) { // at the '>'
        ++p_;
        // A last digit without a partner is the high half of a byte with 0 below it, so "<48656>"
        // ends in 0x60.
        if (hi >= 0) out[made++] = static_cast<char>(hi * 16);
        t.text.resize(made);
        return;
    }
    t.text.resize(made);
    t.kind = Tok::Bad;
}

} // namespace tarv::pdf

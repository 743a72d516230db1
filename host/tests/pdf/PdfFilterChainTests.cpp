// Filter chains decoded piece by piece: what DecodeStream keeps and what DecodedLength counts
// agree for every filter, across the pieces the stages hand on, and both stop at the limit.
#include "pdf/model/Filters.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>

using namespace tarv::pdf;

namespace {

// The filters, the first with parms when given.
Node Chain(std::initializer_list<const char*> names, Object parms = Object()) {
    Node dict(Kind::Dict);
    Object list = Object::Array();
    for (const char* n : names)
        list.node->items.push_back(Object::Name(n));
    dict.Put("Filter", list);
    if (parms.kind != Kind::Null) {
        Object each = Object::Array();
        each.node->items.push_back(parms);
        dict.Put("DecodeParms", each);
    }
    return dict;
}

Object Parms(std::initializer_list<std::pair<const char*, int64_t>> entries) {
    Object p = Object::Dict();
    for (auto& [key, value] : entries)
        p.node->Put(key, Object::Int(value));
    return p;
}

// Bytes that compress somewhat: runs of a few values among noise.
std::string Sample(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t k = 0; k < n; ++k) {
        x = x * 1103515245u + 12345u;
        s[k] = static_cast<char>((x >> 16) % 7 == 0 ? (x >> 8) : k / 100);
    }
    return s;
}

// Hex in lines of 78 digits, ended by '>'.
std::string Hex(std::string_view in) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t k = 0; k < in.size(); ++k) {
        auto c = static_cast<unsigned char>(in[k]);
        out += digits[c >> 4];
        out += digits[c & 15];
        if (k % 39 == 38) out += '\n';
    }
    return out + ">";
}

// Run-length data: a run of equal bytes as a repeat, the rest as literals of up to 128 bytes.
std::string RunLengthEncode(std::string_view in) {
    std::string out;
    for (size_t p = 0; p < in.size();) {
        size_t run = 1;
        while (p + run < in.size() && run < 128 && in[p + run] == in[p])
            ++run;
        if (run >= 2) {
            out += static_cast<char>(257 - run);
            out += in[p];
        } else {
            size_t n = 1;
            while (p + n < in.size() && n < 128 && in[p + n] != in[p + n - 1])
                ++n;
            out += static_cast<char>(n - 1);
            out.append(in.substr(p, n));
            run = n;
        }
        p += run;
    }
    return out + "\x80" + "after the end";
}

// Rows of the PNG "Up" predictor (type 2) and what they decode to: each byte adds to the one
// above.
std::pair<std::string, std::string> UpRows(size_t columns, size_t rows) {
    std::string raw, plain, above(columns, '\0');
    for (size_t r = 0; r < rows; ++r) {
        raw += '\x02';
        for (size_t k = 0; k < columns; ++k) {
            char d = static_cast<char>((r * 7 + k) % 5);
            raw += d;
            above[k] = static_cast<char>(above[k] + d);
        }
        plain += above;
    }
    return {raw, plain};
}

uint32_t CodeOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& e) {
        return e.code;
    }
    return 0;
}

} // namespace

TEST(PdfFilterChains, KeptAndCountedAgreeAcrossPieces) {
    const std::string data = Sample(300000);
    auto [rows, plain] = UpRows(1000, 200);
    struct Case {
        const char* name;
        Node dict;
        std::string raw, want;
    };
    const Case cases[] = {
        {"Flate", Chain({"FlateDecode"}), FlateEncode(data), data},
        {"hex of Flate", Chain({"AHx", "Fl"}), Hex(FlateEncode(data)), data},
        {"Flate of Flate", Chain({"FlateDecode", "FlateDecode"}),
         FlateEncode(FlateEncode(data)), data},
        {"run-length, with bytes after its end", Chain({"RunLengthDecode"}),
         RunLengthEncode(data), data},
        {"ASCII85 with z and bytes after its end", Chain({"ASCII85Decode"}),
         "87cURD]i,\"Ebo80z~>ignored", std::string("Hello World!\0\0\0\0", 16)},
        {"Flate with PNG Up rows across pieces", Chain({"FlateDecode"}, Parms({{"Predictor", 12}, {"Columns", 1000}})),
         FlateEncode(rows), plain},
        {"PNG rows with a short last row", Chain({"Fl"}, Parms({{"Predictor", 10}, {"Columns", 2}})),
         FlateEncode(std::string("\x00\x05\x06\x02\x01\x01\x01\x07", 8)),
         std::string("\x05\x06\x06\x07\x07", 5)},
        {"TIFF rows with a short last row",
         Chain({"Fl"}, Parms({{"Predictor", 2}, {"Colors", 2}, {"Columns", 2}})),
         FlateEncode(std::string("\x01\x02\x03\x04\x09\x09", 6)),
         std::string("\x01\x02\x04\x06\x09\x09", 6)},
        {"Crypt passes its bytes", Chain({"Crypt"}), data, data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(DecodeStream(c.raw, c.dict) == c.want);
        EXPECT_EQ(DecodedLength(c.raw, c.dict), c.want.size());
        const size_t under = c.want.size() - 1;
        EXPECT_EQ(CodeOf([&] { DecodeStream(c.raw, c.dict, under); }), kErrLimit);
        EXPECT_EQ(CodeOf([&] { DecodedLength(c.raw, c.dict, under); }), kErrLimit);
    }
}

TEST(PdfFilterChains, DamagedDataKeepsWhatDecodedOrFails) {
    const std::string data = Sample(200000), packed = FlateEncode(data);
    // Cut short: what came out is kept; damaged after some output: that output is kept, and
    // counted alike.
    const std::string cut = packed.substr(0, packed.size() / 2);
    std::string got = DecodeStream(cut, Chain({"FlateDecode"}));
    EXPECT_FALSE(got.empty());
    EXPECT_TRUE(data.compare(0, got.size(), got) == 0);
    EXPECT_EQ(DecodedLength(cut, Chain({"FlateDecode"})), got.size());
    const std::string damaged = cut + std::string(64, '\xff');
    EXPECT_EQ(DecodedLength(damaged, Chain({"FlateDecode"})),
              DecodeStream(damaged, Chain({"FlateDecode"})).size());
    // Nothing decodable, a bad row type, an unknown filter: the filter error, counted or not.
    struct Bad {
        const char* name;
        Node dict;
        std::string raw;
    };
    const Bad bad[] = {
        {"not Flate", Chain({"FlateDecode"}), "not Flate at all"},
        {"PNG row type 9", Chain({"Fl"}, Parms({{"Predictor", 10}, {"Columns", 2}})),
         FlateEncode(std::string("\x09\x01\x02", 3))},
        {"bad hex", Chain({"AHx"}), "4x>"},
        {"unknown filter", Chain({"DCTDecode"}), "\xff\xd8"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        EXPECT_EQ(CodeOf([&] { DecodeStream(b.raw, b.dict); }), kErrFilter);
        EXPECT_EQ(CodeOf([&] { DecodedLength(b.raw, b.dict); }), kErrFilter);
    }
}

// A small stream that inflates to 64 MiB is counted to the byte, and refused past a limit.
TEST(PdfFilterChains, CountsABombToTheByteAndStopsAtTheLimit) {
    const size_t size = size_t(64) << 20;
    const std::string bomb = FlateEncode(std::string(size, '\0'));
    ASSERT_LT(bomb.size(), size / 500);
    EXPECT_EQ(DecodedLength(bomb, Chain({"FlateDecode"})), size);
    EXPECT_EQ(CodeOf([&] { DecodedLength(bomb, Chain({"FlateDecode"}), size_t(16) << 20); }),
              kErrLimit);
    // Deflated once more, the intermediate result is never held either.
    EXPECT_EQ(DecodedLength(FlateEncode(bomb), Chain({"FlateDecode", "FlateDecode"})), size);
    // Part of a PNG row of 1 GiB (as long as the parameters allow): counted as it comes, the
    // type byte checked; the bytes kept are as many.
    const Node wide = Chain({"FlateDecode"}, Parms({{"Predictor", 12},
                                                     {"Columns", 1 << 24},
                                                     {"Colors", 32},
                                                     {"BitsPerComponent", 16}}));
    const size_t part = size / 16; // of the row
    const std::string rows = FlateEncode(std::string(1, '\x02') + std::string(part, '\0'));
    EXPECT_EQ(DecodedLength(rows, wide), part);
    EXPECT_EQ(DecodeStream(rows, wide).size(), part);
    EXPECT_EQ(CodeOf([&] { DecodedLength(FlateEncode(std::string("\x07\x00", 2)), wide); }),
              kErrFilter);
}

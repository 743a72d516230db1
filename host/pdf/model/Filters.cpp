#include "Filters.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarv::pdf {
namespace {

[[noreturn]] void Bad(const std::string& what) {
    Fail(kErrFilter, what);
}

void Grow(std::string& out, size_t add, size_t limit) {
    if (out.size() + add > limit) Fail(kErrLimit, "decoded stream too large");
}

int64_t IntParam(const Object* parms, std::string_view key, int64_t dflt) {
    if (!parms || parms->kind != Kind::Dict) return dflt;
    const Object* v = parms->node->Find(key);
    return v && v->kind == Kind::Int ? v->i : dflt;
}

std::string Predict(std::string in, const Object* parms, size_t limit) {
    int64_t predictor = IntParam(parms, "Predictor", 1);
    if (predictor <= 1) return in;
    int64_t colors = IntParam(parms, "Colors", 1), bpc = IntParam(parms, "BitsPerComponent", 8),
            columns = IntParam(parms, "Columns", 1);
    if (colors < 1 || colors > 32 || columns < 1 || columns > (1 << 24) ||
        (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16))
        Bad("bad predictor parameters");
    size_t bpp = static_cast<size_t>((colors * bpc + 7) / 8);
    size_t row = static_cast<size_t>((colors * bpc * columns + 7) / 8);
    std::string out;
    if (predictor == 2) { // TIFF: 8-bit components only
        if (bpc != 8) Bad("TIFF predictor with other than 8 bits");
        for (size_t r = 0; r + row <= in.size(); r += row)
            for (size_t k = bpp; k < row; ++k)
                in[r + k] = static_cast<char>(in[r + k] + in[r + k - bpp]);
        return in;
    }
    std::vector<unsigned char> prev(row, 0), cur(row);
    size_t p = 0;
    while (p < in.size()) {
        unsigned char type = static_cast<unsigned char>(in[p++]);
        size_t n = std::min(row, in.size() - p);
        std::memcpy(cur.data(), in.data() + p, n);
        std::fill(cur.begin() + static_cast<ptrdiff_t>(n), cur.end(), 0);
        p += n;
        for (size_t k = 0; k < row; ++k) {
            unsigned a = k >= bpp ? cur[k - bpp] : 0, b = prev[k], c = k >= bpp ? prev[k - bpp] : 0;
            unsigned v = cur[k];
            switch (type) {
            case 0:
                break;
            case 1:
                v += a;
                break;
            case 2:
                v += b;
                break;
            case 3:
                v += (a + b) / 2;
                break;
            case 4: {
                int pa = std::abs(static_cast<int>(b) - static_cast<int>(c)),
                    pb = std::abs(static_cast<int>(a) - static_cast<int>(c)),
                    pc = std::abs(static_cast<int>(a + b) - 2 * static_cast<int>(c));
                v += (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default:
                Bad("bad PNG predictor row type");
            }
            cur[k] = static_cast<unsigned char>(v);
        }
        Grow(out, n, limit);
        out.append(reinterpret_cast<const char*>(cur.data()), n);
        prev = cur;
    }
    return out;
}

std::string AsciiHex(std::string_view in) {
    std::string out;
    int hi = -1;
    for (unsigned char c : in) {
        if (c == '>') break;
        int v = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (v < 0) {
            if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0) continue;
            Bad("bad ASCIIHex data");
        }
        if (hi < 0)
            hi = v;
        else {
            out.push_back(static_cast<char>(hi * 16 + v));
            hi = -1;
        }
    }
    if (hi >= 0) out.push_back(static_cast<char>(hi * 16));
    return out;
}

std::string Ascii85(std::string_view in, size_t limit) {
    std::string out;
    uint64_t acc = 0;
    int n = 0;
    for (size_t k = 0; k < in.size(); ++k) {
        unsigned char c = in[k];
        if (c == '~') break;
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0) continue;
        if (c == 'z' && n == 0) {
            Grow(out, 4, limit);
            out.append(4, '\0');
            continue;
        }
        if (c < '!' || c > 'u') Bad("bad ASCII85 data");
        acc = acc * 85 + (c - '!');
        if (++n == 5) {
            if (acc > 0xFFFFFFFFu) Bad("bad ASCII85 group");
            Grow(out, 4, limit);
            for (int s = 24; s >= 0; s -= 8)
                out.push_back(static_cast<char>((acc >> s) & 0xFF));
            acc = 0;
            n = 0;
        }
    }
    if (n == 1) Bad("bad ASCII85 end");
    if (n > 1) {
        for (int k = n; k < 5; ++k)
            acc = acc * 85 + 84;
        for (int k = 0; k < n - 1; ++k)
            out.push_back(static_cast<char>((acc >> (24 - 8 * k)) & 0xFF));
    }
    return out;
}

std::string RunLength(std::string_view in, size_t limit) {
    std::string out;
    size_t p = 0;
    while (p < in.size()) {
        unsigned char len = in[p++];
        if (len == 128) break;
        if (len < 128) {
            size_t n = std::min<size_t>(len + 1u, in.size() - p);
            Grow(out, n, limit);
            out.append(in.substr(p, n));
            p += n;
        } else if (p < in.size()) {
            Grow(out, 257 - len, limit);
            out.append(257 - len, in[p++]);
        }
    }
    return out;
}

std::string Lzw(std::string_view in, int64_t early, size_t limit) {
    std::string out;
    std::vector<std::string> table;
    auto reset = [&] {
        table.assign(258, std::string());
        for (int k = 0; k < 256; ++k)
            table[k] = std::string(1, static_cast<char>(k));
    };
    reset();
    int width = 9;
    uint32_t buf = 0;
    int bits = 0;
    int prev = -1;
    for (size_t p = 0; p < in.size();) {
        while (bits < width && p < in.size()) {
            buf = (buf << 8) | static_cast<unsigned char>(in[p++]);
            bits += 8;
        }
        if (bits < width) break;
        int code = static_cast<int>((buf >> (bits - width)) & ((1u << width) - 1));
        bits -= width;
        if (code == 256) {
            reset();
            width = 9;
            prev = -1;
            continue;
        }
        if (code == 257) break;
        std::string entry;
        if (code < static_cast<int>(table.size())) {
            entry = table[code];
            if (prev >= 0 && table.size() < 4096) table.push_back(table[prev] + entry[0]);
        } else if (code == static_cast<int>(table.size()) && prev >= 0) {
            entry = table[prev] + table[prev][0];
            if (table.size() < 4096) table.push_back(entry);
        } else {
            Bad("bad LZW code");
        }
        Grow(out, entry.size(), limit);
        out += entry;
        prev = code;
        size_t next = table.size() + static_cast<size_t>(early ? 1 : 0);
        width = next >= 2048 ? 12 : next >= 1024 ? 11 : next >= 512 ? 10 : 9;
    }
    return out;
}

// The filter names and their parameters, as parallel lists.
void FilterList(const Node& dict, std::vector<std::string>& names,
                std::vector<const Object*>& parms) {
    const Object* f = dict.Find("Filter");
    const Object* p = dict.Find("DecodeParms");
    if (!f || f->kind == Kind::Null) return;
    if (f->kind == Kind::Name) {
        names.push_back(f->name);
        parms.push_back(p && p->kind == Kind::Dict                           ? p
                        : p && p->kind == Kind::Array && !p->Items().empty() ? &p->Items()[0]
                                                                             : nullptr);
        return;
    }
    if (f->kind != Kind::Array) Bad("bad /Filter");
    for (size_t k = 0; k < f->Items().size(); ++k) {
        const Object& n = f->Items()[k];
        if (n.kind != Kind::Name) Bad("bad /Filter");
        names.push_back(n.name);
        parms.push_back(p && p->kind == Kind::Array && k < p->Items().size() ? &p->Items()[k]
                                                                             : nullptr);
    }
}

bool Decodable(const std::string& n) {
    return n == "FlateDecode" || n == "Fl" || n == "LZWDecode" || n == "LZW" ||
           n == "ASCIIHexDecode" || n == "AHx" || n == "ASCII85Decode" || n == "A85" ||
           n == "RunLengthDecode" || n == "RL" || n == "Crypt";
}

} // namespace

std::string FlateDecode(std::string in, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) Bad("zlib");
    // Decoded into blocks of at most 1 MiB that are joined, and let go of one by one, into a
    // string of the exact size once the input is let go of: a large stream never has a buffer
    // far larger than itself.
    constexpr size_t kBlock = size_t(1) << 20;
    std::vector<std::string> blocks;
    size_t total = 0; // the bytes in blocks
    std::string out;  // the block being filled
    out.resize(std::min({std::max<size_t>(in.size() * 4, 1024), kBlock, limit}));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    size_t have = 0;
    int rc = Z_OK;
    while (true) {
        if (have == out.size()) {
            if (total + have >= limit) {
                inflateEnd(&z);
                Fail(kErrLimit, "decoded stream too large");
            }
            total += have;
            blocks.push_back(std::move(out));
            out.assign(std::min(kBlock, limit - total), '\0');
            have = 0;
        }
        z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        z.avail_out = static_cast<uInt>(std::min<size_t>(out.size() - have, 1u << 30));
        uInt before = z.avail_out;
        rc = inflate(&z, Z_NO_FLUSH);
        have += before - z.avail_out;
        if (rc == Z_STREAM_END) break;
        if (rc == Z_BUF_ERROR && z.avail_in == 0) break; // truncated data: keep what came out
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            inflateEnd(&z);
            if (have > 0) break; // damaged tail: keep what was decoded
            Bad("bad Flate data");
        }
        if (z.avail_in == 0 && z.avail_out != 0) break;
    }
    inflateEnd(&z);
    out.resize(have);
    if (blocks.empty()) return out;
    std::string().swap(in);
    std::string whole;
    whole.reserve(total + have);
    for (std::string& b : blocks) {
        whole += b;
        std::string().swap(b);
    }
    whole += out;
    return whole;
}

std::string FlateEncode(std::string_view in) {
    uLongf n = compressBound(static_cast<uLong>(in.size()));
    std::string out(n, '\0');
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &n,
                  reinterpret_cast<const Bytef*>(in.data()), static_cast<uLong>(in.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        Bad("zlib");
    out.resize(n);
    return out;
}

bool CanDecode(const Node& dict) {
    std::vector<std::string> names;
    std::vector<const Object*> parms;
    try {
        FilterList(dict, names, parms);
    } catch (const Error&) {
        return false;
    }
    for (auto& n : names)
        if (!Decodable(n)) return false;
    return true;
}

std::string DecodeStream(std::string raw, const Node& dict, size_t limit) {
    std::vector<std::string> names;
    std::vector<const Object*> parms;
    FilterList(dict, names, parms);
    if (names.size() > 16) Bad("too many filters");
    std::string data(std::move(raw));
    if (data.size() > limit) Fail(kErrLimit, "stream too large");
    for (size_t k = 0; k < names.size(); ++k) {
        const std::string& n = names[k];
        if (n == "FlateDecode" || n == "Fl") {
            data = Predict(FlateDecode(std::move(data), limit), parms[k], limit);
        } else if (n == "LZWDecode" || n == "LZW") {
            data = Predict(Lzw(data, IntParam(parms[k], "EarlyChange", 1), limit), parms[k], limit);
        } else if (n == "ASCIIHexDecode" || n == "AHx") {
            data = AsciiHex(data);
        } else if (n == "ASCII85Decode" || n == "A85") {
            data = Ascii85(data, limit);
        } else if (n == "RunLengthDecode" || n == "RL") {
            data = RunLength(data, limit);
        } else if (n == "Crypt") {
            // Undone by the document's security handler when the data was read.
        } else {
            Bad("filter " + n.substr(0, 32) + " is not decoded");
        }
    }
    return data;
}

} // namespace tarv::pdf

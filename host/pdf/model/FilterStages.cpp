/*
 * Undoes PDF stream filters as a chain of stages that work on the data piece by piece. Put takes
 * input cut at arbitrary points, so each decoder keeps its unfinished state (half a hex pair, a
 * part of a row, leftover bits) in members between calls. Output goes through Give, which counts
 * it against the limit, gathers it and hands it to the next stage's Put. End, called once after
 * the last Put, lets a stage give what it still holds and then ends the stage after it.
 * FilterStage and PredictorStage build the stages, and KeepStage collects the result at the end of
 * a chain.
 */
#include "FilterStages.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace tarv::pdf {
namespace {

[[noreturn]] void Bad(const std::string& what) {
    Fail(kErrFilter, what);
}

// Missing parameters, a missing key and a value that is not an integer all give dflt. A reference
// is not followed here, so parms must come with its values resolved.
int64_t IntParam(const Object* parms, std::string_view key, int64_t dflt) {
    if (!parms || parms->kind != Kind::Dict) return dflt;
    const Object* v = parms->node->Find(key);
    return v && v->kind == Kind::Int ? v->i : dflt;
}

bool IsWhite(unsigned char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == 0;
}

// Holds zlib state that the destructor frees, hence no copying: two copies would both end the same
// stream. Input that stops before the stream's end is no error, since End is not overridden and
// what was decoded has already been given.
class FlateStage : public Stage {
public:
    FlateStage(Stage* next, size_t limit) : Stage(next, limit), out_(kPiece, '\0') {
        if (inflateInit(&z_) != Z_OK) Bad("zlib");
    }
    ~FlateStage() override { inflateEnd(&z_); }
    FlateStage(const FlateStage&) = delete;
    FlateStage& operator=(const FlateStage&) = delete;

    void Put(std::string_view in) override {
        while (!done_ && !in.empty()) {
            // avail_in is narrower than size_t, so larger input goes to zlib in parts of at most 1
            // GiB. Bytes after the end of the Flate stream are ignored through done_.
            size_t n = std::min<size_t>(in.size(), 1u << 30);
            Inflate(in.substr(0, n));
            in.remove_prefix(n);
        }
    }

private:
    void Inflate(std::string_view in) {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        z_.avail_in = static_cast<uInt>(in.size());
        // Goes on while input is left or the output buffer came back full, because zlib may then
        // hold more output even with its input used up. If it holds none, the extra round ends
        // with Z_BUF_ERROR, which is harmless.
        do {
            z_.next_out = reinterpret_cast<Bytef*>(out_.data());
            z_.avail_out = static_cast<uInt>(out_.size());
            int rc = inflate(&z_, Z_NO_FLUSH);
            size_t have = out_.size() - z_.avail_out;
            // Output is handed on before rc is looked at, so bytes decoded just ahead of an error
            // or the stream's end are not lost. Data that fails before giving a single byte is
            // refused instead.
            if (have > 0) {
                gave_ = true;
                Give(std::string_view(out_.data(), have));
            }
            if (rc == Z_STREAM_END) {
                done_ = true;
                return;
            }
            if (rc == Z_BUF_ERROR) return; // wants more input
            if (rc != Z_OK) {
                if (!gave_) Bad("bad Flate data");
                done_ = true; // damaged tail: keep what was decoded
                return;
            }
        } while (z_.avail_in > 0 || z_.avail_out == 0);
    }

    z_stream z_{};
    std::string out_;
    bool done_ = false, gave_ = false;
};

// PNG predictors (10 to 15; the row type byte says which): each row is decoded as it comes,
// against the row before it.  A last row that is short is handed on as far as it goes.
class PngStage : public Stage {
public:
    PngStage(size_t bpp, size_t row, bool lengthOnly, Stage* next, size_t limit)
        : Stage(next, limit), bpp_(bpp), row_(row), lengthOnly_(lengthOnly) {}

    void Put(std::string_view in) override {
        for (unsigned char v : in) {
            if (type_ < 0) {
                if (v > 4) Bad("bad PNG predictor row type");
                type_ = v;
                continue;
            }
            // Decoding a row does not change its length, so for a length the bytes pass on as they
            // are and just the type bytes are dropped. No row is kept, but the type bytes are
            // still checked.
            if (lengthOnly_) {
                Give(static_cast<char>(v));
                if (++counted_ == row_) {
                    counted_ = 0;
                    type_ = -1;
                }
                continue;
            }
            // k is the place of this byte in its row; a is the byte one pixel to the left, b the
            // one above, c the one above a. Places left of the row or above the first row count as
            // 0.
            const size_t k = cur_.size();
            unsigned a = k >= bpp_ ? Byte(cur_, k - bpp_) : 0, b = Byte(prev_, k),
                     c = k >= bpp_ ? Byte(prev_, k - bpp_) : 0;
            switch (type_) {
            case 1:
                v = static_cast<unsigned char>(v + a);
                break;
            case 2:
                v = static_cast<unsigned char>(v + b);
                break;
            case 3:
                // The sum is formed in unsigned, so it does not wrap at 256: a = 200 and b = 100
                // average to 150.
                v = static_cast<unsigned char>(v + (a + b) / 2);
                break;
            case 4: {
                // Paeth: takes whichever of a, b and c is nearest to a + b - c, ties going to a,
                // then b. With a = 10, b = 20, c = 12 the distances are 8, 2 and 6, so b is added.
                int pa = std::abs(static_cast<int>(b) - static_cast<int>(c)),
                    pb = std::abs(static_cast<int>(a) - static_cast<int>(c)),
                    pc = std::abs(static_cast<int>(a + b) - 2 * static_cast<int>(c));
                v = static_cast<unsigned char>(v + ((pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c)));
                break;
            }
            default:
                break;
            }
            cur_.push_back(static_cast<char>(v));
            // A wide row is handed on in pieces, yet cur_ keeps all of it: later bytes look back
            // into it, and it becomes the row above for the next one.
            if (cur_.size() - given_ >= kPiece) GiveRest();
            if (cur_.size() == row_) {
                GiveRest();
                prev_.swap(cur_);
                cur_.clear();
                given_ = 0;
                type_ = -1;
            }
        }
    }
    void End() override {
        GiveRest();
        Stage::End();
    }

private:
    static unsigned Byte(const std::string& s, size_t k) {
        return k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
    }
    // Gives the part of cur_ not yet handed on. The given_ here is the class's own and starts
    // again with each row; the count held against the limit is the one in Stage.
    void GiveRest() {
        Give(std::string_view(cur_).substr(given_));
        given_ = cur_.size();
    }

    size_t bpp_, row_;
    bool lengthOnly_;
    size_t counted_ = 0;     // with lengthOnly_: the bytes of the current row
    std::string prev_, cur_; // the row above (empty: zeros) and the row so far
    size_t given_ = 0;       // the bytes of cur_ handed on
    int type_ = -1;          // the current row's type; -1 before its type byte
};

// The TIFF predictor of 8-bit components: each whole row adds up along itself; a short last
// row is handed on as it stands.
class TiffStage : public Stage {
public:
    TiffStage(size_t bpp, size_t row, Stage* next, size_t limit)
        : Stage(next, limit), bpp_(bpp), row_(row) {}

    void Put(std::string_view in) override {
        while (!in.empty()) {
            // cur_ is shorter than row_ at this point and row_ is at least 1, so each round takes
            // at least one byte.
            size_t n = std::min(in.size(), row_ - cur_.size());
            cur_.append(in.substr(0, n));
            in.remove_prefix(n);
            if (cur_.size() < row_) return;
            // Runs left to right, so each byte is added to a neighbour that is already summed:
            // with bpp_ 1 the row 1 2 3 becomes 1 3 6. The first pixel stands as it is.
            for (size_t k = bpp_; k < row_; ++k)
                cur_[k] = static_cast<char>(cur_[k] + cur_[k - bpp_]);
            Give(cur_);
            cur_.clear();
        }
    }
    void End() override {
        Give(cur_);
        Stage::End();
    }

private:
    size_t bpp_, row_;
    std::string cur_;
};

class AsciiHexStage : public Stage {
public:
    using Stage::Stage;
    void Put(std::string_view in) override {
        for (unsigned char c : in) {
            if (done_) return;
            if (c == '>') {
                done_ = true;
                return;
            }
            int v = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (v < 0) {
                if (IsWhite(c)) continue;
                Bad("bad ASCIIHex data");
            }
            if (hi_ < 0) {
                hi_ = v;
            } else {
                Give(static_cast<char>(hi_ * 16 + v));
                hi_ = -1;
            }
        }
    }
    void End() override {
        // A last digit without a partner counts as if a 0 followed: 7 gives the byte 0x70.
        if (hi_ >= 0) Give(static_cast<char>(hi_ * 16));
        hi_ = -1;
        Stage::End();
    }

private:
    int hi_ = -1;
    bool done_ = false;
};

class Ascii85Stage : public Stage {
public:
    using Stage::Stage;
    void Put(std::string_view in) override {
        for (unsigned char c : in) {
            if (done_) return;
            if (c == '~') {
                done_ = true;
                return;
            }
            if (IsWhite(c)) continue;
            // The short form for four zero bytes is valid just between groups; inside a group it
            // falls through to the range check and fails. The view needs its explicit length, as
            // it would otherwise end at the first zero.
            if (c == 'z' && n_ == 0) {
                Give(std::string_view("\0\0\0\0", 4));
                continue;
            }
            if (c < '!' || c > 'u') Bad("bad ASCII85 data");
            acc_ = acc_ * 85 + (c - '!');
            if (++n_ == 5) {
                // Five digits can reach 85^5 - 1, which is more than 32 bits hold, so acc_ has 64
                // bits and the excess is seen here. The largest valid group, s8W-!, gives exactly
                // 0xFFFFFFFF.
                if (acc_ > 0xFFFFFFFFu) Bad("bad ASCII85 group");
                GiveGroup(4);
                acc_ = 0;
                n_ = 0;
            }
        }
    }
    void End() override {
        // A group of n digits at the end stands for n - 1 bytes, so a single digit stands for none
        // and is refused.
        if (n_ == 1) Bad("bad ASCII85 end");
        if (n_ > 1) {
            // Pads with the highest digit, because the encoder's dropped digits rounded the value
            // down. For 5l this gives 0x41 as the top byte; padding with zeros would give 0x40.
            for (int k = n_; k < 5; ++k)
                acc_ = acc_ * 85 + 84;
            GiveGroup(n_ - 1);
        }
        n_ = 0;
        Stage::End();
    }

private:
    // Gives the first count bytes of the group, the most significant first.
    void GiveGroup(int count) {
        char group[4];
        for (int k = 0; k < 4; ++k)
            group[k] = static_cast<char>((acc_ >> (24 - 8 * k)) & 0xFF);
        Give(std::string_view(group, static_cast<size_t>(count)));
    }

    uint64_t acc_ = 0;
    int n_ = 0;
    bool done_ = false;
};

class RunLengthStage : public Stage {
public:
    using Stage::Stage;
    void Put(std::string_view in) override {
        for (size_t p = 0; p < in.size() && !done_;) {
            // literal_ and repeat_ carry a run over from one Put to the next. They are not both
            // above 0 at once, since a length byte is read just when both are 0.
            if (literal_ > 0) {
                size_t n = std::min(literal_, in.size() - p);
                Give(in.substr(p, n));
                literal_ -= n;
                p += n;
                continue;
            }
            unsigned char c = static_cast<unsigned char>(in[p++]);
            if (repeat_ > 0) {
                // Large enough for the longest run: the smallest length byte that gets here is
                // 129, which means 257 - 129 = 128 copies.
                char run[128];
                std::memset(run, c, repeat_);
                Give(std::string_view(run, repeat_));
                repeat_ = 0;
            } else if (c == 128) {
                done_ = true;
            } else if (c < 128) {
                // A length byte of 5 announces 6 bytes to copy; one of 254 makes the next byte
                // appear 3 times.
                literal_ = c + 1u;
            } else {
                repeat_ = 257u - c;
            }
        }
    }

private:
    size_t literal_ = 0, repeat_ = 0; // bytes still to copy; the length of a run before its byte
    bool done_ = false;
};

class LzwStage : public Stage {
public:
    LzwStage(bool early, Stage* next, size_t limit) : Stage(next, limit), early_(early) {
        Reset();
    }
    void Put(std::string_view in) override {
        for (unsigned char c : in) {
            if (done_) return;
            // Codes are packed with the highest bit first. Fewer than width_ bits, so at most 11,
            // are left over before a byte is added; older bits shift out of the top and the mask
            // hides them.
            buf_ = (buf_ << 8) | c;
            bits_ += 8;
            while (!done_ && bits_ >= width_)
                Code(static_cast<int>((buf_ >> (bits_ - width_)) & ((1u << width_) - 1)));
        }
    }

private:
    // Puts the table back to the 256 single bytes. Entries 256 and 257 are empty placeholders that
    // keep the numbering right, as Code handles those two codes before any lookup. With prev_ at
    // -1 the next code adds no entry.
    void Reset() {
        table_.assign(258, std::string());
        for (int k = 0; k < 256; ++k)
            table_[k] = std::string(1, static_cast<char>(k));
        width_ = 9;
        prev_ = -1;
    }
    void Code(int code) {
        // Must come before Reset can run, which changes width_: the bits to remove are those of
        // the width the code was read with.
        bits_ -= width_;
        if (code == 256) {
            Reset();
            return;
        }
        if (code == 257) {
            done_ = true;
            return;
        }
        std::string entry;
        if (code < static_cast<int>(table_.size())) {
            entry = table_[code];
            // Each code after the first adds the previous string plus the first byte of this one.
            // A full table of 4096 entries stays as it is until code 256 arrives.
            if (prev_ >= 0 && table_.size() < 4096) table_.push_back(table_[prev_] + entry[0]);
        } else if (code == static_cast<int>(table_.size()) && prev_ >= 0) {
            // The code names the entry that is just about to be made, so its last byte must equal
            // its first. After a code for A, code 258 on a fresh table gives AA.
            entry = table_[prev_] + table_[prev_][0];
            if (table_.size() < 4096) table_.push_back(entry);
        } else {
            Bad("bad LZW code");
        }
        Give(entry);
        prev_ = code;
        // With early_ the codes widen one entry sooner: 10 bits start when the table holds 511
        // entries instead of 512. Width stays at 12 once reached, until a reset.
        size_t next = table_.size() + (early_ ? 1 : 0);
        width_ = next >= 2048 ? 12 : next >= 1024 ? 11 : next >= 512 ? 10 : 9;
    }

    bool early_;
    std::vector<std::string> table_;
    int width_ = 9, bits_ = 0, prev_ = -1;
    uint32_t buf_ = 0;
    bool done_ = false;
};

// Hands the data on unchanged: for the Crypt filter, and for a length where the predictor would
// not alter it.
class PassStage : public Stage {
public:
    using Stage::Stage;
    void Put(std::string_view in) override { Give(in); }
};

} // namespace

void Stage::Give(std::string_view out) {
    // given_ never exceeds limit_, so the subtraction cannot wrap, while adding the sizes first
    // could overflow.
    if (out.size() > limit_ - given_) Fail(kErrLimit, "decoded stream too large");
    given_ += out.size();
    pending_.append(out);
    // Small outputs, down to single bytes, are gathered so that the next stage's Put is not called
    // for each.
    if (pending_.size() >= kPiece) Flush();
}

void Stage::Flush() {
    if (pending_.empty()) return;
    // The view is good just for the length of this call, so Put must use or copy the bytes. next_
    // is not tested here: a stage at the end of the chain must not call Give.
    next_->Put(pending_);
    pending_.clear();
}

// An override gives its remaining bytes first and calls this last; bytes given after the flush
// would reach a stage that has already ended.
void Stage::End() {
    Flush();
    if (next_) next_->End();
}

// Keep these names in step with FilterStage, which fails for a name it does not know.
bool Decodable(const std::string& n) {
    return n == "FlateDecode" || n == "Fl" || n == "LZWDecode" || n == "LZW" ||
           n == "ASCIIHexDecode" || n == "AHx" || n == "ASCII85Decode" || n == "A85" ||
           n == "RunLengthDecode" || n == "RL" || n == "Crypt";
}

std::unique_ptr<Stage> FilterStage(const std::string& n, const Object* parms, Stage* next,
                                   size_t limit) {
    if (n == "FlateDecode" || n == "Fl") return std::make_unique<FlateStage>(next, limit);
    if (n == "LZWDecode" || n == "LZW")
        return std::make_unique<LzwStage>(IntParam(parms, "EarlyChange", 1) != 0, next, limit);
    if (n == "ASCIIHexDecode" || n == "AHx") return std::make_unique<AsciiHexStage>(next, limit);
    if (n == "ASCII85Decode" || n == "A85") return std::make_unique<Ascii85Stage>(next, limit);
    if (n == "RunLengthDecode" || n == "RL") return std::make_unique<RunLengthStage>(next, limit);
    if (n == "Crypt") return std::make_unique<PassStage>(next, limit);
    Bad("filter " + n.substr(0, 32) + " is not decoded");
}

// Returns null when there is nothing to undo, so the caller must be ready to go without this
// stage. Each predictor value above 2 is handled as PNG, where the rows themselves name their
// type.
std::unique_ptr<Stage> PredictorStage(const Object* parms, Stage* next, size_t limit,
                                      bool lengthOnly) {
    int64_t predictor = IntParam(parms, "Predictor", 1);
    if (predictor <= 1) return nullptr;
    int64_t colors = IntParam(parms, "Colors", 1), bpc = IntParam(parms, "BitsPerComponent", 8),
            columns = IntParam(parms, "Columns", 1);
    // Checked before the sizes are worked out: within these bounds the product stays at or below
    // 2^33, and bpp and row are at least 1, which the stages rely on.
    if (colors < 1 || colors > 32 || columns < 1 || columns > (1 << 24) ||
        (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16))
        Bad("bad predictor parameters");
    // Both sizes round up to whole bytes. Three 8-bit colors in 100 columns give bpp 3 and row
    // 300; one 1-bit color in 10 columns gives bpp 1 and row 2.
    size_t bpp = static_cast<size_t>((colors * bpc + 7) / 8);
    size_t row = static_cast<size_t>((colors * bpc * columns + 7) / 8);
    if (predictor != 2) return std::make_unique<PngStage>(bpp, row, lengthOnly, next, limit);
    // Tested ahead of lengthOnly, so that asking for a length fails for the same parameters as
    // decoding does.
    if (bpc != 8) Bad("TIFF predictor with other than 8 bits");
    if (lengthOnly) return std::make_unique<PassStage>(next, limit);
    return std::make_unique<TiffStage>(bpp, row, next, limit);
}

// Fills blocks of 1 MiB, so growing output does not move what is already held. No limit is checked
// here; the stage before counts in its Give.
void KeepStage::Put(std::string_view in) {
    constexpr size_t kBlock = size_t(1) << 20;
    total_ += in.size();
    while (!in.empty()) {
        if (blocks_.empty() || blocks_.back().size() == kBlock) blocks_.emplace_back();
        std::string& b = blocks_.back();
        size_t n = std::min(in.size(), kBlock - b.size());
        b.append(in.substr(0, n));
        in.remove_prefix(n);
    }
}

// Call it once, after End: total_ is not reset. A single block is moved out without a copy, and no
// data at all gives an empty string.
std::string KeepStage::Take() {
    if (blocks_.size() == 1) return std::move(blocks_.back());
    std::string whole;
    whole.reserve(total_);
    for (std::string& b : blocks_) {
        whole += b;
        // Swapping with an empty string releases the block's memory right away, which clear() need
        // not do.
        std::string().swap(b);
    }
    blocks_.clear();
    return whole;
}

} // namespace tarv::pdf

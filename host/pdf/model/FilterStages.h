// The decoding stages of stream filters: each takes encoded bytes in pieces and hands what it
// decodes, in pieces of about kPiece bytes, to the stage after it, so that a chain of filters
// holds no more of an intermediate result than a piece (and a predictor's two rows).
#pragma once
#include "Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::pdf {

// The bytes a stage gathers before it hands them on.
constexpr size_t kPiece = size_t(64) << 10;

// Where decoded bytes go.  Each stage fails with kErrLimit once it has given more than limit
// bytes, and with kErrFilter for data it cannot decode.
class Stage {
public:
    Stage(Stage* next, size_t limit) : next_(next), limit_(limit) {}
    virtual ~Stage() = default;
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;
    // The next piece of the input; input after the data's own end is ignored.
    virtual void Put(std::string_view in) = 0;
    // The input is complete: what is held back is decoded and handed on.
    virtual void End();

protected:
    // Hands decoded bytes on (gathered into pieces of kPiece bytes).
    void Give(std::string_view out);
    void Give(char c) { Give(std::string_view(&c, 1)); }

private:
    void Flush();

    Stage* next_;
    size_t limit_;
    size_t given_ = 0;
    std::string pending_;
};

// The stage of one filter (with its parameters, or null) in front of next, without the
// predictor its parameters may name.  Fails with kErrFilter for a filter no stage decodes;
// "Crypt" (undone when the data was read) passes the bytes on as they are.
std::unique_ptr<Stage> FilterStage(const std::string& name, const Object* parms, Stage* next,
                                   size_t limit);
// The stage that undoes the PNG or TIFF predictor the parameters name, in front of next;
// null when they name none.  Fails with kErrFilter for bad parameters.  With lengthOnly (next
// only counts) the rows are checked and handed on as they came, the same bytes in number, and
// no row is held: a row may be as long as the parameters say.
std::unique_ptr<Stage> PredictorStage(const Object* parms, Stage* next, size_t limit,
                                      bool lengthOnly = false);
// Whether the filter is one FilterStage decodes.
bool Decodable(const std::string& name);

// The end of a chain that keeps the decoded bytes, in blocks of at most 1 MiB that Take joins
// into one string of the exact size.
class KeepStage : public Stage {
public:
    KeepStage() : Stage(nullptr, SIZE_MAX) {}
    void Put(std::string_view in) override;
    void End() override {}
    // The bytes kept, joined; the blocks are let go of one by one as they are joined.
    std::string Take();

private:
    std::vector<std::string> blocks_;
    size_t total_ = 0;
};

// The end of a chain that only counts the decoded bytes.
class CountStage : public Stage {
public:
    CountStage() : Stage(nullptr, SIZE_MAX) {}
    void Put(std::string_view in) override { count_ += in.size(); }
    void End() override {}
    size_t Count() const { return count_; }

private:
    size_t count_ = 0;
};

} // namespace tarv::pdf

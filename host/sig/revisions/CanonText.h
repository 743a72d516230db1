// Canonical texts of values (RevisionModel.h) in which the data of each stream stands as a mark.
// Two texts are equal when their words are and each pair of marks holds the same data: data at
// the same place of the file's bytes, read through the same filters, is the same without being
// read; other data is compared by the digest of its raw bytes and, only when those differ, by
// the digest of its decoded bytes.  Each digest is computed once for a place, when first asked.
#pragma once
#include "pdf/model/Document.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace tarv::host::sig {

// Bytes as lowercase hexadecimal digits.
std::string Hex(std::string_view bytes);
// A string's words: its bytes in hexadecimal, or, for a string longer than a digest (a
// signature's /Contents), "#" and the digest of its bytes, so that a model does not hold a
// copy of every signature.
std::string StringWords(std::string_view bytes);

// How often stream data was read to be compared: raw bytes digested, data decoded.
struct StreamReads {
    size_t raw = 0;
    size_t decoded = 0;
};

// The data of one stream of a revision.
class StreamData {
public:
    // The stream of doc that object num holds (num names the keys it is read with); filters:
    // how decoding reads its /Filter and /DecodeParms, known when placed.
    StreamData(std::shared_ptr<tarv::pdf::Document> doc, tarv::pdf::Object stream, uint32_t num,
               std::string filters, bool placed, std::shared_ptr<StreamReads> reads);

    // Whether a and b hold the same data: the same decoded bytes, or, where decoding fails,
    // the same raw bytes.
    static bool Same(StreamData& a, StreamData& b);

private:
    const std::string& RawDigest();
    const std::string& Digest();

    std::shared_ptr<tarv::pdf::Document> doc_;
    tarv::pdf::Object stream_;
    uint32_t num_;
    std::string filters_; // how decoding reads its /Filter and /DecodeParms
    bool placed_;         // filters_ is known (and the data is read from the file's bytes)
    std::shared_ptr<StreamReads> reads_;
    std::string raw_, digest_;
    bool rawFailed_ = false;
};
using StreamDataPtr = std::shared_ptr<StreamData>;

// One StreamData for each place of the bytes that a run's revisions share: the stream body's
// offset and length and its filters.
class StreamPlaces {
public:
    StreamDataPtr At(const std::shared_ptr<tarv::pdf::Document>& doc,
                     const tarv::pdf::Object& stream, uint32_t num);
    const StreamReads& Reads() const { return *reads_; }

private:
    std::map<std::tuple<size_t, size_t, std::string>, StreamDataPtr> places_;
    std::shared_ptr<StreamReads> reads_ = std::make_shared<StreamReads>();
};

struct CanonText {
    std::string words;
    std::vector<std::pair<size_t, StreamDataPtr>> marks; // where in words, which data

    CanonText() = default;
    CanonText(std::string w) : words(std::move(w)) {}
    CanonText(const char* w) : words(w) {}

    CanonText& operator+=(const char* s) {
        words += s;
        return *this;
    }
    CanonText& operator+=(const std::string& s) {
        words += s;
        return *this;
    }
    CanonText& operator+=(const CanonText& o);
    // Adds the mark of data at the end of the words.
    void Mark(StreamDataPtr data) { marks.emplace_back(words.size(), std::move(data)); }

    friend bool operator==(const CanonText& a, const CanonText& b);
};

inline CanonText operator+(CanonText a, const char* b) {
    a += b;
    return a;
}
inline CanonText operator+(CanonText a, const CanonText& b) {
    a += b;
    return a;
}
inline CanonText operator+(const char* a, const CanonText& b) {
    return CanonText(a) + b;
}
inline CanonText operator+(const std::string& a, const CanonText& b) {
    return CanonText(a) + b;
}

} // namespace tarv::host::sig

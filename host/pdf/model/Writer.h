// Writing documents: a whole new file, or an incremental update appended to the original bytes.
#pragma once
#include "Document.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarv::pdf {

struct SaveOptions {
    bool full = false;       // a whole new file; else an incremental update
    bool collect = false;    // full saves: only objects reachable from the trailer
    bool xrefStream = false; // full saves: a cross-reference stream in place of a table
    std::string header;      // full saves: the header line (empty: the document's own)
};

// Where the bytes go.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void Write(std::string_view bytes) = 0;
    size_t Written() const { return written_; }

protected:
    size_t written_ = 0;
};

class StringSink : public Sink {
public:
    void Write(std::string_view bytes) override {
        out.append(bytes);
        written_ += bytes.size();
    }
    std::string out;
};

struct SaveResult {
    std::vector<std::pair<uint32_t, size_t>> written; // object numbers and their offsets
    int64_t xrefOffset = 0;
    bool xrefStream = false;
    int64_t end = 0; // the new revision's end offset
};

// Writes the document.  An incremental update writes the original bytes unchanged first.
SaveResult Save(Document& doc, Sink& sink, const SaveOptions& options);

// The bytes of a direct value (strings of indirect object num through the document's seam).
void Serialize(Document& doc, const Object& o, uint32_t num, uint16_t gen, std::string& out,
               int depth = 0);

// A header line must be one line beginning with "%".
bool IsHeaderLine(std::string_view header);

} // namespace tarv::pdf

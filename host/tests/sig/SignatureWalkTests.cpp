// The signatures tarvix verify reports beside the form's: signature dictionaries that no
// cross-reference section lists are found by one search of the file, which passes over the data
// of large streams that the file proves by their /Length, and nowhere else: such a dictionary
// inside a small stream, inside a large stream whose /Length is wrong, or after the last
// revision is reported; inside a proven large stream it is stream data.
#include "PdfTestSupport.h"

#include "pdf/model/Document.h"
#include "pdf/model/SaveFile.h"
#include "tarvix/SignatureWalk.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarv::testing::pdf;
using namespace tarv::pdf;

namespace {

// A signature dictionary as object num, outside every cross-reference section.
std::string Hidden(int num) {
    return "\n" + std::to_string(num) +
           " 0 obj\n<< /Type /Sig /ByteRange [0 10 20 30] /Contents <00> >>\nendobj\n";
}

// Stream data of size bytes with a hidden dictionary in its middle.
std::string Holding(int num, size_t size) {
    std::string data(size, 'x');
    const std::string h = Hidden(num);
    data.replace(size / 2, h.size(), h);
    return data;
}

std::set<std::string> Reported(const std::string& bytes, bool mapped, const std::string& path) {
    WriteFile(path, bytes);
    auto doc = Document::Open(mapped ? SourceBytes::MapFile(path) : SourceBytes::Of(bytes));
    std::set<std::string> names;
    for (const tarvix::FoundSignature& s : tarvix::FindSignatures(*doc))
        names.insert(s.name);
    return names;
}

TEST(SignatureWalk, HiddenDictionariesAreFoundOutsideProvenLargeStreams) {
    TempDir tmp;
    const std::string path = tmp / "doc.pdf";
    auto doc = Document::Create(true);
    const uint32_t large = doc->Add(Object::Stream(Object::Dict().node, Holding(900, 3u << 20)));
    doc->Add(Object::Stream(Object::Dict().node, Holding(901, 64 * 1024)));
    const uint32_t wrong = doc->Add(Object::Stream(Object::Dict().node, Holding(903, 2u << 20)));
    SaveOptions full;
    full.full = true;
    SavedFile saved;
    ASSERT_EQ(SaveToPath(*doc, full, path, saved), 0);
    std::string bytes = ReadFile(path) + Hidden(902);
    // The third stream's /Length one short: its data is found by "endstream" instead.
    const std::string length = "/Length " + std::to_string(2u << 20);
    const size_t at = bytes.find(length);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, length.size(), "/Length " + std::to_string((2u << 20) - 1));
    ASSERT_NE(large, wrong);
    for (bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "mapped" : "in memory");
        EXPECT_EQ(Reported(bytes, mapped, path),
                  (std::set<std::string>{"object 901 0", "object 902 0", "object 903 0"}));
    }
}

} // namespace

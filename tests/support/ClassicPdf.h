// Test support: the text of a small PDF file with a classic cross-reference table, for tests
// that need a file of a given shape (hostile ones included) without a writer.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tarv::testing {

// The objects as given ("N 0 obj ... endobj" texts, numbered from 1 in order), one table over
// them, a trailer naming object 1 as the catalog plus trailerExtra, and startxref: the
// table's offset unless one is given.
inline std::string ClassicPdf(const std::vector<std::string>& objects,
                              const std::string& trailerExtra = "", int64_t startxref = -1) {
    std::string out = "%PDF-1.7\n";
    std::vector<size_t> offsets;
    for (const std::string& o : objects) {
        offsets.push_back(out.size());
        out += o;
    }
    size_t table = out.size();
    out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char line[32];
    for (size_t offset : offsets) {
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += line;
    }
    out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " +
           trailerExtra + " >>\nstartxref\n" +
           std::to_string(startxref >= 0 ? startxref : static_cast<int64_t>(table)) + "\n%%EOF\n";
    return out;
}

} // namespace tarv::testing

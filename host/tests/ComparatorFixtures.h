// Documents for the comparator's tests, written by hand: a one-page form whose page tree
// carries the inherited resources, media box and rotation, Sig1 signed under a level (the
// signature's value does not matter to the comparator), and the updates made after it.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace tarv::testing::comparator {

using Objects = std::map<int, std::string>;

// The chain takes object numbers kFirstDeep to kFirstDeep + kDeep - 1, which is 30 to 89. Objects
// numbered by hand have to stay below 30 or above 89, and every number below the /Size of 200 that
// Revision writes.
inline constexpr int kDeep = 60; // Form XObjects nested below the page's resources
// The number is also spelled out as "20 0 R" in the strings of Sign, for /Perms and for Sig1's /V,
// so changing it here alone would leave those references pointing at nothing.
inline constexpr int kSig = 20;  // the signature dictionary
inline constexpr int kFirstDeep = 30;

// /Length counts data alone; the newline before endstream lies outside it.
inline std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

inline std::string Form(const std::string& resources, const std::string& data) {
    return Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources,
                  data);
}

// The text goes into a PDF string unescaped, so parentheses in it must balance. /F1 has to be a
// font in the resources of whatever draws it.
inline std::string Text(int y, const std::string& text) {
    return "BT /F1 12 Tf 20 " + std::to_string(y) + " Td (" + text + ") Tj ET";
}

// The file with one more revision: the objects, a table over them and a trailer.
inline std::string Revision(const std::string& file, const Objects& objects) {
    // An empty file starts a new document with a 15-byte header, so the first object lies at
    // offset 15. Otherwise the old bytes are kept as they are and the revision is appended, which
    // leaves a signed range intact.
    std::string out = file.empty() ? "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n" : file;
    std::map<int, size_t> offsets;
    for (auto& [num, body] : objects) {
        offsets[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n";
    if (file.empty()) out += "0 1\n0000000000 65535 f \n";
    char line[40];
    for (auto& [num, at] : offsets) {
        // Each object gets a table section of its own, so the numbers may have gaps. An entry must
        // be exactly 20 bytes, which the ten-digit offset and the space before the newline make
        // up.
        std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", num, at);
        out += line;
    }
    std::string prev;
    if (!file.empty()) {
        // The last startxref belongs to the newest revision, and its table becomes /Prev. The 9
        // skips the word itself and atol skips the newline after it. A non-empty file must
        // therefore already hold a startxref.
        size_t sx = file.rfind("startxref");
        prev = " /Prev " + std::to_string(std::atol(file.c_str() + sx + 9));
    }
    out += "trailer\n<< /Size 200 /Root 1 0 R" + prev + " >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return out;
}

// An update replaces the whole catalogue, so after signing a caller passes the signature's perms
// again; without them the certification would vanish as a second change.
inline std::string Catalog(const std::string& perms, const std::string& fields = "5 0 R 6 0 R",
                           const std::string& extra = "") {
    return "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields + "] /SigFlags 3 >>" +
           perms + extra + " >>";
}

// Page carries neither resources nor a media box and inherits both from here. A given extra
// replaces the default text entirely, so a caller repeats the entries it wants to keep.
inline std::string PageTree(const std::string& extra = "/Resources 10 0 R /MediaBox [0 0 200 200]",
                            const std::string& kids = "3 0 R", int count = 1) {
    return "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " " + extra +
           " >>";
}

inline std::string Page(const std::string& annots = "5 0 R 6 0 R 7 0 R") {
    return "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [" + annots + "] >>";
}

inline std::string NameField(const std::string& value, const std::string& extra = "") {
    return "<< /FT /Tx /T (Name) /V (" + value +
           ") /Type /Annot /Subtype /Widget"
           " /Rect [20 150 120 170] /P 3 0 R /AP << /N 8 0 R >>" +
           extra + " >>";
}

// An empty value leaves the field unsigned; a signed one passes its /V entry.
inline std::string SigField(const std::string& name, const std::string& value) {
    return "<< /FT /Sig /T (" + name +
           ") /Type /Annot /Subtype /Widget /Rect [0 0 0 0]"
           " /F 132 /P 3 0 R" +
           value + " >>";
}

// name: the value of the text field Name.
inline std::string Unsigned(const std::string& name = "Alice") {
    // The field's appearance, object 8, uses font 19 while the page's resources use font 11, so
    // changing one font does not touch what the other draws.
    Objects o{
        {2, PageTree()},
        {3, Page()},
        {4, Stream("", "q /X1 Do Q " + Text(100, "Signed text"))},
        {5, NameField(name)},
        {6, SigField("Sig1", "")},
        {7, "<< /Type /Annot /Subtype /Text /Rect [150 150 170 170] /Contents (a note) >>"},
        {8, Form("<< /Font << /F1 19 0 R >> >>", Text(5, "Alice"))},
        {10, "<< /Font << /F1 11 0 R >> /XObject << /X1 12 0 R >> >>"},
        {11, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {12, Form("<< /Font << /F1 11 0 R >> /XObject << /D 30 0 R >> >>",
                  "/D Do " + Text(60, "Form text"))},
        // Shown by nothing when signed.
        {13, Form("<< /Font << /F1 11 0 R >> >>", Text(60, "Replaced text"))},
        {19, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"},
    };
    o[1] = Catalog("");
    // Object 30 draws 31 and so on; the last, 89, has no successor and draws the text, which shows
    // only if the whole chain is followed.
    for (int i = 0; i < kDeep; ++i) {
        int num = kFirstDeep + i;
        o[num] = i + 1 < kDeep
                     ? Form("<< /XObject << /D " + std::to_string(num + 1) + " 0 R >> >>", "/D Do")
                     : Form("<< /Font << /F1 11 0 R >> >>", Text(20, "Deep text"));
    }
    return Revision("", o);
}

// The policies a signature can be made under.
struct Level {
    const char* name;
    std::string references; // the signature's /Reference entry
    bool certifies;
};

inline std::string DocMDP(const std::string& params) {
    return " /Reference [ << /Type /SigRef /TransformMethod /DocMDP /TransformParams << " + params +
           " >> >> ]";
}

inline const std::string kLockName =
    " /Reference [ << /Type /SigRef /TransformMethod /FieldMDP /TransformParams"
    " << /Action /Include /Fields [(Name)] /V /1.2 >> >> ]";

struct Signed {
    std::string bytes;
    std::string perms; // what the catalogue carries for the certification
    // The length of bytes, so anything a later update adds starts at this offset.
    int64_t end;
};

// Sig1 signed under the level: the signature's byte range ends where its revision does.
inline Signed Sign(const std::string& file, const Level& level) {
    Signed s;
    s.perms = level.certifies ? " /Perms << /DocMDP 20 0 R >>" : "";
    const std::string placeholder = "0000000000";
    std::string out =
        Revision(file, {{1, Catalog(s.perms)},
                        {6, SigField("Sig1", " /V 20 0 R")},
                        {kSig, "<< /Type /Sig /Filter /Test.Tarv /SubFilter /orvq.pkcs7.detached"
                               " /ByteRange [0 10 10 " +
                                   placeholder + "] /Contents <00>" + level.references + " >>"}});
    char length[16];
    std::snprintf(length, sizeof length, "%010zu", out.size() - 10);
    // The number replaces ten digits with ten digits, so no offset in the table moves. For a file
    // of 9000 bytes it is 0000008990, and 10 + 8990 is the end. Searching from the back matters:
    // the first revision's free entry also begins with ten zeros.
    out.replace(out.rfind(placeholder), placeholder.size(), length);
    s.bytes = out;
    s.end = static_cast<int64_t>(out.size());
    return s;
}

inline std::string Update(const Signed& s, const Objects& o) {
    return Revision(s.bytes, o);
}

// A new signature field on page 1, signed.
inline Objects NewSignature(const Signed& s) {
    // A field has to be listed in both the form's /Fields and the page's /Annots, so the catalogue
    // and the page are rewritten along with it.
    return {{1, Catalog(s.perms, "5 0 R 6 0 R 17 0 R")},
            {3, Page("5 0 R 6 0 R 7 0 R 17 0 R")},
            {17, SigField("Sig2", " /V 18 0 R")},
            {18, "<< /Type /Sig /Filter /Test.Tarv /SubFilter /orvq.pkcs7.detached"
                 " /ByteRange [0 1 2 3] /Contents <00> >>"}};
}

// Appended as it stands, this gives object 4 again with no table or trailer pointing to it.
inline const std::string kTail =
    "4 0 obj\n" + Stream("", Text(100, "Appended text")) + "\nendobj\n";

} // namespace tarv::testing::comparator

// The modification comparator: what changed after a signature, in classes, judged by the
// document's modification policy.  The documents are written here: a one-page form whose page
// tree carries the inherited resources, media box and rotation, signed (the signature's value
// does not matter to the comparator) and then changed by one more update.
#include "PdfTestSupport.h"

#include "pdf/Document.h"
#include "sig/Comparator.h"
#include "sig/ModPolicy.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarv::testing::pdf;
using tarv::host::sig::ChangeLimits;
using tarv::host::sig::ChangeReport;
using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

namespace {

using Objects = std::map<int, std::string>;

// With kFirstDeep at 30 the nested forms are objects 30 to 89. The updates below use 14 to 18 for
// new objects, so the chain must not start lower.
constexpr int kDeep = 60;     // Form XObjects nested below the page's resources
// Report fetches the signature by this number, while Sign's strings refer to it as a literal "20 0
// R"; the two have to agree.
constexpr int kSig = 20;      // the signature dictionary
constexpr int kFirstDeep = 30;

// The data is stored without a filter, so the tests can write page content as plain text and
// /Length is simply its size.
std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// The resources are given per form and not inherited from the page, so each form names the fonts
// and forms that its own data uses.
std::string Form(const std::string& resources, const std::string& data) {
    return Stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources,
                  data);
}

std::string Text(int y, const std::string& text) {
    return "BT /F1 12 Tf 20 " + std::to_string(y) + " Td (" + text + ") Tj ET";
}

// The file with one more revision: the objects, a table over them and a trailer.
std::string Revision(const std::string& file, const Objects& objects) {
    // Only an empty file gets a header. For any other, the result begins with exactly the bytes
    // passed in, and this is what lets a test change a document after signing without disturbing
    // the signed revision.
    std::string out = file.empty() ? "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n" : file;
    std::map<int, size_t> offsets;
    for (auto& [num, body] : objects) {
        // The offset is taken before the object is written, so it points at the object's number,
        // where a table entry must point.
        offsets[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    size_t xref = out.size();
    out += "xref\n";
    // Only the first table needs the free entry for object 0; later ones list just the objects
    // they replace or add.
    if (file.empty()) out += "0 1\n0000000000 65535 f \n";
    char line[40];
    for (auto& [num, at] : offsets) {
        std::snprintf(line, sizeof line, "%d 1\n%010zu 00000 n \n", num, at);
        out += line;
    }
    std::string prev;
    if (!file.empty()) {
        // /Prev chains the new table to the one before it, so objects not rewritten are still
        // found. Reading the last startxref gives the newest earlier table even after several
        // updates.
        size_t sx = file.rfind("startxref");
        prev = " /Prev " + std::to_string(std::atol(file.c_str() + sx + 9));
    }
    out += "trailer\n<< /Size 200 /Root 1 0 R" + prev + " >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

// The defaults list the two fields every document starts with. A test that adds a field passes a
// longer list, and one that only wants extra has to repeat the default fields to reach that
// parameter.
std::string Catalog(const std::string& perms, const std::string& fields = "5 0 R 6 0 R",
                    const std::string& extra = "") {
    return "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [" + fields +
           "] /SigFlags 3 >>" + perms + extra + " >>";
}

// The resources, media box and any rotation sit on the tree and not on the page, so a change here
// alters how the page looks while the page's own object stays the same.
std::string PageTree(const std::string& extra = "/Resources 10 0 R /MediaBox [0 0 200 200]",
                     const std::string& kids = "3 0 R", int count = 1) {
    return "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " " + extra +
           " >>";
}

// The list holds both form fields, which are their own widgets, and the note in object 7. Adding
// an annotation means rewriting the page with a longer list.
std::string Page(const std::string& annots = "5 0 R 6 0 R 7 0 R") {
    return "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Annots [" + annots + "] >>";
}

// The extra entries go in beside an unchanged value and appearance, so a test can alter a field
// without filling it.
std::string NameField(const std::string& value, const std::string& extra = "") {
    return "<< /FT /Tx /T (Name) /V (" + value + ") /Type /Annot /Subtype /Widget"
           " /Rect [20 150 120 170] /P 3 0 R /AP << /N 8 0 R >>" + extra + " >>";
}

std::string SigField(const std::string& name, const std::string& value) {
    return "<< /FT /Sig /T (" + name + ") /Type /Annot /Subtype /Widget /Rect [0 0 0 0]"
           " /F 132 /P 3 0 R" + value + " >>";
}

std::string Unsigned() {
    // The objects are spread so that each case below touches one class. Content 4 draws form 12
    // through the inherited resources 10, and 12 draws the deep chain; the field's appearance 8
    // has a font of its own, 19, so that replacing font 11 counts as page resources and not also
    // as form filling.
    Objects o{
        {2, PageTree()},
        {3, Page()},
        {4, Stream("", "q /X1 Do Q " + Text(100, "Signed text"))},
        {5, NameField("Alice")},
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
    for (int i = 0; i < kDeep; ++i) {
        int num = kFirstDeep + i;
        // Each form but the last has only the next one in its resources. A comparator that stopped
        // following references at a small depth would miss a change to object 89.
        o[num] = i + 1 < kDeep ? Form("<< /XObject << /D " + std::to_string(num + 1) +
                                          " 0 R >> >>",
                                      "/D Do")
                               : Form("<< /Font << /F1 11 0 R >> >>", Text(20, "Deep text"));
    }
    return Revision("", o);
}

// The policies a signature can be made under.
struct Level {
    // AllowedAt matches on this text, so a renamed level also has to be renamed there or it would
    // be expected to allow nothing.
    const char* name;
    std::string references; // the signature's /Reference entry
    bool certifies;
};

// The parameters are inserted as written, so the same wrapper serves for valid levels and for
// damaged ones such as a string in /P.
std::string DocMDP(const std::string& params) {
    return " /Reference [ << /Type /SigRef /TransformMethod /DocMDP /TransformParams << " +
           params + " >> >> ]";
}

// This locks one field by name and sets no DocMDP level, so a test can tell the effect of a lock
// from that of a certification.
const std::string kLockName =
    " /Reference [ << /Type /SigRef /TransformMethod /FieldMDP /TransformParams"
    " << /Action /Include /Fields [(Name)] /V /1.2 >> >> ]";

struct Signed {
    std::string bytes;
    std::string perms; // what the catalogue carries for the certification
    int64_t end;
};

// Sig1 signed under the level: the signature's byte range ends where its revision does.
Signed Sign(const std::string& file, const Level& level) {
    Signed s;
    // Only a certifying signature is named in the catalogue's /Perms. The text is kept in the
    // result because every later rewrite of the catalogue has to carry it.
    s.perms = level.certifies ? " /Perms << /DocMDP 20 0 R >>" : "";
    const std::string placeholder = "0000000000";
    std::string out = Revision(
        file, {{1, Catalog(s.perms)},
               {6, SigField("Sig1", " /V 20 0 R")},
               {kSig, "<< /Type /Sig /Filter /Test.Tarv /SubFilter /adbe.pkcs7.detached"
                      " /ByteRange [0 10 10 " + placeholder + "] /Contents <00>" +
                          level.references + " >>"}});
    char length[16];
    // Ten digits, as many as the placeholder has, so the file keeps its length and the table its
    // offsets. The second range starts at 10, hence the 10 taken off the size.
    std::snprintf(length, sizeof length, "%010zu", out.size() - 10);
    // The base file's free entry holds ten zeros too and comes earlier, so the search must run
    // from the end. No offset written after the placeholder is zero.
    out.replace(out.rfind(placeholder), placeholder.size(), length);
    s.bytes = out;
    s.end = static_cast<int64_t>(out.size());
    return s;
}

ChangeReport Report(const std::string& bytes) {
    auto doc = Document::Open(std::make_shared<const std::string>(bytes));
    // The signature is read from the newest revision. If an update rewrites object 20, the
    // comparator is handed the rewritten one and still has to judge by the signed one.
    Object sig = doc->Get(kSig);
    return tarv::host::sig::ReportChanges(*doc, sig);
}

using Strings = std::vector<std::string>;

// One change after the signature, and the class it is.
struct ChangeCase {
    const char* name;
    // A function and not finished bytes, because the bytes and the /Perms text differ with the
    // level the document was signed under.
    std::function<std::string(const Signed&)> apply;
    // The class in the comparator's own words; the tests compare it with the reported text
    // exactly.
    const char* cls;
};

std::string Update(const Signed& s, const Objects& o) {
    return Revision(s.bytes, o);
}

// A new signature field on page 1, signed.
Objects NewSignature(const Signed& s) {
    // The second signature's byte range is a dummy. The signature counts as one here through the
    // field's /V, and the catalogue and page are rewritten to list the new field.
    return {{1, Catalog(s.perms, "5 0 R 6 0 R 17 0 R")},
            {3, Page("5 0 R 6 0 R 7 0 R 17 0 R")},
            {17, SigField("Sig2", " /V 18 0 R")},
            {18, "<< /Type /Sig /Filter /Test.Tarv /SubFilter /adbe.pkcs7.detached"
                 " /ByteRange [0 1 2 3] /Contents <00> >>"}};
}

// Object 4 is the page's content stream, so a reader that rebuilds the table by scanning the file
// finds this later copy and shows it.
const std::string kTail = "4 0 obj\n" + Stream("", Text(100, "Appended text")) + "\nendobj\n";

// Other tests pick cases by position (0 is the filled field, 1 the changed annotation, 4 the
// content stream) and by words in the names ("hidden", "replaced", "deep"). Add new cases after
// these and keep those words, or a test would check something else or skip its check without
// failing.
const std::vector<ChangeCase>& Changes() {
    static const std::vector<ChangeCase> cases = {
        {"a field's value and appearance",
         [](const Signed& s) {
             // The value and the stream that draws it change together, as when a user fills the
             // field, and the pair must come out as one class.
             return Update(s, {{5, NameField("Bob")},
                               {8, Form("<< /Font << /F1 19 0 R >> >>", Text(5, "Bob"))}});
         },
         "form filling"},
        {"an annotation changed",
         [](const Signed& s) {
             return Update(s, {{7, "<< /Type /Annot /Subtype /Text /Rect [150 150 170 170]"
                                   " /Contents (another note) >>"}});
         },
         "annotations"},
        {"an annotation added",
         [](const Signed& s) {
             // The page object is rewritten as well, but only in its /Annots, so the report must
             // not count it as a change to the pages.
             return Update(s, {{3, Page("5 0 R 6 0 R 7 0 R 14 0 R")},
                               {14, "<< /Type /Annot /Subtype /Square /Rect [1 1 9 9] >>"}});
         },
         "annotations"},
        {"a new signature field, signed",
         [](const Signed& s) { return Update(s, NewSignature(s)); }, "signing"},
        {"the page's content stream",
         [](const Signed& s) { return Update(s, {{4, Stream("", Text(100, "Changed text"))}}); },
         "page content"},
        {"the inherited resources point at a hidden object",
         [](const Signed& s) {
             // Object 13 was in the signed file all along with nothing drawing it. The content
             // stream still says /X1 Do; only what the name leads to is different, so the page now
             // shows "Replaced text".
             return Update(s, {{10, "<< /Font << /F1 11 0 R >> /XObject << /X1 13 0 R >> >>"}});
         },
         "page resources"},
        {"the page tree's /Resources replaced",
         [](const Signed& s) {
             // The same effect by another route: object 10 is left alone and the tree points at a
             // new dictionary instead.
             return Update(s, {{2, PageTree("/Resources 15 0 R /MediaBox [0 0 200 200]")},
                               {15, "<< /Font << /F1 11 0 R >> /XObject << /X1 13 0 R >> >>"}});
         },
         "page resources"},
        {"a font the inherited resources reach",
         [](const Signed& s) {
             return Update(s, {{11, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"}});
         },
         "page resources"},
        {"a form nested deep below the resources",
         [](const Signed& s) {
             // This is object 30 + 60 - 1 = 89, the end of the chain and the only link that draws
             // text.
             return Update(s, {{kFirstDeep + kDeep - 1,
                                Form("<< /Font << /F1 11 0 R >> >>", Text(20, "Changed deep"))}});
         },
         "page resources"},
        {"/Rotate on the page tree",
         [](const Signed& s) {
             // The resources and media box are repeated unchanged, so the rotation is the one
             // difference.
             return Update(s, {{2, PageTree("/Resources 10 0 R /MediaBox [0 0 200 200]"
                                            " /Rotate 90")}});
         },
         "pages"},
        {"/MediaBox on the page tree",
         [](const Signed& s) {
             return Update(s, {{2, PageTree("/Resources 10 0 R /MediaBox [0 0 300 300]")}});
         },
         "pages"},
        {"a page added",
         [](const Signed& s) {
             // The new page has neither content nor annotations, so nothing but the page list
             // itself differs.
             return Update(s, {{2, PageTree("/Resources 10 0 R /MediaBox [0 0 200 200]",
                                            "3 0 R 16 0 R", 2)},
                               {16, "<< /Type /Page /Parent 2 0 R >>"}});
         },
         "pages"},
        {"a field's flags", [](const Signed& s) { return Update(s, {{5, NameField("Alice", " /Ff 1")}}); },
         "fields"},
        {"an unsigned signature field added",
         [](const Signed& s) {
             // The catalogue and page are the same as in NewSignature; only the missing /V sets
             // this apart, and it moves the change from "signing" to "fields".
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R 17 0 R")},
                               {3, Page("5 0 R 6 0 R 7 0 R 17 0 R")},
                               {17, SigField("Sig2", "")}});
         },
         "fields"},
        {"the catalogue's /OpenAction",
         [](const Signed& s) {
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /OpenAction [3 0 R /Fit]")}});
         },
         "catalogue"},
        {"objects after %%EOF without a table",
         [](const Signed& s) { return s.bytes + kTail; }, "bytes after the signed revision"},
    };
    return cases;
}

// Tests take levels by position as well: 0 is the approval signature, then P 1, P 2 and P 3, so
// new levels belong at the end. The last three are damaged in different ways: a number out of
// range, a string for a number, and parameters that are no dictionary.
const std::vector<Level>& Levels() {
    static const std::vector<Level> levels = {
        {"approval", "", false},
        {"P 1", DocMDP("/P 1 /V /1.2"), true},
        {"P 2", DocMDP("/P 2 /V /1.2"), true},
        {"P 3", DocMDP("/P 3 /V /1.2"), true},
        {"no /P", DocMDP("/V /1.2"), true},
        {"/P 7", DocMDP("/P 7 /V /1.2"), true},
        {"/P (2)", DocMDP("/P (2) /V /1.2"), true},
        {"parameters not a dictionary", " /Reference [ << /TransformMethod /DocMDP"
                                        " /TransformParams 2 >> ]", true},
    };
    return levels;
}

// The classes each level allows, written out here rather than taken from the comparator.
Strings AllowedAt(const std::string& level) {
    if (level == "approval" || level == "P 3") return {"form filling", "signing", "annotations"};
    // A certification without /P counts as level 2, the default in the PDF standard, whereas a /P
    // that is present but unusable falls through to allow nothing.
    if (level == "P 2" || level == "no /P") return {"form filling", "signing"};
    return {}; // P 1, and a damaged level
}

bool Has(const Strings& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

TEST(Comparator, EachLevelAgainstEachClassOfChange) {
    std::string base = Unsigned();
    for (const Level& level : Levels()) {
        Signed s = Sign(base, level);
        // The signed file itself must report no change first; otherwise a later result could come
        // from the signing revision and not from the case.
        EXPECT_TRUE(Report(s.bytes).Unchanged()) << level.name;
        for (const ChangeCase& c : Changes()) {
            SCOPED_TRACE(std::string(level.name) + ": " + c.name);
            ChangeReport r = Report(c.apply(s));
            // A comparison that failed could also leave the lists looking plausible, so the cause
            // is ruled out before they are read.
            EXPECT_EQ(r.failure, "");
            if (Has(AllowedAt(level.name), c.cls)) {
                // Both lists are compared whole, so a change that is put in a second class as well
                // fails even when the expected class is there.
                EXPECT_EQ(r.allowed, Strings{c.cls});
                EXPECT_EQ(r.notAllowed, Strings{});
            } else {
                EXPECT_EQ(r.allowed, Strings{});
                EXPECT_EQ(r.notAllowed, Strings{c.cls});
            }
        }
    }
}

// What a reader shows after the changes that the old page model missed.
TEST(Comparator, ReadersShowTheForbiddenChanges) {
    TempDir tmp;
    Signed s = Sign(Unsigned(), Levels()[2]);
    auto shown = [&](const std::string& bytes) {
        WriteFile(tmp / "doc.pdf", bytes);
        // The trailing "-" makes pdftotext print the text, which Shell returns. The program has to
        // be installed, and each call overwrites the same file.
        return Shell("pdftotext " + tmp / "doc.pdf" + " -").out;
    };
    std::string before = shown(s.bytes);
    // Both texts must show before any change; if the reader could not follow the forms at all, the
    // checks below would prove nothing about the changes.
    EXPECT_NE(before.find("Form text"), std::string::npos) << before;
    EXPECT_NE(before.find("Deep text"), std::string::npos) << before;
    for (const ChangeCase& c : Changes()) {
        std::string name = c.name;
        // The cases are chosen by name because only these two make object 13 visible.
        if (name.find("hidden") != std::string::npos ||
            name.find("replaced") != std::string::npos) {
            EXPECT_NE(shown(c.apply(s)).find("Replaced text"), std::string::npos) << name;
        }
        if (name.find("deep") != std::string::npos) {
            EXPECT_NE(shown(c.apply(s)).find("Changed deep"), std::string::npos) << name;
        }
    }
    // Objects appended after %%EOF with enough lines after them that no "startxref" is near
    // the end: qpdf rebuilds the table and reads the new content.  So it does with a bare
    // "%%EOF" after them.
    std::string padding;
    // The 300 lines of 9 bytes put 2700 bytes between the last startxref and the end of the file.
    for (int i = 0; i < 300; ++i)
        padding += "%padding\n";
    for (const std::string& end : {std::string(), std::string("%%EOF\n")}) {
        std::string padded = s.bytes + kTail + padding + end;
        // The object's stream is read with qpdf and not as page text, since the question is which
        // copy of object 4 a rebuilt table picks.
        WriteFile(tmp / "tail.pdf", padded);
        EXPECT_NE(Shell("qpdf --show-object=4 --filtered-stream-data " + tmp / "tail.pdf")
                      .out.find("Appended text"),
                  std::string::npos);
        EXPECT_EQ(Report(padded).notAllowed, Strings{"bytes after the signed revision"});
    }
}

TEST(Comparator, WhatFollowsTheLastEofWithoutObjectsIsNoChange) {
    // P 1 allows no change at all.
    Signed s = Sign(Unsigned(), Levels()[1]);
    // The tails are whitespace, a comment, plain rubbish and a reference. The last one, "1 0 R",
    // begins like an object's header but defines nothing, so numbers alone must not count as an
    // object.
    for (const char* tail : {"\n", "\r\n  \n\t", "%stray comment\n", "garbage line\n", "1 0 R\n"}) {
        SCOPED_TRACE(tail);
        EXPECT_TRUE(Report(s.bytes + tail).Unchanged());
        EXPECT_FALSE(tarv::host::sig::ContinuesAfter(s.bytes + tail, s.end));
    }
    EXPECT_TRUE(tarv::host::sig::ContinuesAfter(s.bytes + kTail, s.end));
    // An ordinary update counts as continuing as well, whatever it does to the object;
    // ContinuesAfter asks only whether something follows, not whether it is allowed.
    EXPECT_TRUE(tarv::host::sig::ContinuesAfter(Update(s, {{7, "null"}}), s.end));
}

TEST(Comparator, ChangesTogetherAndChangesThatAreNone) {
    struct Case {
        const char* name;
        Level level;
        std::function<std::string(const Signed&)> apply;
        Strings allowed, notAllowed;
    };
    const Level p2 = Levels()[2];
    const Level lock{"approval locking Name", kLockName, false};
    const std::vector<Case> cases = {
        {"a new signature and the page content", p2,
         [](const Signed& s) {
             Objects o = NewSignature(s);
             // Object 4 is added to the signature's own update, so one revision holds an allowed
             // and a forbidden change and each must land in its own list.
             o[4] = Stream("", Text(100, "Changed text"));
             return Update(s, o);
         },
         {"signing"}, {"page content"}},
        {"a locked field filled", lock,
         [](const Signed& s) { return Update(s, {{5, NameField("Bob")}}); }, {}, {"fields"}},
        {"an unlocked change beside a lock", lock, Changes()[1].apply, {"annotations"}, {}},
        {"a second signature after a lock", lock,
         [](const Signed& s) { return Update(s, NewSignature(s)); }, {"signing"}, {}},
        {"the security store alone", p2,
         [](const Signed& s) {
             // The /DSS entry is a change to the catalogue that belongs in neither list, unlike
             // the /OpenAction case, which writes the catalogue in the same way.
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /DSS << /Certs [] >>")}});
         },
         {}, {}},
        // The signed revision's level decides, not the one a later revision writes; the
        // rewritten certification is itself a change.
        {"the certification's level raised later", p2,
         [](const Signed& s) {
             // This cuts the signature's body out of the signed file: "20 0 obj" and its newline
             // are 9 characters, and the body ends before "\nendobj". The search from the back
             // finds the object Sign wrote.
             std::string o = s.bytes.substr(s.bytes.rfind("20 0 obj"));
             o = o.substr(9, o.find("\nendobj") - 9);
             o.replace(o.find("/P 2"), 4, "/P 3");
             // Under the rewritten /P 3 the annotation would be allowed, so its place among the
             // forbidden classes shows that level 2 still rules. Object 20 hangs from both the
             // catalogue's /Perms and Sig1's /V, and both classes are expected.
             return Update(s, {{kSig, o},
                               {7, "<< /Type /Annot /Subtype /Text /Rect [1 1 9 9] >>"}});
         },
         {}, {"annotations", "catalogue", "fields"}},
        {"an object redefined as it was", p2,
         [](const Signed& s) { return Update(s, {{11, "<< /Type /Font /Subtype /Type1"
                                                      " /BaseFont /Helvetica >>"}}); },
         {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeReport r = Report(c.apply(Sign(Unsigned(), c.level)));
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.allowed, c.allowed);
        Strings notAllowed = r.notAllowed;
        // The order in which classes are reported is not part of what is tested, so they are
        // sorted here, and the expected lists above have to be in alphabetical order. The allowed
        // lists hold at most one class and need no sorting.
        std::sort(notAllowed.begin(), notAllowed.end());
        EXPECT_EQ(notAllowed, c.notAllowed);
    }
}

TEST(Comparator, FilesThatCannotBeComparedAreForbidden) {
    // P 3 allows the most of the certifying levels, so a refusal here comes from the failed
    // comparison and not from a strict level.
    Signed s = Sign(Unsigned(), Levels()[3]);
    // A later table whose offsets lie outside the file.
    std::string broken = s.bytes + "xref\n7 1\n0000999999 00000 n \ntrailer\n<< /Size 200 /Root"
                                   " 1 0 R >>\nstartxref\n" +
                         std::to_string(s.bytes.size()) + "\n%%EOF\n";
    ChangeReport r = Report(broken);
    EXPECT_NE(r.failure, "");
    EXPECT_TRUE(r.Forbidden());
    ChangeLimits p3;
    p3.docMDP = 3;
    auto bytes = std::make_shared<const std::string>(broken);
    EXPECT_FALSE(tarv::host::sig::CompareRevisions(bytes, s.end, p3).allowed);
    // An end beyond the file, and below an end of 0, names no signed revision to compare with, and
    // the answer must again be a refusal.
    EXPECT_FALSE(tarv::host::sig::CompareRevisions(bytes, s.end + 100000, p3).allowed);
    EXPECT_FALSE(tarv::host::sig::CompareRevisions(bytes, 0, p3).allowed);
}

// CompareRevisions judges by the limits it is given: without a level only locks forbid.
TEST(Comparator, CompareRevisionsJudgesByTheGivenLimits) {
    // The signature is a plain approval with no policy of its own, so any difference between the
    // calls below comes from the limits passed in.
    Signed s = Sign(Unsigned(), Levels()[0]);
    auto content = std::make_shared<const std::string>(Changes()[4].apply(s));
    auto filled = std::make_shared<const std::string>(Changes()[0].apply(s));
    ChangeLimits none, p2, lock;
    p2.docMDP = 2;
    lock.locks.push_back({"Include", {"Name"}});
    // With no limits even changed page content passes, although ReportChanges forbids it for the
    // same signature. A caller of CompareRevisions has to supply the limits that are to hold.
    EXPECT_TRUE(tarv::host::sig::CompareRevisions(content, s.end, none).allowed);
    auto found = tarv::host::sig::CompareRevisions(content, s.end, p2);
    EXPECT_FALSE(found.allowed);
    // The change is described in words that name the page or field, not by the class names that
    // ReportChanges uses.
    EXPECT_EQ(found.change, "page 1's content");
    EXPECT_TRUE(tarv::host::sig::CompareRevisions(filled, s.end, p2).allowed);
    found = tarv::host::sig::CompareRevisions(filled, s.end, lock);
    EXPECT_FALSE(found.allowed);
    EXPECT_EQ(found.change, "the value of Name (a locked field)");
}

// One reading of the DocMDP level for every question that asks it.
TEST(Comparator, OneReadingOfTheLevel) {
    struct Case {
        const char* sig;
        int32_t level;
    };
    // What is absent gives the default of 2: no reference, no DocMDP among them, no parameters or
    // no /P. What is present but wrong gives -1: a level outside 1 to 3, a real number or a name
    // for /P, or a container of the wrong type. So damage is never read as the default.
    const Case cases[] = {
        {"<< >>", 2},
        {"<< /Reference [] >>", 2},
        {"<< /Reference [ << /TransformMethod /FieldMDP >> ] >>", 2},
        {"<< /Reference [ << /TransformMethod /DocMDP >> ] >>", 2},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams << /V /1.2 >> >> ] >>", 2},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams << /P 1 >> >> ] >>", 1},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams << /P 3 >> >> ] >>", 3},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams << /P 0 >> >> ] >>", -1},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams << /P 4 >> >> ] >>", -1},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams << /P 2.0 >> >> ] >>", -1},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams << /P /2 >> >> ] >>", -1},
        {"<< /Reference [ << /TransformMethod /DocMDP /TransformParams [2] >> ] >>", -1},
        {"<< /Reference << /TransformMethod /DocMDP >> >>", -1},
        {"<< /Reference [ 5 ] >>", -1},
        {"[ 1 ]", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sig);
        // The signature stands as object 2 in a file with a bare catalogue and no pages, since the
        // level is read from the signature's dictionary alone.
        std::string file = Revision("", {{1, "<< /Type /Catalog >>"}, {2, c.sig}});
        auto doc = Document::Open(std::make_shared<const std::string>(file));
        EXPECT_EQ(tarv::host::sig::DocMDPLevelOf(*doc, doc->Get(2)), c.level);
    }
}

} // namespace

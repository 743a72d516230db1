// The modification comparator: what changed after a signature, in classes, judged by the
// document's modification policy, over the documents of ComparatorFixtures.h.
#include "ComparatorFixtures.h"
#include "PdfTestSupport.h"

#include "pdf/model/Document.h"
#include "sig/revisions/Comparator.h"
#include "sig/revisions/ModPolicy.h"

#include <gtest/gtest.h>

#include <map>

using namespace tarv::testing::comparator;
using namespace tarv::testing::pdf;
using tarv::host::sig::ChangeLimits;
using tarv::host::sig::ChangeReport;
using tarv::pdf::Document;
using tarv::pdf::Kind;
using tarv::pdf::Object;

namespace {

// The signature is read from the newest revision of the bytes, so a later revision that rewrites
// it is what this sees. ReportChanges still has to judge by the level that was signed.
ChangeReport Report(const std::string& bytes) {
    auto doc = Document::Open(std::make_shared<const std::string>(bytes));
    Object sig = doc->Get(kSig);
    return tarv::host::sig::ReportChanges(*doc, sig);
}

using Strings = std::vector<std::string>;

// A reference with /Data naming the catalogue, as a FieldMDP reference may carry it.
std::string WithData(std::string references) {
    // Inserts before the first /TransformMethod, which puts /Data in the first reference
    // dictionary. The argument must contain that key: without it find gives npos and insert
    // throws.
    return references.insert(references.find("/TransformMethod"), "/Data 1 0 R ");
}

// One change after the signature, and the class it is.
// The file with a revision whose trailer names a new information dictionary.
std::string WithInfo(const Signed& s, const std::string& title) {
    // The new dictionary arrives as object 140 in an ordinary update; nothing refers to it until
    // the trailer is edited below.
    std::string out = Update(s, {{140, "<< /Title (" + title + ") >>"}});
    // rfind picks the newest trailer, not the signed one. "/Root 1 0 R" is 11 characters long, so
    // the entry lands just behind it, and the bytes before that point keep their offsets.
    return out.insert(out.rfind("/Root 1 0 R") + 11, " /Info 140 0 R");
}

// cls must be the exact class text the comparator reports. The name matters too:
// ReadersShowTheForbiddenChanges picks its cases by the words "hidden", "replaced" and "deep" in
// it, so a reworded name can drop a check without any failure.
struct ChangeCase {
    const char* name;
    std::function<std::string(const Signed&)> apply;
    const char* cls;
};

// Other tests take entries by position: 0 is form filling, 1 a changed annotation and 4 the page
// content. New cases belong after these, or those tests would apply another change than they mean.
const std::vector<ChangeCase>& Changes() {
    static const std::vector<ChangeCase> cases = {
        {"a field's value and appearance",
         [](const Signed& s) {
             // Value and appearance change in one revision, as a form filler writes them, and must
             // still be reported as a single class.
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
             // An added annotation also needs the page rewritten, since /Annots lists it. The page
             // object changing for this reason alone must not count as "pages".
             return Update(s, {{3, Page("5 0 R 6 0 R 7 0 R 14 0 R")},
                               {14, "<< /Type /Annot /Subtype /Square /Rect [1 1 9 9] >>"}});
         },
         "annotations"},
        {"a new signature field, signed",
         [](const Signed& s) { return Update(s, NewSignature(s)); }, "signing"},
        {"the page's content stream",
         [](const Signed& s) {
             return Update(s, {{4, Stream("", Text(100, "Changed text"))}});
         },
         "page content"},
        {"the inherited resources point at a hidden object",
         [](const Signed& s) {
             // Neither the page nor the page tree is rewritten here. The change shows only if the
             // comparator follows the inherited /Resources into object 10, where /X1 now names
             // object 13.
             return Update(s, {{10, "<< /Font << /F1 11 0 R >> /XObject << /X1 13 0 R >> >>"}});
         },
         "page resources"},
        {"the page tree's /Resources replaced",
         [](const Signed& s) {
             // Gives the page the same resources as the case before, but by pointing the tree at a
             // new dictionary instead of redefining object 10. Both routes must end in the same
             // class.
             return Update(s, {{2, PageTree("/Resources 15 0 R /MediaBox [0 0 200 200]")},
                               {15, "<< /Font << /F1 11 0 R >> /XObject << /X1 13 0 R >> >>"}});
         },
         "page resources"},
        {"a font the inherited resources reach",
         [](const Signed& s) {
             // Two steps from the page tree: object 2 names object 10, which names font 11.
             return Update(s, {{11, "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>"}});
         },
         "page resources"},
        {"a form nested deep below the resources",
         [](const Signed& s) {
             // The last form of the nested chain, so a comparison that stops at some depth of
             // references would miss it and report no change.
             return Update(s, {{kFirstDeep + kDeep - 1,
                                Form("<< /Font << /F1 11 0 R >> >>", Text(20, "Changed deep"))}});
         },
         "page resources"},
        {"/Rotate on the page tree",
         [](const Signed& s) {
             // Pages inherit /Rotate from the tree, so the page turns though its own object is
             // untouched.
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
             // /Kids and the count, now 2, have to change together with the new page object for
             // the tree to stay consistent.
             return Update(
                 s, {{2, PageTree("/Resources 10 0 R /MediaBox [0 0 200 200]", "3 0 R 16 0 R", 2)},
                     {16, "<< /Type /Page /Parent 2 0 R >>"}});
         },
         "pages"},
        {"a field's flags",
         [](const Signed& s) {
             // The value stays Alice and only /Ff is added. That alters the field itself, not what
             // was filled in, hence "fields" instead of "form filling".
             return Update(s, {{5, NameField("Alice", " /Ff 1")}});
         },
         "fields"},
        {"an unsigned signature field added",
         [](const Signed& s) {
             // A new field must be listed by the form and by the page, so three objects are
             // written. With no signature value in it the class is "fields"; the signed field
             // above is "signing".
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
        {"objects after %%EOF without a table", [](const Signed& s) { return s.bytes + kTail; },
         "bytes after the signed revision"},
        {"the trailer's /Info", [](const Signed& s) { return WithInfo(s, "Changed"); },
         "document information"},
        {"the catalogue's /Metadata",
         [](const Signed& s) {
             // The catalogue is rewritten here as for /OpenAction, but the key that differs
             // decides the class: /Metadata counts as document information, not as "catalogue".
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /Metadata 141 0 R")},
                               {141, Stream("/Type /Metadata /Subtype /XML", "<x:xmpmeta/>")}});
         },
         "document information"},
        {"a document time-stamp",
         [](const Signed& s) {
             Objects o = NewSignature(s);
             // Replaces the signature value of the new field by a time-stamp and keeps the rest of
             // NewSignature. That one object moves the change from "signing" to "security store".
             o[18] = "<< /Type /DocTimeStamp /Filter /Test.Tarv /SubFilter /ETSI.RFC3161"
                     " /ByteRange [0 1 2 3] /Contents <00> >>";
             return Update(s, o);
         },
         "security store"},
        {"the security store",
         [](const Signed& s) {
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /DSS 142 0 R")},
                               {142, "<< /Certs [] /VRI << >> >>"}});
         },
         "security store"},
    };
    return cases;
}

// Tests take the first four by position: 0 is an approval, and 1 to 3 are the levels of the same
// number. The last three are damaged in different ways: a number out of range, a string for /P and
// parameters that are no dictionary.
const std::vector<Level>& Levels() {
    static const std::vector<Level> levels = {
        {"approval", "", false},
        {"P 1", DocMDP("/P 1 /V /1.2"), true},
        {"P 2", DocMDP("/P 2 /V /1.2"), true},
        {"P 3", DocMDP("/P 3 /V /1.2"), true},
        {"no /P", DocMDP("/V /1.2"), true},
        {"/P 7", DocMDP("/P 7 /V /1.2"), true},
        {"/P (2)", DocMDP("/P (2) /V /1.2"), true},
        {"parameters not a dictionary",
         " /Reference [ << /TransformMethod /DocMDP"
         " /TransformParams 2 >> ]",
         true},
    };
    return levels;
}

// The classes each level allows, written out here rather than taken from the comparator.
Strings AllowedAt(const std::string& level) {
    // An approval is expected to allow what level 3 allows. Page content, page resources, pages,
    // fields and the catalogue appear in none of these lists, so they are forbidden at each level.
    if (level == "approval" || level == "P 3")
        return {"document information", "security store", "form filling", "signing", "annotations"};
    if (level == "P 2" || level == "no /P")
        return {"document information", "security store", "form filling", "signing"};
    if (level == "P 1") return {"document information", "security store"};
    // A name not matched above also ends here, so a level added to Levels() expects everything to
    // be forbidden until it gets its own line.
    return {}; // a damaged level
}

bool Has(const Strings& list, const std::string& s) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

// Tries 20 changes at 8 levels. For example, "form filling" must be in allowed at P 2 and in
// notAllowed at P 1.
TEST(Comparator, EachLevelAgainstEachClassOfChange) {
    std::string base = Unsigned();
    for (const Level& level : Levels()) {
        Signed s = Sign(base, level);
        // The signed file itself must report no change, even at the damaged levels; otherwise the
        // results below could stem from the signing and not from the change.
        EXPECT_TRUE(Report(s.bytes).Unchanged()) << level.name;
        for (const ChangeCase& c : Changes()) {
            SCOPED_TRACE(std::string(level.name) + ": " + c.name);
            ChangeReport r = Report(c.apply(s));
            // A file that cannot be compared is forbidden as well, so an empty failure shows that
            // the verdict comes from a real comparison.
            EXPECT_EQ(r.failure, "");
            // Both lists are compared whole. A change reported under its proper class and a second
            // one besides fails the test.
            if (Has(AllowedAt(level.name), c.cls)) {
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
    // The final "-" makes pdftotext write to standard output, which Shell returns in out.
    auto shown = [&](const std::string& bytes) {
        WriteFile(tmp / "doc.pdf", bytes);
        return Shell("pdftotext " + tmp / "doc.pdf" + " -").out;
    };
    std::string before = shown(s.bytes);
    // Both texts must be visible before any change, or finding the replaced ones later would say
    // little about what a reader follows.
    EXPECT_NE(before.find("Form text"), std::string::npos) << before;
    EXPECT_NE(before.find("Deep text"), std::string::npos) << before;
    // Only names with one of the chosen words are rendered; the other cases pass through the loop
    // without a check.
    for (const ChangeCase& c : Changes()) {
        std::string name = c.name;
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
    // 300 lines of 9 bytes put 2700 bytes between the appended objects and the end of the file.
    for (int i = 0; i < 300; ++i)
        padding += "%padding\n";
    for (const std::string& end : {std::string(), std::string("%%EOF\n")}) {
        std::string padded = s.bytes + kTail + padding + end;
        WriteFile(tmp / "tail.pdf", padded);
        // Asks qpdf for object 4, the page's content stream. "Appended text" in it proves that the
        // reader took the object behind the signed revision for the current one.
        EXPECT_NE(Shell("qpdf --show-object=4 --filtered-stream-data " + tmp / "tail.pdf")
                      .out.find("Appended text"),
                  std::string::npos);
        EXPECT_EQ(Report(padded).notAllowed, Strings{"bytes after the signed revision"});
    }
}

// Blanks after the last "%%EOF" are no change; other bytes that define nothing are named, and
// no level forbids them.
TEST(Comparator, WhatFollowsTheLastEofWithoutObjects) {
    // Level 1 is the strictest valid level, so stray bytes that pass as allowed here are not held
    // against the signature by a laxer one.
    Signed s = Sign(Unsigned(), Levels()[1]);
    for (const char* tail : {"\n", "\r\n  \n\t"}) {
        SCOPED_TRACE(tail);
        EXPECT_TRUE(Report(s.bytes + tail).Unchanged());
        EXPECT_FALSE(tarv::host::sig::ContinuesAfter(s.bytes + tail, s.end));
    }
    // None of these defines an object: "1 0 R" is a reference without "obj", and in the last one a
    // single x after blank lines is enough to count as a change.
    for (const char* tail : {"%stray comment\n", "garbage line\n", "1 0 R\n", "\n\nx"}) {
        SCOPED_TRACE(tail);
        const ChangeReport r = Report(s.bytes + tail);
        // The class differs from the one for appended objects by "not covered" at its end, and
        // unlike that one it is allowed at level 1.
        EXPECT_EQ(r.allowed, Strings{"bytes after the signed revision not covered"});
        EXPECT_EQ(r.notAllowed, Strings{});
        EXPECT_TRUE(tarv::host::sig::ContinuesAfter(s.bytes + tail, s.end));
    }
    // Objects without a table and a proper revision both count as continuing, even when the
    // revision only sets an object to null.
    EXPECT_TRUE(tarv::host::sig::ContinuesAfter(s.bytes + kTail, s.end));
    EXPECT_TRUE(tarv::host::sig::ContinuesAfter(Update(s, {{7, "null"}}), s.end));
}

TEST(Comparator, ChangesTogetherAndChangesThatAreNone) {
    struct Case {
        const char* name;
        Level level;
        std::function<std::string(const Signed&)> apply;
        // Expected notAllowed lists must be written in alphabetical order, because the result is
        // sorted before the comparison; allowed is compared in the order reported.
        Strings allowed, notAllowed;
    };
    const Level p2 = Levels()[2];
    const Level lock{"approval locking Name", kLockName, false};
    const Level lockData{"approval locking Name, with /Data", WithData(kLockName), false};
    const Level lockOtherData{"approval locking Other, with /Data",
                              WithData(" /Reference [ << /Type /SigRef /TransformMethod /FieldMDP"
                                       " /TransformParams << /Action /Include /Fields [(Other)]"
                                       " /V /1.2 >> >> ]"),
                              false};
    // Fills Name with its appearance, so the two locks below differ only in the field they name:
    // one must forbid this change, the other allow it.
    auto fillName = [](const Signed& s) {
        return Update(s, {{5, NameField("Bob")},
                          {8, Form("<< /Font << /F1 19 0 R >> >>", Text(5, "Bob"))}});
    };
    auto addStore = [](const Signed& s) {
        return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /DSS 142 0 R")},
                          {142, "<< /Certs [] /VRI << >> >>"}});
    };
    const std::vector<Case> cases = {
        {"a new signature and the page content",
         p2,
         [](const Signed& s) {
             // Adds the content stream to the objects of the new signature, so one revision holds
             // an allowed and a forbidden change and the report must split them.
             Objects o = NewSignature(s);
             o[4] = Stream("", Text(100, "Changed text"));
             return Update(s, o);
         },
         {"signing"},
         {"page content"}},
        {"a locked field filled",
         lock,
         [](const Signed& s) {
             // Under the lock the same filling that is otherwise "form filling" is reported as
             // "fields", which is how it becomes forbidden.
             return Update(s, {{5, NameField("Bob")}});
         },
         {},
         {"fields"}},
        {"an unlocked change beside a lock", lock, Changes()[1].apply, {"annotations"}, {}},
        // A lock's /Data names the document it was made over; the fields it names decide.
        {"a locked field filled, the lock with /Data", lockData, fillName, {}, {"fields"}},
        {"an unlocked field filled, the lock with /Data", lockOtherData, fillName,
         {"form filling"}, {}},
        {"the security store after a lock with /Data", lockData, addStore, {"security store"}, {}},
        {"a second signature after a lock",
         lock,
         [](const Signed& s) { return Update(s, NewSignature(s)); },
         {"signing"},
         {}},
        {"the security store alone",
         p2,
         [](const Signed& s) {
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /DSS << /Certs [] >>")}});
         },
         {"security store"},
         {}},
        {"the document information and page content",
         p2,
         [](const Signed& s) {
             std::string o = Update(s, {{4, Stream("", Text(100, "Changed"))}});
             // The second update is built on the output of the first, so the two changes sit in
             // two later revisions. perms and end still describe the signed one.
             return WithInfo(Signed{o, s.perms, s.end}, "Changed");
         },
         {"document information"},
         {"page content"}},
        // The signed revision's level decides, not the one a later revision writes; the
        // rewritten certification is itself a change.
        {"the certification's level raised later",
         p2,
         [](const Signed& s) {
             // Cuts the signature's dictionary out of the file. "20 0 obj" and its line break are
             // 9 characters, so the body starts at 9 and ends before "\nendobj". The number in
             // this text must be that of kSig, under which the body is written back.
             std::string o = s.bytes.substr(s.bytes.rfind("20 0 obj"));
             o = o.substr(9, o.find("\nendobj") - 9);
             o.replace(o.find("/P 2"), 4, "/P 3");
             // The annotation would be fine at level 3, the level just written. It must still be
             // forbidden, and rewriting the signature adds "catalogue" and "fields" to the list.
             return Update(s,
                           {{kSig, o}, {7, "<< /Type /Annot /Subtype /Text /Rect [1 1 9 9] >>"}});
         },
         {},
         {"annotations", "catalogue", "fields"}},
        {"an object redefined as it was",
         p2,
         [](const Signed& s) {
             // The object has a new offset but equal content. Objects are compared by what they
             // hold, so both lists stay empty.
             return Update(s, {{11, "<< /Type /Font /Subtype /Type1"
                                    " /BaseFont /Helvetica >>"}});
         },
         {},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChangeReport r = Report(c.apply(Sign(Unsigned(), c.level)));
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.allowed, c.allowed);
        Strings notAllowed = r.notAllowed;
        std::sort(notAllowed.begin(), notAllowed.end());
        EXPECT_EQ(notAllowed, c.notAllowed);
    }
}

// A field's value of any length is compared by all its bytes: a long one (a signature's
// /Contents) stands in the comparison as its digest, which any byte changes.
TEST(Comparator, LongStringsAreComparedByEachByte) {
    const std::string longValue(300, 'A');
    struct Case {
        const char* name;
        std::string before, after;
        Strings allowed;
    };
    // The rows differ from 300 times A in one place each: the last byte, the first byte, the
    // length. The pair of 32 and 33 bytes checks that a value as long as a digest is not confused
    // with one.
    const std::vector<Case> cases = {
        {"a long value rewritten as it was", longValue, longValue, {}},
        {"a long value's last byte", longValue, longValue.substr(0, 299) + "B", {"form filling"}},
        {"a long value's first byte", longValue, "B" + longValue.substr(1), {"form filling"}},
        {"a long value one byte longer", longValue, longValue + "A", {"form filling"}},
        {"a value of a digest's length, then one byte longer", std::string(32, 'A'),
         std::string(33, 'A'), {"form filling"}},
        {"a short value for a long one", longValue, "A", {"form filling"}},
    };
    const Level p2 = Levels()[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signed s = Sign(Unsigned(c.before), p2);
        // Only the field's object is rewritten, so the value is the sole difference the report can
        // rest on.
        ChangeReport r = Report(Update(s, {{5, NameField(c.after)}}));
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.allowed, c.allowed);
        EXPECT_EQ(r.notAllowed, Strings{});
    }
}

TEST(Comparator, FilesThatCannotBeComparedAreForbidden) {
    Signed s = Sign(Unsigned(), Levels()[3]);
    // A later table whose offsets lie outside the file.
    std::string broken = s.bytes +
                         "xref\n7 1\n0000999999 00000 n \ntrailer\n<< /Size 200 /Root"
                         " 1 0 R >>\nstartxref\n" +
                         std::to_string(s.bytes.size()) + "\n%%EOF\n";
    ChangeReport r = Report(broken);
    EXPECT_NE(r.failure, "");
    // A failed comparison has to count as forbidden although no class of change could be named.
    EXPECT_TRUE(r.Forbidden());
    ChangeLimits p3;
    p3.docMDP = 3;
    auto bytes = std::make_shared<const std::string>(broken);
    EXPECT_FALSE(tarv::host::sig::CompareRevisions(bytes, s.end, p3).allowed);
    // An end of the signed revision that does not fit, too far on or 0, must be refused even under
    // the laxest level.
    EXPECT_FALSE(tarv::host::sig::CompareRevisions(bytes, s.end + 100000, p3).allowed);
    EXPECT_FALSE(tarv::host::sig::CompareRevisions(bytes, 0, p3).allowed);
}

// CompareRevisions judges by the limits it is given: without a level only locks forbid.
TEST(Comparator, CompareRevisionsJudgesByTheGivenLimits) {
    // The signature is an approval without a level of its own, so the verdicts below depend on the
    // limits passed in.
    Signed s = Sign(Unsigned(), Levels()[0]);
    auto content = std::make_shared<const std::string>(Changes()[4].apply(s));
    auto filled = std::make_shared<const std::string>(Changes()[0].apply(s));
    ChangeLimits none, p2, lock;
    p2.docMDP = 2;
    lock.locks.push_back({"Include", {"Name"}});
    // This differs from ReportChanges, which puts page content after an approval in notAllowed:
    // with empty limits CompareRevisions lets it pass.
    EXPECT_TRUE(tarv::host::sig::CompareRevisions(content, s.end, none).allowed);
    auto found = tarv::host::sig::CompareRevisions(content, s.end, p2);
    EXPECT_FALSE(found.allowed);
    EXPECT_EQ(found.change, "page 1's content");
    EXPECT_TRUE(tarv::host::sig::CompareRevisions(filled, s.end, p2).allowed);
    found = tarv::host::sig::CompareRevisions(filled, s.end, lock);
    EXPECT_FALSE(found.allowed);
    // The lock names the field in its answer, while the same filling passed under level 2 just
    // above.
    EXPECT_EQ(found.change, "the value of Name (a locked field)");
}

// One reading of the DocMDP level for every question that asks it.
TEST(Comparator, OneReadingOfTheLevel) {
    struct Case {
        const char* sig;
        int32_t level;
    };
    // Whatever is absent reads as 2: no /Reference, an empty one, another transform, no parameters
    // or no /P. Whatever is present but malformed reads as -1, including 2.0, which is a real
    // number and not an integer.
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
        // One small revision is enough, since the level is read from the dictionary alone; no
        // field or page has to lead to object 2.
        std::string file = Revision("", {{1, "<< /Type /Catalog >>"}, {2, c.sig}});
        auto doc = Document::Open(std::make_shared<const std::string>(file));
        EXPECT_EQ(tarv::host::sig::DocMDPLevelOf(*doc, doc->Get(2)), c.level);
    }
}

} // namespace

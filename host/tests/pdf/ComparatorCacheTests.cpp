// The comparator's cost over the documents of ComparatorFixtures.h: each revision opened once
// for all questions, stream data read only where a stream stands at another place or is read
// through other filters, and the cache of a document's bytes made anew when they change and
// dropped when they are gone.  qpdf tells what each rewritten stream holds.
#include "ComparatorFixtures.h"
#include "PdfTestSupport.h"

#include "pdf/model/Document.h"
#include "pdf/model/Filters.h"
#include "sig/revisions/Comparator.h"
#include "sig/revisions/ModPolicy.h"
#include "sig/revisions/RevisionCache.h"

#include <gtest/gtest.h>

#include <set>

using namespace tarv::testing::comparator;
using namespace tarv::testing::pdf;
using tarv::host::sig::ChangeReport;
using tarv::host::sig::RevisionCache;
using tarv::pdf::Document;
using tarv::pdf::SourceBytes;

namespace {

using Strings = std::vector<std::string>;

const Level kApproval{"approval", "", false};
const std::string kSigned = "q /X1 Do Q " + Text(100, "Signed text"); // object 4's data

std::string FlateStream(const std::string& parms, const std::string& data) {
    return Stream("/Filter /FlateDecode" + parms, tarv::pdf::FlateEncode(data));
}

// What qpdf shows of object 4's data before and after.
enum class Shown { kSame, kOther, kNothing };

// Object 4, the page's content, rewritten after the signature; before: what the document
// holds before it is signed, when not the plain one.
struct StreamCase {
    const char* name;
    Objects before;
    Objects after;
    Strings notAllowed;
    size_t raw, decoded;  // digests of raw and of decoded data
    Shown filtered, raw_; // what qpdf shows
};

const std::vector<StreamCase>& StreamCases() {
    using enum Shown;
    static const std::string damaged = Stream("/Filter /FlateDecode", "no Flate data here");
    static const std::vector<StreamCase> cases = {
        {"the same bytes at another place", {}, {{4, Stream("", kSigned)}}, {}, 2, 0, kSame, kSame},
        {"the same data compressed", {}, {{4, FlateStream("", kSigned)}}, {}, 0, 2, kSame, kOther},
        {"other data",
         {},
         {{4, Stream("", Text(100, "Changed text"))}},
         {"page content"},
         2,
         2,
         kOther,
         kOther},
        {"the same damaged bytes again", {{4, damaged}}, {{4, damaged}}, {}, 2, 0, kNothing, kSame},
        {"other damaged bytes",
         {{4, damaged}},
         {{4, Stream("/Filter /FlateDecode", "other bytes, no Flate either")}},
         {"page content"},
         2,
         2,
         kNothing,
         kOther},
        // The stream stays where it was; what its parameters say changes.
        {"its indirect parameters redefined",
         {{4, FlateStream(" /DecodeParms 9 0 R", kSigned)}, {9, "<< /Predictor 1 >>"}},
         {{9, "<< /Predictor 2 /Colors 1 /BitsPerComponent 8 /Columns 4 >>"}},
         {"page content"},
         0,
         2,
         kOther,
         kSame},
    };
    return cases;
}

// What qpdf shows of object 4 of the file (it warns of the fixtures' /Size).
std::string Qpdf(const TempDir& tmp, const std::string& bytes, const char* data) {
    WriteFile(tmp / "object.pdf", bytes);
    return Shell(std::string("{ qpdf --show-object=4 ") + data + " " + tmp / "object.pdf" +
                 " 2>/dev/null; }")
        .out;
}

Shown Compared(const std::string& before, const std::string& after) {
    if (before.empty() && after.empty()) return Shown::kNothing;
    return before == after ? Shown::kSame : Shown::kOther;
}

TEST(ComparatorCost, StreamDataIsReadOnlyWhereItMayDiffer) {
    TempDir tmp;
    for (const StreamCase& c : StreamCases()) {
        SCOPED_TRACE(c.name);
        std::string base = Unsigned();
        if (!c.before.empty()) base = Revision(base, c.before);
        Signed s = Sign(base, kApproval);
        std::string bytes = Update(s, c.after);
        for (const char* data : {"--filtered-stream-data", "--raw-stream-data"}) {
            Shown shown = Compared(Qpdf(tmp, s.bytes, data), Qpdf(tmp, bytes, data));
            EXPECT_EQ(shown, std::string(data) == "--raw-stream-data" ? c.raw_ : c.filtered)
                << data;
        }
        auto doc = Document::Open(std::make_shared<const std::string>(bytes));
        ChangeReport r = tarv::host::sig::ReportChanges(*doc, doc->Get(kSig));
        EXPECT_EQ(r.failure, "");
        EXPECT_EQ(r.allowed, Strings{});
        EXPECT_EQ(r.notAllowed, c.notAllowed);
        const auto& reads = RevisionCache::Of(*doc).Streams().Reads();
        EXPECT_EQ(reads.raw, c.raw);
        EXPECT_EQ(reads.decoded, c.decoded);
    }
}

// Filling a field leaves every stream where it was: none is read.
TEST(ComparatorCost, StreamsWhereTheyWereAreNotRead) {
    Signed s = Sign(Unsigned(), kApproval);
    auto doc = Document::Open(std::make_shared<const std::string>(Update(
        s, {{5, NameField("Bob")}, {7, "<< /Type /Annot /Subtype /Text /Rect [1 1 9 9] >>"}})));
    ChangeReport r = tarv::host::sig::ReportChanges(*doc, doc->Get(kSig));
    EXPECT_EQ(r.allowed, (Strings{"annotations", "form filling"}));
    const auto& reads = RevisionCache::Of(*doc).Streams().Reads();
    EXPECT_EQ(reads.raw, 0u);
    EXPECT_EQ(reads.decoded, 0u);
}

// Every question about a signature reads the revisions one cache opened once.
TEST(ComparatorCost, EachRevisionIsOpenedOnce) {
    Signed s = Sign(Unsigned(), Level{"P 2", DocMDP("/P 2 /V /1.2"), true});
    auto doc = Document::Open(std::make_shared<const std::string>(Update(s, NewSignature(s))));
    const tarv::pdf::Object sig = doc->Get(kSig);
    RevisionCache& cache = RevisionCache::Of(*doc);
    std::set<const Document*> read;
    auto policy = [&](Document& rev, const tarv::pdf::Object& signedSig) {
        read.insert(&rev);
        return tarv::host::sig::PolicyOf(rev, signedSig);
    };
    for (int i = 0; i < 3; ++i) {
        ChangeReport r = tarv::host::sig::ReportChanges(*doc, sig);
        EXPECT_EQ(r.allowed, Strings{"signing"});
        EXPECT_EQ(r.notAllowed, Strings{});
        auto c = tarv::host::sig::ChangesAfter(*doc, sig, policy);
        EXPECT_TRUE(c.byLimits.allowed);
        EXPECT_EQ(c.limits.docMDP, 2);
    }
    EXPECT_EQ(&RevisionCache::Of(*doc), &cache);
    EXPECT_EQ(cache.Opened(), 2u); // the signed revision and the current one
    EXPECT_EQ(read, std::set<const Document*>{cache.Open(s.end).get()});
    EXPECT_EQ(cache.Opened(), 2u);
}

// A signed revision let go (its line printed) is opened and compared again alike when asked
// again; the current revision, which every signature's comparison reads, stays.
TEST(ComparatorCost, ARevisionLetGoIsComparedAgainAlike) {
    Signed s = Sign(Unsigned(), Level{"P 2", DocMDP("/P 2 /V /1.2"), true});
    Objects later = NewSignature(s);
    later[4] = Stream("", Text(100, "Changed text"));
    auto doc = Document::Open(std::make_shared<const std::string>(Update(s, later)));
    const tarv::pdf::Object sig = doc->Get(kSig);
    RevisionCache& cache = RevisionCache::Of(*doc);
    const ChangeReport first = tarv::host::sig::ReportChanges(*doc, sig);
    EXPECT_EQ(first.allowed, Strings{"signing"});
    EXPECT_EQ(first.notAllowed, Strings{"page content"});
    EXPECT_EQ(cache.Opened(), 2u);
    EXPECT_EQ(cache.Findings(), 1u);
    for (size_t round = 1; round <= 2; ++round) {
        cache.Release(s.end);
        EXPECT_EQ(cache.Findings(), 0u);
        const ChangeReport again = tarv::host::sig::ReportChanges(*doc, sig);
        EXPECT_EQ(again.allowed, first.allowed);
        EXPECT_EQ(again.notAllowed, first.notAllowed);
        EXPECT_EQ(again.failure, first.failure);
        EXPECT_EQ(cache.Opened(), 2u + round);
        EXPECT_EQ(cache.Findings(), 1u);
    }
}

// A revision that does not open fails each question alike, tried once.
TEST(ComparatorCost, ARevisionThatFailsIsTriedOnce) {
    Signed s = Sign(Unsigned(), kApproval);
    std::string broken = s.bytes +
                         "xref\n7 1\n0000999999 00000 n \ntrailer\n<< /Size 200 /Root"
                         " 1 0 R >>\nstartxref\n" +
                         std::to_string(s.bytes.size()) + "\n%%EOF\n";
    auto doc = Document::Open(std::make_shared<const std::string>(broken));
    ChangeReport first = tarv::host::sig::ReportChanges(*doc, doc->Get(kSig));
    EXPECT_NE(first.failure, "");
    EXPECT_EQ(tarv::host::sig::ReportChanges(*doc, doc->Get(kSig)).failure, first.failure);
    EXPECT_EQ(RevisionCache::Of(*doc).Opened(), 2u);
}

TEST(ComparatorCost, TheCacheFollowsTheBytes) {
    Signed s = Sign(Unsigned(), kApproval);
    // Bytes grown in place (an update appended to what only a document holds) are new bytes.
    auto text = std::make_shared<std::string>(s.bytes);
    auto grown = SourceBytes::Of(std::shared_ptr<const std::string>(text));
    RevisionCache::Of(grown).Open(s.end);
    EXPECT_EQ(RevisionCache::Of(grown).Opened(), 1u);
    *text = Update(s, {{5, NameField("Bob")}});
    EXPECT_EQ(RevisionCache::Of(grown).Opened(), 0u);

    // Nothing the cache keeps holds a document's bytes: they go with the document, and so
    // does the cache, at the next use of any.
    const size_t kept = RevisionCache::Kept();
    {
        auto doc = Document::Open(std::make_shared<const std::string>(*text));
        ChangeReport r = tarv::host::sig::ReportChanges(*doc, doc->Get(kSig));
        EXPECT_EQ(r.allowed, Strings{"form filling"});
        EXPECT_EQ(RevisionCache::Kept(), kept + 1);
    }
    RevisionCache::Of(grown);
    EXPECT_EQ(RevisionCache::Kept(), kept);
}

} // namespace

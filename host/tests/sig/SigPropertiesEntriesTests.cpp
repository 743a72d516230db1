// What the signature plug-in answers a signature-properties dialog through its tables: the
// modification report since a signature ("TelvorPrivHFT" 15) over the documents of
// ComparatorFixtures.h, whether the signature covers a byte range (37), whether anything
// followed it (50), the absent XFA form data (49), and the re-validation entry ("TelvorHFT"
// 49), which needs a registered handler record and asks the one that made the signature.
#include "ComparatorFixtures.h"
#include "PdfTestSupport.h"

#include "pdf/entries/QelHandles.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvPDModelHFT.h>
#include <TarvSigProperties.h>
#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>
#include <gtest/gtest.h>

#include <functional>

using namespace tarv::testing::comparator;
using namespace tarv::testing::pdf;
namespace hp = tarv::host::pdf;
namespace SP = TarvSigProperties;

namespace {

const Level kApproval{"approval", "", false};

// The report's records as lines: "field NAME K@P ...", "annot K SUBTYPE P", "page K A",
// "file K NAME", "other N".
std::vector<std::string> Lines(const TarvModReport& r, const TarvModReportMore& more) {
    std::vector<std::string> out;
    auto text = [](TarvText t) { return tarv::host::text::ToUTF8(tarv::host::text::Units(t)); };
    for (int i = 0; i < r.fieldCount; ++i) {
        std::string line = "field " + text(r.fields[i].name);
        for (int k = 0; k < r.fields[i].occurrenceCount; ++k)
            line += " " + std::to_string(r.fields[i].occurrences[k].kind) + "@" +
                    std::to_string(r.fields[i].occurrences[k].page);
        out.push_back(line);
    }
    for (int i = 0; i < r.annotCount; ++i)
        out.push_back("annot " + std::to_string(r.annots[i].kind) + " " +
                      tarv::host::Host::Get().AtomName(r.annots[i].subtype) + " " +
                      std::to_string(r.annots[i].page));
    for (int i = 0; i < r.pageCount; ++i)
        out.push_back("page " + std::to_string(r.pages[i].kind) + " " +
                      std::to_string(r.pages[i].flagA));
    for (int i = 0; i < r.attachmentCount; ++i)
        out.push_back("file " + std::to_string(r.attachments[i].kind) + " " +
                      text(r.attachments[i].name));
    if (more.otherChanges) out.push_back("other " + std::to_string(more.otherChanges));
    return out;
}

class SigPropertiesEntries : public HostTest {
protected:
    // Opens the file with Sig1 (object 6) as the field asked about.
    TarvQelObj Open(const std::string& bytes) {
        WriteFile(tmp / "doc.pdf", bytes);
        pd = OpenPD(tmp / "doc.pdf");
        return hp::EncodeIndirect(hp::DocRec(hp::PDRec(pd).qel), 6);
    }
    void TearDown() override {
        if (pd) Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
    }
    std::vector<std::string> Report(TarvQelObj field) {
        TarvModReport r{};
        r.size = sizeof r;
        TarvModReportMore more{};
        more.size = sizeof more;
        Entry<SP::ModificationReportProc>("TelvorPrivHFT", SP::kModificationReport)(pd, field, &r,
                                                                                   &more);
        return Lines(r, more);
    }

    TempDir tmp;
    TarvPDDoc pd = nullptr;
};

std::string Attached(const Signed& s, const std::string& data) {
    return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R",
                                  " /Names << /EmbeddedFiles << /Names [(notes.txt) 141 0 R] >> >>")},
                      {141, "<< /Type /Filespec /F (notes.txt) /EF << /F 142 0 R >> >>"},
                      {142, Stream("/Type /EmbeddedFile", data)}});
}

TEST_F(SigPropertiesEntries, TheReportListsWhatChangedItemByItem) {
    struct Case {
        const char* name;
        std::function<std::string(const Signed&)> change;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"unchanged", [](const Signed& s) { return s.bytes; }, {}},
        {"a field filled in", [](const Signed& s) { return Update(s, {{5, NameField("Bob")}}); },
         {"field Name 3@0"}},
        {"a field's other entries", [](const Signed& s) {
             return Update(s, {{5, NameField("Alice", " /Ff 1")}});
         },
         {"field Name 2@0"}},
        {"an annotation changed", [](const Signed& s) {
             return Update(s, {{7, "<< /Type /Annot /Subtype /Text /Rect [1 1 9 9] >>"}});
         },
         {"annot 2 Text 0", "page 2 1"}},
        {"an annotation added", [](const Signed& s) {
             return Update(s, {{3, Page("5 0 R 6 0 R 7 0 R 143 0 R")},
                               {143, "<< /Type /Annot /Subtype /Square /Rect [1 1 9 9] >>"}});
         },
         {"annot 0 Square 0", "page 2 1"}},
        {"the page's content", [](const Signed& s) {
             return Update(s, {{4, Stream("", Text(100, "Changed text"))}});
         },
         {"page 2 0"}},
        {"a page added", [](const Signed& s) {
             return Update(s, {{2, PageTree("/Resources 10 0 R /MediaBox [0 0 200 200]",
                                            "3 0 R 144 0 R", 2)},
                               {144, "<< /Type /Page /Parent 2 0 R >>"}});
         },
         {"page 0 0"}},
        {"a signature field added and signed",
         [](const Signed& s) { return Update(s, NewSignature(s)); },
         {"field Sig2 0@0", "page 2 1"}},
        {"an attachment added", [](const Signed& s) { return Attached(s, "first"); },
         {"file 0 notes.txt"}},
        {"an open action", [](const Signed& s) {
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /OpenAction [3 0 R /Fit]")}});
         },
         {"other 1"}},
        // Every class the judgement names has its line, the ones no item shows as others.
        {"objects after the last %%EOF", [](const Signed& s) { return s.bytes + kTail; },
         {"other 1"}},
        {"blank lines after the last %%EOF", [](const Signed& s) { return s.bytes + "\n \r\n"; },
         {}},
        // Bytes that form no revision are a change the list counts, as tarvix verify names it.
        {"a stray line after the last %%EOF",
         [](const Signed& s) { return s.bytes + "\n \r\n%stray\n"; },
         {"other 1"}},
        {"the security store", [](const Signed& s) {
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /DSS << >>")}});
         },
         {"other 1"}},
        {"the page's content and objects after the last %%EOF", [](const Signed& s) {
             return Update(s, {{4, Stream("", Text(100, "Changed text"))}}) + kTail;
         },
         {"page 2 0", "other 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TarvQelObj field = Open(c.change(Sign(Unsigned(), kApproval)));
        EXPECT_EQ(Report(field), c.lines);
        Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
        pd = nullptr;
    }
}

TEST_F(SigPropertiesEntries, AnAttachmentAddedAndChangedLaterCountsAsAdded) {
    Signed s = Sign(Unsigned(), kApproval);
    Signed attached{Attached(s, "first"), s.perms, 0};
    TarvQelObj field = Open(Update(attached, {{142, Stream("/Type /EmbeddedFile", "second")}}));
    EXPECT_EQ(Report(field), std::vector<std::string>{"file 0 notes.txt"});
}

TEST_F(SigPropertiesEntries, TheLastReportGoesWithItsHost) {
    const Signed s = Sign(Unsigned(), kApproval);
    TarvQelObj field = Open(Attached(s, "first"));
    EXPECT_EQ(Report(field), std::vector<std::string>{"file 0 notes.txt"});
    Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
    pd = nullptr;
    // A new host (as the next test gets) starts without the report's texts, and reports again.
    frame.reset();
    tarv::host::Host::Reset();
    frame.emplace();
    field = Open(Attached(Sign(Unsigned(), kApproval), "first"));
    EXPECT_EQ(Report(field), std::vector<std::string>{"file 0 notes.txt"});
}

TEST_F(SigPropertiesEntries, AReportThatCannotBeMadeRaises) {
    Signed s = Sign(Unsigned(), kApproval);
    // An update whose table lies outside the file: the whole file cannot be read as it says.
    TarvQelObj field = Open(s.bytes + "trailer\n<< /Size 200 /Root 1 0 R >>\nstartxref\n999999\n%%EOF\n");
    TarvModReport r{};
    r.size = sizeof r;
    TarvModReportMore more{};
    more.size = sizeof more;
    EXPECT_EQ(RaisedBy([&] {
                  Entry<SP::ModificationReportProc>("TelvorPrivHFT", SP::kModificationReport)(
                      pd, field, &r, &more);
              }),
              kTarvSigErrFile);
    r.size = 0;
    EXPECT_EQ(RaisedBy([&] {
                  Entry<SP::ModificationReportProc>("TelvorPrivHFT", SP::kModificationReport)(
                      pd, field, &r, &more);
              }),
              kTarvSigErrParameter);
}

TEST_F(SigPropertiesEntries, TheSmallerQuestionsAboutASignedField) {
    Signed s = Sign(Unsigned(), kApproval);
    TarvQelObj field = Open(s.bytes);
    auto digest = Entry<SP::HasDocumentDigestProc>("TelvorPrivHFT", SP::kHasDocumentDigest);
    auto changed = Entry<SP::ChangedSinceProc>("TelvorPrivHFT", SP::kChangedSince);
    EXPECT_EQ(digest(pd, field), 1);
    EXPECT_EQ(changed(pd, field), 0);
    EXPECT_EQ(Entry<SP::SignedFormDataProc>("TelvorPrivHFT", SP::kSignedFormData)(pd, field),
              nullptr);
    // The name field is no signature: no byte range, and nothing to compare.
    TarvQelObj name = hp::EncodeIndirect(hp::DocRec(hp::PDRec(pd).qel), 5);
    EXPECT_EQ(digest(pd, name), 0);
    EXPECT_EQ(changed(pd, name), 1);
    // Without a handler record nothing can validate the field again.
    EXPECT_EQ(RaisedBy([&] {
                  Entry<SP::ValidateAgainProc>("TelvorHFT", SP::kValidateAgain)(pd, field, 0);
              }),
              kTarvSigErrParameter);
    Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
    pd = nullptr;
    TarvQelObj later = Open(Update(s, {{5, NameField("Bob")}}));
    EXPECT_EQ(changed(pd, later), 1);
}

// Validating again goes to the record of the handler that made the signature (its /Filter),
// handed that record's name; an unsigned field, or a filter no record carries, to the first.
std::vector<std::string> gAsked; // the handler atoms validateField was handed
extern "C" int32_t RecordValidate(TarvPDDoc, TarvQelObj, TarvQelObj, TarvAtom handler, void*,
                                  int32_t) {
    gAsked.emplace_back(tarv::host::Host::Get().AtomName(handler));
    return 1;
}
TEST_F(SigPropertiesEntries, ValidatingAgainAsksTheHandlerThatSigned) {
    TarvTelvorHandlerRec first{}, signer{};
    for (auto [rec, name] : {std::pair{&first, "Other.Handler"}, std::pair{&signer, "Test.Tarv"}}) {
        rec->size = sizeof *rec;
        rec->nameAtom = tarv::host::Host::Get().Atom(name);
        rec->validateField = reinterpret_cast<TarvCallback>(&RecordValidate);
        Entry<TarvTelvor::RegisterHandlerProc>("TelvorHFT", TarvTelvor::kRegisterHandler)(1, rec);
    }
    Signed s = Sign(Unsigned(), kApproval);
    TarvQelObj field = Open(s.bytes);
    TarvQelObj name = hp::EncodeIndirect(hp::DocRec(hp::PDRec(pd).qel), 5);
    gAsked.clear();
    auto again = Entry<SP::ValidateAgainProc>("TelvorHFT", SP::kValidateAgain);
    again(pd, field, 0);
    again(pd, name, 0);
    EXPECT_EQ(gAsked, (std::vector<std::string>{"Test.Tarv", "Other.Handler"}));
    for (TarvTelvorHandlerRec* rec : {&first, &signer})
        Entry<TarvTelvor::WithdrawHandlerProc>("TelvorHFT", TarvTelvor::kWithdrawHandler)(rec);
}

} // namespace

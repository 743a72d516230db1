// The signature plug-in's questions that the comparator answers, asked through the host's
// tables as the signature layer asks them: whether a signed field was changed after signing
// ("TelvorHFT" 10), what kind of change it was ("TelvorPrivHFT" 9), and whether the DocMDP
// reference verifies ("TelvorHFT" 39), over the documents of ComparatorFixtures.h.
#include "ComparatorFixtures.h"
#include "PdfTestSupport.h"

#include "pdf/entries/QelHandles.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvSigRecords.h>
#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>
#include <gtest/gtest.h>

#include <functional>

using namespace tarv::testing::comparator;
using namespace tarv::testing::pdf;
namespace hp = tarv::host::pdf;
namespace TF = TarvTelvorField;
using tarv::pdf::Object;

namespace {

// The empty second member means the signature carries no /Reference, so for this level Ask leaves
// the verification answer at zero and the test compares just the first two answers.
const Level kApproval{"approval", "", false};
const Level kP2{"P 2", DocMDP("/P 2 /V /1.2"), true};
const Level kNoP{"no /P", DocMDP("/V /1.2"), true};
// 7 lies outside 1 to 3. Such a level must forbid even form filling, and its reference must fail
// to verify although nothing has changed.
const Level kBadP{"/P 7", DocMDP("/P 7 /V /1.2"), true};
const Level kLock{"a lock on Name", kLockName, false};

// Rewrites the value in object 5 alone and leaves the appearance as it was. kLock locks this same
// field, so one change serves the permitted and the locked cases.
std::string Filled(const Signed& s) {
    return Update(s, {{5, NameField("Bob")}});
}
std::string Content(const Signed& s) {
    return Update(s, {{4, Stream("", Text(100, "Changed text"))}});
}
std::string Annotated(const Signed& s) {
    return Update(s, {{7, "<< /Type /Annot /Subtype /Text /Rect [1 1 9 9] >>"}});
}

class ComparatorEntries : public HostTest {
protected:
    // In the table below changed is 0 or 1; kind is 0 for a permitted change, 1 for no change and
    // 2 for a forbidden one; verified is 1 when the reference holds. Form filling under P 2
    // therefore reads 1, 0, 1.
    struct Answers {
        int32_t changed, kind, verified;
        std::string text;
    };

    // The answers about Sig1 of the file.
    Answers Ask(const std::string& bytes) {
        WriteFile(tmp / "doc.pdf", bytes);
        TarvPath p = Entry<TarvFiles::MakePathProc>("TarvSupport", TarvFiles::kMakePath)(
            nullptr, Atom("Cstring"), (tmp / "doc.pdf").c_str(), nullptr);
        TarvPDDoc pd = Entry<TarvPDModel::OpenDocProc>("PDModel", TarvPDModel::kOpenDoc)(
            p, nullptr, nullptr, 0);
        Entry<TarvFiles::ReleasePathProc>("TarvSupport", TarvFiles::kReleasePath)(nullptr, p);
        TarvQelDocRec& rec = hp::DocRec(hp::PDRec(pd).qel);
        TarvQelObj field = hp::EncodeIndirect(rec, 6);
        // Zeroed first, because verified and text are written only when the signature has a
        // /Reference.
        Answers a{};
        a.changed = Entry<TF::ChangedAfterSignatureProc>("TelvorHFT", TF::kChangedAfterSignature)(
            pd, field, field);
        a.kind = Entry<TF::ChangeKindProc>("TelvorPrivHFT", TF::kChangeKind)(pd, field, field);
        Object sig = rec.doc->Get(kSig);
        const Object* refs = sig.node->Find("Reference");
        if (refs) {
            // Asks about the first reference alone; Resolve accepts a direct entry as well as an
            // indirect one.
            Object ref = rec.doc->Resolve(refs->Items()[0]);
            const Object* method = tarv::pdf::DictFind(ref, "TransformMethod");
            // The entry writes its reason into this text. It belongs to this function, so it is
            // copied to UTF-8 before it is destroyed.
            ReferenceAnswer answer{0, 0, tarv::host::text::NewText()};
            a.verified =
                Entry<TarvTelvor::VerifyReferenceProc>("TelvorHFT", TarvTelvor::kVerifyReference)(
                    Atom(method->name.c_str()), hp::EncodeIndirect(rec, kSig),
                    hp::Encode(&rec, ref), &answer);
            a.text = tarv::host::text::ToUTF8(tarv::host::text::Units(answer.text));
            tarv::host::text::DestroyText(answer.text);
        }
        // Closed last, since rec, sig and refs all lead into this document; the answers returned
        // are plain numbers and a copied string.
        Entry<TarvPDModel::CloseProc>("PDModel", TarvPDModel::kClose)(pd);
        return a;
    }

    TempDir tmp;
};

TEST_F(ComparatorEntries, TheAnswersFollowTheClassesAndTheLevel) {
    struct Case {
        const char* name;
        Level level;
        std::function<std::string(const Signed&)> change;
        int32_t changed, kind, verified;
        const char* text;
    };
    auto same = [](const Signed& s) { return s.bytes; };
    // The kind and the verification are separate questions. Page content beside a lock on Name
    // gives kind 2, because no level allows it, yet verified 1, because the lock speaks of its
    // named field only.
    const std::vector<Case> cases = {
        {"approval, unchanged", kApproval, same, 0, 1, 0, ""},
        {"approval, blank lines after %%EOF", kApproval,
         [](const Signed& s) { return s.bytes + "\n \r\n"; }, 0, 1, 0, ""},
        // Bytes that form no revision are a change, one no level forbids.
        {"approval, a stray line after %%EOF", kApproval,
         [](const Signed& s) { return s.bytes + "\n%stray\n"; }, 1, 0, 0, ""},
        {"P 2, a stray line after %%EOF", kP2, [](const Signed& s) { return s.bytes + "%stray\n"; },
         1, 0, 1, ""},
        // No level binds an approval, yet what no level allows is forbidden after it too:
        // the answer is the judgement tarvix verify prints.
        {"approval, page content", kApproval, Content, 1, 2, 0, ""},
        {"approval, objects after %%EOF", kApproval,
         [](const Signed& s) { return s.bytes + kTail; }, 1, 2, 0, ""},
        {"approval, form filling", kApproval, Filled, 1, 0, 0, ""},
        {"approval, an annotation", kApproval, Annotated, 1, 0, 0, ""},
        {"P 2, unchanged", kP2, same, 0, 1, 1, ""},
        {"P 2, form filling", kP2, Filled, 1, 0, 1, ""},
        {"P 2, a new signature", kP2, [](const Signed& s) { return Update(s, NewSignature(s)); }, 1,
         0, 1, ""},
        {"P 2, the security store", kP2,
         [](const Signed& s) {
             return Update(s, {{1, Catalog(s.perms, "5 0 R 6 0 R", " /DSS << >>")}});
         },
         1, 0, 1, ""},
        {"P 2, page content", kP2, Content, 1, 2, 0, "changed after signing: page 1's content"},
        {"P 2, objects after %%EOF", kP2, [](const Signed& s) { return s.bytes + kTail; }, 1, 2, 0,
         "changed after signing: bytes after the last revision"},
        {"P 2, an annotation", kP2, Annotated, 1, 2, 0,
         "changed after signing: the annotations of page 1"},
        {"no /P reads as 2: form filling", kNoP, Filled, 1, 0, 1, ""},
        {"no /P reads as 2: an annotation", kNoP, Annotated, 1, 2, 0,
         "changed after signing: the annotations of page 1"},
        {"a bad /P allows nothing", kBadP, Filled, 1, 2, 0,
         "the permission level is not 1, 2 or 3"},
        {"a bad /P, unchanged", kBadP, same, 0, 1, 0, "the permission level is not 1, 2 or 3"},
        {"a locked field filled", kLock, Filled, 1, 2, 0,
         "changed after signing: the value of Name (a locked field)"},
        {"beside a lock, page content", kLock, Content, 1, 2, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row signs a fresh document, so no change carries over from one row to the next.
        Answers a = Ask(c.change(Sign(Unsigned(), c.level)));
        EXPECT_EQ(a.changed, c.changed);
        EXPECT_EQ(a.kind, c.kind);
        // A level without a reference has nothing to verify; the 0 and the empty text in the
        // approval rows fill the columns and are not compared.
        if (!c.level.references.empty()) {
            EXPECT_EQ(a.verified, c.verified);
            EXPECT_EQ(a.text, c.text);
        }
    }
}

} // namespace

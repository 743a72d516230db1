// Validating signature fields the way the signature plug-in does: the validate callback, then
// the validity, the status text and the state's result cabinet.  A table of script-made
// variants of a signed form: valid, a byte changed, a later approval, changes after a
// certification at each level as the comparator judges them, a byte range ending off every
// revision's end, and a lock without its reference.
#include "RizOre/Fields/CSigField.h"
#include "RizOre/Callbacks/CSignCallbacks.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/SigErrors.h"

#include "TelvorTestSupport.h"

#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestViewer.h"

#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>
#include <TarvViewDocHFT.h>

#include <functional>
#include <optional>
#include <regex>

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;

// The fixture offers two ways to a validated Sig1. Validate goes through the host's
// ValidateFieldWith, copies out what the tests compare and closes the document. ValidateSig1 calls
// CSign_ValidateField directly and leaves the document open, for tests that go on to use the
// field, its widget or its state.
class TelvorValidate : public RegisteredHandlerTest {
protected:
    // Results copied out of the state, so that they outlive the document. The numbers start at -1
    // and keep it when no state was found.
    struct Seen {
        hs::FieldValidation v;
        int32_t digest = -1, obj = -1, docModsInvalSig = -1, modState = -1;
        bool mod = false, auth = false;
        std::string error;
    };
    // The field validated is always Sig1. The before function gets the open document ahead of
    // validation, so a test can alter objects in memory while the file at path keeps its bytes.
    Seen Validate(const std::string& path, const std::function<void(CPDDoc)>& before = {}) {
        Seen s;
        CPDDoc doc = Open(path);
        if (before) before(doc);
        s.v = hs::ValidateFieldWith(*handler->rec.telvor, doc.Doc(), "Sig1", false);
        TarvQelObj widget{};
        TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
        // The state is looked up only after ValidateFieldWith has run. A field that was never
        // validated has no result to hand out, as
        // AFieldNeverValidatedOrWithItsStatusHiddenAnswersUnknown shows.
        SigFieldState* state = DefaultSigFieldStates().Get(
            doc.Doc(), CQelObj(field), CQelObj(widget), nullptr, nullptr, false);
        // A fatal ASSERT cannot be used in a function that returns a value, so this is an EXPECT
        // and the reads below are guarded by their own null test.
        EXPECT_NE(state, nullptr);
        if (state) {
            s.digest = state->sigInfo.Digest();
            s.obj = state->sigInfo.Obj();
            s.mod = state->sigInfo.Mod();
            s.docModsInvalSig = state->sigInfo.DocModsInvalSig();
            s.auth = state->sigInfo.Auth();
            s.modState = state->sigInfo.ModState();
            s.error = Utf8(state->errorText);
        }
        Close(doc);
        return s;
    } // A copy of the kind-2 document open, its field Sig1 validated and the field's state.
    // The caller closes doc. The state is a plain pointer to an entry of DefaultSigFieldStates()
    // that this struct does not own, and it may be null, so tests assert on it before use.
    struct ValidatedSig1 {
        CPDDoc doc;
        TarvQelObj field{}, widget{};
        SigFieldState* state = nullptr;
    };
    ValidatedSig1 ValidateSig1() {
        ValidatedSig1 v;
        v.doc = Open(Copy("openssl-kind2.pdf", "doc.pdf"));
        v.field = hs::FieldByName(v.doc.Doc(), "Sig1", &v.widget);
        CSign_ValidateField(v.doc.Doc(), v.field, v.widget, atom_, nullptr, 0);
        v.state = DefaultSigFieldStates().Get(v.doc.Doc(), CQelObj(v.field), CQelObj(v.widget),
                                              nullptr, nullptr, false);
        return v;
    }
};

TEST_F(TelvorValidate, TheTableOfVariants) {
    // The digest answers only for the signed bytes, so it is true in each row but var-byte.pdf: an
    // appended update leaves those bytes alone. The verdict on later changes is in obj, which
    // approvals leave unused. A filled form shows the split: under cert-p1 it gives obj false and
    // second 2, under cert-p2 obj true and second 0, with mod true in both.
    struct Case {
        const char* file;
        int32_t digest;
        int32_t obj;
        bool mod;
        int32_t second; // the second modification answer, recorded as docModsInvalSig
    } const table[] = {
        {"openssl-kind2.pdf", kSigValTrue, kSigValUnused, false, 0},
        {"var-byte.pdf", kSigValFalse, kSigValUnused, false, 0},
        // Certifications: /DSS after any level is a change every level allows; what a level
        // forbids is 2.
        {"cert-p1.pdf", kSigValTrue, kSigValTrue, false, 0},
        {"cert-p1-dss.pdf", kSigValTrue, kSigValTrue, true, 0},
        {"cert-p1-form.pdf", kSigValTrue, kSigValFalse, true, 2},
        {"cert-p1-annot.pdf", kSigValTrue, kSigValFalse, true, 2},
        {"cert-p1-page.pdf", kSigValTrue, kSigValFalse, true, 2},
        {"cert-p2-dss.pdf", kSigValTrue, kSigValTrue, true, 0},
        {"cert-p2-form.pdf", kSigValTrue, kSigValTrue, true, 0},
        {"cert-p2-annot.pdf", kSigValTrue, kSigValFalse, true, 2},
        {"cert-p2-page.pdf", kSigValTrue, kSigValFalse, true, 2},
        {"cert-p3-dss.pdf", kSigValTrue, kSigValTrue, true, 0},
        {"cert-p3-form.pdf", kSigValTrue, kSigValTrue, true, 0},
        {"cert-p3-annot.pdf", kSigValTrue, kSigValTrue, true, 0},
        {"cert-p3-page.pdf", kSigValTrue, kSigValFalse, true, 2},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.file);
        // The rows share the name doc.pdf. That works because Validate closes its document before
        // the next row is copied.
        Seen s = Validate(Copy(c.file, "doc.pdf"));
        EXPECT_EQ(s.error, "");
        EXPECT_EQ(s.digest, c.digest);
        EXPECT_EQ(s.obj, c.obj);
        EXPECT_EQ(s.mod, c.mod);
        EXPECT_EQ(s.docModsInvalSig, c.second);
        // The expected auth comes from the file name: rfind with position 0 matches only a prefix,
        // so cert-p1.pdf expects true and var-byte.pdf false. A new certification row must keep
        // the cert prefix.
        EXPECT_EQ(s.auth, std::string(c.file).rfind("cert", 0) == 0);
        // The validity the plug-in reads back is the one validation answered, and the state's
        // result cabinet is handed out.
        EXPECT_EQ(s.v.shown, s.v.validity);
        // The document is closed by now, so the cabinet handle is only compared with null and not
        // read.
        EXPECT_NE(s.v.stateCab, nullptr);
        EXPECT_FALSE(s.v.statusText.empty());
    }
}

TEST_F(TelvorValidate, AValidSignatureAndAChangedOneAnswerDifferentValidities) {
    Seen good = Validate(Copy("openssl-kind2.pdf", "good.pdf"));
    Seen bad = Validate(Copy("var-byte.pdf", "bad.pdf"));
    // Only a difference is asked for, in the number and in the text. The particular values are
    // left to the tests that check a single outcome.
    EXPECT_NE(good.v.validity, bad.v.validity);
    EXPECT_NE(good.v.statusText, bad.v.statusText);
}

TEST_F(TelvorValidate, ALaterApprovalIsAChangeThatBreaksNothing) {
    std::string path = Copy("openssl-kind2.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    CHxCab options;
    options.PutText("subFilter", CHxText("orvq.pkcs7.detached", TextEncoding::Viewer8Bit).Text());
    hs::FieldSignRequest r;
    r.field = "Sig2";
    // Signing Sig2 writes to the same path that doc was opened from. The document is then closed
    // and Validate opens the path afresh, so Sig1 is judged on the file as written and not on
    // objects left in memory.
    hs::FieldSignOutcome out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
    Close(doc);
    ASSERT_TRUE(out.replaced) << out.errorText;
    Seen s = Validate(path);
    EXPECT_EQ(s.digest, kSigValTrue);
    // For Sig1 the second signature is a change made after it, hence mod is true, while the second
    // modification answer stays 0 because the change does not invalidate it.
    EXPECT_TRUE(s.mod);
    EXPECT_EQ(s.docModsInvalSig, 0);

    // The revision check records which of the three revisions each signature ends.
    CPDDoc signedDoc = Open(path);
    for (auto [name, revision] : {std::pair{"Sig1", 2}, std::pair{"Sig2", 3}}) {
        SCOPED_TRACE(name);
        TarvQelObj w{};
        TarvQelObj f = hs::FieldByName(signedDoc.Doc(), name, &w);
        CSigField field;
        // The document, field and widget are set before LoadForValidation, which fills the
        // revisionInfo and ranges read below.
        field.document = signedDoc.Doc();
        field.Attach(CQelObj(f), CQelObj(w));
        field.LoadForValidation();
        // The three entries are the revision this signature ends, the number of revisions in the
        // file, and the offset where the signature's second range ends. Sig1 gives 2 of 3 and Sig2
        // gives 3 of 3, each with its own end offset.
        EXPECT_EQ(field.revisionInfo[0], revision);
        EXPECT_EQ(field.revisionInfo[1], 3);
        EXPECT_EQ(field.revisionInfo[2], field.ranges[1].end);
    }
    Close(signedDoc);
}

std::string ResourceUtf8Of(const char* id) {
    // Expected messages are fetched by resource name instead of being spelled out, so the tests
    // follow the resource text when its wording changes.
    return Utf8(CHxText(static_cast<uint16_t>(SigIds(id))));
}

// The file with the signature's /ByteRange length moved by delta, written in place.
std::string ShiftedRange(const std::string& file, int delta) {
    // The four groups are the two offset and length pairs of the range. Only the fourth number,
    // the length of the second part, is rewritten.
    std::smatch m;
    std::regex re(R"(/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\])");
    EXPECT_TRUE(std::regex_search(file, m, re));
    std::string len = m[4].str();
    std::string moved = std::to_string(std::stoll(len) + delta);
    EXPECT_LE(moved.size(), len.size());
    // The new number is padded on the left to the old width, so no later byte moves and the
    // cross-reference offsets stay right. A length of 1000 moved by -1 becomes 999 with one space
    // before it. The result may have fewer digits than the old number but not more, which the
    // expectation above checks.
    moved.insert(0, len.size() - moved.size(), ' ');
    std::string out = file;
    out.replace(static_cast<size_t>(m.position(4)), len.size(), moved);
    return out;
}

TEST_F(TelvorValidate, TheRangeMustEndWithinOneByteOfARevisionsEnd) {
    const std::string file = ReadFile(DataDir() / "openssl-kind2.pdf");
    for (int delta : {-2, 2, -1, 1}) {
        SCOPED_TRACE(delta);
        std::string path = Path("shifted.pdf");
        WriteFile(path, ShiftedRange(file, delta));
        Seen s = Validate(path);
        // One byte either way is tolerated, two are not. Only the offsets 2 and -2 must give
        // validity 1, the unknown answer, together with the range message.
        const bool off = delta == 2 || delta == -2;
        if (off) {
            EXPECT_EQ(s.v.validity, 1);
            EXPECT_NE(s.error.find(ResourceUtf8Of("IDS_ErrSigInvalidRange")), std::string::npos)
                << s.error;
        } else {
            // The rewritten number itself lies in the signed bytes, so a shift of one byte cannot
            // be expected to give a matching digest. The test asks only that the range is not the
            // reason given.
            EXPECT_EQ(s.error.find(ResourceUtf8Of("IDS_ErrSigInvalidRange")), std::string::npos)
                << s.error;
        }
    }
}

// The signed file with the last hex digit of its /Contents, in the zero padding after the CMS
// element and outside the signed bytes, made digit.
std::string PaddingChanged(const std::string& file, char digit) {
    std::smatch m;
    std::regex re(R"(/ByteRange\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\])");
    EXPECT_TRUE(std::regex_search(file, m, re));
    // The third number is the offset where the second signed part starts, right after the closing
    // bracket of /Contents. With 5000 there, the bracket is at 4999 and the last hex digit at
    // 4998, hence the 2 taken off. The check below confirms that the two characters are a padding
    // zero and the bracket.
    size_t last = static_cast<size_t>(std::stoll(m[3].str())) - 2;
    EXPECT_EQ(file.substr(last, 2), "0>");
    std::string out = file;
    out[last] = digit;
    return out;
}

// A non-zero byte after the CMS element is a structural error of the signature, though the
// digest of the signed bytes still matches: validity unknown, and the reason names the check.
TEST_F(TelvorValidate, ANonZeroByteInThePaddingIsAStructuralError) {
    const std::string file = ReadFile(DataDir() / "openssl-kind2.pdf");
    // Writing 0 puts back the digit already there, so the first round is a control on an unchanged
    // file. The digit is the low half of the last byte, so 1 makes that byte 0x01 and f makes it
    // 0x0f.
    for (char digit : {'0', '1', 'f'}) {
        SCOPED_TRACE(digit);
        std::string path = Path("padding.pdf");
        WriteFile(path, PaddingChanged(file, digit));
        Seen s = Validate(path);
        if (digit == '0') {
            EXPECT_EQ(s.error, "");
            EXPECT_EQ(s.digest, kSigValTrue);
            continue;
        }
        EXPECT_EQ(s.v.validity, 1);
        // The error is built from the general message, the reason and the place of the failed
        // check, joined by a colon and a space. The whole string is compared, so a change in any
        // of the three parts shows up here.
        EXPECT_EQ(s.error, "The signature could not be validated.: " +
                               ResourceUtf8Of("IDS_ErrSigInvalidData") +
                               ": SigDict /Contents padding");
        EXPECT_NE(s.digest, kSigValTrue); // refused before the handler was asked
    }
}

// The form of the approval filled in an update after it (Alice becomes Bob).
const char* const kFillForm =
    "import re, sys\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "body = list(re.finditer(rb'(?:^|\\n)4 0 obj\\n(.*?)\\nendobj', data, re.S))[-1].group(1)\n"
    "body = body.replace(b'(Alice)', b'(Bob)')\n"
    "size = int(re.findall(rb'/Size (\\d+)', data)[-1])\n"
    "prev = int(re.findall(rb'startxref\\s+(\\d+)', data)[-1])\n"
    "out = data + b'\\n'\n"
    "at = len(out)\n"
    "out += b'4 0 obj\\n' + body + b'\\nendobj\\n'\n"
    "xref = len(out)\n"
    "out += b'xref\\n4 1\\n%010d 00000 n \\n' % at\n"
    "out += b'trailer\\n<< /Size %d /Root 1 0 R /Prev %d >>\\n' % (size, prev)\n"
    "out += b'startxref\\n%d\\n%%%%EOF\\n' % xref\n"
    "open(sys.argv[2], 'wb').write(out)\n";

// The page's content stream (object 8) written again with other text, as an update.
const char* const kNewContent =
    "import re, sys\n"
    "data = open(sys.argv[1], 'rb').read()\n"
    "text = b'BT /F1 12 Tf 72 700 Td (Changed text) Tj ET'\n"
    "size = int(re.findall(rb'/Size (\\d+)', data)[-1])\n"
    "prev = int(re.findall(rb'startxref\\s+(\\d+)', data)[-1])\n"
    "out = data + b'\\n'\n"
    "at = len(out)\n"
    "out += b'8 0 obj\\n<< /Length %d >>\\nstream\\n' % len(text) + text + b'\\nendstream\\nendobj\\n'\n"
    "xref = len(out)\n"
    "out += b'xref\\n8 1\\n%010d 00000 n \\n' % at\n"
    "out += b'trailer\\n<< /Size %d /Root 1 0 R /Prev %d >>\\n' % (size, prev)\n"
    "out += b'startxref\\n%d\\n%%%%EOF\\n' % xref\n"
    "open(sys.argv[2], 'wb').write(out)\n";

// The status text the signature plug-in gets is the detail lines of the modification state's
// row, then the identity line: a few rows of the table.  A change the host's judgement forbids
// after an approval (its page content) is an object comparison that failed, as after a
// certification.
TEST_F(TelvorValidate, TheStatusTextFollowsTheModificationState) {
    // Both scripts keep the input as an untouched prefix and append one object with a
    // cross-reference section whose /Prev is the last startxref of the input. The digest of the
    // signed bytes therefore still holds, and the modification state has to come from comparing
    // objects.
    WriteFile(Path("fill.py"), kFillForm);
    WriteFile(Path("content.py"), kNewContent);
    const std::string kind2 = Quote((DataDir() / "openssl-kind2.pdf").string());
    RunResult made = Shell("/usr/bin/python3 " + Quote(Path("fill.py")) + " " + kind2 + " " +
                           Quote(Path("filled.pdf")));
    ASSERT_EQ(made.status, 0) << made.out;
    // The qpdf check makes sure that the appended update is well formed. Without it a wrong offset
    // in a script could pass for a finding about the signature.
    ExpectQpdfCheck(Path("filled.pdf"));
    made = Shell("/usr/bin/python3 " + Quote(Path("content.py")) + " " + kind2 + " " +
                 Quote(Path("content.pdf")));
    ASSERT_EQ(made.status, 0) << made.out;
    ExpectQpdfCheck(Path("content.pdf"));
    // The line fields are resource names of the detail lines, in the order they are shown. A null
    // line2 means that the state has one detail line; here only state 11 has two.
    struct Case {
        const char* name;
        std::string path;
        int32_t modState;
        const char* line1;
        const char* line2;
    } const cases[] = {
        {"an unchanged approval", Copy("openssl-kind2.pdf", "a.pdf"), 9,
         "IDS_SigValModDSAVSigNoChanges", nullptr},
        {"an approval, then the form filled", Path("filled.pdf"), 11,
         "IDS_SigValModDSAV1SigRevChanges", "IDS_SigValModDSAV2SigRevChanges"},
        {"an unchanged certification", Copy("cert-p1.pdf", "c.pdf"), 10,
         "IDS_SigValModDSAVAuthSigNoChanges", nullptr},
        {"a certification, then changes it allows", Copy("cert-p2-form.pdf", "d.pdf"), 18,
         "IDS_SigValModDSAVSigOkMod", nullptr},
        {"a certification, then changes it forbids", Copy("cert-p1-page.pdf", "e.pdf"), 6,
         "IDS_SigValModDSAVObjTamper", nullptr},
        {"an approval, then its page content changed", Path("content.pdf"), 6,
         "IDS_SigValModDSAVObjTamper", nullptr},
        {"a signed byte changed", Copy("var-byte.pdf", "f.pdf"), 5, "IDS_SigValModDSAVDocTamper",
         nullptr},
    };
    // Gives a detail line as the user sees it, with the seven-character placeholder replaced by
    // the word document. A line without the placeholder is returned as it is.
    auto Line = [](const char* id) {
        std::string t = ResourceUtf8Of(id);
        size_t at = t.find("%sDATA%");
        if (at != std::string::npos) t.replace(at, 7, "document");
        return t;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen s = Validate(c.path);
        EXPECT_EQ(s.error, "");
        EXPECT_EQ(s.modState, c.modState);
        std::string expected = Line(c.line1);
        if (c.line2) expected += " " + Line(c.line2);
        // An id that gives no text would leave almost nothing to compare below, so an empty first
        // line stops the test.
        ASSERT_FALSE(Line(c.line1).empty());
        // Searching backwards from position 0 tests for a prefix. The trailing space requires
        // something after the detail lines, where the identity line belongs, without fixing its
        // words.
        EXPECT_EQ(s.v.statusText.rfind(expected + " ", 0), 0u) << s.v.statusText;
        // A percent sign left over would mean that a placeholder was not filled in.
        EXPECT_EQ(s.v.statusText.find('%'), std::string::npos) << s.v.statusText;
    }
}

TEST_F(TelvorValidate, ASignatureDictionaryRedefinedByALaterUpdateIsRefused) {
    // The same dictionary written again after the signed revision, with another reason: the
    // signed bytes are untouched, the dictionary read is not the one signed.
    WriteFile(Path("redefine.py"),
              "import re, sys, pikepdf\n"
              "src, dst = sys.argv[1], sys.argv[2]\n"
              "data = open(src, 'rb').read()\n"
              "p = pikepdf.open(src)\n"
              "num = [f for f in p.Root.AcroForm.Fields if str(f.T) == 'Sig1'][0].V.objgen[0]\n"
              "body = list(re.finditer(rb'(?:^|\\n)%d 0 obj\\n(.*?)\\nendobj' % num, data, "
              "re.S))[-1].group(1)\n"
              "assert b'/Reason' in body\n"
              "body = re.sub(rb'/Reason \\((.*?)\\)', rb'/Reason (Forged)', body, count=1)\n"
              "size = int(re.findall(rb'/Size (\\d+)', data)[-1])\n"
              "root = re.findall(rb'/Root (\\d+ \\d+ R)', data)[-1]\n"
              "prev = int(re.findall(rb'startxref\\s+(\\d+)', data)[-1])\n"
              "out = data + b'\\n'\n"
              "at = len(out)\n"
              "out += b'%d 0 obj\\n' % num + body + b'\\nendobj\\n'\n"
              "xref = len(out)\n"
              "out += b'xref\\n%d 1\\n%010d 00000 n \\n' % (num, at)\n"
              "out += b'trailer\\n<< /Size %d /Root ' % size + root + b' /Prev %d >>\\n' % prev\n"
              "out += b'startxref\\n%d\\n%%%%EOF\\n' % xref\n"
              "open(dst, 'wb').write(out)\n");
    RunResult made =
        Shell("/usr/bin/python3 " + Quote(Path("redefine.py")) + " " +
              Quote((DataDir() / "openssl-kind2.pdf").string()) + " " + Quote(Path("forged.pdf")));
    ASSERT_EQ(made.status, 0) << made.out;
    ExpectQpdfCheck(Path("forged.pdf"));
    Seen s = Validate(Path("forged.pdf"));
    EXPECT_EQ(s.v.validity, 1);
    // Two reasons are nested here, invalid data and within it the range message. Validity is 1,
    // unknown, because the check fails before the signature can be judged.
    EXPECT_EQ(s.error,
              "The signature could not be validated.: " + ResourceUtf8Of("IDS_ErrSigInvalidData") +
                  ": " + ResourceUtf8Of("IDS_ErrSigInvalidRange"));
    // The signed file itself still validates.
    EXPECT_EQ(Validate(Copy("openssl-kind2.pdf", "doc.pdf")).error, "");
}

TEST_F(TelvorValidate, ALockWithoutItsReferenceIsAnInvalidObject) {
    // The lock is added to the field in the open document only. The file's bytes do not change,
    // which is why the digest below is still true while the object answer is false.
    Seen s = Validate(Copy("openssl-kind2.pdf", "doc.pdf"), [](CPDDoc doc) {
        CQelDoc qel(doc.GetQelDoc());
        CQelObj field = FindField(doc, "Sig1");
        CQelObj lock = qel.NewDict(2, false);
        lock.DictPut(QelAtom("Type"), qel.NewName(QelAtom("SigFieldLock"), false));
        lock.DictPut(QelAtom("Action"), qel.NewName(QelAtom("All"), false));
        field.DictPut(QelAtom("Lock"), lock);
    });
    EXPECT_EQ(s.obj, kSigValFalse);
    EXPECT_EQ(s.digest, kSigValTrue);
}

TEST_F(TelvorValidate, AFieldNeverValidatedOrWithItsStatusHiddenAnswersUnknown) {
    std::string path = Copy("openssl-kind2.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    TarvQelObj widget{};
    TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
    // Before validation the field answers 1, unknown, and has no state cabinet, yet it already
    // counts as signed: that answer does not depend on a validation having run.
    EXPECT_EQ(CSign_GetValidity(doc.Doc(), field, widget), 1);
    EXPECT_EQ(CSign_GetStateCab(doc.Doc(), field, widget), nullptr);
    EXPECT_EQ(CSign_IsSigned(doc.Doc(), field, widget, kTarvNullAtom), 1);
    TarvQelObj w2{};
    EXPECT_EQ(CSign_IsSigned(doc.Doc(), hs::FieldByName(doc.Doc(), "Sig2", &w2), w2, 0), 0);
    int32_t validity =
        CSign_ValidateField(doc.Doc(), field, widget, handler->rec.telvor->nameAtom, nullptr, 0);
    EXPECT_EQ(CSign_GetValidity(doc.Doc(), field, widget), validity);
    // Hiding masks the stored result and does not discard it. The refresh brings back the same
    // validity with no second call of CSign_ValidateField.
    CSign_HideStatus(doc.Doc(), field, widget);
    EXPECT_EQ(CSign_GetValidity(doc.Doc(), field, widget), 1);
    CSign_RefreshStatus(doc.Doc(), field, widget);
    EXPECT_EQ(CSign_GetValidity(doc.Doc(), field, widget), validity);
    // Without a handler a validation has no state to give its result.
    EXPECT_EQ(CSign_ValidateField(doc.Doc(), field, widget, kTarvNullAtom, nullptr, 0), 1);
    Close(doc);
}

std::vector<int32_t> gModes;   // the modes the properties step was asked in
std::vector<int32_t> gAnswers; // the next actions it answers, in turn

// The mode field of the request works both ways: it arrives as the action asked for and leaves as
// the next action. Once gAnswers is used up the answer is 0, which ends the loop, so a test cannot
// run on without end.
extern "C" int32_t Properties(void*, PropertiesRequest* r) {
    gModes.push_back(r->mode);
    r->mode = gAnswers.empty() ? 0 : gAnswers.front();
    if (!gAnswers.empty()) gAnswers.erase(gAnswers.begin());
    return 1;
}

TEST_F(TelvorValidate, TheFollowUpLoopRunsTheHandlersStepsUntilTheFieldsOwnView) {
    std::string path = Copy("openssl-kind2.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    TarvQelObj widget{};
    TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
    auto& host = tarv::host::Host::Get();
    // The host's counter is compared with this starting value, so calls made before this point do
    // not matter.
    uint64_t views = host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties);
    // Without the handler's step the loop ends at once; without a handler nothing runs.
    CSign_RunFollowUp(doc.Doc(), field, widget, atom_, nullptr, 1);
    EXPECT_EQ(host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties), views);
    handler->rec.showSignatureProperties = HostCallback(reinterpret_cast<TarvProc>(&Properties));
    gModes.clear();
    // Starting from action 1, the step is asked in mode 1 and answers 2, then is asked in mode 2
    // and answers 3. Action 3 opens the field's own view without asking the step again, so the
    // modes seen are 1 and 2.
    gAnswers = {2, 3};
    CSign_RunFollowUp(doc.Doc(), field, widget, atom_, nullptr, 1);
    EXPECT_EQ(gModes, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties), views + 1);
    // Action 3 goes straight to the field's own view, once.
    gModes.clear();
    CSign_RunFollowUp(doc.Doc(), field, widget, atom_, nullptr, 3);
    EXPECT_TRUE(gModes.empty());
    EXPECT_EQ(host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties), views + 2);
    // Unlike the view counts, this one is absolute: three follow-up runs have been made with the
    // handler's atom, the first of them without showing the view.
    EXPECT_EQ(host.CallCount("TarvView", TarvTelvorField::kPropertiesShown), 3u);
    Close(doc);
}

// The layer's own dialogs: each shown properties dialog answers the next of its answers.
struct RecordedDialogs : IDSSigDialogs {
    std::vector<std::string> shown; // "properties" or "certificate <bytes of the signer>"
    std::vector<int32_t> answers;
    int32_t ShowSigProperties(CDSSig&) override {
        shown.push_back("properties");
        int32_t a = answers.empty() ? 0 : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
    }
    void ShowCertificate(const HxUtil::CMemBlob& signer, TarvCab, int32_t, uint32_t, int32_t,
                         int32_t, int32_t) override {
        shown.push_back("certificate " + std::to_string(signer.Size()));
    }
};

TEST_F(TelvorValidate, WithoutTheHandlersStepTheFollowUpLoopShowsTheLayersOwnDialogs) {
    ValidatedSig1 v = ValidateSig1();
    CPDDoc doc = v.doc;
    TarvQelObj field = v.field, widget = v.widget;
    SigFieldState* state = v.state;
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->certificates.HasKey("0"));
    // The certificate under key 0 is the signer's. Its size in bytes is enough to tell that the
    // dialog was handed that certificate.
    const std::string signer =
        "certificate " + std::to_string(state->certificates.GetBinary("0").Size());
    // In the third case the properties dialog answers 2, so the certificate is shown, and the
    // properties dialog that follows answers 0 and ends the loop. That gives three entries in
    // shown from one starting action.
    struct Case {
        int32_t action;
        std::vector<int32_t> answers;
        std::vector<std::string> shown;
    } cases[] = {
        {1, {}, {"properties"}},
        // The certificate is followed by the properties dialog, whose answer goes on.
        {2, {}, {signer, "properties"}},
        {1, {2, 0}, {"properties", signer, "properties"}},
        // 3 ends at the field's own view; another value ends at once.
        {1, {3}, {"properties"}},
        {7, {}, {}},
    };
    auto& host = tarv::host::Host::Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        RecordedDialogs dialogs;
        dialogs.answers = c.answers;
        IDSSigDialogs* old = SetDSSigDialogs(&dialogs);
        uint64_t views = host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties);
        CSign_RunFollowUp(doc.Doc(), field, widget, atom_, nullptr, c.action);
        // The previous dialogs are put back before this round ends, because the recorder is a
        // local object and the layer would otherwise keep a pointer to a destroyed one.
        SetDSSigDialogs(old);
        EXPECT_EQ(dialogs.shown, c.shown);
        // The view is expected only when the last scripted answer is 3. The loop uses up the
        // answers in order, so the last one decides how it ends.
        const bool toView = !c.answers.empty() && c.answers.back() == 3;
        EXPECT_EQ(host.CallCount("TelvorHFT", TarvTelvorField::kShowFieldProperties),
                  views + (toView ? 1 : 0));
    }
    Close(doc);
}

TarvCab gPropertiesCertificates = nullptr;
std::string gPropertiesSigner;

// Stands in for the handler's step and notes what it was handed. The cabinet is borrowed, since it
// belongs to the field's state, and its contents are read during the call. A null cabinet or a
// missing key 0 leaves the signer empty. Setting mode to 0 ends the loop after one call.
extern "C" int32_t PropertiesWithCabinets(void*, PropertiesRequest* r) {
    gPropertiesCertificates = r->certificates;
    CHxCab cab = CHxCab::Borrow(r->certificates);
    gPropertiesSigner =
        r->certificates && cab.HasKey("0") ? std::to_string(cab.GetBinary("0").Size()) : "";
    r->mode = 0;
    return 1;
}

TEST_F(TelvorValidate, TheHandlersPropertiesStepIsHandedTheSignersCertificates) {
    ValidatedSig1 v = ValidateSig1();
    CPDDoc doc = v.doc;
    TarvQelObj field = v.field, widget = v.widget;
    SigFieldState* state = v.state;
    ASSERT_NE(state, nullptr);
    handler->rec.showSignatureProperties =
        HostCallback(reinterpret_cast<TarvProc>(&PropertiesWithCabinets));
    gPropertiesSigner.clear();
    CSign_RunFollowUp(doc.Doc(), field, widget, atom_, nullptr, 2);
    // The handles themselves are compared: the step must get the state's own certificate cabinet
    // and not a copy of it. The document is still open, so the state can be read here.
    EXPECT_EQ(gPropertiesCertificates, state->certificates.Cab());
    EXPECT_EQ(gPropertiesSigner, std::to_string(state->certificates.GetBinary("0").Size()));
    EXPECT_FALSE(gPropertiesSigner.empty());
    Close(doc);
}

// Each call of a status text callback adds its kind and line here, so a test can see what the
// handler was asked and how often.
std::vector<std::pair<int32_t, int32_t>> gTextAsks;

extern "C" TarvText EmptyHandlerStatusText(TarvCab, int32_t kind, int32_t line) {
    gTextAsks.emplace_back(kind, line);
    CHxText t;
    // EnsureText makes this an empty text and not a null one. Handover then releases it from the
    // local wrapper to the caller, matching the Adopt the tests use on texts they receive.
    t.EnsureText();
    TarvText out = t.Handover();
    return out;
}

extern "C" TarvText HandlerStatusText(TarvCab, int32_t kind, int32_t line) {
    gTextAsks.emplace_back(kind, line);
    CHxText t("Told by the handler", TextEncoding::Viewer8Bit);
    TarvText out = t.Handover();
    return out;
}

TEST_F(TelvorValidate, TheStatusTextIsTheHandlersWhenItHasOne) {
    std::string path = Copy("openssl-kind2.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    TarvQelObj widget{};
    TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
    // Before any state: the unknown-modification text.
    TarvText unknown = CSign_GetStatusText(doc.Doc(), field, widget, 1);
    ASSERT_NE(unknown, nullptr);
    std::string text = Utf8(CHxText::Adopt(unknown));
    EXPECT_EQ(text.rfind("It is not known whether", 0), 0u) << text;
    EXPECT_EQ(text.find('%'), std::string::npos) << text;
    CSign_ValidateField(doc.Doc(), field, widget, atom_, nullptr, 0);
    TarvText own = CSign_GetStatusText(doc.Doc(), field, widget, 1);
    ASSERT_NE(own, nullptr);
    // Kept as the reference for the handler with an empty text below, which must lead back to
    // exactly this string.
    const std::string composed = Utf8(CHxText::Adopt(own));
    EXPECT_NE(composed, "Told by the handler");
    EXPECT_FALSE(composed.empty());
    // A handler whose text is empty has none of its own: the composed text stays.
    handler->rec.getIDTexts = HostCallback(reinterpret_cast<TarvProc>(&EmptyHandlerStatusText));
    gTextAsks.clear();
    TarvText empty = CSign_GetStatusText(doc.Doc(), field, widget, 1);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Utf8(CHxText::Adopt(empty)), composed);
    EXPECT_EQ(gTextAsks.front(), std::make_pair(2, 0));
    // The callback is swapped without validating again, because the handler is asked for its text
    // at each call of CSign_GetStatusText.
    handler->rec.getIDTexts = HostCallback(reinterpret_cast<TarvProc>(&HandlerStatusText));
    gTextAsks.clear();
    TarvText told = CSign_GetStatusText(doc.Doc(), field, widget, 1);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(Utf8(CHxText::Adopt(told)), "Told by the handler");
    // A reply with text settles the matter at once: there is exactly one request, and no further
    // lines are asked for.
    EXPECT_EQ(gTextAsks, (std::vector<std::pair<int32_t, int32_t>>{{2, 0}}));
    Close(doc);
}

} // namespace

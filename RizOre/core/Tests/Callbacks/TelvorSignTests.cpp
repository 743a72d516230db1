// Signing signature fields the way the signature plug-in does, through the callbacks of the
// record the signature layer built for the test handler: begin, prepare the dictionary, the
// save with placeholders, end, free.  The files are judged by qpdf, openssl cms -verify over
// the signed ranges and pikepdf (/V, the field's /Lock and its FieldMDP reference, /Perms
// /DocMDP); refusals leave the file byte-identical with the reason the layer stored.
#include "RizOre/SigDict/CSigData.h"
#include "RizOre/Callbacks/CSignCallbacks.h"

#include "TelvorTestSupport.h"

#include "HostAccess.h"

#include "HostTestViewer.h"

#include <cstddef>

#include <optional>

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;

// Fixture for whole signings. Sign drives one from opening to closing the document, then Pike and
// ExpectCmsVerifies judge the file left on disk, so they see only what was really saved and
// nothing of the open document.
class TelvorSign : public ScriptOptionsTest {
protected:
    // Each test starts with the detached format in its script options. Where a signature comes out
    // in another format, as in one of the seed value cases below, the field's seed value has
    // overridden this entry.
    void SetUp() override {
        ScriptOptionsTest::SetUp();
        options_->PutText("subFilter",
                          CHxText("orvq.pkcs7.detached", TextEncoding::Viewer8Bit).Text());
    }
    // The hook runs on the open document after loading and before signing, so its changes are not
    // in the file on disk; a refused signing can therefore still be checked by comparing bytes.
    // The request is taken by value: a hook that alters the caller's request comes too late for
    // this signing. After closing, no save may still be open, whether the signing succeeded or was
    // refused.
    hs::FieldSignOutcome Sign(const std::string& path, hs::FieldSignRequest r = {},
                              const std::function<void(CPDDoc)>& before = {}) {
        if (r.field.empty()) r.field = "Sig1";
        r.scriptOptions = options_->Cab();
        CPDDoc doc = Open(path);
        if (before) before(doc);
        hs::FieldSignOutcome out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
        Close(doc);
        EXPECT_EQ(hs::OpenSigningSaves(), 0u);
        return out;
    }
    // pikepdf over the file with the checks (p the file, v the field's /V, f the field).
    void Pike(const std::string& path, const std::string& checks) {
        // The prologue reads f.V before any of the checks run, so a Sig1 without a value already
        // raises and python exits non-zero. Checks can thus be used only on a file in which Sig1
        // is signed, even when they look at something else, such as a missing /Lock.
        WriteFile(Path("pike.py"),
                  "import sys, pikepdf\np = pikepdf.open(sys.argv[1])\n"
                  "f = [x for x in p.Root.AcroForm.Fields if str(x.T) == 'Sig1'][0]\n"
                  "v = f.V\n" +
                      checks);
        RunResult r = Shell("/usr/bin/python3 " + Quote(Path("pike.py")) + " " + Quote(path));
        EXPECT_EQ(r.status, 0) << r.out;
    }
    // openssl cms -verify of the value over the signed ranges.
    void ExpectCmsVerifies(const std::string& path) {
        Ranges ranges = ReadRanges(path);
        // The range is two pairs of offset and length. The first must start at 0 and the second
        // must end at the end of the file, so only the gap between them is unsigned: [0 1000 9000
        // 500] fits a file of 9500 bytes and no other size. The ASSERT comes first because the
        // next checks index the four entries.
        ASSERT_EQ(ranges.range.size(), 4u);
        EXPECT_EQ(ranges.range[0], 0);
        EXPECT_EQ(ranges.range[2] + ranges.range[3], static_cast<int64_t>(ReadFile(path).size()));
        WriteFile(Path("ranges.bin"), ranges.bytes);
        WriteFile(Path("value.der"), DerElement(ranges.contentsHex));
        // With -binary openssl takes the ranges as they are, without converting line ends, which
        // would change the digest. The chain must lead to the test root, while -purpose any keeps
        // the certificate's stated purposes from deciding the result.
        RunResult v =
            Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                  " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                  Quote((DataDir() / "root.pem").string()) + " -purpose any -out /dev/null");
        EXPECT_EQ(v.status, 0) << v.out;
    }
};

TEST_F(TelvorSign, AnInvisibleApprovalThroughTheWholeSequence) {
    std::string path = Copy("form.pdf", "doc.pdf");
    const std::string original = ReadFile(path);
    hs::FieldSignOutcome out = Sign(path);
    EXPECT_EQ(out.begin, 1);
    EXPECT_EQ(out.prepare, 1);
    EXPECT_EQ(out.kind, kTarvTelvorPlaceholderKind);
    EXPECT_EQ(out.end, 1);
    EXPECT_TRUE(out.replaced) << out.errorText;
    std::string signedFile = ReadFile(path);
    // The original bytes must be an unchanged prefix of the signed file: signing appends to the
    // file and rewrites nothing in it.
    EXPECT_EQ(signedFile.compare(0, original.size(), original), 0);
    ExpectQpdfCheck(path);
    ExpectCmsVerifies(path);
    Pike(path, "assert v.Type == '/Sig' and v.SubFilter == '/orvq.pkcs7.detached'\n"
               "assert str(v.Reason) == 'Testing'\n"
               "assert '/Lock' not in f and '/Reference' not in v\n"
               "assert '/Perms' not in p.Root\n");
    // The operation was taken up for a field signing and given back when the object was freed.
    EXPECT_EQ(handler->operations.front(), CBaseSigData::kOperationSignField);
    // A negative operation number marks the release. It is the last entry because the signing
    // object is freed after everything else has been done.
    EXPECT_EQ(handler->operations.back(), -CBaseSigData::kOperationSignField);
}

// The handler's signing request carries the kind of the document: 1 for one open for
// editing, 4 for one whose flags say it is locked.
TEST_F(TelvorSign, TheSigningRequestCarriesTheDocumentKind) {
    struct Case {
        const char* name;
        uint32_t flags, kind;
    } cases[] = {{"editable", 0, 1}, {"locked", 0x2 | 0x8, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler outlives the loop pass, so without clearing, entry 0 would still be the
        // request of the first case.
        handler->auths.clear();
        Sign(Copy("form.pdf", std::string(c.name) + ".pdf"), {},
             [&](CPDDoc doc) { doc.SetFlags(doc.GetFlags() | c.flags); });
        // The outcome of the signing is not looked at here; the request alone matters. The ASSERT
        // guards the index on the next line.
        ASSERT_FALSE(handler->auths.empty());
        EXPECT_EQ(handler->auths[0].callerWord, c.kind);
    }
}

TEST_F(TelvorSign, AnApprovalWithPermissionOneLocksTheField) {
    std::string path = Copy("form.pdf", "doc.pdf");
    hs::FieldSignRequest r;
    r.permission = 1;
    hs::FieldSignOutcome out = Sign(path, r);
    ASSERT_TRUE(out.replaced) << out.errorText;
    ExpectQpdfCheck(path);
    ExpectCmsVerifies(path);
    // The lock has to appear twice: as an indirect /Lock object on the field, and as exactly one
    // FieldMDP reference in the signature value whose action agrees with it. Permission 1 is what
    // brings this about; the plain approval above has neither.
    Pike(path, "l = f.Lock\n"
               "assert l.is_indirect\n"
               "assert l.Type == '/SigFieldLock' and l.P == 1 and l.Action == '/All', repr(l)\n"
               "refs = [r for r in v.Reference if r.TransformMethod == '/FieldMDP']\n"
               "assert len(refs) == 1, repr(v.Reference)\n"
               "assert refs[0].TransformParams.Action == '/All'\n");
}

// Draws a small form named /Drawn into the signed document.
struct Drawer : ISigAppearanceBuilder {
    int calls = 0;
    // Builds the form in the signed document itself, since the result is linked from the widget's
    // /AP there. The name and the content bytes are what the test later reads back from the file.
    CQelObj BuildAppearance(CSigData& data) override {
        ++calls;
        CQelDoc qel(CPDDoc(data.document).GetQelDoc());
        CQelObj attrs = qel.NewDict(4, false);
        attrs.DictPut(QelAtom("Type"), qel.NewName(QelAtom("XObject"), false));
        attrs.DictPut(QelAtom("Subtype"), qel.NewName(QelAtom("Form"), false));
        attrs.DictPut(QelAtom("Name"), qel.NewName(QelAtom("Drawn"), false));
        CQelObj box = qel.NewArray(4, false);
        for (int32_t v : {0, 0, 100, 30})
            box.ArrayPut(box.ArrayLength(), qel.NewInteger(v, false));
        attrs.DictPut(QelAtom("BBox"), box);
        static const char content[] = "0 0 100 30 re S";
        // The size less one leaves out the closing zero of the literal: 16 bytes in the array, 15
        // in the stream. With the zero included the byte comparison in the test would fail.
        CHxStm in(content, static_cast<int32_t>(sizeof content - 1));
        CQelObj s = qel.NewStream(in, attrs, CQelObj(), 0, -1, 0);
        // The memory stream is closed only after NewStream has been given it as the source of the
        // content.
        in.Close();
        return s;
    }
};

TEST_F(TelvorSign, AVisibleSignatureGetsTheDrawnAppearanceAndNeedsOne) {
    std::string path = Copy("form.pdf", "doc.pdf");
    const std::string before = ReadFile(path);
    // One request serves both halves of the test. Field name and options are set in the first half
    // and carried over, but the caller object belongs to an open document and has to be fetched
    // anew after each Open.
    hs::FieldSignRequest r;
    // The caller object of a visible signature: here the widget itself.
    auto visible = [&](CPDDoc doc) { r.callerObject = FindField(doc, "Sig1").Value(); };
    {
        // Opened by hand rather than through Sign, because the caller object can be found only in
        // the open document, and Sign has already copied its request when its hook runs. No
        // appearance builder is set at this point, so the preparation fails and nothing is
        // written.
        CPDDoc doc = Open(path);
        visible(doc);
        r.field = "Sig1";
        r.scriptOptions = options_->Cab();
        hs::FieldSignOutcome out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
        Close(doc);
        EXPECT_EQ(out.prepare, 0);
        EXPECT_EQ(out.errorText, "The signature could not be created.: A parameter is not valid.");
        EXPECT_TRUE(ReadFile(path) == before);
    }
    Drawer drawer;
    SetSigAppearanceBuilder(&drawer);
    CPDDoc doc = Open(path);
    visible(doc);
    hs::FieldSignOutcome out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
    Close(doc);
    // The layer holds a pointer to a local object, so it is reset before the ASSERT below, which
    // leaves the test at once on failure and would otherwise keep the pointer beyond the drawer's
    // life.
    SetSigAppearanceBuilder(nullptr);
    ASSERT_TRUE(out.replaced) << out.errorText;
    EXPECT_EQ(drawer.calls, 1);
    ExpectQpdfCheck(path);
    ExpectCmsVerifies(path);
    Pike(path, "assert f.AP.N.Name == '/Drawn', repr(f.AP)\n"
               "assert f.AP.N.read_bytes() == b'0 0 100 30 re S'\n");
}

TEST_F(TelvorSign, AFieldSignedValidatesInTheSameOpenDocument) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    hs::FieldSignRequest r;
    r.field = "Sig1";
    r.scriptOptions = options_->Cab();
    ASSERT_TRUE(hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r).replaced);
    // Just signed: the state knows it so.
    TarvQelObj widget{};
    TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
    // The state is looked up once and the pointer kept: the validation further down has to update
    // this same object, going from just signed to valid, not create a second one for the field.
    SigFieldState* state = DefaultSigFieldStates().Get(doc.Doc(), CQelObj(field), CQelObj(widget),
                                                       nullptr, nullptr, false);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->sigInfo.Digest(), kSigValJustSigned);
    hs::FieldValidation v = hs::ValidateFieldWith(*handler->rec.telvor, doc.Doc(), "Sig1", false);
    EXPECT_EQ(Utf8(state->errorText), "");
    EXPECT_EQ(state->sigInfo.Digest(), kSigValTrue);
    // The signing's own save must not count as a modification made after the signature.
    EXPECT_FALSE(state->sigInfo.Mod());
    EXPECT_EQ(v.shown, v.validity);
    Close(doc);
}

TEST_F(TelvorSign, PermissionTwoOnAnApprovalWritesNoLock) {
    std::string path = Copy("form.pdf", "doc.pdf");
    hs::FieldSignRequest r;
    r.permission = 2;
    ASSERT_TRUE(Sign(path, r).replaced);
    // The counterpart of permission 1, which does write a lock. Pike reads the value first, so
    // this also shows that the field is signed.
    Pike(path, "assert '/Lock' not in f\n");
}

TEST_F(TelvorSign, CertificationsAtEachLevel) {
    for (int32_t level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        std::string path = Copy("form.pdf", "cert" + std::to_string(level) + ".pdf");
        hs::FieldSignRequest r;
        r.certify = true;
        r.permission = level;
        hs::FieldSignOutcome out = Sign(path, r);
        ASSERT_TRUE(out.replaced) << out.errorText;
        ExpectQpdfCheck(path);
        ExpectCmsVerifies(path);
        // The catalog's /Perms /DocMDP must point to the very object that is the field's value,
        // hence the comparison of object numbers and not of contents. The level asked for returns
        // as /P of the single DocMDP reference, and a certification puts no /Lock on the field.
        Pike(path, "assert p.Root.Perms.DocMDP.objgen == v.objgen\n"
                   "refs = [r for r in v.Reference if r.TransformMethod == '/DocMDP']\n"
                   "assert len(refs) == 1 and refs[0].TransformParams.P == " +
                       std::to_string(level) +
                       ", repr(v.Reference)\n"
                       "assert '/Lock' not in f\n");
    }
}

TEST_F(TelvorSign, ANonInteractiveRefusalLeavesTheFileWithItsReason) {
    std::string path = Copy("form.pdf", "doc.pdf");
    const std::string before = ReadFile(path);
    // Beginning and preparing still succeed; the failure comes when the end step asks for the
    // value. The handler's number then shows up in the stored text as "failure -3".
    handler->opt.signResult = -3; // the handler fails to make the value
    hs::FieldSignOutcome out = Sign(path);
    EXPECT_EQ(out.begin, 1);
    EXPECT_EQ(out.end, 0);
    EXPECT_FALSE(out.replaced);
    EXPECT_TRUE(ReadFile(path) == before);
    EXPECT_EQ(out.errorText, "The signature could not be created.: test handler failure -3")
        << out.errorText;
    // Only doc.pdf may remain in the test's directory. A second file with that extension would be
    // a copy that the abandoned save left behind.
    size_t files = 0;
    for (auto& e : std::filesystem::directory_iterator(tmp_))
        files += e.path().extension() == ".pdf";
    EXPECT_EQ(files, 1u);
}

// A document certified with no changes allowed takes no further signature: refused with the
// reason before the handler is asked for a signer, nothing written. At levels 2 and 3 the
// free field signs.
TEST_F(TelvorSign, ADocumentCertifiedWithoutChangesTakesNoFurtherSignature) {
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        std::string path = Copy("cert-p" + std::to_string(level) + ".pdf", "doc.pdf");
        const std::string before = ReadFile(path);
        // Cleared for each level so that the emptiness check below speaks of this signing only. At
        // level 1 it shows that the refusal came before the handler was asked.
        handler->auths.clear();
        hs::FieldSignRequest r;
        r.field = "Sig2";
        hs::FieldSignOutcome out = Sign(path, r);
        if (level != 1) {
            EXPECT_TRUE(out.replaced) << out.errorText;
            continue;
        }
        EXPECT_EQ(out.begin, 0);
        EXPECT_FALSE(out.replaced);
        EXPECT_TRUE(handler->auths.empty());
        EXPECT_TRUE(ReadFile(path) == before);
        EXPECT_EQ(out.errorText, "The signature could not be created.: No changes allowed: "
                                 "(document permissions)");
    }
}

TEST_F(TelvorSign, AFailedSigningLeavesTheOpenDocumentAsItWas) {
    // A certification with a lock on the field: /V, /Lock and /Perms /DocMDP are written by the
    // preparation, and all go again when no value comes.
    for (bool certify : {true, false}) {
        SCOPED_TRACE(certify);
        // Set inside the loop because each pass ends with the handler working again.
        handler->opt.signResult = -3;
        std::string path = Copy("form.pdf", "doc.pdf");
        CPDDoc doc = Open(path);
        hs::FieldSignRequest r;
        r.field = "Sig1";
        r.scriptOptions = options_->Cab();
        r.certify = certify;
        // The two passes leave different things to undo: the certification at level 2 writes
        // /Perms, the approval with permission 1 writes /Lock. Both also set /V.
        r.permission = certify ? 2 : 1;
        hs::FieldSignOutcome out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
        EXPECT_EQ(out.prepare, 1);
        EXPECT_EQ(out.end, 0);
        CQelObj field = FindField(doc, "Sig1");
        EXPECT_FALSE(field.DictKnown(QelAtom("V")));
        EXPECT_FALSE(field.DictKnown(QelAtom("Lock")));
        EXPECT_FALSE(CQelDoc(doc.GetQelDoc()).GetRoot().DictKnown(QelAtom("Perms")));
        // The document signs afterwards as if nothing had happened.
        handler->opt.signResult = 1;
        // The same request on the same open document, without reloading. A left-over value, lock
        // or permission entry would still be there to disturb this second attempt.
        out = hs::SignFieldWith(*handler->rec.telvor, doc.Doc(), path, r);
        EXPECT_TRUE(out.replaced) << out.errorText;
        Close(doc);
        ExpectQpdfCheck(path);
        ExpectCmsVerifies(path);
    }
}

TEST_F(TelvorSign, AHandlerThatDeclinesEndsTheSigningAtTheBeginning) {
    std::string path = Copy("form.pdf", "doc.pdf");
    const std::string before = ReadFile(path);
    handler->opt.beginResult = 0;
    // The refusal comes from the handler's begin answer, so the later steps keep their zero
    // results and no save is started.
    hs::FieldSignOutcome out = Sign(path);
    EXPECT_EQ(out.begin, 0);
    EXPECT_EQ(out.prepare, 0);
    EXPECT_FALSE(out.saved);
    EXPECT_TRUE(ReadFile(path) == before);
}

TEST_F(TelvorSign, TheEndOfSigningCallbackCountsOnlyInARecordLongEnoughToCarryIt) {
    CPDDoc doc = Open(Copy("form.pdf", "doc.pdf"));
    CSigData data(doc.Doc(), FindField(doc, "Sig1"), FindField(doc, "Sig1"));
    // A copy of the record, so that size and callback can be changed without touching the handler
    // shared with the fixture.
    TarvSecurityHandlerRec rec = handler->rec;
    data.handler = &rec;
    EXPECT_FALSE(data.HasEndSignCallback()); // no callback
    // Any callback that is set will do here, as the check looks at its presence and at the record
    // size and does not call it.
    rec.endSignSession = rec.validateSignature;
    // The size at which the member lies wholly inside the record. One byte less and the member
    // must be ignored although it is set; exactly this size, or the full record, and it counts.
    const uint32_t needed = offsetof(TarvSecurityHandlerRec, endSignSession) + sizeof(TarvCallback);
    for (uint32_t size : {needed - 1, needed, uint32_t(sizeof rec)}) {
        rec.size = size;
        EXPECT_EQ(data.HasEndSignCallback(), size >= needed) << size;
    }
    // The copied record is declared after the data object and so is destroyed before it; without
    // this line the data object would be destroyed while pointing at a dead record.
    data.handler = nullptr;
}

TEST_F(TelvorSign, BeginSignWithoutBlockOrDocumentLeavesTheOutParameter) {
    // A marker that is never dereferenced or freed. It must still be there after both refusals,
    // the missing block and the block without a document, so a caller cannot rely on the out
    // parameter being nulled.
    void* data = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(CSign_BeginSign(nullptr, &data), 0);
    TarvTelvorSignParams p{};
    p.size = sizeof p;
    EXPECT_EQ(CSign_BeginSign(&p, &data), 0);
    EXPECT_EQ(data, reinterpret_cast<void*>(0x1234));
}

TEST_F(TelvorSign, EndSignWithAnotherObjectOrKindSignsNothing) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    TarvQelObj widget{};
    TarvQelObj field = hs::FieldByName(doc.Doc(), "Sig1", &widget);
    TarvTelvorSignParams p{};
    p.size = sizeof p;
    p.document = doc.Doc();
    p.field = field;
    p.widget = widget;
    p.handlerAtom = handler->rec.telvor->nameAtom;
    p.scriptOptions = options_->Cab();
    p.permission = -1;
    void* data = nullptr;
    ASSERT_EQ(CSign_BeginSign(&p, &data), 1);
    void* object = nullptr;
    int32_t kind = 0;
    ASSERT_EQ(CSign_PrepareSigDict(doc.Doc(), data, field, widget, &object, &kind), 1);
    // First the right object with a wrong kind, then another address with the right kind: EndSign
    // has to match both against what PrepareSigDict handed out.
    EXPECT_EQ(CSign_EndSign(doc.Doc(), data, field, widget, object, 3), 0);
    int other = 0;
    EXPECT_EQ(CSign_EndSign(doc.Doc(), data, field, widget, &other, kind), 0);
    // Neither failure is the user's: both leave their reason.
    EXPECT_NE(CSign_GetErrorText(data), nullptr);
    CSign_FreeSigData(data);
    // Freeing null is allowed, so a caller may free without checking whether the begin gave it an
    // object.
    CSign_FreeSigData(nullptr);
}

} // namespace

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;

// A seed value put on Sig1 before signing: entries in PDF syntax by key.
struct Seed {
    // The defaults leave their entries out: a zero number, a null pointer or an empty list writes
    // no key at all. Only reasons tells absent from empty, since "" still writes an empty array.
    int32_t ff = 0;
    const char* v = nullptr; // "3.5" (real) or "4" (integer)
    std::vector<const char*> subFilters, digests;
    const char* reasons = nullptr; // "", or texts separated by '|'
    int32_t mdp = 0;
};

void PutSeed(CPDDoc doc, const Seed& s) {
    CQelDoc qel(doc.GetQelDoc());
    CQelObj sv = qel.NewDict(8, false);
    if (s.ff) sv.DictPut(QelAtom("Ff"), qel.NewInteger(s.ff, false));
    if (s.v) {
        std::string v = s.v;
        // A value with a point becomes a 16.16 fixed number, 3.5 times 65536 being 229376; one
        // without becomes an integer. Both forms are needed because /V may be stored either way.
        sv.DictPut(QelAtom("V"),
                   v.find('.') != std::string::npos
                       ? qel.NewFixed(static_cast<int32_t>(std::stod(v) * 65536), false)
                       : qel.NewInteger(std::stoi(v), false));
    }
    auto names = [&](const std::vector<const char*>& list) {
        CQelObj a = qel.NewArray(4, false);
        for (size_t i = 0; i < list.size(); ++i)
            a.ArrayPut(static_cast<int32_t>(i), qel.NewName(QelAtom(list[i]), false));
        return a;
    };
    if (!s.subFilters.empty()) sv.DictPut(QelAtom("SubFilter"), names(s.subFilters));
    if (!s.digests.empty()) sv.DictPut(QelAtom("DigestMethod"), names(s.digests));
    if (s.reasons) {
        CQelObj a = qel.NewArray(4, false);
        std::string all = s.reasons;
        int32_t i = 0;
        // For "Approved|Testing" the bar is found at 8, giving "Approved", and the search goes on
        // at 9, finds no further bar, takes the rest and stops. An empty text skips the loop and
        // leaves the array empty; a closing bar would add an empty last entry.
        for (size_t at = 0; !all.empty() && at <= all.size();) {
            size_t bar = all.find('|', at);
            std::string one =
                all.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
            a.ArrayPut(i++,
                       qel.NewString(one.data(), static_cast<int32_t>(one.size()), false, false));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        sv.DictPut(QelAtom("Reasons"), a);
    }
    if (s.mdp) {
        CQelObj m = qel.NewDict(1, false);
        m.DictPut(QelAtom("P"), qel.NewInteger(s.mdp, false));
        sv.DictPut(QelAtom("MDP"), m);
    }
    // Goes into the open document only. The file on disk stays as it was until a signing saves it,
    // which lets refused cases compare it byte for byte.
    FindField(doc, "Sig1").DictPut(QelAtom("SV"), sv);
}

TEST_F(TelvorSign, SeedValuesRefuseOrShapeTheSigning) {
    const std::string created = "The signature could not be created.: ";
    const std::string unsupported = "This feature is not supported.(Test.Tarv : ";
    const std::string mismatch = "The signature field requires a different value ";
    // The error is a short form of the expected text: null means signed, "x" checks only the
    // beginning of the unsupported message, "reason" and "mdp" stand for the mismatch texts,
    // anything else is appended to the common prefix. In the seeds, /Ff bit 4 goes with V, 2 with
    // SubFilter, 8 with Reasons and 0x40 with DigestMethod; without its bit an entry that cannot
    // be met does not stop the signing. The MDP case is refused without any bit.
    struct Case {
        const char* name;
        Seed seed;
        const char* error; // null: signed
        const char* subFilter = "orvq.pkcs7.detached";
        bool certify = false;
        int32_t permission = -1;
        const char* reason = "Testing";
        bool sha256 = true;
    } const cases[] = {
        {"real V above 3 required",
         {4, "3.5"},
         "The signature field requires a newer version of "
         "the signature handler.(3.500000)"},
        {"integer V above 3 required",
         {4, "4"},
         "The signature field requires a newer version of "
         "the signature handler.(4.000000)"},
        {"integer V 2 required", {4, "2"}, nullptr},
        {"real V not required", {0, "3.5"}, nullptr},
        {"PKCS#7 SHA-1 format", {0, nullptr, {"orvq.pkcs7.sha1"}}, nullptr, "orvq.pkcs7.sha1"},
        {"a format nobody signs, required", {2, nullptr, {"Unknown.Format"}}, "x"},
        {"a format nobody signs, not required", {0, nullptr, {"Unknown.Format"}}, nullptr},
        {"SHA256 refused by the handler, required",
         {0x40, nullptr, {}, {"SHA256"}},
         "x",
         "orvq.pkcs7.detached",
         false,
         -1,
         "Testing",
         false},
        {"MD5 without asking", {0x40, nullptr, {}, {"MD5"}}, nullptr},
        {"a reason of the list", {8, nullptr, {}, {}, "Approved|Testing"}, nullptr},
        {"a reason not listed", {8, nullptr, {}, {}, "Approved|Reviewed"}, "reason"},
        {"an empty list and a reason", {8, nullptr, {}, {}, ""}, "reason"},
        {"an empty list and no reason",
         {8, nullptr, {}, {}, ""},
         nullptr,
         "orvq.pkcs7.detached",
         false,
         -1,
         ""},
        {"reasons not bound", {0, nullptr, {}, {}, "Approved"}, nullptr},
        {"MDP other than asked", {0, nullptr, {}, {}, nullptr, 2}, "mdp"},
        {"MDP as asked", {0, nullptr, {}, {}, nullptr, 2}, nullptr, "orvq.pkcs7.detached", true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Handler and options are shared by all cases, so both are set on each pass rather than
        // only where a case differs from the default.
        handler->opt.sha256 = c.sha256;
        options_->PutText("reason", CHxText(c.reason, TextEncoding::Viewer8Bit).Text());
        std::string path = Copy("form.pdf", "doc.pdf");
        const std::string before = ReadFile(path);
        hs::FieldSignRequest r;
        r.certify = c.certify;
        r.permission = c.permission;
        hs::FieldSignOutcome out = Sign(path, r, [&](CPDDoc doc) { PutSeed(doc, c.seed); });
        if (!c.error) {
            EXPECT_TRUE(out.replaced) << out.errorText;
            // A seed format that can be signed replaces the one from the options; one that cannot,
            // and is not required, leaves the options' format in place.
            Pike(path, std::string("assert v.SubFilter == '/") + c.subFilter + "', v.SubFilter\n");
            continue;
        }
        EXPECT_EQ(out.begin, 0);
        EXPECT_FALSE(out.replaced);
        EXPECT_TRUE(ReadFile(path) == before);
        std::string e = c.error;
        // For "x" the text built here stays empty and is not compared; the branch below tests the
        // prefix instead, because the names at the end vary by case.
        std::string expected = e == "x"        ? ""
                               : e == "reason" ? created + mismatch + "(reason)."
                               : e == "mdp"    ? created + mismatch + "(document permissions)."
                                               : created + e;
        if (e == "x")
            EXPECT_EQ(out.errorText.rfind(created + unsupported, 0), 0u) << out.errorText;
        else
            EXPECT_EQ(out.errorText, expected);
    }
}

// What the handler is handed when it takes up the signing of a field: the seed-value cabinet.
std::string gSeedSubject;
// The starting value -1 and the same default in the callback tell flags that never arrived from
// flags that are 0.
int32_t gSeedFlags = -1, gCertFlags = -1, gOperation = 0;
bool gRevInfo = false;
std::string gTsUrl;

// Stands in for the handler's credential step and copies what the cabinet holds into the globals,
// since the cabinet is borrowed for the duration of the call.
extern "C" int32_t SeedSeeingBegin(void*, void*, int32_t operation, uintptr_t, uintptr_t cab,
                                   uint16_t) {
    gOperation = operation;
    CHxCab seed = CHxCab::Borrow(reinterpret_cast<TarvCab>(cab));
    gSeedFlags = seed.GetInt("flags", -1);
    gRevInfo = seed.GetBool("shouldAddRevInfo", false);
    CHxCab spec = seed.GetCab("certspec");
    gCertFlags = spec.GetInt("flags", -1);
    HxUtil::CMemBlob subject = spec.GetCab("subject").GetBinary("0");
    // Assigned with its length, because a DER certificate may contain zero bytes at which a plain
    // C string would end.
    gSeedSubject.assign(reinterpret_cast<const char*>(subject.Data()), subject.Size());
    gTsUrl = Utf8(CHxText(seed.GetCab("timeStampspec").GetTextRef("url")));
    return 0; // declines: nothing more is done
}

TEST_F(TelvorSign, TheHandlerTakesUpTheSigningUnderTheFieldsSeedValues) {
    handler->rec.selectCredential = HostCallback(reinterpret_cast<TarvProc>(&SeedSeeingBegin));
    hs::FieldSignOutcome out = Sign(Copy("form.pdf", "doc.pdf"), {}, [&](CPDDoc doc) {
        CQelDoc qel(doc.GetQelDoc());
        CQelObj cert = qel.NewDict(4, false);
        CQelObj subjects = qel.NewArray(1, false);
        subjects.ArrayPut(0, qel.NewString(handler->signerDer.data(),
                                           static_cast<int32_t>(handler->signerDer.size()), false,
                                           true));
        cert.DictPut(QelAtom("Subject"), subjects);
        // The certificate's flags and those of the seed value itself, 1 and 0x20, differ on
        // purpose of the check: the same number in both would hide a mix-up of the two levels.
        cert.DictPut(QelAtom("Ff"), qel.NewInteger(1, false));
        CQelObj ts = qel.NewDict(2, false);
        ts.DictPut(QelAtom("Type"), qel.NewName(QelAtom("SVTimeStamp"), false));
        ts.DictPut(QelAtom("URL"), qel.NewString("http://ts.example/", false, false));
        CQelObj sv = qel.NewDict(4, false);
        sv.DictPut(QelAtom("Cert"), cert);
        sv.DictPut(QelAtom("TimeStamp"), ts);
        sv.DictPut(QelAtom("AddRevInfo"), qel.NewBoolean(true, false));
        sv.DictPut(QelAtom("Ff"), qel.NewInteger(0x20, false));
        FindField(doc, "Sig1").DictPut(QelAtom("SV"), sv);
    });
    // The answer 0 of the callback ends the signing here, so the globals hold what this one call
    // saw.
    EXPECT_EQ(out.begin, 0);
    EXPECT_EQ(gOperation, CBaseSigData::kOperationSignField);
    EXPECT_TRUE(gSeedSubject == handler->signerDer);
    EXPECT_EQ(gCertFlags, 1);
    EXPECT_EQ(gSeedFlags, 0x20);
    EXPECT_TRUE(gRevInfo);
    EXPECT_EQ(gTsUrl, "http://ts.example/");
}

TEST_F(TelvorSign, RefusedFormatsAndDigestsAreListedEachFollowedByABlank) {
    // With SHA-256 switched off in the handler, neither digest of the second seed can be used, and
    // both names are listed. In the first seed bit 0x40 is set too, but with no digest list it
    // adds nothing to the message.
    handler->opt.sha256 = false;
    Seed s{0x42, nullptr, {"Unknown.Format"}, {}};
    hs::FieldSignOutcome out =
        Sign(Copy("form.pdf", "doc.pdf"), {}, [&](CPDDoc doc) { PutSeed(doc, s); });
    EXPECT_EQ(out.errorText, "The signature could not be created.: This feature is not "
                             "supported.(Test.Tarv : Unknown.Format )");
    Seed d{0x40, nullptr, {}, {"SHA256", "SHA512x"}};
    out = Sign(Copy("form.pdf", "doc.pdf"), {}, [&](CPDDoc doc) { PutSeed(doc, d); });
    EXPECT_EQ(out.errorText, "The signature could not be created.: This feature is not "
                             "supported.(Test.Tarv : SHA256 SHA512x )");
}

} // namespace

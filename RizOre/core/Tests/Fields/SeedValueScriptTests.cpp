// The seed value to and from script objects (Duktape objects made here): an import read back
// by pikepdf (/SV /Cert /Type /SVCert, key-usage patterns, the time-stamp and revocation
// entries, PDF 1.7), an export that replaces the raw entries, and an import with one bad
// certificate that leaves /SV byte-identical.
#include "RizOre/Fields/CSigField.h"
#include "RizOre/Callbacks/CSignCallbacks.h"

#include "SigTestSupport.h"

#include "CHxPathName.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "RizOre/SigDict/SigErrors.h"

#include "DukScriptValue.h"
#include "HostTestViewer.h"

#include <TarvTelvorHFT.h>

namespace {

using namespace sigtest;
namespace hs = tarv::host::sig;

// Imports seed values from script objects into a signature field and checks what ends up in /SV.
// Each test has its own Duktape heap in the global duktest::Heap(), which the field code reaches
// through the accessor installed in SetUp. One test goes through the CSign callbacks, exports the
// value again and has both the export and the saved document checked by Python scripts. The other
// calls CSigField directly and compares the serialized /SV around each failing import.
std::string UpperHex(const std::string& bytes) {
    std::string h = Hex(bytes);
    for (char& c : h)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return h;
}

extern "C" TarvBool32 KeepAll(TarvQelObj, int32_t, void*) {
    return 1;
}

class SeedValueScript : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        // The heap comes first because script objects are made in it and the accessor reads them
        // from it.
        duktest::Heap() = duk_create_heap_default();
        SetScriptValueAccess(&duktest::Access);
        path_ = Copy("form.pdf", "doc.pdf");
        doc_ = Open(path_);
        field_ = hs::FieldByName(doc_.Doc(), "Sig1", &widget_);
    }
    void TearDown() override {
        // The accessor is removed before the heap is destroyed, so that nothing can reach script
        // values whose heap is gone.
        SetScriptValueAccess(nullptr);
        duk_destroy_heap(duktest::Heap());
        duktest::Heap() = nullptr;
        SigTest::TearDown();
    }
    // The /SV of the field in PDF syntax, as the signature plug-in's serializer writes it.
    std::string SerializedSV() {
        CQelObj sv = CQelObj(field_).DictGet(QelAtom("SV"));
        // The host calls KeepAll through this wrapper, which has to live until the serializer
        // returns and is destroyed right after.
        TarvCallback keep = HostCallback(reinterpret_cast<TarvProc>(&KeepAll));
        CQelObj s(HX_HOST_CALL(
            "test", HostEntry<TarvTelvorPriv::SerializeProc>(
                        gTelvorPrivHFT, TarvTelvorPriv::kSerialize)(sv.Value(), keep, nullptr)));
        HostDestroyCallback(keep);
        return s.GetBytes().Size() ? std::string(reinterpret_cast<const char*>(s.GetBytes().Data()),
                                                 s.GetBytes().Size())
                                   : "";
    }
    // The subjects are spliced in as script text, so a test can pass several, or broken ones. Each
    // keyUsage number holds nine two-bit pairs, lowest first, where 0 gives '0', 1 gives '1', and
    // 2 and 3 give 'X'. 6 is binary 01 10, so its pairs are 2, 1, 0, ... and it reads X10000000;
    // 0x3FFFF sets all 18 bits and reads XXXXXXXXX.
    std::string Args(const std::string& subjects) {
        return "[{certspec: {subject: [" + subjects + "], issuer: [{binary: '" +
               UpperHex(handler->rootDer) +
               "'}], url: 'http://ca.example/', urlType: 'HTTP', oid: ['1.2.3.4'], "
               "subjectDN: [{CN: 'Signer', O: 'Qvkline'}], keyUsage: [6, 0x3FFFF], flags: 3}, "
               "timeStampspec: {url: 'http://ts.example/', flags: 1}, shouldAddRevInfo: true}]";
    }
    std::string path_;
    CPDDoc doc_;
    TarvQelObj field_{}, widget_{};
};

TEST_F(SeedValueScript, AnImportReadsBackInPikepdfAndExportsAgain) {
    void* args = duktest::Make("args", Args("{binary: '" + UpperHex(handler->signerDer) + "'}"));
    ASSERT_NE(args, nullptr);
    // The import takes its values from args; this object stays empty, yet it must be there, as the
    // call with a null in its place shows.
    void* unused = duktest::Make("unused", "({})");
    EXPECT_EQ(CSign_ImportSeedValue(doc_.Doc(), field_, widget_, unused, args), 1);
    // A missing document or script object is answered with 0 and no exception.
    EXPECT_EQ(CSign_ImportSeedValue(nullptr, field_, widget_, unused, args), 0);
    EXPECT_EQ(CSign_ImportSeedValue(doc_.Doc(), field_, widget_, nullptr, args), 0);

    // Exported onto an object holding the raw entries.
    void* object = duktest::Make("object", "{Cert: 1, TimeStamp: 2, AddRevInfo: 3, Other: 4}");
    EXPECT_EQ(CSign_ExportSeedValue(doc_.Doc(), field_, widget_, object, nullptr), 1);
    WriteFile(Path("export.json"), duktest::Json(object));
    WriteFile(Path("signer.der"), handler->signerDer);
    WriteFile(Path("export.py"),
              "import sys, json\n"
              "o = json.load(open(sys.argv[1]))\n"
              "assert 'Cert' not in o and 'TimeStamp' not in o and 'AddRevInfo' not in o, o\n"
              "assert o['Other'] == 4\n"
              "c = o['certspec']\n"
              "assert bytes.fromhex(c['subject'][0]['binary']) == open(sys.argv[2], 'rb').read()\n"
              "assert c['subject'][0]['binary'] == c['subject'][0]['binary'].upper()\n"
              "assert c['keyUsage'] == ['X10000000', 'XXXXXXXXX'], c['keyUsage']\n"
              "assert c['url'] == 'http://ca.example/' and c['urlType'] == 'HTTP'\n"
              "assert c['oid'] == ['1.2.3.4'] and c['flags'] == 3\n"
              "assert c['subjectDN'][0]['CN'] == 'Signer', c['subjectDN']\n"
              "assert o['timeStampspec'] == {'url': 'http://ts.example/', 'flags': 1}, o\n"
              "assert o['shouldAddRevInfo'] is True\n");
    RunResult e = Shell("/usr/bin/python3 " + Quote(Path("export.py")) + " " +
                        Quote(Path("export.json")) + " " + Quote(Path("signer.der")));
    EXPECT_EQ(e.status, 0) << e.out;

    std::string out = Path("out.pdf");
    // The import changes only the open document, so it is saved in full to a new file before
    // pikepdf reads it.
    doc_.Save(CHxPathName(out.c_str(), true), kTarvPDSaveFull);
    ExpectQpdfCheck(out);
    // The stored names differ from the script's: flags 3 in certspec becomes /Ff 3, url becomes
    // /URL, and shouldAddRevInfo becomes /AddRevInfo.
    WriteFile(
        Path("sv.py"),
        "import sys, pikepdf\n"
        "p = pikepdf.open(sys.argv[1])\n"
        "f = [x for x in p.Root.AcroForm.Fields if str(x.T) == 'Sig1'][0]\n"
        "c = f.SV.Cert\n"
        "assert c.Type == '/SVCert'\n"
        "assert bytes(c.Subject[0]) == open(sys.argv[2], 'rb').read()\n"
        "assert [str(k) for k in c.KeyUsage] == ['X10000000', 'XXXXXXXXX']\n"
        "assert c.URLType == '/HTTP' and str(c.URL) == 'http://ca.example/'\n"
        "assert str(c.SubjectDN[0].CN) == 'Signer' and str(c.SubjectDN[0].O) == 'Qvkline'\n"
        "assert [str(x) for x in c.OID] == ['1.2.3.4'] and c.Ff == 3\n"
        "t = f.SV.TimeStamp\n"
        "assert t.Type == '/SVTimeStamp' and str(t.URL) == 'http://ts.example/' and t.Ff == 1\n"
        "assert bool(f.SV.AddRevInfo) is True\n"
        "assert p.Root.Version == '/1.7', p.Root.get('/Version')\n");
    RunResult r = Shell("/usr/bin/python3 " + Quote(Path("sv.py")) + " " + Quote(out) + " " +
                        Quote(Path("signer.der")));
    EXPECT_EQ(r.status, 0) << r.out;
}

TEST_F(SeedValueScript, AnImportWithOneBadCertificateLeavesTheSeedValueAsItWas) {
    CQelDoc qel(doc_.GetQelDoc());
    CQelObj sv = qel.NewDict(4, false);
    CQelObj cert = qel.NewDict(2, false);
    // An old value that differs from the one in Args, so that even a partly written import would
    // change the serialized text.
    cert.DictPut(QelAtom("URL"), qel.NewString("http://old.example/", false, false));
    sv.DictPut(QelAtom("Cert"), cert);
    sv.DictPut(QelAtom("Ff"), qel.NewInteger(1, false));
    CQelObj(field_).DictPut(QelAtom("SV"), sv);
    const std::string before = SerializedSV();
    // An empty text would make the comparisons below pass without showing anything.
    ASSERT_FALSE(before.empty());
    const std::string good = "{binary: '" + UpperHex(handler->signerDer) + "'}";
    // Two hex digits make one byte, so substr(2) takes the first byte off the element.
    const std::string bad[] = {
        "{binary: '3003020101'}",                             // one DER element, no certificate
        "{binary: '" + UpperHex(handler->signerDer) + "00'}", // a byte beyond the element
        "{binary: '" + UpperHex(handler->signerDer).substr(2) + "'}", // cut short
        "{binary: 'not hex'}",
        "{other: 1}",
    };
    for (const std::string& b : bad) {
        SCOPED_TRACE(b);
        // The good certificate comes first, so the import fails only after one subject has been
        // accepted; nothing of it may reach /SV.
        void* args = duktest::Make("args", Args(good + ", " + b));
        ASSERT_NE(args, nullptr);
        // A new field object for each case, so that nothing a failed import left in it carries
        // over to the next.
        CSigField f;
        f.document = doc_.Doc();
        f.Attach(CQelObj(field_), CQelObj(widget_));
        try {
            f.ImportSeedValue(duktest::DukValue(args));
            ADD_FAILURE() << "imported";
        } catch (const general_error& e) {
            // The error names the certificate parsing as its context, carries the document it
            // happened in and keeps the underlying error as its cause.
            EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrCtx_CertParsing"));
            EXPECT_EQ(e.Document().pdDoc, doc_.Doc());
            EXPECT_NE(e.Cause(), nullptr);
        }
        // Compared with the text taken before the loop, so a change made in an earlier round would
        // show up here as well.
        EXPECT_EQ(SerializedSV(), before);
    }
}

} // namespace

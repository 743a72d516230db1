// The document security store: what a validation recorded (a certificate, CRLs and an OCSP
// response made by openssl) is written at the next save into /DSS and /VRI, as pikepdf, qpdf
// and openssl read them; once, with stored CRLs referenced and not copied; read back when the
// document is opened again; removed on request; and a certification at level 1 stays valid.
#include "SigTestSupport.h"

#include "RizOre/DSS/CDSS.h"
#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"
#include "RizOre/Callbacks/SigLayerCallbacks.h"

#include "CHxPathName.h"
#include "HostAccess.h"
#include "HostTestCore.h"
#include "HostTestUser.h"

#include <HxPKI/Library.h>
#include <HxPKI/Providers/TSPSigProp.h>
#include <HxPKI/SigVerInfo.h>
#include <HxPKI/URL.h>

#include <Jq_PrefsImpl.h>
#include <TsaTestSupport.h>

#include <sstream>

namespace {

using namespace sigtest;
using HxPKI::CSigVerInfo;
namespace ui = tarv::host::ui;

// The length travels with the pointer, so zero bytes inside DER survive; it is narrowed to 32
// bits, which limits the input to less than 4 GiB.
HxUtil::CMemBlob Blob(const std::string& s) {
    return HxUtil::CMemBlob(s.data(), static_cast<uint32_t>(s.size()));
}
// Built from pointer and length and not as a C string, so a DER value with zero bytes in it is
// compared whole.
std::string Str(const HxUtil::IConstMem& m) {
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}

// What pikepdf finds of the store, one fact a line; the streams are written into folder.
const char* const kReadStore = R"PY(
import sys, hashlib, pikepdf
from asn1crypto import crl as acrl, core, ocsp as aocsp
p = pikepdf.open(sys.argv[1])
out = sys.argv[2]
if '/DSS' not in p.Root:
    print('no DSS'); sys.exit(0)
d = p.Root.DSS
def flate(s):
    f = s.get('/Filter')
    return f == pikepdf.Name.FlateDecode or (isinstance(f, pikepdf.Array) and list(f) == [pikepdf.Name.FlateDecode])
for key, name in (('/Certs', 'cert'), ('/CRLs', 'crl'), ('/OCSPs', 'ocsp')):
    if key not in d:
        print(key, 0); continue
    arr = d[key]
    print(key, len(arr), 'indirect' if arr.is_indirect else 'direct',
          'flate' if all(flate(s) for s in arr) else 'not flate')
    for i, s in enumerate(arr):
        open('%s/%s%d.der' % (out, name, i), 'wb').write(s.read_bytes())
keys = {}
for f in p.Root.AcroForm.Fields:
    if '/V' in f and isinstance(f.V, pikepdf.Dictionary):
        keys[hashlib.sha1(bytes(f.V.Contents)).hexdigest().upper()] = str(f.T)
for s in d.get('/CRLs', []):
    sig = acrl.CertificateList.load(s.read_bytes())['signature'].native
    keys[hashlib.sha1(core.OctetString(sig).dump()).hexdigest().upper()] = 'crl'
if '/VRI' not in d:
    print('no VRI'); sys.exit(0)
def index(arr, obj):
    for i, s in enumerate(arr):
        if s.objgen == obj.objgen: return str(i)
    return 'copy'
for k in sorted(d.VRI.keys()):
    e = d.VRI[k]
    parts = [keys.get(k[1:], 'unknown key ' + k)]
    for key, dss in (('/CRL', '/CRLs'), ('/OCSP', '/OCSPs')):
        if key in e:
            parts.append(key[1:] + '=' + ','.join(index(d[dss], s) for s in e[key]))
    if '/TU' in e: parts.append('TU=' + str(e.TU))
    if '/TS' in e: parts.append('TS')
    print(' '.join(parts))
print('version', p.Root.get('/Version', 'none'), '/Extensions' in p.Root)
)PY";

// Fixture holding the evidence and the steps the tests share. The order of calls matters: Validate
// binds a signed field's dictionary, Record files evidence under its signature value,
// RecordValidationData on the dictionary queues it, and only a Save after that brings it into the
// file, where ReadStore looks. Each test works on its own copy of form.pdf.
class DocSecurityStore : public SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        // A failed assertion here ends SetUp; googletest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(CRizOreGlobal::Create());
        ASSERT_TRUE(SigLayerRegisterNotifications());
        // Set outright, although the one test that turns it on also resets it: a fatal assertion
        // in that test returns before its own reset.
        GetRizOreGlobal()->PutBool("QvkHandler:IgnoreDocValidationInfo", false);
        cert = ReadFile(DataDir() / "evidence-leaf.der");
        crl = ReadFile(DataDir() / "evidence-crl.der");
        crl2 = ReadFile(DataDir() / "evidence-crl2.der");
        ocsp = ReadFile(DataDir() / "evidence-ocsp.der");
        WriteFile(Path("store.py"), kReadStore);
    }
    void TearDown() override {
        // The base goes first, so the global object still exists while the base takes its part
        // down.
        SigTest::TearDown();
        CRizOreGlobal::Destroy();
    }

    // The result is dereferenced unchecked, relying on the true argument to yield a record where
    // the document has none yet. The store belongs to that record, which goes when the document is
    // closed, so the reference must be fetched again after a reopen.
    CDSS& StoreOf(CPDDoc doc) {
        return *GetRizOreGlobal()->GetAppearances()->FindDocRecord(doc.Doc(), true)->GetDSS();
    }
    // Validates the field and records evidence for its signature as the engine's document
    // session does; the dictionary keeps the signature value.
    void Validate(CPDDoc doc, CSigDict& sd, const char* field, int32_t sigType = 1) {
        // Bind takes the field's V entry, so the field has to be signed already. The type is set
        // before Load and Validate run; SignAndRecord passes 2 for a certification and 1 for an
        // ordinary signature.
        Bind(sd, doc, Field(doc, field).DictGet(QelAtom("V")));
        sd.sigType = sigType;
        sd.Load();
        sd.Validate(&handler->rec, handler->rec.engine);
    }
    // Files evidence for the signature in the store as a validation does; only recording the
    // signature makes it a record of the next save.
    void Record(CDSS& dss, const HxUtil::IConstMem& signature, const std::vector<std::string>& crls,
                const std::vector<std::string>& ocsps, const char* time = "20261227120000Z") {
        HxPKI::CDocVerInfo& store = dss.Store();
        CSigVerInfo info(&store);
        // The order of the list is kept down to the file: {crl2, crl}, with crl already stored as
        // number 0, is later read as CRL=1,0.
        for (const std::string& c : crls)
            info.addCRL(Blob(c));
        for (const std::string& o : ocsps)
            info.addOCSPResponse(Blob(o));
        // A null time leaves the record without one, and its entry in the file then has no TU.
        if (time) info.setVerificationTime(HxPKI::CSigVerInfoVerificationTime(Blob(time)));
        // The certificate goes to the store itself and not into info, so it shows up in the Certs
        // array and not through the record.
        store.internCertificate(HxPKI::CDocVerInfoRawCert(Blob(cert)));
        // The record is filed under whatever bytes are given. They need not be a signature value:
        // later tests pass the key bytes of a CRL and a whole token.
        store.putInformation(signature, &info);
    }
    // With flags 0 the save appends to the file, which the first test proves by finding the old
    // bytes unchanged at its front. Signatures already in the file depend on that.
    void Save(CPDDoc doc, const std::string& path) {
        doc.Save(CHxPathName(path.c_str(), false), 0);
    }
    // Looks at the file on disk, so a Save has to come first. The script also leaves cert0.der,
    // crl0.der and so on in the temporary directory; a later call overwrites the same numbers but
    // does not delete files left by a larger store. A script that fails is reported, and its
    // output is still returned.
    std::string ReadStore(const std::string& path) {
        RunResult r = Shell("/usr/bin/python3 " + Quote(Path("store.py")) + " " + Quote(path) +
                            " " + Quote(tmp_.string()));
        EXPECT_EQ(r.status, 0) << r.out;
        return r.out;
    }

    // Signs Sig1 of the form copied to path, validates it, records a CRL and a response for it
    // and has them recorded for the next save; the document stays open.
    CPDDoc SignAndRecord(const std::string& path, CSigDict& sd, int32_t certify = 0) {
        CPDDoc doc = Open(path);
        SignOptions o;
        o.certify = certify;
        SignDocumentField(doc, path, *handler, o);
        Validate(doc, sd, "Sig1", certify ? 2 : 1);
        // Validate must have run by now, because it is what puts the signature value into sd that
        // serves as the key here.
        Record(StoreOf(doc), sd.value, {crl}, {ocsp});
        EXPECT_EQ(sd.RecordValidationData(), 1u);
        return doc;
    }
    // The same, then saved.
    CPDDoc SignRecordAndSave(const std::string& path, CSigDict& sd, int32_t certify = 0) {
        CPDDoc doc = SignAndRecord(path, sd, certify);
        Save(doc, path);
        return doc;
    }

    // Raw DER bytes, read afresh for each test. The two CRLs differ, so a test can tell a
    // referenced stream from a newly added one.
    std::string cert, crl, crl2, ocsp;
};

// Follows one signature from validation to the file, then saves twice to show that the queue is
// emptied by the first save.
TEST_F(DocSecurityStore, RecordedEvidenceIsWrittenInTheNextSaveOnlyOnce) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    SignDocumentField(doc, path, *handler, SignOptions{});
    CSigDict sd;
    Validate(doc, sd, "Sig1");
    CDSS& dss = StoreOf(doc);
    EXPECT_EQ(sd.RecordValidationData(), 0u) << "nothing recorded yet for the signature";
    // Merely making the store for a document that has none does not mark it as changed.
    EXPECT_FALSE(dss.IsModified());
    Record(dss, sd.value, {crl}, {ocsp});
    EXPECT_EQ(sd.RecordValidationData(), 1u);
    EXPECT_TRUE(dss.IsModified());

    // Taken after signing and before the save, so that the comparison below isolates what this one
    // save appended.
    std::string before = ReadFile(path);
    Save(doc, path);
    std::string after = ReadFile(path);
    ASSERT_GT(after.size(), before.size());
    // Equality over the first before.size() bytes means that nothing signed was rewritten.
    EXPECT_EQ(after.compare(0, before.size(), before), 0);
    EXPECT_EQ(before.find("/VRI"), std::string::npos);
    EXPECT_NE(after.find("/VRI", before.size()), std::string::npos) << "in that save's revision";
    ExpectQpdfCheck(path);
    // The numbers after CRL= and OCSP= are positions in the store's arrays, found by object
    // number; a stream that was duplicated for the record would print as "copy". TU is the
    // recorded time with "D:" in front. The last line says that neither the version nor an
    // Extensions entry was touched by the store.
    EXPECT_EQ(ReadStore(path), "/Certs 1 indirect flate\n"
                               "/CRLs 1 indirect flate\n"
                               "/OCSPs 1 indirect flate\n"
                               "Sig1 CRL=0 OCSP=0 TU=D:20261227120000Z\n"
                               "version /1.7 False\n");
    // Each stream is the recorded DER, which openssl reads.
    EXPECT_EQ(ReadFile(Path("cert0.der")), cert);
    EXPECT_EQ(ReadFile(Path("crl0.der")), crl);
    EXPECT_EQ(ReadFile(Path("ocsp0.der")), ocsp);
    // The expected text follows the way the installed openssl prints names, including the spaces
    // around the equals signs.
    EXPECT_EQ(Shell("openssl x509 -inform DER -noout -subject -in " + Quote(Path("cert0.der"))).out,
              "subject=O = Qvkline Test, CN = Evidence Leaf\n");
    RunResult c = Shell("openssl crl -inform DER -noout -issuer -in " + Quote(Path("crl0.der")));
    EXPECT_EQ(c.out, "issuer=O = Qvkline Test, CN = Qvkline Evidence CA\n");
    // With -noverify openssl only decodes the response and does not judge its signer, which is
    // enough to show that the bytes arrived intact.
    RunResult o = Shell("openssl ocsp -noverify -resp_text -respin " + Quote(Path("ocsp0.der")));
    EXPECT_EQ(o.status, 0) << o.out;
    EXPECT_NE(o.out.find("Cert Status: revoked"), std::string::npos) << o.out;

    // A second save adds no stream and no record.
    Save(doc, path);
    std::string again = ReadFile(path);
    // The searches below start at after.size(), so they see only what the second save appended.
    // The word "stream" also matches "endstream" and any cross-reference stream, so none of these
    // may appear there.
    EXPECT_EQ(again.compare(0, after.size(), after), 0);
    EXPECT_EQ(again.find("stream", after.size()), std::string::npos);
    EXPECT_EQ(again.find("/VRI", after.size()), std::string::npos);
    ExpectQpdfCheck(path);
}

// Two sessions on one file: the first stores a CRL for Sig1, the second adds Sig2, whose evidence
// overlaps with it.
TEST_F(DocSecurityStore, AStoredCRLIsReferencedAndRecordsOfEvidenceAreKeptToo) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    SignDocumentField(doc, path, *handler, SignOptions{});
    CSigDict first;
    Validate(doc, first, "Sig1");
    // No response and no time, so that Sig1's line in the report is the bare "Sig1 CRL=0".
    Record(StoreOf(doc), first.value, {crl}, {}, nullptr);
    ASSERT_EQ(first.RecordValidationData(), 1u);
    Save(doc, path);
    Close(doc);

    // Opened again: the stored CRL is read back, so a second signature using it refers to its
    // stream; its other CRL and the response are new.  The CRL's own record (as the check of
    // its issuer leaves one) gets an entry of its own.
    doc = Open(path);
    SignOptions second;
    second.field = "Sig2";
    SignDocumentField(doc, path, *handler, second);
    CSigDict sd;
    Validate(doc, sd, "Sig2");
    CDSS& dss = StoreOf(doc);
    // Counted before anything is filed in this session, so the one CRL can only have come from the
    // file.
    EXPECT_EQ(dss.Store().CRLs().size(), 1u);
    // The new CRL is named first on purpose. The stored one keeps position 0 and the new one is
    // appended as 1, so a correct result reads 1,0 and could not be mistaken for plain counting.
    Record(dss, sd.value, {crl2, crl}, {ocsp});
    // The reader script recomputes this key as the SHA-1 of the CRL's signature value wrapped as a
    // DER octet string, and prints "crl" for it. The response is the one Sig2 uses, so both
    // records must point to position 0.
    Record(dss, CDSS::CRLKeyBytes(Blob(crl2)), {}, {ocsp}, "20261227130000Z");
    // The answer is 1 although two records were filed, yet the CRL's record is written as well, as
    // the last check shows.
    ASSERT_EQ(sd.RecordValidationData(), 1u);
    Save(doc, path);
    ExpectQpdfCheck(path);
    std::string store = ReadStore(path);
    EXPECT_NE(store.find("/CRLs 2 indirect flate\n"), std::string::npos) << store;
    // The line break in the pattern is part of the check: it shows that the later save gave Sig1
    // neither a response nor a time.
    EXPECT_NE(store.find("Sig1 CRL=0\n"), std::string::npos) << store;
    EXPECT_NE(store.find("Sig2 CRL=1,0 OCSP=0 TU=D:20261227120000Z\n"), std::string::npos) << store;
    EXPECT_NE(store.find("crl OCSP=0 TU=D:20261227130000Z\n"), std::string::npos) << store;
}

TEST_F(DocSecurityStore, ReopenedTheStoreReadsBackUnlessRecordsAreIgnored) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CSigDict sd;
    CPDDoc doc = SignRecordAndSave(path, sd);
    // Copied before the document closes, because the reopened document is searched without binding
    // a signature dictionary again.
    HxUtil::CMemBlob value = sd.value;
    Close(doc);

    for (bool ignore : {false, true}) {
        SCOPED_TRACE(ignore ? "ignoring records" : "reading records");
        // Set before the document is opened, since its store is read only after that.
        GetRizOreGlobal()->PutBool("QvkHandler:IgnoreDocValidationInfo", ignore);
        doc = Open(path);
        CDSS& dss = StoreOf(doc);
        EXPECT_FALSE(dss.IsModified());
        // Certificates, CRLs and responses are expected under both settings; the setting affects
        // only the records that tie them to a signature.
        EXPECT_EQ(dss.Store().Certificates().size(), 1u);
        ASSERT_EQ(dss.Store().CRLs().size(), 1u);
        EXPECT_EQ(Str(dss.Store().CRLs().front()->Bytes()), crl);
        EXPECT_EQ(dss.Store().OCSPResponses().size(), 1u);
        CSigVerInfo* info = dss.Store().findInformation(value);
        if (ignore) {
            EXPECT_EQ(info, nullptr);
        } else {
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->crlCount(), 1u);
            EXPECT_EQ(info->ocspCount(), 1u);
            // The time comes back without the "D:" that TU carries in the file.
            EXPECT_EQ(Str(info->Cab().GetBinary("Time")), "20261227120000Z");
            EXPECT_TRUE(dss.Store().Index().empty()) << "what was read is not written again";
        }
        Close(doc);
        // False means look without making a record. With true, as in StoreOf, a record would be
        // made and the check could not tell whether the old one had gone.
        EXPECT_EQ(GetRizOreGlobal()->GetAppearances()->FindDocRecord(doc.Doc(), false), nullptr)
            << "the record goes with the document";
    }
    GetRizOreGlobal()->PutBool("QvkHandler:IgnoreDocValidationInfo", false);
}

// Goes through the flags of RemoveValidationData step by step: neither set, then the first to drop
// the entry in the document, then both to drop the whole store.
TEST_F(DocSecurityStore, RemovalTakesTheRecordAndWithTheWholeStoreFlagTheStore) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CSigDict sd;
    CPDDoc doc = SignRecordAndSave(path, sd);

    sd.RemoveValidationData(false, false); // the store's record only: the document keeps its own
    EXPECT_EQ(StoreOf(doc).Store().findInformation(sd.value), nullptr);
    Save(doc, path);
    EXPECT_NE(ReadStore(path).find("Sig1 CRL=0 OCSP=0"), std::string::npos);

    // Only Sig1's entry goes; the evidence streams stay in the store's arrays, as the CRL count
    // below shows.
    sd.RemoveValidationData(true, false);
    Save(doc, path);
    ExpectQpdfCheck(path);
    std::string store = ReadStore(path);
    EXPECT_EQ(store.find("Sig1"), std::string::npos) << store;
    EXPECT_NE(store.find("/CRLs 1"), std::string::npos) << store;

    sd.RemoveValidationData(true, true);
    Save(doc, path);
    ExpectQpdfCheck(path);
    EXPECT_EQ(ReadStore(path), "no DSS\n");
    // A further save with nothing newly recorded, to catch a store that is still held in memory
    // and would be written back.
    Save(doc, path);
    EXPECT_EQ(ReadStore(path), "no DSS\n") << "a removed store stays removed";
    // Recorded again: a new store holds the whole of it.
    Record(StoreOf(doc), sd.value, {crl}, {});
    // Only a CRL was filed this time, so the new entry must read "CRL=0 TU=" with no OCSP between.
    // Position 0 in an array of one shows that nothing of the removed store is counted.
    sd.RecordValidationData();
    Save(doc, path);
    ExpectQpdfCheck(path);
    std::string again = ReadStore(path);
    EXPECT_NE(again.find("/CRLs 1 indirect flate"), std::string::npos) << again;
    EXPECT_NE(again.find("Sig1 CRL=0 TU="), std::string::npos) << again;
}

// Level 1 permits no change to the document, yet the store arrives in a revision after the
// signature. The check of the objects has to accept that addition, while the digest covers only
// the signed bytes and must still match.
TEST_F(DocSecurityStore, AStoreAddedAfterACertificationAtLevelOneLeavesItValid) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CSigDict sd;
    CPDDoc doc = SignRecordAndSave(path, sd, 1);
    Close(doc);
    ExpectQpdfCheck(path);
    EXPECT_NE(ReadStore(path).find("Sig1 CRL=0 OCSP=0"), std::string::npos);
    // Type 2 marks the signature as a certification, matching the type under which it was
    // validated before the save.
    Validation v = ValidateField(path, "Sig1", 2);
    EXPECT_TRUE(v.ok) << v.error;
    EXPECT_EQ(v.digest, kSigValTrue);
    EXPECT_EQ(v.obj, kSigValTrue);
}

TEST_F(DocSecurityStore, MalformedStoresAreSkippedAndAMissingCatalogueIsAnError) {
    // A "DSS" that is not a dictionary is neither read nor written.
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    SignDocumentField(doc, path, *handler, SignOptions{});
    CQelDoc qel(doc.GetQelDoc());
    // A plain integer in the place of the dictionary; it must come through the save as the same 3.
    qel.GetRoot().DictPut(QelAtom("DSS"), qel.NewInteger(3, false));
    CSigDict sd;
    Validate(doc, sd, "Sig1");
    CDSS& dss = StoreOf(doc);
    EXPECT_TRUE(dss.Store().CRLs().empty());
    Record(dss, sd.value, {crl}, {ocsp});
    // Recording in memory still works and answers 1; it is only the writing that leaves the
    // foreign value alone.
    EXPECT_EQ(sd.RecordValidationData(), 1u);
    Save(doc, path);
    EXPECT_EQ(Shell("/usr/bin/python3 -c \"import pikepdf,sys; "
                    "print(pikepdf.open(sys.argv[1]).Root.DSS)\" " +
                    Quote(path))
                  .out,
              "3\n");

    // Streams that are empty or not streams, and entries after a "VRI" value that is not a
    // dictionary, are passed over.
    std::string odd = Copy("form.pdf", "odd.pdf");
    CPDDoc other = Open(odd);
    CQelDoc oq(other.GetQelDoc());
    // The array gets an integer, an empty stream and one real CRL, in that order, so the expected
    // count of 1 also shows that reading goes on after a bad element.
    CQelObj store = oq.NewDict(4, true);
    CQelObj crls = oq.NewArray(3, true);
    crls.ArrayInsert(0, oq.NewInteger(1, false));
    CHxStm empty(nullptr, 0);
    crls.ArrayInsert(1, oq.NewStream(empty, CQelObj(), CQelObj(), 0, 0, 1));
    empty.Close();
    CHxStm data(crl.data(), static_cast<int32_t>(crl.size()));
    crls.ArrayInsert(
        2, oq.NewStream(data, CQelObj(), CQelObj(), 0, static_cast<int32_t>(crl.size()), 1));
    data.Close();
    store.DictPut(QelAtom("CRLs"), crls);
    CQelObj vri = oq.NewDict(2, true);
    vri.DictPut(QelAtom("AAAA"), oq.NewInteger(1, false));
    vri.DictPut(QelAtom("BBBB"), oq.NewDict(1, false));
    store.DictPut(QelAtom("VRI"), vri);
    oq.GetRoot().DictPut(QelAtom("DSS"), store);
    // Made directly from the document and only after the entries are in place, because the
    // constructor is what reads them.
    CDSS read(oq);
    EXPECT_EQ(read.Store().CRLs().size(), 1u);
    EXPECT_EQ(read.Store().putInformation(HxUtil::STLBasicString("BBBB"), nullptr), nullptr);

    // No catalogue: the file error of the store.
    CQelDoc bare;
    bare.Create(0);
    bare.GetRoot(); // a new document has one; a trailer without /Root has none
    CQelObj trailer(HostEntry<TarvQel::GetTrailerProc>(gQelHFT, TarvQel::kGetTrailer)(bare.Doc()));
    trailer.DictRemove(QelAtom("Root"));
    // Reaching ADD_FAILURE means that the constructor accepted a document without a catalogue.
    try {
        CDSS none(bare);
        ADD_FAILURE() << "made";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), SigIds("IDS_ErrFile"));
    }
    bare.Close();
}

TEST_F(DocSecurityStore, ARecordWithATimeStampGetsTSAndNoTUAndTheTokenItsOwnRecord) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CPDDoc doc = Open(path);
    SignDocumentField(doc, path, *handler, SignOptions{});
    CSigDict sd;
    Validate(doc, sd, "Sig1");
    CDSS& dss = StoreOf(doc);
    // Any DER stands for the token here: the store only carries it.
    std::string token = ReadFile(DataDir() / "evidence-leaf.der");
    CSigVerInfo info(&dss.Store());
    // Both a time and a time stamp are set on purpose: the entry must come out as "Sig1 TS" with
    // nothing after it, so the stamp displaces the time.
    info.setVerificationTime(HxPKI::CSigVerInfoVerificationTime(Blob("20261227120000Z")));
    info.setVerificationTimeStamp(HxPKI::CSigVerInfoVerificationTimeStamp(Blob(token)));
    dss.Store().recordInformation(sd.value, info);
    Record(dss, Blob(token), {crl}, {}, "20261227140000Z"); // the token's signer's evidence
    ASSERT_EQ(sd.RecordValidationData(), 1u);
    Save(doc, path);
    ExpectQpdfCheck(path);
    std::string store = ReadStore(path);
    EXPECT_NE(store.find("Sig1 TS\n"), std::string::npos) << store;
    // The reader script knows the keys of signature fields and CRLs only, so the token's record
    // prints as "unknown key" followed by the name with its slash. The key is computed here to
    // match it.
    std::string tokenKey = CDSS::VRIKey(Blob(token));
    EXPECT_NE(store.find("unknown key /" + tokenKey + " CRL=0 TU=D:20261227140000Z\n"),
              std::string::npos)
        << store;
    Close(doc);
    // Read back: the time stamp, not the time.
    doc = Open(path);
    CSigVerInfo* read = StoreOf(doc).Store().findInformation(sd.value);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->hasTimeStamp());
    EXPECT_EQ(Str(read->getVerificationTimeStamp()), token);
    EXPECT_FALSE(read->Cab().KnownKey("Time"));
}

TEST_F(DocSecurityStore, AStoreThatCannotBeWrittenIsShownAndWrittenAtTheNextSave) {
    std::string path = Copy("form.pdf", "doc.pdf");
    CSigDict sd;
    CPDDoc doc = SignAndRecord(path, sd);
    // The store's streams cannot be made; the document's own save needs none of the entry.
    auto& newStream = tarv::host::Host::Get().Find("Qel")->State(TarvQel::kNewStream).failCode;
    newStream = 0x40000001;
    ui::SetScript(ui::Script().Alert("The viewer reported an error.").Button(1));
    // Counted beforehand, so that exactly one new alert can be asked for, whatever was shown
    // earlier.
    const size_t alerts = ui::Alerts().size();
    Save(doc, path);
    newStream.reset();
    EXPECT_EQ(ui::Alerts().size(), alerts + 1) << "the failed store is shown";
    EXPECT_TRUE(ui::Failures().empty());
    EXPECT_TRUE(ui::UnusedAnswers().empty());
    ExpectQpdfCheck(path);
    // The script prints "no VRI" only after it has found a DSS, so the failed save left a store
    // dictionary in the file but no record in it.
    EXPECT_NE(ReadStore(path).find("no VRI"), std::string::npos) << "nothing of Sig1 written";
    // Still recorded: the next save writes it.
    Save(doc, path);
    ExpectQpdfCheck(path);
    EXPECT_NE(ReadStore(path).find("Sig1 CRL=0 OCSP=0"), std::string::npos);
}

TEST_F(DocSecurityStore, VRIKeysAreFortyUpperCaseHexDigits) {
    // Empty input, a short text and 5000 bytes with the high bit set: the length of the key must
    // not depend on the input.
    for (const std::string& bytes :
         {std::string(), std::string("abc"), std::string(5000, '\xFF')}) {
        std::string key = CDSS::VRIKey(Blob(bytes));
        EXPECT_EQ(key.size(), 40u);
        EXPECT_EQ(key.find_first_not_of("0123456789ABCDEF"), std::string::npos) << key;
    }
    // The published SHA-1 of "abc". Its 20 bytes at two digits each give the 40 characters.
    EXPECT_EQ(CDSS::VRIKey(Blob("abc")), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

// The time-stamp authority of the tests, answering through a transport for "http"/"TSP".
tarv::testing::TsaPKI& Tsa() {
    // Made on the first call and kept for the whole run, so the authority that issues a token is
    // the one whose CA file later verifies it.
    static tarv::testing::TsaPKI tsa;
    return tsa;
}
enum class TsaAnswer { kReply, kRefused, kFails };
// These are globals because the transport is made through a plain function pointer and may be
// cloned, so the test has no instance to hand its settings to.
TsaAnswer gTsaAnswer = TsaAnswer::kReply;
int gTsaQueries = 0;
class TsaTransport : public HxUtil::CBase, public HxPKI::ITransport {
public:
    ITransport* Clone() const override { return new TsaTransport(); }
    HxUtil::STLBasicString GetScheme() const override { return "http"; }
    HxUtil::STLBasicString GetKind() const override { return "TSP"; }
    void Send(HxPKI::Context&, const HxPKI::URL&, const HxUtil::IConstMem& request, Output& output,
              uint32_t) override {
        // Counted before the answer is chosen, so a refused or failed request still counts as one
        // query.
        ++gTsaQueries;
        if (gTsaAnswer == TsaAnswer::kRefused)
            throw HxUtil::SimpleException(0x10000014u, "test", __LINE__); // the user said no
        // A different error code from the refusal above; in both cases the recording has to go on
        // and keep the plain time.
        if (gTsaAnswer == TsaAnswer::kFails) throw HxUtil::SimpleException(0x30000182u, "test", 1);
        const std::vector<uint8_t> reply =
            Tsa().Reply(std::vector<uint8_t>(request.Data(), request.Data() + request.Size()));
        output.Put(HxUtil::CMemBlob(reply.data(), static_cast<uint32_t>(reply.size())));
    }
};
HxPKI::ITransport* MakeTsaTransport(const char*, const char*) {
    return new TsaTransport();
}

// The record's "TS" stream and the first signer's signature value of Sig1, into folder.
const char* const kReadStamp = R"PY(
import sys, pikepdf
from asn1crypto import cms
p = pikepdf.open(sys.argv[1])
f = [f for f in p.Root.AcroForm.Fields if str(f.T) == 'Sig1'][0]
info = cms.ContentInfo.load(bytes(f.V.Contents))  # the zero padding is trailing data
open(sys.argv[2] + '/covered.bin', 'wb').write(info['content']['signer_infos'][0]['signature'].native)
for k in p.Root.DSS.VRI.keys():
    e = p.Root.DSS.VRI[k]
    if '/TS' in e:
        open(sys.argv[2] + '/stamp.tst', 'wb').write(e.TS.read_bytes())
)PY";

// A recording stamps the record with a new token when "QvkHandler:SigVerificationTime" is 1 and
// an authority is configured; otherwise, or when no token comes, the record keeps its time.
TEST_F(DocSecurityStore, RecordingStampsTheRecordWhenAnAuthorityIsConfigured) {
    // Runs the same signing, recording and saving once per case, changing only the setting, the
    // address and the authority's answer.
    HxPKI::Initialize();
    // Terminates the PKI layer through a destructor, so it also happens when a fatal assertion
    // leaves the test early.
    struct Stop {
        ~Stop() { HxPKI::Terminate(); }
    } stop;
    HxPKI::RegisterTransport("http", "TSP", &MakeTsaTransport);
    HxUtil::CCab root(Jq_PrefsRootCab());
    // A section that is already there is kept; an empty one is added only when missing, so the
    // GetCab below has something to return.
    if (!root.KnownKey(HxCrypt::TSPSigProp::kID))
        root.PutCab(HxCrypt::TSPSigProp::kID, HxUtil::CCab());
    // Works as a live view: the URL put through it in the loop is what the recording finds.
    HxUtil::CCab section = root.GetCab(HxCrypt::TSPSigProp::kID);
    WriteFile(Path("stamp.py"), kReadStamp);
    // The number of queries is kept apart from the outcome: it tells a case that never asks the
    // authority from one that asks and gets no token.
    struct Case {
        const char* name;
        int32_t verificationTime;
        const char* url;
        TsaAnswer answer;
        int queries;
        bool stamped;
    };
    const Case cases[] = {
        {"stamped", 1, "http://127.0.0.1/tsa", TsaAnswer::kReply, 1, true},
        {"the signing time is the default", 2, "http://127.0.0.1/tsa", TsaAnswer::kReply, 0, false},
        {"the current time", 0, "http://127.0.0.1/tsa", TsaAnswer::kReply, 0, false},
        {"no authority", 1, "", TsaAnswer::kReply, 0, false},
        {"the network access refused", 1, "http://127.0.0.1/tsa", TsaAnswer::kRefused, 1, false},
        {"the authority fails", 1, "http://127.0.0.1/tsa", TsaAnswer::kFails, 1, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Setting, address and answer must be in place before SignRecordAndSave, since the token
        // is requested during the recording.
        GetRizOreGlobal()->PutInt("QvkHandler:SigVerificationTime", c.verificationTime);
        section.PutString("URL", c.url);
        gTsaAnswer = c.answer;
        gTsaQueries = 0;
        std::string path = Copy("form.pdf", "stamp" + std::to_string(++n) + ".pdf");
        CSigDict sd;
        CPDDoc doc = SignRecordAndSave(path, sd);
        EXPECT_EQ(gTsaQueries, c.queries);
        ExpectQpdfCheck(path);
        std::string store = ReadStore(path);
        // The two patterns exclude each other: a stamped record has TS where the others have their
        // TU.
        EXPECT_NE(store.find(c.stamped ? "Sig1 CRL=0 OCSP=0 TS\n"
                                       : "Sig1 CRL=0 OCSP=0 TU=D:20261227120000Z\n"),
                  std::string::npos)
            << store;
        if (c.stamped) {
            // The token covers the signer's signature value, as openssl judges it.
            std::filesystem::remove(Path("stamp.tst"));
            // The script writes stamp.tst only when a record has a TS stream. With the old file
            // removed first, a missing stream makes openssl fail and cannot pass on a leftover.
            RunResult r = Shell("/usr/bin/python3 " + Quote(Path("stamp.py")) + " " + Quote(path) +
                                " " + Quote(tmp_.string()));
            ASSERT_EQ(r.status, 0) << r.out;
            // The stream holds a bare token and not a full response, hence -token_in; openssl
            // hashes covered.bin itself and compares that with the token's imprint.
            RunResult v = Shell("openssl ts -verify -token_in -in " + Quote(Path("stamp.tst")) +
                                " -data " + Quote(Path("covered.bin")) + " -CAfile " +
                                Quote(Tsa().Path("tsa-ca.pem")) + " 2>&1");
            EXPECT_NE(v.out.find("Verification: OK"), std::string::npos) << v.out;
            // What a time stamp of another value covers is refused.
            WriteFile(Path("covered.bin"), "not the signature value");
            // Same token and same CA with other data, so the earlier success cannot come from a
            // check that accepts anything.
            v = Shell("openssl ts -verify -token_in -in " + Quote(Path("stamp.tst")) + " -data " +
                      Quote(Path("covered.bin")) + " -CAfile " + Quote(Tsa().Path("tsa-ca.pem")) +
                      " 2>&1");
            EXPECT_EQ(v.out.find("Verification: OK"), std::string::npos) << v.out;
        }
        Close(doc);
    }
    // Back to no address and to the setting that the table calls the default.
    section.PutString("URL", "");
    GetRizOreGlobal()->PutInt("QvkHandler:SigVerificationTime", 2);
}

} // namespace

/*
 * Signs and validates PDF signature fields end to end, with a security handler whose callbacks
 * live here. TestHandler puts the callbacks into a handler record with itself as the engine; they
 * take their answers from its opt and log the requests they get. SignDocumentField binds a
 * CSigDict to a field and signs while the document is saved; ValidateField opens the saved file
 * again and collects the verdict. SigTest gives each test a freshly booted host and a folder of
 * its own, and TearDown must let go of everything kept in host memory before the next boot.
 */
#include "SigTestSupport.h"

#include "RizOre/State/CRizOreGlobal.h"
#include "RizOre/Appearances/APData.h"
#include "RizOre/SigDict/SigErrors.h"
#include "RizOre/SigDict/SigInfo.h"

#include "CResContext.h"
#include "Errors.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "HostTestRecords.h"
#include "HostTestViewer.h"
#include "Jq_PrefsImpl.h"
#include "PluginMain.h"
#include "PluginUtilsLockbox.h"
#include "SubPluginsRoaming.h"
#include "TestHost.h"
#include "ToolkitSuites.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/BER/Decoder.h>
#include <HxCrypt/CMS/CMSAttributes.h>
#include <HxCrypt/CMS/CMSSignedData.h>
#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <HxCrypt/CMS/ContentInfo.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/DigestContext.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PrivateKey.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <HxPKI/Library.h>
#include <HxUtil/DataSource.h>

#include <TarvCF.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <TarvSupportHFT.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace sigtest {

namespace {

namespace R = HxCrypt::OIDRow;

// gPluginBundle points here from BootWithBundle until TearDown, so the object needs static
// storage.
TarvCFObject gBundleRef{};

// Numbers without a case of their own, 0 included, give SHA-256, so an unset method still yields a
// usable algorithm.
uint32_t DigestRow(int32_t method) {
    switch (method) {
    case 1:
        return R::kMd5;
    case 2:
        return R::kSha1;
    case 4:
        return R::kSha384;
    case 5:
        return R::kSha512;
    case 6:
        return R::kRipemd160;
    default:
        return R::kSha256;
    }
}

// The digest algorithm with NULL parameters, as every verifier reads it.
HxCrypt::CAlgorithmID DigestAlg(int32_t method) {
    HxCrypt::CAlgorithmID plain{HxCrypt::COID(DigestRow(method))};
    HxUtil::CMemBlob der = HxCrypt::EncodeToBlob(plain);
    // SEQUENCE { OID } -> SEQUENCE { OID NULL }
    std::string bytes(reinterpret_cast<const char*>(der.Data()), der.Size());
    // The length byte at index 1 grows by the two bytes of the NULL: SHA-1's 30 07 06 05 ...
    // becomes 30 09 06 05 ... 05 00. The explicit size 2 keeps the zero byte in the appended
    // string.
    if (bytes.size() >= 2 && bytes[1] < 0x7F) {
        bytes[1] = static_cast<char>(bytes[1] + 2);
        bytes += std::string("\x05\x00", 2);
    }
    return HxCrypt::CAlgorithmID(HxUtil::CMemBlob(bytes.data(), uint32_t(bytes.size())));
}

using RangeSource = CByteRangeDataSource;

// Gathers the signed ranges in pieces of up to 1 MiB, for the PKCS#1 paths, which need one digest
// over all of them.
std::string AllBytes(ByteRangeRecord* r) {
    RangeSource source(r);
    std::string out;
    while (source.HasMore()) {
        HxUtil::CConstMem m = source.Next(1 << 20);
        out.append(reinterpret_cast<const char*>(m.Data()), m.Size());
    }
    // Reading used up the record, so it is rewound for the next reader of the same request.
    RewindByteRange(r);
    return out;
}

// The block comes from the host's allocator because Sign hands it over in r->value; nothing in
// this file frees it.
uint8_t* HostCopy(const std::string& bytes) {
    auto* p = static_cast<uint8_t*>(HostEntry<TarvSupport::MallocProc>(
        gTarvSupportHFT, TarvSupport::kMalloc)(static_cast<uint32_t>(bytes.size())));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

// DER OCTET STRING with the shortest length form: 100 bytes get 04 64, 200 bytes get 04 81 C8, and
// a 256-byte RSA signature gets 04 82 01 00. Two length bytes are the most it writes, so content
// must stay below 65536 bytes.
std::string OctetString(const std::string& content) {
    std::string out = "\x04";
    size_t n = content.size();
    if (n < 0x80) {
        out.push_back(static_cast<char>(n));
    } else if (n < 0x100) {
        out += "\x81";
        out.push_back(static_cast<char>(n));
    } else {
        out += "\x82";
        out.push_back(static_cast<char>(n >> 8));
        out.push_back(static_cast<char>(n & 0xFF));
    }
    return out + content;
}

// Capability queries of a handler list come without an engine: the handler made last answers.
TestHandler* gLatestHandler = nullptr;

// Returns a reference, so a query without an engine needs a TestHandler that is alive.
TestHandler& H(void* engine) {
    return *static_cast<TestHandler*>(engine ? engine : gLatestHandler);
}

// Names not listed get the caller's default, so a test only changes the capabilities it sets in
// opt. One option, signFDF, answers for both signing and validating FDF.
extern "C" TarvBool32 BoolProperty(void* e, const char* name, TarvBool32 def) {
    auto& o = H(e).opt;
    std::string n = name;
    if (n == "signPKCS7") return o.pkcs7;
    if (n == "signPKCS1") return o.pkcs1;
    if (n == "hashSHA256") return o.sha256;
    if (n == "hashSHA384") return o.sha384;
    if (n == "hashSHA512") return o.sha512;
    if (n == "hashRIPEMD160") return o.ripemd160;
    if (n == "signPKCS7DetachedDigest") return o.pkcs7DetachedDigest;
    if (n == "signPKCS1Digest") return o.pkcs1Digest;
    if (n == "signVisible" || n == "signInvisible") return 1;
    if (n == "signFDF" || n == "validateFDF") return o.signFDF;
    return def;
}

// An empty opt.subFilter falls through to the null atom, the same answer an unknown name gets.
extern "C" TarvAtom AtomProperty(void* e, const char* name) {
    std::string n = name;
    if (n == "TelvorHandlerName" || n == "RizOreHandlerName") return HostAtom("Test.Tarv");
    if (n == "SubFilter" && !H(e).opt.subFilter.empty())
        return HostAtom(H(e).opt.subFilter.c_str());
    return kTarvNullAtom;
}

extern "C" int32_t IntProperty(void*, const char*, int32_t def) {
    return def;
}

// The caller gets a bare pointer, so the text has to live in the handler and not in a local. The
// exception text holds only until the next "exception" query, which overwrites it.
extern "C" const char* TextProperty(void* e, const char* name, int32_t code) {
    std::string n = name;
    if (n == "uiName") return H(e).uiName.c_str();
    if (n == "exception") {
        H(e).exceptionText = "test handler failure " + std::to_string(code);
        return H(e).exceptionText.c_str();
    }
    return nullptr;
}

// Logs the operation as a positive number, and EndOperation logs its negative, so operations shows
// order and pairing: 3, -3 is one operation begun and ended. It is logged even when beginResult
// refuses.
extern "C" int32_t BeginOperation(void* e, void*, int32_t operation, uintptr_t, uintptr_t,
                                  uint16_t) {
    H(e).operations.push_back(operation);
    return H(e).opt.beginResult;
}

extern "C" void EndOperation(void* e, int32_t operation) {
    H(e).operations.push_back(-operation);
}

extern "C" int32_t Available(void*) {
    return 1;
}

// Puts the chain in under numbered keys from the signer up, "0" the signer and "1" the root.
// VerifyPkcs1 and Validate read certificates by the same numbering.
extern "C" int32_t Authenticate(void* e, SigningRequest* r) {
    TestHandler& h = H(e);
    // Copied before status and loginState are set below, so the log shows the request as it
    // arrived.
    h.auths.push_back(*r);
    CHxCab certs = CHxCab::Borrow(r->certificates);
    certs.PutBinary("0", h.signerDer.data(), static_cast<int32_t>(h.signerDer.size()));
    certs.PutBinary("1", h.rootDer.data(), static_cast<int32_t>(h.rootDer.size()));
    r->status = static_cast<uint32_t>(h.opt.status);
    r->loginState = static_cast<uint32_t>(h.opt.loginState);
    return h.opt.authResult;
}

std::string SignCms(TestHandler& h, SignatureSizeRequest* r) {
    HxCrypt::CCert cert(HxUtil::CMemBlob(h.signerDer.data(), uint32_t(h.signerDer.size())));
    // The key always comes from the data folder, while the certificate comes from the handler. A
    // test that replaces signerDer gets a signature that its certificate's key does not match.
    std::string keyDer = ReadFile(DataDir() / "signer.p8.der");
    HxCrypt::CPrivateKey key(HxUtil::CMemBlob(keyDer.data(), uint32_t(keyDer.size())));
    HxCrypt::CTVPairSet attrs;
    attrs.set(HxCrypt::COID(R::kSigningTime), new HxCrypt::CSigningTimeAttr(HxUtil::CTime()));
    HxCrypt::CAlgorithmID alg = DigestAlg(static_cast<int32_t>(h.opt.cmsDigest));
    // Kind 3 carries its content inside the CMS value; the other kinds run the byte ranges through
    // the signer instead. Kind 3 therefore needs r->digest to be set.
    if (r->subFilterKind == 3) {
        // The content is the layer's SHA-1 digest of the signed bytes.
        HxUtil::CMemBlob content(r->digest, 20);
        HxCrypt::CMSSignedData sd{HxCrypt::CMSContentInfo(HxCrypt::CMSData(content, false))};
        sd.addSigner(cert, key, alg, &attrs);
        sd.addCertificate(cert);
        // Both temporary blobs live until the end of the full expression, so the pointer is still
        // valid when the string copies from it. The signer was added above, so encoding twice does
        // not sign twice.
        return std::string(reinterpret_cast<const char*>(
                               HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(sd)).Data()),
                           HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(sd)).Size());
    }
    RangeSource source(r->source);
    HxCrypt::CMSSignedData sd;
    sd.addSigner(cert, key, source, alg, &attrs);
    sd.addCertificate(cert);
    HxUtil::CMemBlob der = HxCrypt::EncodeToBlob(HxCrypt::CMSContentInfo(sd));
    return std::string(reinterpret_cast<const char*>(der.Data()), der.Size());
}

// Serves two requests: with sign unset it answers how much room the value needs, with sign set it
// makes the value. Both are logged in signs.
extern "C" int32_t Sign(void* e, SignatureSizeRequest* r) {
    TestHandler& h = H(e);
    h.signs.push_back(*r);
    // The size answer is whatever the test chose, not a measured size, so a test can announce less
    // or more than the value will take. No digest is logged for it.
    if (!r->sign) {
        r->length = h.opt.sizeAnswer;
        return h.opt.sizeResult;
    }
    // Only kind 2 takes its digest length from digestMethod; the others are logged at the length
    // of method 2, SHA-1. A request without a digest logs an empty string, which keeps one entry
    // per signing request.
    h.digestsSeen.push_back(
        r->digest ? Hex(r->digest, DigestKindSize(r->subFilterKind == 2 ? r->digestMethod : 2))
                  : "");
    // A refusal comes after the logging, so a test can still see what was asked, and before a
    // value is allocated.
    if (h.opt.signResult != 1) return h.opt.signResult;
    std::string value;
    // Kind 1 is a bare RSA signature in an OCTET STRING. It signs the digest the layer passed, or
    // else a SHA-1 taken here over the byte ranges; either way RsaSignDigest gets 20 bytes.
    if (r->subFilterKind == 1) {
        std::string keyDer = ReadFile(DataDir() / "signer.p8.der");
        std::string digest = r->digest ? std::string(reinterpret_cast<const char*>(r->digest), 20)
                                       : Digest(AllBytes(r->source), "SHA1");
        value = OctetString(RsaSignDigest(keyDer, digest));
    } else {
        value = SignCms(h, r);
    }
    // The filler follows the complete DER value, whose own length still marks its end, so
    // DerElement can cut it off again. A value already that long stays as it is.
    if (h.opt.padValueTo > value.size()) value.resize(h.opt.padValueTo, '\x01');
    r->value = HostCopy(value);
    r->length = static_cast<uint32_t>(value.size());
    return 1;
}

// Checks the first signer only, with the certificate embedded in the CMS value. A value without
// signers, or without the signer's certificate, is invalid.
bool VerifyCms(VerifyRequest* r) {
    BER::CDecoder decoder(HxUtil::CMemBlob(r->value, r->valueLength));
    HxCrypt::CMSSignedData sd = HxCrypt::CMSSignedData::fromContentInfo(decoder.readEncoded());
    auto signer = sd.getSignerInfosBegin();
    if (signer == sd.getSignerInfosEnd()) return false;
    auto certDer = sd.findCertificate(*signer);
    if (certDer == sd.getCertificatesEnd()) return false;
    HxCrypt::CPublicKey key = HxCrypt::CCert(*certDer).getPublicKey();
    // Kind 3 needs two checks: the embedded octets must equal the digest of this document, and the
    // signature must cover those octets. Without the first, a value signed for another document
    // would pass.
    if (r->subFilterKind == 3) {
        HxCrypt::CMSContentInfo content = sd.getContentInfo();
        HxCrypt::CMSData* data = content.getData();
        HxUtil::CMemBlob octets = data ? data->getData() : HxUtil::CMemBlob();
        if (!r->digest || octets.Size() != 20 || std::memcmp(octets.Data(), r->digest, 20) != 0)
            return false;
        return signer->verify(key, sd.getContentInfo());
    }
    RangeSource source(r->source);
    bool ok = signer->verify(key, source);
    // Asked after verify, which does the reading: a source that failed on the way must not count
    // as verified.
    return ok && !source.Failed();
}

// A bare PKCS#1 value carries no certificate, so the signer's comes from the request under "0"; an
// empty entry means invalid.
bool VerifyPkcs1(VerifyRequest* r) {
    CHxCab certs = CHxCab::Borrow(r->certificates);
    HxUtil::CMemBlob der = certs.GetBinary("0");
    if (!der.Size()) return false;
    HxCrypt::CPublicKey key = HxCrypt::CCert(der).getPublicKey();
    BER::CDecoder decoder(HxUtil::CMemBlob(r->value, r->valueLength));
    // Strips the OCTET STRING header that Sign put on, leaving the RSA block from which the public
    // key recovers the digest.
    HxUtil::CMemBlob sig = decoder.readContents();
    HxUtil::CMemBlob digest = HxCrypt::recoverDigest(sig, key);
    std::string expected = r->digest ? std::string(reinterpret_cast<const char*>(r->digest), 20)
                                     : Digest(AllBytes(r->source), "SHA1");
    // Sizes are compared first, which keeps memcmp within both buffers and turns down digests of
    // another length.
    return digest.Size() == expected.size() &&
           std::memcmp(digest.Data(), expected.data(), expected.size()) == 0;
}

// Returns 1 even for a bad signature: the verdict goes into sigInfo as "digest" and "id", and the
// return value only says that the handler did its work.
extern "C" int32_t Validate(void* e, VerifyRequest* r) {
    TestHandler& h = H(e);
    h.verifies.push_back(*r);
    h.digestsSeen.push_back(
        r->digest ? Hex(r->digest, DigestKindSize(r->digestMethod ? r->digestMethod : 2)) : "");
    bool ok = false;
    // Malformed values make the decoders throw. That counts as an invalid signature, and the
    // exception must not leave a callback with C linkage.
    try {
        ok = r->subFilterKind == 1 ? VerifyPkcs1(r) : VerifyCms(r);
    } catch (...) {
        ok = false;
    }
    // Overrides the real result before it is stored, so lastVerified is true for a lying handler
    // too.
    if (h.opt.lying) ok = true;
    h.lastVerified = ok;
    CHxCab info = CHxCab::Borrow(r->sigInfo);
    info.PutInt("digest", ok ? kSigValTrue : kSigValFalse);
    CHxCab certs = CHxCab::Borrow(r->certificates);
    int32_t last = 0;
    // Finds the end of the unbroken run of keys: 0, 1, 2 gives 2, and 0, 1, 3 gives 1. With one
    // certificate or none it stays 0, so top can be empty and its size is tested below.
    while (certs.HasKey(last + 1))
        ++last;
    HxUtil::CMemBlob top = certs.GetBinary(last);
    // Rooted: the chain ends at the test root, or at a certificate the root issued.
    HxUtil::CMemBlob rootBlob(h.rootDer.data(), static_cast<uint32_t>(h.rootDer.size()));
    bool rooted = top.Size() == h.rootDer.size() &&
                  std::memcmp(top.Data(), h.rootDer.data(), top.Size()) == 0;
    // A chain that leaves out the root still counts when its last certificate names the root's
    // subject as issuer. A certificate that cannot be parsed leaves rooted false.
    try {
        rooted = rooted || (top.Size() && HxCrypt::CCert(top).getIssuer() ==
                                              HxCrypt::CCert(rootBlob).getSubject());
    } catch (...) {
    }
    // Lying changes ok but not rooted, so a lying handler with a chain from elsewhere still
    // reports 1.
    info.PutInt("id", ok && rooted ? 4 : 1);
    if (!h.opt.reportTime.empty()) {
        CHxCab results = CHxCab::Borrow(r->results);
        results.PutString("M", h.opt.reportTime.c_str());
    }
    return 1;
}

} // namespace

std::filesystem::path DataDir() {
    return SIGTEST_DATA;
}

// Makes one shell word of any text: a quote inside closes the word, adds an escaped quote and
// opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The time is UTC, as the closing Z says. Negative minutes give the past: -90 is an hour and a
// half ago.
std::string PdfDateIn(int minutes) {
    time_t t = time(nullptr) + minutes * 60;
    struct tm u;
    gmtime_r(&t, &u);
    char buf[32];
    strftime(buf, sizeof buf, "D:%Y%m%d%H%M%SZ", &u);
    return std::string(buf);
}

// Cuts the first DER element out of hex that may have padding behind it, and returns raw bytes:
// "0402aabb0000" gives the four bytes 04 02 aa bb. In the long form the low bits of the second
// byte count the length bytes, so 30 82 01 02 means a header of 4 and 258 bytes of content. The
// input must hold a complete header.
std::string DerElement(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    size_t len = static_cast<unsigned char>(bytes[1]), header = 2;
    if (len & 0x80) {
        size_t n = len & 0x7F;
        len = 0;
        for (size_t i = 0; i < n; ++i)
            len = len << 8 | static_cast<unsigned char>(bytes[2 + i]);
        header = 2 + n;
    }
    return bytes.substr(0, header + len);
}

std::string Hex(const void* data, size_t size) {
    static const char* hex = "0123456789abcdef";
    auto* b = static_cast<const unsigned char*>(data);
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(hex[b[i] >> 4]);
        out.push_back(hex[b[i] & 15]);
    }
    return out;
}

// A null handle, or one that is not a text, gives an empty string.
std::string Utf8(const CHxText& text) {
    TarvText t = text.Text();
    return t && tarv::host::text::IsText(t) ? tarv::host::text::ToUTF8(tarv::host::text::Units(t))
                                            : "";
}

std::string ErrorText(const general_error& e) {
    return Utf8(SigErrorText(e));
}

std::string Hex(const std::string& bytes) {
    return Hex(bytes.data(), bytes.size());
}

TestHandler::TestHandler() {
    // The record and gLatestHandler both keep this object's address, so it must stay in place for
    // as long as the layer may call it.
    gLatestHandler = this;
    signerDer = ReadFile(DataDir() / "signer.der");
    rootDer = ReadFile(DataDir() / "root.der");
    rec.size = sizeof(TarvSecurityHandlerRec);
    rec.engine = this;
    auto cb = [](auto proc) { return HostCallback(reinterpret_cast<TarvProc>(proc)); };
    rec.getBoolProperty = cb(&BoolProperty);
    rec.getAtomProperty = cb(&AtomProperty);
    rec.getInt32Property = cb(&IntProperty);
    rec.getTextProperty = cb(&TextProperty);
    // The begin and end callbacks sit in the slots named selectCredential and performOperation,
    // and signing of both phases in beginSignSession.
    rec.selectCredential = cb(&BeginOperation);
    rec.performOperation = cb(&EndOperation);
    rec.isOperationAvailable = cb(&Available);
    rec.authenticateSigner = cb(&Authenticate);
    rec.beginSignSession = cb(&Sign);
    rec.validateSignature = cb(&Validate);
}

TestHandler::~TestHandler() {
    // An older handler that goes away leaves a newer one in charge. When the newest goes, no
    // earlier one is put back.
    if (gLatestHandler == this) gLatestHandler = nullptr;
}

void BootWithBundle(tarv::host::HostConfig cfg) {
    // Static because gBundleRef keeps only the c_str() pointer, which is used long after this
    // function returns.
    static std::string bundle =
        (std::filesystem::path(__FILE__).parent_path() / "../../bundle").string();
    gBundleRef = TarvCFObject{kTarvCFMagic, 1, bundle.c_str(), nullptr};
    gPluginBundle = &gBundleRef;
    // The PKI registries and the preference cache live in host memory: they go before the
    // host does.
    HxPKI::Terminate();
    Jq_PrefsRelease();
    CRizOreGlobal::Destroy(); // one a test of another kind made
    tarv::testing::BootHost(std::move(cfg));
    // These caches hold things of the previous host, so they are cleared only once the new one is
    // up.
    ResetToolkitSuites(); // the dialog suites come from this host
    ResetResourceState();
    tarv::host::os::ResourceManager::Get().SetPluginBundle(bundle);
}

void SigTest::SetUp() {
    BootWithBundle(hostConfig);
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarv-sig-XXXXXX").string();
    // mkdtemp replaces the X characters in place, which is why it gets the string's writable
    // buffer.
    tmp_ = mkdtemp(tmpl.data());
    // Made after the boot, because its constructor turns the callbacks into host callbacks.
    handler = std::make_unique<TestHandler>();
}

void SigTest::TearDown() {
    // Takes the documents a test left open, including those SignField opened; they must be closed
    // while the host that owns them is still there.
    for (TarvPDDoc d : open_) {
        CPDDoc doc(d);
        if (doc.IsValid()) doc.Close();
    }
    open_.clear();
    // The layer keeps its address book between uses: let go of it while this host lives.
    if (CRizOreGlobal* g = RizOreGlobalIfMade()) g->ForgetKeptAddressBook();
    // The layer's object and the blob pool its records share are this host's memory, and so
    // are the wallets of the wallet store and the lockbox's open store.
    CRizOreGlobal::Destroy();
    ResetGlobalWalletStore();
    ReleasePasswordLockbox();
    FreeAPFormFonts(); // its atoms are this host's
    handler.reset();
    // With an error code, a folder that cannot be removed does not throw out of TearDown.
    std::error_code ec;
    std::filesystem::remove_all(tmp_, ec);
    gPluginBundle = nullptr;
    ResetResourceState();
}

std::string SigTest::Path(const std::string& name) const {
    return (tmp_ / name).string();
}

// Tests sign in place, so they work on a copy and the fixture stays unchanged.
std::string SigTest::Copy(const std::string& fixture, const std::string& name) {
    std::string path = Path(name);
    WriteFile(path, ReadFile(DataDir() / fixture));
    return path;
}

// Ties a fresh CSigDict to its document and dictionary; it has to run before BeginSign or Load.
void Bind(CSigDict& sd, CPDDoc doc, const CQelObj& sigDict, int32_t signedObject) {
    sd.document = doc.Doc();
    sd.qelDoc = CQelDoc(doc.GetQelDoc());
    sd.sigDict = sigDict;
    sd.signedObject = signedObject;
}

// The caller has to close the document; SigTest::Open also enters it in open_, so that TearDown
// does it if the test does not.
CPDDoc OpenDocument(const std::string& path) {
    return CPDDoc(HX_HOST_CALL("SigTest", [&] {
        TarvPath p = HostEntry<TarvFiles::MakePathProc>(gTarvSupportHFT, TarvFiles::kMakePath)(
            nullptr, HostAtom("Cstring"), path.c_str(), nullptr);
        TarvPDDoc d = HostEntry<TarvPDModel::OpenDocProc>(gPDModelHFT, TarvPDModel::kOpenDoc)(
            p, nullptr, nullptr, 0);
        // The path is needed only for opening, so it is released here whether or not a document
        // came back.
        HostEntry<TarvFiles::ReleasePathProc>(gTarvSupportHFT, TarvFiles::kReleasePath)(nullptr, p);
        return d;
    }()));
}

CPDDoc SigTest::Open(const std::string& path) {
    CPDDoc doc = OpenDocument(path);
    open_.push_back(doc.Doc());
    return doc;
}

void SigTest::Close(CPDDoc& doc) {
    // Taken off the list while the handle is still at hand, so that TearDown does not try to close
    // it a second time.
    std::erase(open_, doc.Doc());
    doc.Close();
}

// Looks at the top level of /Fields only, by the field's own /T; kids are not searched. Gives a
// null object when no name matches.
CQelObj FindField(CPDDoc doc, const char* name) {
    CQelDoc qel(doc.GetQelDoc());
    CQelObj fields = qel.GetRoot().DictGet(QelAtom("AcroForm")).DictGet(QelAtom("Fields"));
    for (int32_t i = 0; i < fields.ArrayLength(); ++i) {
        CQelObj f = fields.ArrayGet(i);
        if (f.DictGet(QelAtom("T")).GetStdString() == name) return f;
    }
    return CQelObj();
}

CQelObj SigTest::Field(CPDDoc doc, const char* name) {
    CQelObj f = FindField(doc, name);
    // A non-fatal failure: the test goes on with the null object.
    if (f.IsNull()) ADD_FAILURE() << "no field " << name;
    return f;
}

SignResult SignDocumentField(CPDDoc doc, const std::string& path, TestHandler& handler,
                             const SignOptions& o) {
    SignResult result;
    CQelDoc qel(doc.GetQelDoc());
    CQelObj field = FindField(doc, o.field);
    CSigDict sd;
    Bind(sd, doc, qel.NewDict(16, true));
    // The new dictionary becomes the field's value before signing starts, so the save writes it as
    // part of the document.
    field.DictPut(QelAtom("V"), sd.sigDict);
    SignTargetRecord target{sizeof(SignTargetRecord), 1, doc.Doc(), qel.Doc(), field.Value()};
    // Without certification the record carries flag 0 and level -1; with certify 2 it carries flag
    // 1 and level 2.
    SignFieldRecord fieldRec{field.Value(), field.Value(), uint16_t(o.certify ? 1 : 0), {},
                             o.certify ? o.certify : -1};
    CHxCab options;
    options.PutText("reason", CHxText(o.reason.c_str(), TextEncoding::Viewer8Bit).Text());
    // Options left empty or 0 are not put in at all, so the layer sees a missing key rather than
    // an empty value.
    if (!o.password.empty())
        options.PutText("password", CHxText(o.password.c_str(), TextEncoding::Viewer8Bit).Text());
    if (!o.timeStamp.empty())
        options.PutText("timeStamp", CHxText(o.timeStamp.c_str(), TextEncoding::Viewer8Bit).Text());
    if (o.kind) {
        TarvAtom name = SubFilterAtomFromKind(o.kind);
        options.PutText("subFilter", CHxText(HostEntry<TarvCore::AtomGetStringProc>(
                                                 gCoreHFT, TarvCore::kAtomGetString)(name),
                                             TextEncoding::Viewer8Bit)
                                         .Text());
    }
    if (o.digest) {
        TarvAtom name = DigestMethodAtom(o.digest);
        options.PutText("digestMethod", CHxText(HostEntry<TarvCore::AtomGetStringProc>(
                                                    gCoreHFT, TarvCore::kAtomGetString)(name),
                                                TextEncoding::Viewer8Bit)
                                            .Text());
    }
    result.begun =
        sd.BeginSign(&handler.rec, handler.rec.engine, 1, &target, 0, nullptr, options, &fieldRec);
    // When signing could not begin, nothing is saved and the file at path stays as it was.
    if (!result.begun) return result;
    sd.WriteForSigning(&handler.rec, handler.rec.engine, &result.record);
    if (o.certify) sd.AddDocMDPReference(o.certify);
    // The last chance for a test to change the dictionary: after this its bytes are laid out in
    // the file.
    if (o.beforeSave) o.beforeSave(sd);
    // The signature covers the saved file's bytes, so the value is made in a callback of the save
    // and not ahead of it.
    tarv::host::sig::SignToPath(doc.Doc(), path, result.record, [&] {
        sd.SignAndFill(&handler.rec, handler.rec.engine, &result.record);
        sd.FinishReferences();
    });
    return result;
}

SignResult SigTest::SignField(const std::string& path, const SignOptions& o) {
    // The document stays open until TearDown, while ValidateField opens the path anew and so reads
    // what was saved.
    return SignDocumentField(Open(path), path, *handler, o);
}

SigTest::Validation SigTest::ValidateField(const std::string& path, const char* fieldName,
                                           int32_t sigType) {
    // Errors of the layer become fields of the result instead of leaving the function, so a test
    // can compare the message with what it expects.
    Validation v;
    CPDDoc doc = Open(path);
    CQelDoc qel(doc.GetQelDoc());
    CQelObj field = Field(doc, fieldName);
    CSigDict sd;
    Bind(sd, doc, field.DictGet(QelAtom("V")));
    sd.sigType = sigType;
    try {
        sd.Load();
        sd.Validate(&handler->rec, handler->rec.engine);
        v.ok = true;
    } catch (const validation_error& e) {
        // The support text may be null, which a std::string must not be given.
        v.error = e.SupportText() ? e.SupportText() : "";
        v.messageId = e.MessageId();
    } catch (const general_error& e) {
        v.error = ErrorText(e);
        v.messageId = e.MessageId();
    } catch (const revision_error& e) {
        v.error = "revision";
        v.messageId = e.MessageId();
    } catch (const HxUtil::ChainedException&) {
        v.error = "exception";
    }
    // Read after failures too, so a test sees how far validation came before it stopped.
    v.digest = sd.sigInfo.Digest();
    v.doc = sd.sigInfo.Int("doc", 0);
    v.obj = sd.sigInfo.Obj();
    v.id = sd.sigInfo.Id();
    if (v.ok) {
        // Runs before ModState is read, and only for a validation that went through.
        SigInfo_BuildStatusText(sd.sigInfo);
        v.modState = sd.sigInfo.ModState();
    }
    Close(doc);
    return v;
}

// Reads the field with pikepdf, so the layer under test does not vouch for its own output. The
// script prints two lines, the /ByteRange numbers and then /Contents in lower-case hex.
SigTest::Ranges SigTest::ReadRanges(const std::string& path, const char* field) {
    Ranges r;
    std::string script = "import sys, pikepdf\n"
                         "p = pikepdf.open(sys.argv[1])\n"
                         "for f in p.Root.AcroForm.Fields:\n"
                         "    if str(f.T) == sys.argv[2]:\n"
                         "        v = f.V\n"
                         "        print(' '.join(str(int(x)) for x in v.ByteRange))\n"
                         "        print(bytes(v.Contents).hex())\n";
    WriteFile(tmp_ / "ranges.py", script);
    RunResult out = Shell("/usr/bin/python3 " + Quote((tmp_ / "ranges.py").string()) + " " +
                          Quote(path) + " " + field);
    EXPECT_EQ(out.status, 0) << out.out;
    std::istringstream in(out.out);
    std::string line;
    std::getline(in, line);
    std::istringstream nums(line);
    int64_t x;
    while (nums >> x)
        r.range.push_back(x);
    std::getline(in, r.contentsHex);
    // For a range of 0 100 300 50 the signed bytes are the first 100 and the 50 from offset 300.
    // The first number is taken to be 0, which ExpectSignedFile checks. With another count of
    // numbers, bytes stays empty.
    if (r.range.size() == 4) {
        std::string file = ReadFile(path);
        r.bytes = file.substr(0, r.range[1]) + file.substr(r.range[2], r.range[3]);
    }
    return r;
}

SigTest::Ranges SigTest::ExpectSignedFile(const std::string& path, const std::string& original) {
    const std::string signedFile = ReadFile(path);
    EXPECT_GT(signedFile.size(), original.size());
    // The original must be an unchanged prefix, which shows that signing appended to the file and
    // did not rewrite it.
    EXPECT_EQ(signedFile.compare(0, original.size(), original), 0);
    ExpectQpdfCheck(path);
    Ranges ranges = ReadRanges(path);
    EXPECT_EQ(ranges.range.size(), 4u);
    // EXPECT_EQ does not stop the test, so this return keeps the indexing below within the vector.
    if (ranges.range.size() != 4) return ranges;
    EXPECT_EQ(ranges.range[0], 0);
    EXPECT_EQ(ranges.range[2] + ranges.range[3], static_cast<int64_t>(signedFile.size()));
    // With 0 100 300 50 the file must be 350 bytes long and the gap is bytes 100 to 299: an
    // opening bracket, 198 hex digits and a closing one. Padding inside /Contents belongs to it.
    std::string gap = signedFile.substr(ranges.range[1], ranges.range[2] - ranges.range[1]);
    // The file may use either case, while ReadRanges returns lower case.
    for (char& c : gap)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(gap, "<" + ranges.contentsHex + ">") << "the ranges cover all but /Contents";
    return ranges;
}

void SigTest::ExpectQpdfCheck(const std::string& path) {
    RunResult r = Shell("qpdf --check " + Quote(path));
    // qpdf also exits non-zero for mere warnings, so those fail the test as well.
    EXPECT_EQ(r.status, 0) << r.out;
}

} // namespace sigtest

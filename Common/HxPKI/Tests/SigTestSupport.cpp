#include "SigTestSupport.h"

#include <HxPKI/CMSSig.h>
#include <HxPKI/PKCS1Sig.h>

#include <HxCrypt/Keys/AlgorithmIDParams.h>
#include <HxCrypt/BER/Encoder.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxUtil/DataSource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace sigtest {

using namespace pkitest;

std::filesystem::path SigFile(const std::string& name) {
    return Fixture("sig/" + name);
}

HxUtil::CMemBlob SigLoad(const std::string& name) {
    return Load("sig/" + name);
}

HxCrypt::CCert Cert(const std::string& name) {
    return HxCrypt::CCert(SigLoad(name + ".der"));
}

HxCrypt::CPrivateKey* NewKey(const std::string& name) {
    return new HxCrypt::CPrivateKey(SigLoad(name + ".p8.der"));
}

std::string PemFile(const TempDir& dir, const std::string& name) {
    const std::string path = dir.File(name + ".pem").string();
    // The conversion runs once per folder and name; later calls find the file and return its path
    // without starting openssl again.
    if (!std::filesystem::exists(path))
        Shell("openssl x509 -inform DER -in " + Quote(SigFile(name + ".der").string()) + " -out " +
              Quote(path));
    return path;
}

std::string Put(const TempDir& dir, const std::string& file, const HxUtil::IConstMem& bytes) {
    WriteFile(dir.File(file), bytes);
    return dir.File(file).string();
}

HxUtil::CMemBlob Get(const TempDir& dir, const std::string& file) {
    const Bytes b = ReadFile(dir.File(file));
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

HxCrypt::CAlgorithmID Sha1() {
    return HxCrypt::CAlgorithmID(HxCrypt::SHA1Params());
}

int Status(const std::string& command) {
    // The redirections are appended to the text, so in a compound command they bind to its last
    // part alone. A shell that could not be started or was killed by a signal has no exit status
    // and yields -1, which no real exit status equals.
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string LowerHex(const HxUtil::IConstMem& bytes) {
    std::string hex = Hex(bytes);
    // The cast to unsigned char matters because std::tolower is undefined for negative values
    // other than EOF.
    for (char& c : hex)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return hex;
}

// Lower case matches Python's hexdigest, so the result compares directly with the entries of
// CmsView certs and attrCerts.
std::string Sha1Hex(const HxUtil::IConstMem& bytes) {
    HxUtil::CDataSource source(bytes);
    return LowerHex(HxCrypt::digest(Sha1(), source));
}

// A normal return leaves both codes 0. Exceptions of types other than SimpleException are not
// caught and reach the caller.
Failure FailureOf(const std::function<void()>& f) {
    Failure failure;
    try {
        f();
    } catch (const HxUtil::SimpleException& e) {
        failure.code = e.Code();
        if (e.Cause())
            if (auto* inner = dynamic_cast<const HxUtil::SimpleException*>(&e.Innermost()))
                failure.cause = inner->Code();
    }
    return failure;
}

HxUtil::CMemBlob Changed(const HxUtil::IConstMem& bytes, uint32_t at) {
    HxUtil::CMemBlob copy(bytes.Data(), bytes.Size());
    // Flips the lowest bit, so 0x30 becomes 0x31 and a second call with the same position restores
    // the original. The position must be below the size, and the input itself stays untouched.
    copy[at] = static_cast<uint8_t>(bytes.Data()[at] ^ 0x01);
    return copy;
}

void RegisterSignatureFormats() {
    HxPKI::RegisterPKCS1SigFactories();
    HxPKI::RegisterCMSSigFactories();
}

namespace {

// Prints one line per fact: a key, then its values separated by spaces. The keys must stay equal
// to those Inspect compares against. An absent list prints the key alone, while absent content or
// serial prints a dash. Everything about a signer comes from the first one, so the value needs at
// least one signer.
constexpr const char* kInspect = R"PY(
import hashlib, sys
from asn1crypto import cms, core
sd = cms.ContentInfo.load(open(sys.argv[1], 'rb').read())['content']
def present(v):
    return not isinstance(v, core.Void)
certs = [c for c in sd['certificates']] if present(sd['certificates']) else []
print('certs', *[hashlib.sha1(c.chosen.dump()).hexdigest() for c in certs if c.name == 'certificate'])
# An attribute certificate's DER under the universal SEQUENCE tag, not its [1] or [2].
print('attrcerts', *[hashlib.sha1(b'\x30' + c.chosen.dump()[1:]).hexdigest() for c in certs if c.name != 'certificate'])
si = sd['signer_infos'][0]
print('digest', si['digest_algorithm']['algorithm'].dotted)
sa, ua = si['signed_attrs'], si['unsigned_attrs']
print('hassigned', 1 if present(sa) else 0)
print('signed', *[a['type'].dotted for a in sa] if present(sa) else [])
print('unsigned', *[a['type'].dotted for a in ua] if present(ua) else [])
ec = sd['encap_content_info']['content']
print('content', ec.native.hex() if present(ec) and ec.native is not None else '-')
print('signers', len(sd['signer_infos']))
sid = si['sid']
print('serial', sid.chosen['serial_number'].native if sid.name == 'issuer_and_serial_number' else '-')
)PY";

// Takes what is left of the line, so the key has to be extracted first. A line with nothing after
// its key gives an empty vector.
std::vector<std::string> Words(std::istringstream& line) {
    std::vector<std::string> out;
    for (std::string w; line >> w;)
        out.push_back(w);
    return out;
}

} // namespace

CmsView Inspect(const HxUtil::IConstMem& contentInfo) {
    TempDir dir;
    const std::string value = Put(dir, "value.der", contentInfo);
    const std::string script = Put(dir, "cms_view.py", Blob(kInspect));
    std::istringstream out(Shell(std::string(kPython) + " " + Quote(script) + " " + Quote(value)));
    CmsView view;
    for (std::string text; std::getline(out, text);) {
        std::istringstream line(text);
        std::string key;
        line >> key;
        std::vector<std::string> words = Words(line);
        // Keys with a list may come without words, so the first word is taken only if there is
        // one. The signers line carries a number whenever the script prints it, which std::stoi
        // depends on.
        const std::string first = words.empty() ? "" : words[0];
        if (key == "certs") view.certs = words;
        if (key == "attrcerts") view.attrCerts = words;
        if (key == "digest") view.digest = first;
        if (key == "hassigned") view.hasSignedAttrs = first == "1";
        if (key == "signed") view.signedAttrs = words;
        if (key == "unsigned") view.unsignedAttrs = words;
        if (key == "content") view.content = first;
        if (key == "signers") view.signers = std::stoi(first);
        if (key == "serial") view.firstSerial = first;
    }
    return view;
}

// The -binary option keeps openssl from translating line endings, and -purpose any keeps it from
// rejecting a signer certificate for its intended use. The file names are fixed, so a second call
// in the same folder overwrites the files of the first.
bool OpensslVerifies(const TempDir& dir, const HxUtil::IConstMem& value,
                     const HxUtil::IConstMem* content, HxUtil::CMemBlob* out) {
    std::string command = "openssl cms -verify -binary -inform DER -purpose any -in " +
                          Quote(Put(dir, "checked.der", value)) + " -CAfile " +
                          Quote(PemFile(dir, "root")) + " -out " +
                          Quote(dir.File("verified.out").string());
    if (content) command += " -content " + Quote(Put(dir, "content.bin", *content));
    const bool ok = Status(command) == 0;
    // The output is read only after success: a failed run may have written nothing, or a file from
    // an earlier call may still be there. On failure out becomes empty.
    if (out) *out = ok ? Get(dir, "verified.out") : HxUtil::CMemBlob();
    return ok;
}

HxUtil::CMemBlob TextValueSet(const std::string& text) {
    // SET { UTF8String text }, short lengths only.
    HxUtil::CMemBlob der;
    der.Append(static_cast<uint8_t>(0x31));
    // The outer length also counts the inner tag and length bytes: abc encodes as 31 05 0c 03 61
    // 62 63. A one-byte length must stay below 0x80, so the text can have at most 125 bytes.
    der.Append(static_cast<uint8_t>(text.size() + 2));
    der.Append(static_cast<uint8_t>(0x0c));
    der.Append(static_cast<uint8_t>(text.size()));
    der.Append(text.data(), static_cast<uint32_t>(text.size()));
    return der;
}

HxUtil::CMemBlob PickyKey::sign(HxUtil::IDataSource& data,
                                const HxCrypt::CAlgorithmID& digest) const {
    // Recorded before the decision, so refused digests appear in the list too and a test can see
    // the sequence of attempts.
    asked.push_back(digest.getType().toDotted());
    if (refuseAll_ || !digest.is(HxCrypt::OIDRow::kSha1)) {
        HxUtil::SimpleException inner(code_, "PickyKey", __LINE__);
        // The configured code travels as the inner failure, so FailureOf reports 0x21000011 as
        // code and code_ as cause.
        HxUtil::ThrowChained(0x21000011u, "PickyKey", __LINE__, inner);
    }
    return key_->sign(data, digest);
}

// --- scripted providers ---

namespace {

// Compares the whole encoding with each listed fixture. A fixture missing from this list yields an
// empty name, so naming it in trusted or revoked has no effect until it is added here.
std::string NameOf(const HxUtil::IConstMem& der) {
    for (const char* name :
         {"root", "inter", "inter-expired", "signer", "rsa1024", "rsa2047", "rsa2048", "rsa3072",
          "dsa160", "dsa224", "dsa256", "ec", "policy-root", "policy-inter", "policy-inter-md5",
          "policy-weak", "policy-signer"})
        if (HxUtil::EqualMem(der, SigLoad(std::string(name) + ".der"))) return name;
    return "";
}

bool Listed(const std::vector<std::string>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

// The default chains value holds one empty list and produces one chain with just the certificate;
// an empty chains produces no chain at all.
void ScriptedChainBuilder::BuildGraph(HxPKI::Context&, const HxCrypt::CCert& cert,
                                      HxPKI::ICertSource&, HxPKI::ICertGraph& graph) {
    ++built;
    // AddChain puts each new chain first: the last named is made first.
    for (auto named = chains.rbegin(); named != chains.rend(); ++named) {
        auto chain = graph.AddChain();
        chain->AppendLink("PKC", cert.getEncoded());
        // Issuers are prepended from last to first, which restores the written order: root, inter
        // becomes the links root, inter, certificate.
        for (auto issuer = named->rbegin(); issuer != named->rend(); ++issuer)
            chain->PrependCertLink(SigLoad(*issuer + ".der"));
        // Runs once the chain is complete, so the end certificate can be marked trusted as well as
        // its issuers.
        for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
            if (Listed(trusted, NameOf(link->GetCertificate())))
                link->GetResults().PutInt("TrustFlags", 1);
    }
}

void ScriptedChainBuilder::BuildACGraph(HxPKI::Context&, const HxCrypt::CAttrCert& cert,
                                        HxPKI::ICertSource&, HxPKI::ICertGraph& graph) {
    ++built;
    // The link kind AC is one that ValidateChain passes over, so such a link gets no validity
    // flags there.
    graph.AddChain()->AppendLink("AC", cert.getEncoded());
}

void ScriptedChainBuilder::ValidateChain(HxPKI::Context&, HxPKI::IPrefContext&,
                                         HxPKI::LinkIterator first, HxPKI::LinkIterator end,
                                         HxPKI::ICertSource&, HxUtil::CCab& chainResults,
                                         const HxUtil::CTime& time) {
    ++validated;
    // The call is counted and its time noted before the scripted failure, so failed validations
    // are visible to the test as well.
    validatedAt.push_back(Str(time.ToBytes(24)));
    if (failValidation) throw HxUtil::SimpleException(failValidation, "ScriptedChainBuilder", 1);
    uint32_t chainFlags = 0;
    for (; !(first == end); ++first) {
        if (first->GetKind() != "PKC") continue;
        const HxCrypt::CCert cert(first->GetCertificate());
        // Both ends of the validity period count as inside: a time equal to notBefore or notAfter
        // gives 0.
        const uint32_t flags = time < cert.getNotBefore() || cert.getNotAfter() < time ? 0x8 : 0;
        // Written even when 0, so a judged link carries an explicit result. The chain gets the
        // union: links with 0 and 0x8 give 0x8.
        first->GetResults().PutInt("TroubleFlags", static_cast<int32_t>(flags));
        chainFlags |= flags;
    }
    chainResults.PutInt("TroubleFlags", static_cast<int32_t>(chainFlags));
}

void ScriptedRevChecker::CheckChain(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::ICertSource&,
                                    HxPKI::LinkIterator, HxPKI::LinkIterator start,
                                    HxPKI::LinkIterator end, HxUtil::CCab&) {
    ++checks;
    // The link at start is stepped over, not judged: for root, inter, signer with start at root,
    // inter and signer get a status. Since the step comes before the comparison, start must not
    // equal end on entry.
    for (++start; !(start == end); ++start) {
        HxUtil::CCab& results = start->GetResults();
        // An existing RevStatus is kept, so other entries already in it survive and only Status is
        // set.
        if (!results.KnownKey("RevStatus")) results.PutCab("RevStatus", HxUtil::CCab());
        results.GetCab("RevStatus")
            .PutInt("Status", Listed(revoked, NameOf(start->GetCertificate())) ? 1 : 0);
    }
}

std::string SoftCredProvider::NameAt(const HxPKI::CredPosition& cred) const {
    // Matches by object address, not by certificate content, and relies on names and credentials
    // having the same order.
    for (size_t i = 0; i < credentials.size(); ++i)
        if (credentials[i].get() == &*cred) return names[i];
    throw HxUtil::SimpleException(HxPKI::kErrInternal, "SoftCredProvider", __LINE__);
}

HxPKI::ISigCreator* SoftCredProvider::CreateSigCreator(HxUtil::MultiSession&,
                                                       const HxPKI::CredPosition& cred,
                                                       int32_t sigKind,
                                                       const HxCrypt::CAlgorithmID& digest) {
    const std::string name = NameAt(cred);
    events.push_back("creator:" + std::to_string(sigKind) + ":" + name);
    ++created;
    return HxPKI::SigFactory::Create(sigKind, Cert(name), NewKey(name), digest);
}

void SoftCredProvider::DecryptInit(HxUtil::MultiSession&, const HxPKI::CredPosition& cred) {
    // DecryptUpdate loads the key by this name, so this call has to come first; a further call
    // switches to another key.
    decrypting_ = NameAt(cred);
    events.push_back("decrypt:" + decrypting_);
}

HxUtil::CMemBlob SoftCredProvider::DecryptUpdate(HxUtil::MultiSession&,
                                                 const HxUtil::IConstMem& ciphertext) {
    const std::unique_ptr<HxCrypt::CPrivateKey> key(NewKey(decrypting_));
    // Each call decrypts its ciphertext as a complete message with a freshly loaded key. Nothing
    // is buffered between calls, which is why DecryptFinal has no bytes left to return.
    return key->decrypt(ciphertext);
}

HxUtil::CMemBlob SoftCredProvider::DecryptFinal(HxUtil::MultiSession&) {
    return HxUtil::CMemBlob();
}

void SoftCredProvider::Add(const std::string& name) {
    // The name and the credential must be added together, because NameAt and Find pair the two
    // lists by index.
    names.push_back(name);
    AddCredential(SigLoad(name + ".der"));
}

HxPKI::Credential SoftCredProvider::Find(HxPKI::Context& context, const std::string& name) {
    // If a name was added twice, the first one is found; a name never added throws.
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return HxPKI::FindCredential(context, credentials[i].get());
    throw HxUtil::SimpleException(HxPKI::kErrInternal, "SoftCredProvider", __LINE__);
}

// --- operation tests ---

void OperationTest::SetUp() {
    PkiTest::SetUp();
    RegisterSignatureFormats();
    // Prefs dereferences requests, so it must exist before the first call. The context stays null
    // here and is left for the test to create.
    requests = std::make_unique<HxUtil::CCab>();
    data = std::make_unique<HxUtil::CMemBlob>();
}

void OperationTest::TearDown() {
    // Prefs were built over requests and are released before it; the base class is torn down last,
    // mirroring SetUp.
    data.reset();
    prefs_.reset();
    context.reset();
    requests.reset();
    PkiTest::TearDown();
}

HxPKI::PrefContextComposition& OperationTest::Prefs() {
    // The same object is returned until ResetPrefs or TearDown destroys it, so a reference kept
    // across either one dangles.
    if (!prefs_) {
        prefs_.reset(HxPKI::PrefContext::Create());
        HxPKI::AddCertPrefs(*prefs_, HxPKI::CabPrefContext(*requests));
    }
    return *prefs_;
}

} // namespace sigtest

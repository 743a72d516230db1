#include "P12TestSupport.h"

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/PKCS12/PFXKeyPairCollection.h>
#include <HxCrypt/Keys/SymmetricKey.h>

#include <sys/stat.h>

namespace p12test {

std::string Place(const pkitest::TempDir& dir, const std::string& fixture, const std::string& as) {
    const std::string path = dir.File(as.empty() ? fixture : as).string();
    pkitest::WriteFile(path, Blob(pkitest::ReadFile(P12(fixture))));
    chmod(path.c_str(), 0600);
    return path;
}

unsigned ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::vector<std::string> Ders(HxCrypt::CertIterator it, const HxCrypt::CertIterator& end) {
    std::vector<std::string> out;
    for (; !(it == end); ++it)
        out.push_back(pkitest::Hex(it->getEncoded()));
    return out;
}

std::string LowerHex(const HxUtil::IConstMem& b) {
    std::string h = pkitest::Hex(b);
    for (char& c : h)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return h;
}

std::string PeersRead(const std::string& path, const std::string& password) {
    pkitest::Shell("openssl pkcs12 -info -legacy -nodes -in " + pkitest::Quote(path) +
                   " -passin pass:" + password + " >/dev/null 2>&1");
    return pkitest::Shell(
        std::string(pkitest::kPython) +
        " -c \"import sys\n"
        "from cryptography.hazmat.primitives.serialization import pkcs12, Encoding, "
        "PrivateFormat, NoEncryption\n"
        "k, c, extra = pkcs12.load_key_and_certificates(open(sys.argv[1], 'rb').read(), "
        "sys.argv[2].encode())\n"
        "print(k.private_bytes(Encoding.DER, PrivateFormat.PKCS8, NoEncryption()).hex() if k else "
        "'')\n"
        "print(c.public_bytes(Encoding.DER).hex() if c else '')\n"
        "print(' '.join(sorted(x.public_bytes(Encoding.DER).hex() for x in extra)))\" " +
        pkitest::Quote(path) + " " + password);
}

namespace {
HxCrypt::CSymmetricKey KeyOf(const std::string& password) {
    HxCrypt::CSecData form = Pw(password.c_str());
    return HxCrypt::CSymmetricKey(form.getData());
}
} // namespace

void AddAttributeCertsEntry(const std::string& path, const std::string& password) {
    using namespace HxCrypt;
    PFXKeyPairCollection file(Blob(pkitest::ReadFile(path)), KeyOf(password));
    file.addToPlainSafeContents(PFXSafeBag(PFXSecretBag(
        COID(OIDRow::kPrivateArc_1_1_9), CDumbCodec(pkitest::Load("p12/attrcerts.der")))));
    pkitest::WriteFile(path, file.encode());
}

std::string AttributeCertsBag(const std::string& path, const std::string& password) {
    (void)password; // the entry lies in the plain contents
    return pkitest::Shell(
        std::string(pkitest::kPython) +
        " -c \"import sys\n"
        "from asn1crypto import pkcs12\n"
        "pfx = pkcs12.Pfx.load(open(sys.argv[1], 'rb').read())\n"
        "for info in pkcs12.AuthenticatedSafe.load(pfx['auth_safe']['content'].native):\n"
        "    if info['content_type'].native != 'data': continue\n"
        "    for bag in pkcs12.SafeContents.load(info['content'].native):\n"
        "        if bag['bag_id'].dotted == '1.2.840.113549.1.12.10.1.5' and "
        "bag['bag_value']['secret_type_id'].dotted.endswith('.1.1.9'):\n"
        "            print(bag.dump().hex())\" " +
        pkitest::Quote(path));
}

} // namespace p12test

#include <HxCrypt/Certificates/CertParty.h>

namespace p12test {

namespace {
// A path accessor that counts its reads.
class CountingAccessor : public HxCrypt::CFilePathAccessor {
public:
    using CFilePathAccessor::CFilePathAccessor;
    CountingAccessor* Clone() const override { return new CountingAccessor(*this); }
    HxUtil::CMemBlob Read() const override {
        ++FakeImports::reads;
        return CFilePathAccessor::Read();
    }
};

std::string PathOf(const HxCrypt::IBinaryFileAccessor& file) {
    return Text(file.GetPathText());
}

Bytes DerOf(const HxCrypt::CCert& cert) {
    const HxUtil::CMemBlob der = cert.getEncoded();
    return Bytes(der.Data(), der.Data() + der.Size());
}
} // namespace

void FakeImports::enumerateFiles(HxUtil::IOutputIterator<HxCrypt::IBinaryFileAccessor*>& out) {
    for (const Entry& e : entries)
        out.Put(new CountingAccessor(e.path));
}

void FakeImports::getCerts(const HxCrypt::IBinaryFileAccessor& file,
                           HxUtil::IOutputIterator<const HxCrypt::CCert>& out, bool credentials) {
    Entry* e = Find(PathOf(file));
    if (!e) return;
    for (const Bytes& der : credentials ? e->credentials : e->certificates)
        out.Put(HxCrypt::CCert(Blob(der)));
}

void FakeImports::addCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                          bool credentials) {
    calls.push_back(std::string(credentials ? "addCred " : "addCert ") + NameOf(cert));
    Entry* e = Find(PathOf(file));
    if (!e) {
        entries.push_back(Entry{PathOf(file), {}, {}});
        e = &entries.back();
    }
    auto& list = credentials ? e->credentials : e->certificates;
    const Bytes der = DerOf(cert);
    if (std::find(list.begin(), list.end(), der) == list.end()) list.push_back(der);
}

void FakeImports::removeFile(const HxCrypt::IBinaryFileAccessor& file) {
    const std::string path = PathOf(file);
    calls.push_back("remove " + path);
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const Entry& e) { return e.path == path; }),
                  entries.end());
    saved.erase(path);
}

void FakeImports::eraseCert(const HxCrypt::IBinaryFileAccessor& file, const HxCrypt::CCert& cert,
                            bool credentials) {
    calls.push_back(std::string(credentials ? "eraseCred " : "eraseCert ") + NameOf(cert));
    Entry* e = Find(PathOf(file));
    if (!e) return;
    auto& list = credentials ? e->credentials : e->certificates;
    list.erase(std::remove(list.begin(), list.end(), DerOf(cert)), list.end());
}

HxCrypt::CSecData FakeImports::getSavedPassword(const HxCrypt::IBinaryFileAccessor& file) {
    auto it = saved.find(PathOf(file));
    return it == saved.end() ? HxCrypt::CSecData() : it->second;
}

void FakeImports::savePassword(const HxCrypt::IBinaryFileAccessor& file,
                               const HxCrypt::CSecData& password) {
    calls.push_back(std::string(password.size() < 3 ? "forget " : "save ") + PathOf(file));
    if (password.size() < 3)
        saved.erase(PathOf(file));
    else
        saved[PathOf(file)] = password;
}

HxCrypt::ICredentialFileImpl*
FakeImports::openCredentialFile(HxCrypt::IBinaryFileAccessor* accessor) {
    if (auto* path = dynamic_cast<HxCrypt::CFilePathAccessor*>(accessor)) {
        if (!dynamic_cast<CountingAccessor*>(accessor)) {
            std::unique_ptr<HxCrypt::IBinaryFileAccessor> plain(accessor);
            accessor = new CountingAccessor(path->path());
        }
    }
    return new HxCrypt::P12CredentialFile(accessor);
}

void FakeImports::Know(const std::string& path, std::vector<std::string> credentialFixtures,
                       std::vector<std::string> certificateFixtures) {
    Entry e{path, {}, {}};
    for (auto& f : credentialFixtures)
        e.credentials.push_back(pkitest::ReadFile(P12(f)));
    for (auto& f : certificateFixtures)
        e.certificates.push_back(pkitest::ReadFile(P12(f)));
    entries.push_back(std::move(e));
}

FakeImports::Entry* FakeImports::Find(const std::string& path) {
    for (Entry& e : entries)
        if (e.path == path) return &e;
    return nullptr;
}

HxUtil::CCab FakeImports::Cab() const {
    HxUtil::CCab list;
    for (size_t i = 0; i < entries.size(); ++i) {
        HxUtil::CCab entry;
        entry.PutString("Path", entries[i].path.c_str());
        for (auto [key, certs] : {std::pair{"Credentials", &entries[i].credentials},
                                  std::pair{"Certificates", &entries[i].certificates}}) {
            HxUtil::CCab sub;
            for (size_t j = 0; j < certs->size(); ++j)
                sub.PutBinary(std::to_string(j).c_str(), Blob((*certs)[j]));
            entry.PutCab(key, sub);
        }
        list.PutCab(std::to_string(i).c_str(), entry);
    }
    return list;
}

std::string NameOf(const HxCrypt::CCert& cert) {
    return Text(HxCrypt::getPartyCommonName(cert, true));
}

std::string NameOf(const HxPKI::Credential& c) {
    return NameOf(c.GetCertificate());
}

Recorder::Recorder(HxUtil::MultiSession& store) : store_(&store) {
    HxPKI::AddCredObserver(store, this);
}
Recorder::~Recorder() {
    HxPKI::RemoveCredObserver(*store_, this);
}
bool Recorder::MayRemoveCredential(const HxPKI::Credential& c) {
    return !keep.empty() && NameOf(c) == keep;
}
void Recorder::Note(const char* what, const HxPKI::Credential& c) {
    heard.push_back(std::string(what) + " " + NameOf(c));
}

} // namespace p12test

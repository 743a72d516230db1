#include "P12TestSupport.h"

#include <HxCrypt/OIDRows.h>
#include <HxCrypt/PKCS12/PFXKeyPairCollection.h>
#include <HxCrypt/SymmetricKey.h>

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
        "print(k.private_bytes(Encoding.DER, PrivateFormat.PKCS8, NoEncryption()).hex() if k else '')\n"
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

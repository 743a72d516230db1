#include "PKCS11TestSupport.h"

#include <HxPKI/CMSSig.h>
#include <HxPKI/PKCS1Sig.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace p11test {

using pkitest::Quote;
using pkitest::Shell;

void P11Test::SetUp() {
    PkiTest::SetUp();
    std::filesystem::create_directories(dir.File("tokens"));
    {
        std::ofstream conf(dir.File("softhsm2.conf"));
        conf << "directories.tokendir = " << dir.File("tokens").string() << "\n"
             << "objectstore.backend = file\nlog.level = ERROR\n";
    }
    setenv("SOFTHSM2_CONF", dir.File("softhsm2.conf").c_str(), 1);
    shimConf = dir.File("shim.conf").string();
    shimLog = dir.File("shim.log").string();
    ShimConfig("");
    setenv("P11SHIM_CONF", shimConf.c_str(), 1);
    setenv("P11SHIM_LOG", shimLog.c_str(), 1);
    HxPKI::RegisterPKCS1SigFactories();
    HxPKI::RegisterCMSSigFactories();
}

void P11Test::TearDown() {
    PKCS11::clearModules();
    unsetenv("P11SHIM_CONF");
    unsetenv("P11SHIM_LOG");
    unsetenv("SOFTHSM2_CONF");
    PkiTest::TearDown();
}

void P11Test::InitToken(const std::string& label) {
    Shell("softhsm2-util --init-token --free --label " + Quote(label) + " --so-pin " + kSoPin +
          " --pin " + kPin + " >/dev/null");
}

MadeID P11Test::MakeID(const std::string& name, const std::string& cn, const MadeID* issuer,
                       const std::string& keyUsage) {
    MadeID id{name, dir.File(name + ".key.pem"), dir.File(name + ".key.der"),
              dir.File(name + ".pem"), dir.File(name + ".der")};
    const std::string ext = dir.File(name + ".ext");
    {
        std::ofstream e(ext);
        e << "basicConstraints=CA:" << (issuer ? "FALSE" : "TRUE") << "\n";
        if (!keyUsage.empty()) e << "keyUsage=" << keyUsage << "\n";
    }
    Shell("openssl genrsa -out " + Quote(id.keyPem) + " 2048 2>/dev/null");
    if (issuer) {
        const std::string csr = dir.File(name + ".csr");
        Shell("openssl req -new -key " + Quote(id.keyPem) + " -subj " + Quote("/CN=" + cn) +
              " -out " + Quote(csr));
        Shell("openssl x509 -req -in " + Quote(csr) + " -CA " + Quote(issuer->certPem) +
              " -CAkey " + Quote(issuer->keyPem) + " -set_serial 7 -days 30 -extfile " +
              Quote(ext) + " -out " + Quote(id.certPem) + " 2>/dev/null");
    } else {
        Shell("openssl req -x509 -new -key " + Quote(id.keyPem) + " -subj " + Quote("/CN=" + cn) +
              " -days 30 -set_serial 5 -addext " + Quote("basicConstraints=critical,CA:TRUE") +
              (keyUsage.empty() ? "" : " -addext " + Quote("keyUsage=" + keyUsage)) + " -out " +
              Quote(id.certPem));
    }
    Shell("openssl x509 -in " + Quote(id.certPem) + " -outform DER -out " + Quote(id.certDer));
    Shell("openssl pkcs8 -topk8 -nocrypt -in " + Quote(id.keyPem) + " -outform DER -out " +
          Quote(id.keyDer));
    return id;
}

namespace {
std::string Tool(const std::string& label, const std::string& args) {
    return "pkcs11-tool --module " + std::string(kSoftHsm) + " --token-label " + Quote(label) +
           " --login --pin " + kPin + " " + args + " 2>&1";
}
} // namespace

void P11Test::WriteCert(const std::string& derPath, const std::string& label,
                        const std::string& hexId) {
    Shell(Tool("Test Token", "--write-object " + Quote(derPath) + " --type cert --id " + hexId +
                                 " --label " + Quote(label)) +
          " >/dev/null");
}

void P11Test::WriteID(const MadeID& id, const std::string& label, const std::string& hexId,
                      bool withPublicKey) {
    WriteCert(id.certDer, label, hexId);
    Shell(Tool("Test Token", "--write-object " + Quote(id.keyDer) + " --type privkey --id " +
                                 hexId + " --label " + Quote(label)) +
          " >/dev/null");
    if (withPublicKey) {
        const std::string pub = dir.File(id.name + ".pub.der");
        Shell("openssl pkey -in " + Quote(id.keyPem) + " -pubout -outform DER -out " + Quote(pub));
        Shell(Tool("Test Token", "--write-object " + Quote(pub) + " --type pubkey --id " + hexId +
                                     " --label " + Quote(label)) +
              " >/dev/null");
    }
}

std::string P11Test::ListObjects(const std::string& label) {
    return Shell(Tool(label, "--list-objects"));
}

std::string P11Test::ShimCopy(const std::string& name) {
    const std::string path = dir.File(name + ".so");
    std::filesystem::copy_file(HXPKI_P11SHIM, path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

void P11Test::ShimConfig(const std::string& lines) {
    std::ofstream(shimConf) << lines;
}

std::vector<std::string> P11Test::ShimLog() const {
    std::vector<std::string> lines;
    std::ifstream in(shimLog);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void P11Test::ClearShimLog() {
    std::ofstream(shimLog, std::ios::trunc);
}

size_t P11Test::ShimCalls(const std::string& prefix) const {
    size_t n = 0;
    for (const std::string& line : ShimLog())
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

bool P11Test::OpensslVerifiesCms(const HxUtil::IConstMem& cms, const std::string& data,
                                 const MadeID& id) {
    pkitest::WriteFile(dir.File("cms.der"), cms);
    pkitest::WriteFile(dir.File("cms.data"), pkitest::Blob(data));
    return std::system(("openssl cms -verify -binary -inform DER -noverify -in " +
                        Quote(dir.File("cms.der")) + " -content " + Quote(dir.File("cms.data")) +
                        " -certfile " + Quote(id.certPem) + " -out /dev/null 2>/dev/null")
                           .c_str()) == 0;
}

HxUtil::CMemBlob P11Test::OpensslEnvelope(const std::string& data, const MadeID& id) {
    pkitest::WriteFile(dir.File("plain"), pkitest::Blob(data));
    Shell("openssl cms -encrypt -binary -aes256 -outform DER -in " + Quote(dir.File("plain")) +
          " -out " + Quote(dir.File("env.der")) + " " + Quote(id.certPem));
    return HxUtil::CMemBlob(pkitest::ReadFile(dir.File("env.der")).data(),
                            static_cast<uint32_t>(pkitest::ReadFile(dir.File("env.der")).size()));
}

} // namespace p11test

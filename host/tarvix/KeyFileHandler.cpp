#include "KeyFileHandler.h"

#include "Inputs.h"
#include "Report.h"
#include "core/Host.h"

#include <TarvCabHFT.h>
#include <TarvEnvelopeOpen.h>

#include <openssl/cms.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tarvix {

struct KeyFileHandler::Engine {
    X509* cert = nullptr;
    EVP_PKEY* key = nullptr;
    std::string der;
    ~Engine() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

namespace {

using Engine = KeyFileHandler::Engine;

TarvHFT Cabs() {
    return tarv::host::Host::Get().Find("HxExtra")->Hft();
}

void* HostCopy(const void* p, size_t n) {
    void* b = tarv::host::Host::Get().Alloc(static_cast<uint32_t>(n ? n : 1));
    if (n) std::memcpy(b, p, n);
    return b;
}

void PutCertificate(TarvCab cab, const Engine& e) {
    TarvEntry<TarvCabEntry::PutBinaryProc>(Cabs(), TarvCabEntry::kPutBinary)(
        cab, "0", static_cast<char*>(HostCopy(e.der.data(), e.der.size())),
        static_cast<int32_t>(e.der.size()));
}

extern "C" TarvBool32 KeyFile_BoolProperty(void*, const char* name, TarvBool32 def) {
    if (!std::strcmp(name, "docEncrypt")) return 1;
    if (!std::strcmp(name, "signVisible") || !std::strcmp(name, "signInvisible")) return 0;
    return def;
}
extern "C" TarvAtom KeyFile_AtomProperty(void*, const char*) {
    return tarv::host::Host::Get().Atom("Tarvix.KeyFile");
}
extern "C" int32_t KeyFile_Int32Property(void*, const char*, int32_t def) {
    return def;
}
extern "C" const char* KeyFile_TextProperty(void*, const char* name, int32_t) {
    return !std::strcmp(name, "uiName") ? "Key file" : nullptr;
}
extern "C" int32_t KeyFile_Begin(void*, void*, int32_t, uintptr_t, uintptr_t, uint16_t) {
    return 1;
}
extern "C" void KeyFile_End(void*, int32_t) {}
extern "C" int32_t KeyFile_Available(void*, int32_t) {
    return 1;
}
extern "C" int32_t KeyFile_ForEachCredential(void* engine, TarvCab out, uint16_t) {
    PutCertificate(out, *static_cast<Engine*>(engine));
    return 1;
}

extern "C" int32_t KeyFile_OpenCMSEnvelope(void* engine, TarvEnvelopeOpenRequest* r, uint16_t) {
    auto& e = *static_cast<Engine*>(engine);
    const unsigned char* p = r->envelope;
    CMS_ContentInfo* cms = d2i_CMS_ContentInfo(nullptr, &p, r->envelopeLength);
    if (!cms) return 0;
    BIO* out = BIO_new(BIO_s_mem());
    int ok = CMS_decrypt(cms, e.key, e.cert, nullptr, out, CMS_BINARY);
    int32_t answer = 0;
    if (ok == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(out, &data);
        r->content = static_cast<uint8_t*>(HostCopy(data, static_cast<size_t>(n)));
        r->contentLength = static_cast<uint32_t>(n);
        r->certificates = TarvEntry<TarvCabEntry::NewProc>(Cabs(), TarvCabEntry::kNew)();
        PutCertificate(r->certificates, e);
        answer = 1;
    }
    BIO_free(out);
    CMS_ContentInfo_free(cms);
    return answer;
}

// OpenSSL's password callback: the password given, or a failure (never a terminal prompt).
struct KeyPassword {
    const osutil::SecretBytes* given;
    bool asked = false;
};
extern "C" int KeyFile_Password(char* buf, int size, int, void* data) {
    auto& p = *static_cast<KeyPassword*>(data);
    p.asked = true;
    if (!p.given || p.given->size() > static_cast<size_t>(size)) return -1;
    if (!p.given->empty()) std::memcpy(buf, p.given->data(), p.given->size());
    return static_cast<int>(p.given->size());
}

// A regular file opened for reading (never waiting on a FIFO); null when it cannot be.
FILE* OpenForRead(const std::string& path) {
    std::string why;
    const int fd = OpenRegularFile(path, why);
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "r");
    if (fd >= 0 && !f) close(fd);
    return f;
}

template <class F> TarvCallback Cb(F f) {
    return reinterpret_cast<TarvCallback>(f);
}

} // namespace

KeyFileHandler::LoadResult KeyFileHandler::Load(const std::string& certPem,
                                                const std::string& keyPem,
                                                const osutil::SecretBytes* password,
                                                std::string& why) {
    engine_ = std::make_unique<Engine>();
    KeyPassword none{nullptr}, asked{password};
    FILE* f = OpenForRead(certPem);
    if (f) {
        engine_->cert = PEM_read_X509(f, nullptr, &KeyFile_Password, &none);
        std::fclose(f);
    }
    f = OpenForRead(keyPem);
    if (f) {
        engine_->key = PEM_read_PrivateKey(f, nullptr, &KeyFile_Password, &asked);
        std::fclose(f);
    }
    if (engine_->cert && !engine_->key && asked.asked) {
        why = password ? "the passphrase of the key " + keyPem + " is wrong"
                       : "the key " + keyPem +
                             " is protected by a passphrase: give it with --key-password-file F "
                             "or --key-password-env VAR";
        return password ? kWrongPassword : kPasswordNeeded;
    }
    if (!engine_->cert) {
        why = "the certificate " + certPem + " is not a PEM certificate";
        return kUnreadable;
    }
    if (!engine_->key) {
        why = "the key " + keyPem + " is not a PEM private key";
        return kUnreadable;
    }
    if (X509_check_private_key(engine_->cert, engine_->key) != 1) {
        why = "the key " + keyPem + " does not belong to the certificate " + certPem;
        return kUnreadable;
    }
    unsigned char* der = nullptr;
    int n = i2d_X509(engine_->cert, &der);
    engine_->der.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    rec_.size = sizeof rec_;
    rec_.engine = engine_.get();
    rec_.getBoolProperty = Cb(&KeyFile_BoolProperty);
    rec_.getAtomProperty = Cb(&KeyFile_AtomProperty);
    rec_.getInt32Property = Cb(&KeyFile_Int32Property);
    rec_.getTextProperty = Cb(&KeyFile_TextProperty);
    rec_.selectCredential = Cb(&KeyFile_Begin);
    rec_.performOperation = Cb(&KeyFile_End);
    rec_.isOperationAvailable = Cb(&KeyFile_Available);
    rec_.forEachCredential = Cb(&KeyFile_ForEachCredential);
    rec_.openCMSEnvelope = Cb(&KeyFile_OpenCMSEnvelope);
    return kLoaded;
}

bool KeyFileHandler::Register() {
    registered_ = RegisterHandlerRecord(0x54584B46, rec_);
    return registered_;
}

void KeyFileHandler::Unregister() {
    if (!registered_) return;
    UnregisterHandlerRecord(rec_);
    registered_ = false;
}

KeyFileHandler::KeyFileHandler() = default;
KeyFileHandler::~KeyFileHandler() = default;

bool KeyFileOptions::Take(const std::string& option, const char* value) {
    if (option == "--cert")
        cert = value;
    else if (option == "--key")
        key = value;
    else if (option == "--key-password-file")
        passwordFile = value;
    else if (option == "--key-password-env")
        passwordEnv = value;
    else
        return false;
    return true;
}

std::string KeyFileOptions::Conflict() const {
    if (!passwordFile.empty() && !passwordEnv.empty())
        return "--key-password-file and --key-password-env exclude each other";
    if (cert.empty() != key.empty())
        return cert.empty() ? "--key " + key + " needs its certificate: --cert CERT.pem"
                            : "--cert " + cert + " needs its key: --key KEY.pem";
    if (cert.empty() && (!passwordFile.empty() || !passwordEnv.empty()))
        return "a key's passphrase goes with --cert CERT.pem --key KEY.pem";
    return "";
}

Refusal KeyFileOptions::CheckFiles() const {
    if (Refusal r = CheckReadable(cert, "the certificate " + cert, "a PEM certificate")) return r;
    if (Refusal large = CheckCertificateSize(cert))
        return {large.status, "cannot read the certificate " + cert + ": " + large.why};
    return CheckReadable(key, "the key " + key, "a PEM private key");
}

int KeyFileOptions::Load(KeyFileHandler& handler) const {
    const PasswordSource source{passwordFile, passwordEnv};
    osutil::SecretBytes password;
    if (int rc = ReadPassword(source, password); rc >= 0) return rc;
    std::string why;
    switch (handler.Load(cert, key, source.Given() ? &password : nullptr, why)) {
    case KeyFileHandler::kLoaded:
        return -1;
    case KeyFileHandler::kWrongPassword:
        Complain(why);
        return kExitFailed;
    default:
        Complain(why);
        return kExitUsage;
    }
}

KeyFileRegistration::KeyFileRegistration(KeyFileHandler& handler, bool wanted)
    : handler_(handler) {
    if (!wanted || handler_.Register()) return;
    Complain("the plug-in refused the key-file security handler");
    ok = false;
}

KeyFileRegistration::~KeyFileRegistration() {
    handler_.Unregister();
}

} // namespace tarvix

// A security handler of a sibling plug-in, as tarvix stands one in: it holds one digital ID
// read from a PEM certificate and a PEM private key, lists that certificate and opens CMS
// envelopes addressed to it (openssl's CMS decryption).  It registers with the plug-in through
// "RizOreHFT" entries 1 and 2.
#pragma once
#include "sig/SiblingHandler.h"

#include <TarvSecurityHandler.h>
#include <osutil/SecretBytes.h>

#include "Inputs.h"

#include <memory>
#include <string>

namespace tarvix {

using tarv::host::sig::RegisterHandlerRecord;
using tarv::host::sig::UnregisterHandlerRecord;

class KeyFileHandler {
public:
    enum LoadResult { kLoaded, kUnreadable, kPasswordNeeded, kWrongPassword };
    // Reads the files, a protected key with password (null: none given, and none is asked
    // for); a certificate or key that is not PEM, or a key of another certificate, is
    // kUnreadable.  Anything but kLoaded fills why.
    LoadResult Load(const std::string& certPem, const std::string& keyPem,
                    const osutil::SecretBytes* password, std::string& why);
    // Registers the record with the running plug-in; false when refused.
    bool Register();
    void Unregister();
    KeyFileHandler();
    ~KeyFileHandler();

    struct Engine;

private:
    std::unique_ptr<Engine> engine_;
    TarvSecurityHandlerRec rec_{};
    bool registered_ = false;
};

// The options of the commands that open a certificate-encrypted document with a digital ID
// of PEM files: --cert, --key and the key's passphrase from --key-password-file or
// --key-password-env (never asked for).
struct KeyFileOptions {
    std::string cert, key, passwordFile, passwordEnv;
    // Takes one of the four options; false for any other.
    bool Take(const std::string& option, const char* value);
    bool Given() const { return !cert.empty() || !key.empty(); }
    // What is wrong with the options as given together ("" when nothing).
    std::string Conflict() const;
    // The certificate's and the key's files, readable (the refusal of the first that is not).
    Refusal CheckFiles() const;
    // Reads the passphrase and loads the ID into handler: -1 to go on, or the exit status
    // after saying why (a wrong passphrase 1, a key or certificate that is not PEM or a key
    // of another certificate 2, an unreadable passphrase file 3).
    int Load(KeyFileHandler& handler) const;
};

// Keeps the handler registered with the running plug-in while it lives, when wanted; ok is
// false, after saying so, when the plug-in refuses it.
class KeyFileRegistration {
public:
    KeyFileRegistration(KeyFileHandler& handler, bool wanted);
    ~KeyFileRegistration();
    KeyFileRegistration(const KeyFileRegistration&) = delete;
    KeyFileRegistration& operator=(const KeyFileRegistration&) = delete;
    bool ok = true;

private:
    KeyFileHandler& handler_;
};

} // namespace tarvix

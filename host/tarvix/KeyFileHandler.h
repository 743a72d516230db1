// A security handler of a sibling plug-in, as tarvix stands one in: it holds one digital ID
// read from a PEM certificate and a PEM private key, lists that certificate and opens CMS
// envelopes addressed to it (openssl's CMS decryption).  It registers with the plug-in through
// "RizOreHFT" entries 1 and 2.
#pragma once
#include "sig/SiblingHandler.h"

#include <TarvSecurityHandler.h>
#include <osutil/SecretBytes.h>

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

} // namespace tarvix

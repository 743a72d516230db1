// A public-key signature handler of a sibling plug-in, as the stand-in host ships one: it
// registers with the plug-in's signature layer ("RizOreHFT" entry 1) under its own filter name
// "Tarvix.Sibling", has no properties dialog of its own, and signs orvq.pkcs7.detached with the
// one digital ID of a PKCS#12 file.  Its signer waits for a password log-in: the file's
// certificate (stored unencrypted) is known at once, the key only once the password callback
// was handed the file's password under "password".  It reads the signed bytes of the
// byte-range record it is handed, signs and checks the CMS value over them with OpenSSL, and
// asks the signature layer's table whether the user's trusted identities trust the signer.
#pragma once
#include <TarvSecurityHandler.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarv::host::sig {

// A handler record registered with the running plug-in ("RizOreHFT" entry 1; false when
// refused or the table is missing) and unregistered (entry 2).
bool RegisterHandlerRecord(TarvExtensionID ext, TarvSecurityHandlerRec& record);
void UnregisterHandlerRecord(TarvSecurityHandlerRec& record);

class SiblingHandler {
public:
    static constexpr const char* kName = "Tarvix.Sibling";
    static constexpr const char* kUiName = "Tarvix sibling signer";

    // One call of the password callback: whether it came with a cabinet, the cabinet's key
    // count, the handle of its "password" text (for checking that the caller let it go), the
    // flags, and whether the password opened the file.  The password itself is not kept.
    struct PasswordLogin {
        bool cabinet = false;
        int32_t keys = 0;
        TarvText text = nullptr;
        uint16_t flags = 0;
        bool accepted = false;
    };

    SiblingHandler();
    ~SiblingHandler(); // unregisters
    SiblingHandler(const SiblingHandler&) = delete;
    SiblingHandler& operator=(const SiblingHandler&) = delete;

    // The digital ID: the bytes of a PKCS#12 file whose certificate is stored unencrypted.
    // False with why when they are no PKCS#12 file or show no certificate without the password.
    // Without an ID the handler validates its signatures and signs nothing.
    bool UseID(std::string_view p12, std::string& why);
    // Registers the record and has the signature plug-in ask for handlers again, so that it
    // knows the new one; false when the plug-in refused it.
    bool Register();
    void Unregister();

    TarvSecurityHandlerRec& Record() { return rec_; }
    // The signature plug-in's record the layer made for it (null while not registered).
    TarvTelvorHandlerRec* SignatureRecord() const { return rec_.telvor; }
    bool LoggedIn() const;
    const std::vector<PasswordLogin>& Logins() const;

    struct Engine;

private:
    std::unique_ptr<Engine> engine_;
    TarvSecurityHandlerRec rec_{};
    bool registered_ = false;
};

} // namespace tarv::host::sig

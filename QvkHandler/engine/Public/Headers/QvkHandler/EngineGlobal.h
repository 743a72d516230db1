// What every engine of the default handler shares: the providers handed to the PKI services
// (registered once, in order, when the handler global is first initialised), the user's
// digital-ID files, the certificates trusted for this run, the attribute certificates chosen
// for a certificate, and the one prompt through which interactive branches ask the user.
#pragma once
#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Cab.h>
#include <HxUtil/MemBlob.h>

#include <osutil/SecretBytes.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CQvkHandlerPrefs;
struct CUIContext;

namespace HxPKI {
class Credential;
class IDocSigSession;
} // namespace HxPKI

namespace QvkHandler {

// The questions an engine asks a person.  Until the engine's dialogs exist a test double (or
// the host's scripted user) answers them.
class IPrompt {
public:
    virtual ~IPrompt() = default;
    // The password for the digital ID named name, with note as the dialog's note; nothing
    // when the user cancels.
    virtual std::optional<osutil::SecretBytes> AskPassword(const std::string& name,
                                                           const std::string& note) = 0;
    // The same for a digital ID at hand, whose certificate the dialog can show.
    virtual std::optional<osutil::SecretBytes> AskIDPassword(const HxPKI::Credential&,
                                                             const std::string& name,
                                                             const std::string& note) {
        return AskPassword(name, note);
    }
    // The same over the context's window (the ID may be absent: then only its name is shown).
    virtual std::optional<osutil::SecretBytes> AskPasswordOver(const CUIContext&,
                                                               const HxPKI::Credential* id,
                                                               const std::string& name,
                                                               const std::string& note) {
        return id ? AskIDPassword(*id, name, note) : AskPassword(name, note);
    }
};
// The prompt in force (not owned), or null: then nothing interactive happens.
void SetPrompt(IPrompt* prompt);
IPrompt* Prompt();

// What shows the report of an ended signing session (null: a note lists its messages).
using SignReportProc = void (*)(HxPKI::IDocSigSession* session);
void SetSignReport(SignReportProc report);
SignReportProc SignReport();

// Makes the engine the handler record's new-engine callback makes.
void InstallQvkHandlerEngine();

// Brings the providers up once: the signature factories and transports, then the chain
// builder over the certificate cache, the OCSP checker, the time-stamp provider, the
// long-term-validation provider, the CRL checker over the CRL cache,
// the file credential provider and its directory provider, the PKCS#11 credential provider
// over the token certificates of the handler preferences and its directory provider, and the
// directory of the user's own digital IDs.  A failure leaves them down and the registry without
// them (the PKI services ended), so that the next call tries again.
void InitProviders();
bool ProvidersInitialised();
// The configuration of the engine's PKI context: the handler's provider order (OCSP before
// CRL unless the preferences say otherwise).
HxUtil::CCab SPIConfiguration();
// Shuts the PKI services down (also the registry a context made before any start) and deletes
// the providers in the reverse order of their making, each before the cache it was handed; the
// certificates trusted for the run are forgotten.
// The list of digital-ID files and the password lockbox are closed too: the next use opens
// them in the profile of the host running then.
void ShutdownProviders();

// The user's digital-ID files, kept in the profile's handler preferences: a file is known
// with the certificates of its IDs, read with its password; false (nothing changes) when the
// password does not open it.  Forgetting removes every file from the list.
bool AddDigitalIDFile(const std::string& path, const osutil::SecretBytes& password);
void ForgetDigitalIDFiles();

// Certificates trusted as anchors for this run (DER), beside the user's trusted identities.
void SetTrustedCertificates(std::vector<HxUtil::CMemBlob> certificates);
const std::vector<HxUtil::CMemBlob>& TrustedCertificates();
// The trust of the certificates trusted for the run: that of a trusted identity (0x20) trusted
// for signatures (0x40) and for certified documents (0x2).
constexpr uint32_t kRunTrustFlags = 0x20 | 0x40 | 0x02;
// The certificates trusted for this run: those set in memory and those the preferences name for
// the run ("QvkHandler:RunTrustedCertificates", DER certificates under "0", "1", ...).
std::vector<HxUtil::CMemBlob> RunTrustedCertificates(const CQvkHandlerPrefs& prefs);

// The attribute certificates chosen for a certificate: "SelectedAttributeCerts" ("0", "1", ...)
// of the certificate's extended information.
std::vector<HxUtil::CMemBlob> GetSelectedAttributeCerts(const HxCrypt::CCert& cert);

} // namespace QvkHandler

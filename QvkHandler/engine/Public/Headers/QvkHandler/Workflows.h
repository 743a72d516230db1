// The default handler's workflows: choosing digital IDs for a use (0 sign, 1 encrypt,
// 2 certify) under a filter, with the last-used and default IDs, seed-value relaxation, the
// seed value's browser URL, the chooser dialog or a silent pick; a matcher of an ID by its
// certificate's SHA-1 digest; the picker of digital-ID profile files; the opening of a URL.
//
// The dialogs they open are reached through the seams below, which the handler's dialog
// layer fills in when it starts (a test puts a recording double in).
#pragma once
#include "RizOreDialogs/UIContext.h"

#include <HxPKI/Credential.h>
#include <HxUtil/MemBlob.h>

#include <TarvDialogSuites.h>
#include <TarvPDModelHFT.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CHxCab;
class CQvkHandlerEngineImpl;
class ICredConstraints;

namespace QvkHandler {

class HxPKIDigitalIDs;

// The contexts the workflows' dialogs and alerts are parented by: title "IDS_QvkMS_AlertTitle"
// and the name "qvkline"; without parent, over a view document, or over the view document
// the host shows a document in (none when it shows it nowhere).
CUIContext QvkHandlerWorkflows_UIContextNoView();
CUIContext QvkHandlerWorkflows_UIContextForView(TarvUiWindow view);
CUIContext QvkHandlerWorkflows_UIContextForDocument(TarvPDDoc document);

// The chooser dialog: shows ids (filtered by filter, without the validity test and
// unrelaxed) for the use and answers the chosen positions in ids (empty: cancelled or none).
struct ChooserRequest {
    HxPKIDigitalIDs& collection;
    const std::vector<HxPKI::Credential>& ids;
    int32_t use;
    const ICredConstraints& filter;
    std::string prompt, title;
    const CUIContext& context;
    bool all;
};
class ICredentialChooser {
public:
    virtual ~ICredentialChooser() = default;
    virtual std::vector<size_t> Choose(const ChooserRequest& request) = 0;
};
// The chooser in force (not owned), or null: an interactive choice then chooses nothing.
void SetCredentialChooser(ICredentialChooser* chooser);
ICredentialChooser* CredentialChooser();

// The add-digital-ID wizard over the engine's context: true when the user finished it; found,
// when given, receives the certificates of the IDs the run discovered
// ("HxPKI.CredDiscoveryResults").  Null (none installed): adding a digital ID answers false.
using AddDigitalIDProc = bool (*)(CQvkHandlerEngineImpl& engine, const ICredConstraints& filter,
                                  std::vector<HxCrypt::CCert>* found);
void SetAddDigitalIDWizard(AddDigitalIDProc wizard);
AddDigitalIDProc AddDigitalIDWizard();

// Shows a URL in a dialog when no browser can open it.  Null: nothing is shown.
using URLDisplayProc = void (*)(const std::string& url);
void SetURLDisplay(URLDisplayProc display);

// Whether the filter, relaxed as often as it can be, accepts the ID (the filter is not
// changed: a copy is relaxed).
bool QvkHandlerWorkflows_PassesWithRelaxation(const HxPKI::Credential& id,
                                              const ICredConstraints& constraints);
// Every ID of ids that passes the filter with the use's predicates and the validity dates;
// when none does, the filter is relaxed and the walk repeated while it relaxes something.
void QvkHandlerWorkflows_FilterCredentials(int32_t use, const std::vector<HxPKI::Credential>& ids,
                                           const ICredConstraints& constraints,
                                           std::vector<HxPKI::Credential>& output);
// The choice: the last-used ID of the use, else the default, else (seed values) the only
// match, the browser URL the seed value names, the only ID, the chooser when interactive,
// else the first match (and, with all, every later one the filter accepts).
void QvkHandlerWorkflows_ChooseCredentials(HxPKIDigitalIDs& collection, int32_t use,
                                           const ICredConstraints& constraints,
                                           const CUIContext& context, bool interactive,
                                           const std::string& prompt, const std::string& title,
                                           bool all, std::vector<HxPKI::Credential>& output);
// One ID, recorded as last used for the use when it was not; nothing when none was chosen.
std::optional<HxPKI::Credential>
QvkHandlerWorkflows_ChooseOneCredential(HxPKIDigitalIDs& collection, int32_t use,
                                        const ICredConstraints& constraints,
                                        const CUIContext& context, bool interactive,
                                        const std::string& prompt, const std::string& title);
std::optional<HxPKI::Credential>
QvkHandlerWorkflows_ChooseOneCredentialSilently(HxPKIDigitalIDs& collection, int32_t use,
                                                const ICredConstraints& constraints);
// Every chosen ID in order; the first becomes the last used for the use when it was not.
void QvkHandlerWorkflows_ChooseAllCredentials(HxPKIDigitalIDs& collection, int32_t use,
                                              const ICredConstraints& constraints,
                                              const CUIContext& context, bool interactive,
                                              const std::string& prompt, const std::string& title,
                                              std::vector<HxPKI::Credential>& output);

// Matches an ID by the SHA-1 digest of its certificate: "SHA1Hash" (the digest) wins over
// "binary" (the certificate, digested here); neither raises general_error IDS_ErrParameter.
class CertDigestMatcher {
public:
    explicit CertDigestMatcher(const CHxCab& cabinet);
    bool operator()(const HxPKI::Credential& id) const;
    const HxUtil::CMemBlob& Digest() const { return digest_; }

private:
    HxUtil::CMemBlob digest_;
};

// The string-table text of that name with every "%URL%" replaced by url.
std::string WithURL(const char* name, const std::string& url);

// The host's trust manager asked for leave to open url for the document: true when it agrees;
// when it refuses without having asked the user, the failure text is shown.
bool QvkHandlerUtils_CheckURLAccess(TarvPDDoc document, const std::string& url, bool askUser,
                                    const std::string& prompt, const std::string& failure);
// The web page seed values name for finding a digital ID: when the host's trust manager lets
// the document reach url (asking with "IDS_CRED_TrustManagerPrompt"), opened in a new browser
// window for the context; true then.
bool QvkHandlerUtils_OpenSeedValuePage(TarvPDDoc document, const CUIContext& context,
                                       const std::string& url);
// Opens url in a new browser window for the context (an empty URL: the enrollment page); a
// failure alerts "IDS_CAEnrollmentErr" with the URL.  True when it opened.
bool OpenURLInBrowser(const CUIContext& context, const std::string& url);
// Inside a web browser the host's web link opens url ("_blank"); otherwise the URL display
// dialog shows it.  The answer of the host's web link, or true after the dialog.
bool QvkHandlerWorkflows_OpenURL(const std::string& url);
// A host picture of the bytes of a PNG image, or null when they do not decode as one.
TarvRtkIcon QvkHandlerUtils_ImageFromPNG(const HxUtil::IConstMem& bytes);

// Whether the host runs inside a web browser (its main bundle's information has the number
// "PDFViewerVersion"); asked once and kept.
bool HostRunsInBrowser();

// The digital-ID profile file picker: asks until an existing file is chosen (true, path set)
// or the dialog is cancelled (false, path emptied).
bool QvkHandlerWorkflows_ChooseProfileFile(const CUIContext& context, std::string& path);

} // namespace QvkHandler

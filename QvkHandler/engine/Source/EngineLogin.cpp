// Logging digital IDs in: the login operation's codes, one ID with a password or a prompt,
// the ID that matches certificate criteria, and the credential discovery run without user
// interface that finds the IDs of a named file or token.
#include "QvkHandler/DigitalIDCollections.h"
#include "EngineInternal.h"

#include "QvkHandler/CredConstraints.h"
#include "QvkHandler/EngineGlobal.h"
#include "QvkHandler/Loginator.h"
#include "QvkHandler/Workflows.h"

#include "CHxFile.h"
#include "CHxPathName.h"
#include "CertPredicates.h"
#include "ErrorCab.h"

#include <QvkHandler/FileAccessors.h>

#include <HxPKI/Discovery.h>
#include <HxPKI/HeadlessWorkflow.h>
#include <HxPKI/Providers/FileAddWorkflow.h>
#include <HxPKI/Providers/FileCredentialProvider.h>
#include <HxPKI/Providers/PKCS11Provider.h>

#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/PKCS12/PFXProtection.h>
#include <HxUtil/SecretBlob.h>
#include <HxUtil/SizeText.h>

#include <cstring>

#include "QvkHandlerGlobalPrefs.h"

using namespace QvkHandler;

namespace {

// The source of the refusal of a login whose named IDs none may serve the use.
constexpr const char* kUnfitSource = "DigitalIDQualification";

bool LoggedIn(uint32_t state) {
    return state <= HxPKI::kLoggedInAuthorized;
}

uint32_t LoginWith(HxPKI::Credential& id, const osutil::SecretBytes& password) {
    return id.LoginWithPassword(SecretText(password));
}

// The host path of a "cDIPath" (device independent); empty when it names nothing.
CHxPathName HostPath(const std::string& text) {
    CHxPathName path;
    if (text.empty()) return path;
    try {
        path.SetFromText(
            CHxText(text.c_str(), static_cast<int32_t>(text.size()), TextEncoding::Utf8).Text(),
            true);
    } catch (...) {
        return CHxPathName();
    }
    return path;
}

// The digital-ID files of a headless run are the handler's accessors; a file the run cannot
// open is the plug-in's error.
class EngineHeadlessServices : public HxPKI::HeadlessServices {
public:
    HxCrypt::IBinaryFileAccessor* NewFileAccessor(const HxUtil::IConstText& path) override {
        CHxPathName host;
        host.SetFromText(CHxText(path.GetText()).Text(), true);
        return new CBinaryFileAccessor(host);
    }
    bool NewFileAllowed(const HxUtil::IConstText& path) override {
        CHxPathName host;
        host.SetFromText(CHxText(path.GetText()).Text(), true);
        return !host.IsEmpty() && !host.IsFile() && !host.IsFolder() &&
               host.GetParent().IsFolder();
    }
    HxCrypt::IBinaryFileAccessor* NewPFXAccessor(const HxUtil::IConstMem& bytes) override {
        return new CInMemoryPFXAccessor(bytes);
    }
    [[noreturn]] void StepRefused(int32_t line, const std::string& reason) override {
        refused = true;
        if (reason == HxCrypt::kReasonEncryptionNotSupported) {
            const std::string scheme = UnreadableScheme();
            if (!scheme.empty())
                throw general_error(CHxText(("The digital ID file could not be opened: its "
                                             "encryption is " +
                                             scheme + "; supported: " + kSupportedSchemes)
                                                .c_str(),
                                            TextEncoding::PDFText),
                                    "HeadlessWorkflows", line);
        }
        if (reason.empty()) {
            const std::string size = OversizeText();
            if (!size.empty())
                throw general_error(
                    CHxText(("The digital ID file could not be opened: it is " + size +
                             "; the limit of a digital ID file is " +
                             HxUtil::KiBOrMiBText(kMaxIDFileSize))
                                .c_str(), TextEncoding::PDFText),
                    "HeadlessWorkflows", line);
        }
        const char* text = reason == HxCrypt::kReasonEncryptionNotSupported
                               ? "IDS_CredFileEncryptionNotSupported"
                           : reason == HxCrypt::kReasonWrongPassword ? "IDS_CredFileWrongPassword"
                           : reason == HxCrypt::kReasonIterationsOverLimit
                               ? "IDS_CredFileIterationsOverLimit"
                           : reason == PKCS11::kReasonPinRefused     ? "IDS_TokenPinRefused"
                                                                 : "IDS_CDW_CredFileOpenTrouble";
        throw general_error(static_cast<uint32_t>(StringTableNumber(text)), "HeadlessWorkflows",
                            line);
    }
    bool refused = false;
    // The digital-ID file and password the run opens, to name a scheme it cannot decrypt.
    std::string file;
    osutil::SecretBytes password;

private:
    static constexpr const char* kSupportedSchemes =
        "the PKCS#12 PBE algorithms, e.g. openssl pkcs12 -export -legacy.";

    // The size of the digital-ID file when it is too large to be read, else empty.
    std::string OversizeText() const {
        if (file.empty()) return "";
        try {
            CHxFile f;
            f.Open(HostPath(file), kTarvFileRead);
            CHxFileCloseGuard guard{f};
            const int32_t size = f.GetEOF();
            return size > kMaxIDFileSize ? HxUtil::KiBOrMiBText(static_cast<uint64_t>(size)) : "";
        } catch (const asfileraise_error& e) {
            return e.Code() == kTarvFileErrTooLarge ? "2 GiB or more" : "";
        } catch (const HxUtil::ChainedException&) {
            return "";
        }
    }

    std::string UnreadableScheme() const {
        if (file.empty() || password.empty()) return "";
        try {
            const HxUtil::CMemBlob der = CBinaryFileAccessor(HostPath(file)).Read();
            const HxCrypt::CSecData form = HxCrypt::MakeP12PasswordKey(SecretText(password));
            HxUtil::CMemBlob plain = form.getData();
            const HxCrypt::CSymmetricKey key(plain);
            HxUtil::WipeBlob(plain);
            return HxCrypt::UndecryptableProtection(der, key);
        } catch (const HxUtil::ChainedException&) {
            return "";
        }
    }
};

// The IDs of ids kept in the digital-ID file at path.
std::vector<HxPKI::Credential> IDsOfFile(const std::vector<HxPKI::Credential>& ids,
                                         const CHxPathName& path) {
    std::vector<HxPKI::Credential> out;
    if (path.IsEmpty()) return out;
    const CBinaryFileAccessor file(path);
    for (const HxPKI::Credential& id : ids) {
        auto* kept = dynamic_cast<HxCrypt::FCPCredential*>(&id.Object());
        if (kept && kept->File().getAccessor() && kept->File().getAccessor()->IsSameFile(file))
            out.push_back(id);
    }
    return out;
}

// Whether the certificate of the ID has what the criteria ask: "binary" (the DER),
// "subjectCN", "issuerCN" and "serialNumber" (hexadecimal digits, any case); a binary value
// in place of a cabinet is the DER itself.
bool CriteriaAccept(const CHxCab& criteria, const char* key, const HxPKI::Credential& id) {
    const HxCrypt::CCert& cert = id.GetCertificate();
    const HxUtil::CMemBlob der = cert.getEncoded();
    auto sameBytes = [&](const HxUtil::CMemBlob& want) {
        return want.Size() == der.Size() && std::memcmp(want.Data(), der.Data(), der.Size()) == 0;
    };
    if (criteria.GetType(key) == kTarvCabBinary) return sameBytes(criteria.GetBinary(key));
    CHxCab c = criteria.GetCab(key);
    if (c.IsEmpty()) return true;
    if (c.HasKey("binary") && !sameBytes(c.GetBinary("binary"))) return false;
    if (c.HasKey("subjectCN") &&
        TextEntry(c, "subjectCN") != ToUtf8(HxCrypt::getPartyCN(cert, true)))
        return false;
    if (c.HasKey("issuerCN") &&
        TextEntry(c, "issuerCN") != ToUtf8(HxCrypt::getPartyCN(cert, false)))
        return false;
    if (c.HasKey("serialNumber")) {
        const HxUtil::CMemBlob serial = cert.getSerialNumber();
        const HxUtil::CMemBlob want = HxPKI::DecodeHeadlessHex(TextEntry(c, "serialNumber"));
        auto strip = [](const HxUtil::CMemBlob& b) {
            std::string s(reinterpret_cast<const char*>(b.Data()), b.Size());
            while (s.size() > 1 && s[0] == 0)
                s.erase(0, 1);
            return s;
        };
        if (strip(serial) != strip(want)) return false;
    }
    return true;
}

// "2021-06-30", the day of a moment.
std::string Day(const HxUtil::CTime& t) {
    const HxUtil::CMemBlob b = t.ToBytes(24); // GeneralizedTime, "YYYYMMDDhhmmssZ"
    const std::string s(reinterpret_cast<const char*>(b.Data()), b.Size());
    return s.size() < 8 ? s : s.substr(0, 4) + "-" + s.substr(4, 2) + "-" + s.substr(6, 2);
}

// The validity dates; on refusal the reason with the day that decides it.
bool ValidNow(const HxCrypt::CCert& cert, CHxText& reason) {
    if (ValidityDatePredicate().test(cert, reason)) return true;
    const HxUtil::CTime now;
    std::string text;
    if (cert.getNotAfter() < now)
        text = "The certificate expired on " + Day(cert.getNotAfter()) + ".";
    else if (now < cert.getNotBefore())
        text = "The certificate is not valid before " + Day(cert.getNotBefore()) + ".";
    if (!text.empty()) reason = CHxText(text.c_str(), TextEncoding::PDFText);
    return false;
}

// The constraints of a matched ID's certificate for the use; on refusal the reason.
bool QualifiesFor(const HxCrypt::CCert& cert, int32_t use, CHxText& reason) {
    if (!ValidNow(cert, reason)) return false;
    if (use == kUseEncrypt) return EncryptionCertPredicate().test(cert, reason);
    if (!UsageAllows(cert, use)) {
        reason = CHxText(static_cast<uint16_t>(StringTableNumber("IDS_NotAnSigningCert")));
        return false;
    }
    return IdentrusSigningCertPredicate().test(cert, reason);
}

// The last reason why none of the IDs qualifies for the use; empty when one does or none is
// given.
CHxText WhyNoneQualifies(const std::vector<HxPKI::Credential>& ids, int32_t use) {
    CHxText last;
    for (const HxPKI::Credential& id : ids) {
        CHxText reason;
        if (QualifiesFor(id.GetCertificate(), use, reason)) return CHxText();
        last = reason;
    }
    return last;
}

} // namespace

uint32_t CQvkHandlerEngineImpl::PromptForPassword(HxPKI::Credential& id, const std::string& note) {
    PasswordPrompts prompts(note);
    return PromptForPassword(id, prompts);
}

uint32_t CQvkHandlerEngineImpl::PromptForPassword(HxPKI::Credential& id,
                                                  PasswordPrompts& prompts) {
    IPrompt* prompt = Prompt();
    uint32_t state = id.GetLoginState();
    if (!prompt) return state;
    while (!prompts.Over() && state == HxPKI::kNeedsPassword) {
        --prompts.left;
        std::optional<osutil::SecretBytes> typed =
            prompt->AskIDPassword(id, ToUtf8(id.GetDisplayName()), prompts.note);
        if (!typed) {
            prompts.cancelled = true;
            return HxPKI::kNeedsPassword;
        }
        state = LoginWith(id, *typed);
        prompts.note = ResourceText("IDS_CredAuthTrouble");
    }
    return state;
}

uint32_t CQvkHandlerEngineImpl::LoginDigitalID(HxPKI::Credential& id,
                                               const osutil::SecretBytes& password,
                                               const std::string& note, bool interactive) {
    PasswordPrompts prompts(note);
    return LoginDigitalID(id, password, prompts, interactive);
}

uint32_t CQvkHandlerEngineImpl::LoginDigitalID(HxPKI::Credential& id,
                                               const osutil::SecretBytes& password,
                                               PasswordPrompts& prompts, bool interactive) {
    uint32_t state = id.Object().PrepareLogin(prompts.forOperation);
    if (state == HxPKI::kNeedsNoPassword) return interactive ? id.LoginWithoutPassword() : state;
    // An ID whose login is a workflow of its own (a roaming account's) runs it in the dialogs.
    if ((state == HxPKI::kNeedsWizard || state == HxPKI::kNeedsDialogs) && interactive)
        return Loginator().Login(id, 0);
    if (state != HxPKI::kNeedsPassword) return state;
    if (!password.empty()) return LoginWith(id, password);
    if (!interactive) ThrowGeneral("IDS_ErrMissingArg", __LINE__);
    return PromptForPassword(id, prompts);
}

uint32_t CQvkHandlerEngineImpl::LoginDigitalID(HxPKI::Credential& id, const char* password,
                                               const std::string& note, bool interactive) {
    const osutil::SecretBytes secret(password ? std::string_view(password) : std::string_view());
    return LoginDigitalID(id, secret, note, interactive);
}

bool CQvkHandlerEngineImpl::LoginWithPassword(void*, TarvCab parameters, bool interactive) {
    if (!currentID_) return false;
    HxPKI::Credential& id = *currentID_;
    // For this signing: an ID that asks for its password every time stays usable until the
    // operation ends.
    uint32_t state = id.Object().PrepareLogin(true);
    if (state == HxPKI::kNeedsPassword) {
        const CHxCab cab(parameters);
        const osutil::SecretBytes password = SecretEntry(cab, "password");
        if (!password.empty()) state = LoginWith(id, password);
        if (state == HxPKI::kNeedsPassword && interactive) state = PromptForPassword(id, "");
    } else if (state == HxPKI::kNeedsNoPassword) {
        // A store that unlocks without a typed password (a keychain) also takes the given one.
        const CHxCab cab(parameters);
        const osutil::SecretBytes password = SecretEntry(cab, "password");
        if (!password.empty()) state = LoginWith(id, password);
        if (state == HxPKI::kNeedsNoPassword && interactive) state = id.LoginWithoutPassword();
    } else if ((state == HxPKI::kNeedsWizard || state == HxPKI::kNeedsDialogs) && interactive) {
        // The ID's own authentication workflow (a roaming account's), then its state again.
        Loginator().Login(id, 0);
        state = id.GetLoginState();
    }
    return LoggedIn(state);
}

std::vector<HxPKI::Credential> CQvkHandlerEngineImpl::DiscoverDigitalIDs(const CHxCab& given) {
    HxPKI::Context& context = Context();
    // A script's numbers arrive as doubles; the slot is read as an integer.
    CHxCab parameters(given);
    if (parameters.GetType("iSlotID") == kTarvCabDouble)
        parameters.PutInt("iSlotID", static_cast<int32_t>(parameters.GetDouble("iSlotID", 0)));
    const HxUtil::CCab answers(parameters.Cab());
    EngineHeadlessServices services;
    if (parameters.HasKey("cDIPath")) {
        services.file = TextEntry(parameters, "cDIPath");
        services.password = SecretEntry(parameters, "cPassword");
    }
    HxPKI::HeadlessWorkflowDriver driver(&context, answers, &services);
    HxPKI::StartDiscoveryWorkflow(driver, true);
    driver.run(); // what was found counts, whatever the status
    std::vector<HxPKI::Credential> found;
    if (auto results = driver.take<HxPKI::CredDiscoveryResults>(HxPKI::kCredDiscoveryResultsKey))
        for (HxPKI::Credential* id : *results)
            found.push_back(*id);
    return found;
}

int32_t CQvkHandlerEngineImpl::LoginMatchingDigitalID(const std::vector<HxPKI::Credential>& ids,
                                                      int32_t use,
                                                      const osutil::SecretBytes& password,
                                                      const CHxCab& criteria,
                                                      const std::string& note, bool interactive) {
    const char* key = use == kUseEncrypt ? "oEndUserCryptCert" : "oEndUserSignCert";
    std::optional<HxPKI::Credential> chosen;
    bool none = !criteria.HasKey(key);
    if (!none && criteria.GetType(key) == kTarvCabCab) {
        CHxCab inner = criteria.GetCab(key); // borrowed
        none = inner.IsEmpty() || inner.NumKeys() == 0;
    }
    if (none) {
        // Signing and certifying without a person to ask take only IDs valid now; with one,
        // the chooser shows every ID of the collection that may serve.
        IndirectDigitalIDs among(*this);
        for (const HxPKI::Credential& id : ids)
            among.Include(id);
        CCredConstraints filter;
        if (!interactive && use != kUseEncrypt) filter &= ValidityDatePredicate();
        const char* title =
            use == kUseEncrypt ? "IDS_SelectEncryptCredTitle" : "IDS_SelectSigningCredTitle";
        std::vector<HxPKI::Credential> picked;
        QvkHandlerWorkflows_ChooseCredentials(among, use, filter,
                                              QvkHandlerWorkflows_UIContextNoView(), interactive,
                                              note, ResourceText(title), false, picked);
        if (picked.empty()) {
            // Without a person to ask, the caller learns why no ID may serve.
            const CHxText why = interactive ? CHxText() : WhyNoneQualifies(ids, use);
            if (!why.IsEmpty()) throw general_error(why, kUnfitSource, __LINE__);
            return 0;
        }
        chosen = picked[0];
    } else {
        CHxText lastReason;
        bool rejected = false;
        for (const HxPKI::Credential& candidate : ids) {
            if (!CriteriaAccept(criteria, key, candidate)) continue;
            CHxText reason;
            if (!QualifiesFor(candidate.GetCertificate(), use, reason)) {
                rejected = true;
                lastReason = reason;
                continue;
            }
            chosen = candidate;
            HxPKI::Credential probe(candidate);
            const uint32_t state = probe.GetLoginState();
            if (state == HxPKI::kLoggedIn) break;
            if (state == HxPKI::kNeedsPassword && !password.empty() &&
                LoggedIn(LoginWith(probe, password)))
                break;
        }
        if (!chosen) {
            if (!rejected) ThrowGeneral("IDS_ErrUnknownCredential", __LINE__);
            // Caused by why the last matching certificate did not qualify.
            general_error none(static_cast<uint32_t>(StringTableNumber("IDS_ErrNoSelection")),
                               "QvkHandlerEngine", __LINE__);
            none.SetCause(general_error(lastReason, "QvkHandlerEngine", __LINE__));
            throw none;
        }
    }
    // The password typed for the signing ID serves the signing that follows: its dialog does
    // not ask for it again, even where the ID asks for it every time.
    PasswordPrompts prompts(note);
    prompts.forOperation = use == kUseSign;
    if (!LoggedIn(LoginDigitalID(*chosen, password, prompts, interactive))) return 0;
    SetLastUsedCredential(*chosen, use);
    // The ID a login chose for signing signs next, whichever ID was used or chosen before.
    if (use == kUseSign) currentID_ = std::make_unique<HxPKI::Credential>(*chosen);
    return 1;
}

// The IDs of the roaming account that the text names, by its server URL or its friendly name
// (a roaming ID's location is the name, CR LF, the URL), in the account's order.
static std::vector<HxPKI::Credential> RoamingAccountIDs(const std::vector<HxPKI::Credential>& all,
                                                        const std::string& account) {
    std::vector<HxPKI::Credential> out;
    for (const HxPKI::Credential& id : all) {
        if (std::strcmp(id.Object().GetType(), "RC") != 0) continue;
        const std::string location = ToUtf8(id.Object().GetLocation());
        const size_t cut = location.find("\r\n");
        if (cut == std::string::npos) continue;
        if (location.substr(0, cut) == account || location.substr(cut + 2) == account) out.push_back(id);
    }
    return out;
}

int32_t CQvkHandlerEngineImpl::LogIn(const CHxCab& cab, bool interactive) {
    const osutil::SecretBytes password = SecretEntry(cab, "cPassword");
    const std::string note = !interactive           ? std::string()
                             : cab.HasKey("cMsg") ? TextEntry(cab, "cMsg")
                                                  : ResourceText("IDS_LOGIN_ASK_GENERAL");
    const bool namesID = cab.HasKey("cDIPath") || cab.HasKey("cPFX") || cab.HasKey("iSlotID") ||
                         cab.HasKey("cTokenLabel") ||
                         (cab.HasKey("cURI") && cab.HasKey("cUserId"));
    std::vector<HxPKI::Credential> found;
    if (namesID && cab.HasKey("cPassword")) {
        if (cab.HasKey("cDIPath")) {
            const std::string text = TextEntry(cab, "cDIPath");
            const CHxPathName path = HostPath(text);
            if (path.IsEmpty() || !path.IsFile())
                ThrowGeneral("IDS_ErrFileDoesNotExist", __LINE__);
            if (HxPKI::ClassifyHeadlessPath(text) == HxPKI::HeadlessPathKind::kModule) {
                DigitalIDs();
                const std::string module = CBinaryFileAccessor(path).platformPath();
                PKCS11::CredentialProvider::FromContext(Context())
                    .AddModule(Context(), HxUtil::CText(module.c_str()));
            }
        }
        found = DiscoverDigitalIDs(cab);
        // A named ID the run did not find (a PIN the token refused) is no login, whatever
        // the other IDs would say.
        if (found.empty()) return 0;
        // A signing server logged in to is remembered, as the server-address page does.
        if (cab.HasKey("cURI") && cab.HasKey("cUserId")) {
            CQvkHandlerPrefs prefs;
            QvkHandler_AddRecentServerURL(prefs, TextEntry(cab, "cURI"));
        }
    }
    if (cab.HasKey("cDIPath") && !cab.HasKey("cPassword")) {
        // A digital-ID file named without its password: the IDs the engine keeps of that file,
        // and no other ID, are logged in.
        const std::string text = TextEntry(cab, "cDIPath");
        if (HxPKI::ClassifyHeadlessPath(text) != HxPKI::HeadlessPathKind::kModule) {
            found = IDsOfFile(DigitalIDs(), HostPath(text));
            if (found.empty())
                throw general_error(CHxText("The digital ID file is not among your digital IDs "
                                            "yet: its password is needed to open it.",
                                            TextEncoding::PDFText),
                                    kUnfitSource, __LINE__);
        }
    }
    std::vector<HxPKI::Credential> ids = found.empty() ? DigitalIDs() : found;
    // A roaming account named alone logs in with its stored login; its first ID signs.
    const bool roaming = cab.HasKey("cURI");
    if (roaming && found.empty()) {
        ids = RoamingAccountIDs(ids, TextEntry(cab, "cURI"));
        if (ids.empty()) ThrowGeneral("IDS_ErrUnknownCredential", __LINE__);
    }

    const bool sign = cab.HasKey("oEndUserSignCert"), crypt = cab.HasKey("oEndUserCryptCert");
    if (sign || crypt) {
        int32_t result = 1;
        if (sign && !LoginMatchingDigitalID(ids, kUseSign, password, cab, note, interactive))
            result = 0;
        if (crypt && !LoginMatchingDigitalID(ids, kUseEncrypt, password, cab, note, interactive))
            result = 0;
        return result;
    }
    // One sequence of password questions for them all: three showings, a cancel ends it.
    PasswordPrompts prompts(note);
    for (HxPKI::Credential id : ids)
        if (!LoggedIn(LoginDigitalID(id, password, prompts, interactive))) return 0;
    std::vector<HxPKI::Credential> valid;
    for (const HxPKI::Credential& id : ids) {
        CHxText reason;
        if (ValidityDatePredicate().test(id.GetCertificate(), reason)) valid.push_back(id);
    }
    if (auto signer = ChooseDigitalIDSilently(kUseSign, valid))
        SetLastUsedCredential(*signer, kUseSign);
    if (auto recipient = ChooseDigitalIDSilently(kUseEncrypt, valid))
        SetLastUsedCredential(*recipient, kUseEncrypt);
    if (roaming && !ids.empty()) SetLastUsedCredential(ids.front(), kUseSign);
    return 1;
}

// The store name of a provider as scripts see it.
static const char* StoreName(const char* provider) {
    static const struct {
        const char *id, *name;
    } kNames[] = {{"Orvane_FileCredentialProvider", "PKCS12"},
                  {"Orvane_MSCredentialProvider", "MSCAPI"},
                  {"Orvane_KeychainCredentialProvider", "KEYCHAIN"},
                  {"Orvane_P11CredentialProvider", "PKCS11"},
                  {"Orvane_InMemoryCredentialProvider", "InMemory"}};
    for (const auto& n : kNames)
        if (std::strcmp(provider, n.id) == 0) return n.name;
    return provider;
}

int32_t CQvkHandlerEngineImpl::Login(int32_t operation, TarvCab parameters, int32_t uiAllowed) {
    const bool interactive = uiAllowed > 0;
    CHxCab cab(parameters);
    switch (operation) {
    case 1: {
        if (!parameters) ThrowGeneral("IDS_ErrParameter", __LINE__);
        try {
            return LogIn(cab, interactive);
        } catch (const general_error& e) {
            // A file the password does not open, a token that refuses the PIN, IDs none of
            // which may serve: no login; the reason is kept as it reads.
            if (std::strcmp(e.File(), "HeadlessWorkflows") != 0 &&
                std::strcmp(e.File(), kUnfitSource) != 0)
                throw;
            SetLastError(CHxText::Adopt(FormatExceptionText(e, false)));
            return 0;
        }
    }
    case 2:
        if (!CloseOpenedDocuments()) return 0;
        for (HxPKI::Credential& id : DigitalIDs())
            id.Logout();
        DropCurrentID();
        lastUsedSign_.reset();
        lastUsedCrypt_.reset();
        return 1;
    case 3: {
        // A new ID from the discovery run becomes the last used for signing when it is the
        // only one and the engine lists it.
        std::vector<HxPKI::Credential> made;
        if (parameters) made = DiscoverDigitalIDs(cab);
        if (made.size() == 1)
            for (const HxPKI::Credential& id : DigitalIDs())
                if (HxPKI::IsSameCredential(id, made[0])) {
                    SetLastUsedCredential(id, kUseSign);
                    break;
                }
        // A run that made no ID (nowhere to put it, the user cancelled) is no success.
        return made.empty() ? 0 : 1;
    }
    case 5:
        if (cab.IsEmpty() || cab.GetType("cPassword") != kTarvCabText || !cab.HasKey("iTimeout"))
            return -1;
        {
            std::optional<HxPKI::Credential> id = ChooseDigitalIDSilently(kUseSign);
            if (!id)
                throw general_error(
                    CHxText("Please select a digital ID for signing before setting password "
                            "timeout",
                            TextEncoding::PDFText),
                    "QvkHandlerEngine", __LINE__);
            if (std::strcmp(id->GetProvider()->GetID(), "Orvane_FileCredentialProvider") != 0)
                throw general_error(CHxText("Cannot change password timeout for this Digital ID",
                                            TextEncoding::PDFText),
                                    "QvkHandlerEngine", __LINE__);
            auto* file = dynamic_cast<HxCrypt::FCPCredential*>(&id->Object());
            if (!file) return 0;
            const HxCrypt::CSecData password =
                HxCrypt::MakeP12PasswordKey(SecretText(SecretEntry(cab, "cPassword")));
            HxCrypt::FCPFile& f = file->File();
            if (!(f.isLoggedIn() ? f.checkPassword(password) : f.login(password))) return 0;
            // Seconds; 0 asks every time, 0x7FFFFFFF once, a negative value never.
            f.setPasswordTimeout(cab.GetInt("iTimeout", 0));
            return 1;
        }
    case 7: {
        if (!parameters) return -1;
        CHxCab out = CHxCab::Borrow(parameters);
        if (auto sign = ChooseDigitalIDSilently(kUseSign))
            out.PutBinary("oEndUserSignCert", sign->GetCertificate().getEncoded());
        if (auto crypt = ChooseDigitalIDSilently(kUseEncrypt))
            out.PutBinary("oEndUserCryptCert", crypt->GetCertificate().getEncoded());
        CHxCab certs, stores;
        int32_t n = 0;
        for (HxPKI::Credential& id : DigitalIDs()) {
            certs.PutBinary(n, id.GetCertificate().getEncoded());
            stores.PutText(
                n, CHxText(StoreName(id.GetProvider()->GetID()), TextEncoding::PDFText).Text());
            ++n;
        }
        if (n > 0) {
            out.PutCab("certs", certs.Handover());
            out.PutCab("stores", stores.Handover());
        }
        return 1;
    }
    case 8: {
        if (!parameters) return -1;
        CHxCab out = CHxCab::Borrow(parameters);
        int32_t n = 0;
        HxPKI::Context& c = Context();
        for (auto it = c.CredProvidersBegin(), end = c.CredProvidersEnd(); !(it == end); ++it)
            out.PutText(n++, CHxText(StoreName(it->GetID()), TextEncoding::PDFText).Text());
        return 1;
    }
    default:
        return -1;
    }
}

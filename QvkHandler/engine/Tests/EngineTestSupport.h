// The engine's tests: a host with the plug-in's bundle and the form fixture of the signature
// core's tests, digital IDs made per run by testdata/make_ids.sh, and an engine behind a
// handler record carrying the default handler's callbacks.
#pragma once
#include "QvkHandler/Engine.h"
#include "QvkHandler/EngineGlobal.h"

#include "CHxCab.h"
#include "HandlerRecords.h"
#include "RizOreDialogs/UIContext.h"

#include <TarvSigRecords.h>

#include <HxPKI/Credential.h>
#include <HxUtil/Workflow.h>

#include "RevocationPKI.h"
#include "SigTestSupport.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace enginetest {

// The IDs of testdata/make_ids.sh in a folder of their own; passwords "<name>-pass".
class TestIDs {
public:
    TestIDs();
    std::string Path(const std::string& name) const { return dir_.Path() / name; }
    HxUtil::CMemBlob Der(const std::string& name) const;

private:
    tarv::testing::ScratchDir dir_;
};

osutil::SecretBytes Password(const std::string& id);

// The engine's prompt in tests: answers its passwords in turn, then cancels; records the names
// and notes it was asked with.
class ScriptedPrompt : public QvkHandler::IPrompt {
public:
    std::optional<osutil::SecretBytes> AskPassword(const std::string& name,
                                                   const std::string& note) override;
    std::optional<osutil::SecretBytes> AskPasswordOver(const CUIContext& context,
                                                       const HxPKI::Credential* id,
                                                       const std::string& name,
                                                       const std::string& note) override;
    std::vector<std::string> answers, asked, notes;
    std::vector<TarvUiWindow> parents; // of the questions asked over a window
};

// A login conversation that opens with "right" and records what it was asked; a workflow
// logs it in when its driver's run answers 0.
class ScriptedLogin : public HxPKI::IAuthenticatable {
public:
    explicit ScriptedLogin(uint32_t state) : state(state) {}
    uint32_t GetLoginState() override { return state; }
    uint32_t Logout() override { return state = HxPKI::kLoggedOut; }
    uint32_t PrepareLogin(bool) override { return state; }
    uint32_t LoginWithPassword(const HxUtil::IConstText& password) override;
    uint32_t LoginWithoutPassword() override {
        ++ownSteps;
        return state = HxPKI::kLoggedIn;
    }
    uint32_t LoginWithDriver(HxUtil::IWorkflowDriver& driver) override;
    uint32_t state;
    int passwords = 0, ownSteps = 0;
};

// A signer-authentication request over cabinets of its own: the options carry the password
// when one is given.
struct SignerRequest {
    CHxCab options, certificates, properties, build;
    SigningRequest rec{};
    SignerRequest(int32_t format, int32_t digest, const std::string& password);
};

// Appends {"Name", "Server"} to the handler's "QvkHandler:TimeStampServers".
void StoreTimeStampServer(const char* name, const char* url);

// One range over all of data (kept by the caller), as the signature layer hands memory-mode
// signed bytes.
ByteRangeRecord WholeRange(std::string& data);

class EngineTest : public sigtest::SigTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new engine behind the record; unless kept, the digital-ID files and trusted
    // certificates are forgotten.
    void NewEngine(bool keepFiles = false);
    bool AddFile(const std::string& id);
    // Login operation 1 with "cDIPath" and "cPassword": 1 when every ID of the file logged in.
    int32_t LogIn(const std::string& id, const std::string& password = "");
    void LogInUser();
    // The signing bracket around the signature core's signing of the field.
    sigtest::SignResult SignWithEngine(const std::string& path, const sigtest::SignOptions& o);
    struct Status {
        bool ok = false;
        std::string error;
        int32_t digest = -1, idPriv = -1, id = -1;
        bool session = false; // the verification session handed to the properties
        std::string chain0;   // DER of the chain cabinet's "0" afterwards
        // "revInfo": the count of OCSP evidence and of collected log lines (-1: absent)
        int32_t ocspEvidence = -1, logLines = -1;
        // The status cabinet: "trustFlags" (-1: absent), "idPrivReason", and the handler's
        // identity texts for it: the detail line (text 2) and the appearance text (kind 9).
        int32_t trustFlags = -1;
        std::string reason, detailText, identityText;
        // The signature layer's verdict from the status (its "ds" and "ORVQ:sigIconState").
        int32_t validity = -1, iconState = -1;
        // The properties cabinet's texts ("" when absent) and "Trusted_M" (-1: absent).
        std::string verifyDate, m, digestMethod;
        int32_t trustedM = -1;
        // "VerifyTimeSource", "TimeStampStatus" (-1: absent), "TimeStampTime", "TimeStampReason".
        int32_t timeSource = -1, stampStatus = -1;
        std::string stampTime, stampReason;
        // Per chain of the session's graph: the chain's and its last link's "TroubleFlags".
        std::vector<std::pair<uint32_t, uint32_t>> chainTrouble;
    };
    // sigType 2 validates the field's signature as a certification.
    Status ValidateWithEngine(const std::string& path, const char* field = "Sig1",
                              int32_t sigType = 1);
    // Flips one byte of the signed range's first part (inside the original document).
    void ChangeSignedByte(const std::string& path);
    // The engine's "exception" text.
    std::string Exception();
    // The files "user" and "policy" known to a new engine.
    void AddUserAndPolicy();
    // The name of the test ID whose certificate the ID has ("user", "policy", "stranger",
    // "expired"), "another" for none of them.
    std::string IDName(const HxPKI::Credential& id);
    // The engine's ID of that test ID (a failure when there is none).
    HxPKI::Credential IDOf(const std::string& name);

    TestIDs ids;
    std::unique_ptr<CQvkHandlerEngineImpl> engine;
    TarvSecurityHandlerRec rec{};

private:
    // A profile folder of the test's own (the caches on disk start empty), and the one before.
    std::unique_ptr<tarv::testing::ScratchDir> profile_;
    std::string outerProfile_;
    bool hadOuterProfile_ = false;
};

} // namespace enginetest

/*
 * Builds the host, signer identities and handler record that the engine's tests run on, and turns
 * the outcome of a validation into plain values that tests can compare. SetUp points the process
 * at a scratch profile before the host starts, and TearDown undoes this in a fixed order.
 * NewEngine ties an engine to the handler record, and the login, signing and text helpers call it
 * through that record's callbacks rather than directly. The scripted prompt and login stand in for
 * a user, and log what they were asked. Handles placed in request records are borrowed from the
 * objects beside them, so those objects have to outlive the call.
 */
#include "EngineTestSupport.h"

#include "EngineInternal.h"
#include "RizOre/SigDict/SigInfo.h"

#include "CHxCab.h"
#include "CSubPluginPrefs.h"
#include "CHxText.h"
#include "Jq_PrefsImpl.h"

#include <HxPKI/SPIUtils.h>
#include <HxPKI/Sessions.h>
#include <RizOre/State/CRizOreGlobal.h>
#include <RizOre/Callbacks/SigLayerCallbacks.h>

#include <fstream>

namespace enginetest {

TestIDs::TestIDs() {
    tarv::testing::RunShell("sh " +
                            tarv::testing::ShellQuote(std::string(ENGINE_TESTDATA) + "/make_ids.sh") +
                            " " + tarv::testing::ShellQuote(dir_.Path().string()));
}

HxUtil::CMemBlob TestIDs::Der(const std::string& name) const {
    const std::string bytes = sigtest::ReadFile(Path(name));
    return HxUtil::CMemBlob(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The stored list is read, extended and written back whole. NumKeys serves as the next index: with
// entries under 0 and 1, the new server goes under 2. EnsureCab covers a profile where no list has
// been stored yet.
void StoreTimeStampServer(const char* name, const char* url) {
    CQvkHandlerPrefs prefs;
    CHxCab list = CHxCab::Adopt(prefs.GetCab("QvkHandler:TimeStampServers"));
    list.EnsureCab();
    CHxCab entry;
    entry.PutText("Name", CHxText(name, TextEncoding::PDFText).Text());
    entry.PutText("Server", CHxText(url, TextEncoding::PDFText).Text());
    list.PutCab(list.NumKeys(), entry.Handover());
    prefs.PutCab("QvkHandler:TimeStampServers", list);
}

// The record points into the caller's string, so the string must neither be resized nor destroyed
// while the record is in use. Five bytes of data give the single range {0, 5, 5}.
ByteRangeRecord WholeRange(std::string& data) {
    ByteRangeRecord bytes{};
    bytes.size = sizeof bytes;
    bytes.rangeCount = 1;
    bytes.buffer = reinterpret_cast<uint8_t*>(data.data());
    bytes.bufferSize = static_cast<int32_t>(data.size());
    bytes.ranges[0] = {0, bytes.bufferSize, static_cast<uint32_t>(data.size())};
    return bytes;
}

osutil::SecretBytes Password(const std::string& id) {
    return osutil::SecretBytes(id + "-pass");
}

std::optional<osutil::SecretBytes> ScriptedPrompt::AskPassword(const std::string& name,
                                                               const std::string& note) {
    // The question is logged before the answers are checked, so a cancelled prompt counts as asked
    // too. With answers {"a", "b"}, the third call returns nullopt, yet asked then holds three
    // names.
    asked.push_back(name);
    notes.push_back(note);
    if (answers.empty()) return std::nullopt;
    osutil::SecretBytes next(answers.front());
    answers.erase(answers.begin());
    return next;
}

std::optional<osutil::SecretBytes> ScriptedPrompt::AskPasswordOver(const CUIContext& context,
                                                                   const HxPKI::Credential* id,
                                                                   const std::string& name,
                                                                   const std::string& note) {
    parents.push_back(context.parent);
    return IPrompt::AskPasswordOver(context, id, name, note);
}

// A wrong password leaves the state as it was, so the return value is the earlier state and not a
// special failure code. The counter includes refused attempts.
uint32_t ScriptedLogin::LoginWithPassword(const HxUtil::IConstText& password) {
    ++passwords;
    if (ToUtf8(password) == "right") state = HxPKI::kLoggedIn;
    return state;
}

uint32_t ScriptedLogin::LoginWithDriver(HxUtil::IWorkflowDriver& driver) {
    if (driver.run() == 0) state = HxPKI::kLoggedIn;
    return state;
}

SignerRequest::SignerRequest(int32_t format, int32_t digest, const std::string& password) {
    // An empty password leaves the key out altogether, which lets a test tell a request without a
    // password from one that carries a password.
    if (!password.empty())
        options.PutText("password", CHxText(password.c_str(), TextEncoding::PDFText).Text());
    rec.size = sizeof rec;
    rec.options = options.Cab();
    rec.certificates = certificates.Cab();
    rec.properties = properties.Cab();
    rec.buildData = build.Cab();
    rec.subFilterKind = format;
    rec.digestMethod = digest;
}


void EngineTest::SetUp() {
    // The old value is copied into a string because the setenv below may invalidate the pointer
    // getenv returned. The flag keeps an unset variable apart from one set to empty text, so
    // TearDown can restore either.
    if (const char* outer = getenv("TARVIX_HOME")) {
        hadOuterProfile_ = true;
        outerProfile_ = outer;
    }
    profile_ = std::make_unique<tarv::testing::ScratchDir>();
    setenv("TARVIX_HOME", profile_->Path().c_str(), 1);
    SigTest::SetUp();
    ResetHandlerRecords(); // the handler's atoms were made in another host
    // Documents closed here take their signature records along, as in the viewer.
    ASSERT_TRUE(SigLayerRegisterNotifications());
    NewEngine();
}

// The engine goes first, while the providers, preferences and host it was created under still
// exist. The scratch profile is deleted last, once the variable no longer names it.
void EngineTest::TearDown() {
    engine.reset();
    CRizOreGlobal::Destroy(); // made on first use in this host's memory
    QvkHandler::ForgetDigitalIDFiles();
    QvkHandler::SetTrustedCertificates({});
    QvkHandler::ShutdownProviders(); // last: it closes the lockbox of this host
    QvkHandler::SetPrompt(nullptr);
    Jq_PrefsRelease(); // the preference cabinet was this host's
    SigTest::TearDown();
    if (hadOuterProfile_)
        setenv("TARVIX_HOME", outerProfile_.c_str(), 1);
    else
        unsetenv("TARVIX_HOME");
    profile_.reset();
}

// The old engine is destroyed before its successor is made, so two never exist side by side.
// Pointers to the old engine held by a test are dead after this call.
void EngineTest::NewEngine(bool keepFiles) {
    engine.reset();
    if (!keepFiles) {
        QvkHandler::ForgetDigitalIDFiles();
        QvkHandler::SetTrustedCertificates({});
    }
    engine = std::make_unique<CQvkHandlerEngineImpl>(1);
    rec = TarvSecurityHandlerRec{};
    rec.size = sizeof rec;
    rec.engine = engine.get();
    FillQvkHandlerCallbacks(rec);
    // This is a copy, so it has to follow the filling of rec. Later changes to rec do not reach
    // the signature layer, which works with the handler's record.
    handler->rec = rec;
}

bool EngineTest::AddFile(const std::string& id) {
    return QvkHandler::AddDigitalIDFile(ids.Path(id + ".p12"), Password(id));
}

// An empty password stands for the ID's own: LogIn("user") sends "user-pass", while LogIn("user",
// "bad") sends "bad". An empty password therefore cannot be tried through this helper.
int32_t EngineTest::LogIn(const std::string& id, const std::string& password) {
    CHxCab params;
    params.PutText("cDIPath", CHxText(ids.Path(id + ".p12").c_str(), TextEncoding::PDFText).Text());
    params.PutText("cPassword", CHxText((password.empty() ? id + "-pass" : password).c_str(),
                                        TextEncoding::PDFText)
                                    .Text());
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    return login(engine.get(), 1, params.Cab(), 0);
}

// A failed ASSERT leaves only this helper; the calling test carries on unless it checks for the
// failure itself.
void EngineTest::LogInUser() {
    ASSERT_TRUE(AddFile("user"));
    ASSERT_EQ(LogIn("user"), 1) << Exception();
}

sigtest::SignResult EngineTest::SignWithEngine(const std::string& path,
                                               const sigtest::SignOptions& o) {
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    auto end = TarvCallbackProc<TarvHandlerEndOperationProc>(rec.performOperation);
    // The same code must open and close the bracket: certify 0 gives 3, and certify 1, 2 or 3
    // gives 5.
    const int32_t operation = o.certify ? 5 : 3;
    // A refused begin returns a default result and calls no end, since no operation was opened.
    // After a successful begin, end runs on both the normal and the throwing path.
    if (begin(engine.get(), nullptr, operation, 0, 0, 0) != 1) return {};
    sigtest::SignResult r;
    try {
        r = SignField(path, o);
    } catch (...) {
        end(engine.get(), operation);
        throw;
    }
    end(engine.get(), operation);
    return r;
}

namespace {

std::string TextOf(TarvText t) {
    if (!t) return "";
    // Adopting the handle passes its ownership to the local object, which releases it after the
    // UTF-8 copy is made.
    CHxText owned = CHxText::Adopt(t);
    return sigtest::Utf8(owned);
}

std::string PropertyText(const CHxCab& cab, const char* key) {
    return cab.IsEmpty() || !cab.HasKey(key) ? "" : QvkHandler::TextEntry(cab, key);
}

// Each chain's "TroubleFlags" and its last link's.
std::vector<std::pair<uint32_t, uint32_t>> ChainTrouble(HxPKI::IDocVerSession* session) {
    std::vector<std::pair<uint32_t, uint32_t>> out;
    HxPKI::ICertGraph* graph = session ? session->GetGraph() : nullptr;
    if (!graph) return out;
    // The first reversed link is the last one of the chain. A chain without links still yields a
    // pair, with 0 as its second number, so the result has one entry per chain.
    for (auto c = graph->ChainsBegin(); !(c == graph->ChainsEnd()); ++c) {
        auto last = c->LinksReverseBegin();
        out.emplace_back(HxPKI::SPIUtils::GetTroubleFlags(*c),
                         last == c->LinksReverseEnd() ? 0u
                                                      : HxPKI::SPIUtils::GetTroubleFlags(*last));
    }
    return out;
}

} // namespace

EngineTest::Status EngineTest::ValidateWithEngine(const std::string& path, const char* field,
                                                  int32_t sigType) {
    Status s;
    CPDDoc doc = Open(path);
    CQelObj f = Field(doc, field);
    CSigDict sd;
    sigtest::Bind(sd, doc, f.DictGet(QelAtom("V")));
    sd.sigType = sigType;
    // The expected exception kinds become text in error and leave ok false, and the fields below
    // are still read from whatever the validation left behind. An exception of another kind passes
    // on to the test.
    try {
        sd.Load();
        sd.Validate(&handler->rec, handler->rec.engine);
        s.ok = true;
    } catch (const general_error& e) {
        s.error = sigtest::ErrorText(e);
    } catch (const HxUtil::ChainedException& e) {
        s.error = "exception";
    } catch (int thrown) {
        s.error = "thrown " + std::to_string(thrown);
    }
    // The fallback -1 keeps a missing entry distinguishable from a stored 0.
    s.digest = sd.sigInfo.Int("digest", -1);
    s.idPriv = sd.sigInfo.Int("idPriv", -1);
    s.id = sd.sigInfo.Int("id", -1);
    if (!sd.certificates.IsEmpty() && sd.certificates.HasKey(0)) {
        const HxUtil::CMemBlob first = sd.certificates.GetBinary(0);
        s.chain0.assign(reinterpret_cast<const char*>(first.Data()), first.Size());
    }
    if (!sd.results.IsEmpty() && sd.results.HasKey("revInfo")) {
        CHxCab rev = sd.results.GetCab("revInfo");
        CHxCab ocsp = rev.GetCab("OCSP"), lines = rev.GetCab("revDebugInfo");
        s.ocspEvidence = ocsp.IsEmpty() ? -1 : ocsp.NumKeys();
        s.logLines = lines.IsEmpty() ? -1 : lines.NumKeys();
    }
    // The session pointer is borrowed from the results cabinet, so Status keeps only whether it
    // was there and the flags copied out of its graph.
    void* session = sd.results.IsEmpty()
                        ? nullptr
                        : QvkHandler::GetPointerEntry(sd.results.Cab(), QvkHandler::kVerSessionKey,
                                                      QvkHandler::kVerSessionType);
    s.session = session != nullptr;
    s.chainTrouble = ChainTrouble(static_cast<HxPKI::IDocVerSession*>(session));
    s.trustFlags = sd.sigInfo.Int("trustFlags", -1);
    if (const char* reason = sd.sigInfo.cab.GetString("idPrivReason")) s.reason = reason;
    auto texts = TarvCallbackProc<TarvHandlerStatusTextProc>(rec.getIDTexts);
    s.detailText = TextOf(texts(sd.sigInfo.Cab(), 2, 0));
    s.identityText = TextOf(texts(sd.sigInfo.Cab(), 9, 0));
    // The verdict is built only for a validation that ran to its end; otherwise validity and
    // iconState stay -1.
    if (s.ok) {
        SigInfo_BuildStatusText(sd.sigInfo);
        s.validity = sd.sigInfo.Ds();
        s.iconState = sd.sigInfo.SigIconState();
    }
    if (!sd.results.IsEmpty()) {
        s.verifyDate = PropertyText(sd.results, "VerifyDate");
        s.m = PropertyText(sd.results, "M");
        s.digestMethod = PropertyText(sd.results, "digestMethod");
        if (sd.results.HasKey("Trusted_M")) s.trustedM = sd.results.GetBool("Trusted_M", false);
        if (sd.results.HasKey("VerifyTimeSource"))
            s.timeSource = sd.results.GetInt("VerifyTimeSource", -1);
        if (sd.results.HasKey("TimeStampStatus"))
            s.stampStatus = sd.results.GetInt("TimeStampStatus", -1);
        s.stampTime = PropertyText(sd.results, "TimeStampTime");
        s.stampReason = PropertyText(sd.results, "TimeStampReason");
    }
    Close(doc);
    return s;
}

void EngineTest::ChangeSignedByte(const std::string& path) {
    std::string bytes = sigtest::ReadFile(path);
    // A byte of the original form's page content ("BT" of a content stream or a comment);
    // the header's comment line is a safe, signed place.
    const size_t at = bytes.find('\n') + 2;
    // Flipping the lowest bit keeps the file's length, so the offsets in the byte range and
    // cross-reference data still hold. For a file starting "%PDF-1.7", the newline is at 8 and the
    // byte changed is at 10, just after the second line's percent sign. A second call restores the
    // byte.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    sigtest::WriteFile(path, bytes);
}

// Known files are kept outside the engine, so the new one made with keepFiles set starts with
// both.
void EngineTest::AddUserAndPolicy() {
    ASSERT_TRUE(AddFile("user"));
    ASSERT_TRUE(AddFile("policy"));
    NewEngine(true);
}

std::string EngineTest::IDName(const HxPKI::Credential& id) {
    const HxUtil::CMemBlob der = id.GetCertificate().getEncoded();
    const std::string have(reinterpret_cast<const char*>(der.Data()), der.Size());
    // The whole encoded certificate is compared, so another certificate with the same subject name
    // does not match.
    for (const char* name : {"user", "policy", "stranger", "expired"})
        if (have == sigtest::ReadFile(ids.Path(std::string(name) + ".der"))) return name;
    return "another";
}

HxPKI::Credential EngineTest::IDOf(const std::string& name) {
    std::vector<HxPKI::Credential> all = engine->DigitalIDs();
    for (HxPKI::Credential& id : all)
        if (IDName(id) == name) return id;
    // The function has to return a value, so it records a non-fatal failure and hands back the
    // first ID instead. With no IDs at all, at(0) throws and ends the test there.
    ADD_FAILURE() << "no ID " << name;
    return all.at(0);
}

std::string EngineTest::Exception() {
    auto text = TarvCallbackProc<TarvHandlerTextPropertyProc>(rec.getTextProperty);
    const char* t = text(engine.get(), "exception", 0);
    return t ? t : "";
}

} // namespace enginetest

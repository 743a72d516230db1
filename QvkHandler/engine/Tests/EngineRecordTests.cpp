// The handler record's callbacks and the engine's small operations: numeric and boolean
// properties, null parameters, the passing 0x30000004, operation codes, the last error; the
// default and last-used IDs kept in the preferences for a new engine; logins with wrong
// passwords and the three-attempt prompt; opening an openssl envelope.
#include "EngineTestSupport.h"

#include "CHxCab.h"
#include "EngineInternal.h"
#include "HandlerRecords.h"
#include "QvkHandler/ContactExportChooser.h"
#include "QvkHandler/DigitalIDCollections.h"
#include "QvkHandler/Workflows.h"
#include "HostTables.h"
#include "HostTestNet.h"
#include "HostTestUser.h"
#include "HostTestViewer.h"
#include "TableExport.h"

#include <HxUtil/Exception.h>

#include <TarvEnvelopeOpen.h>
#include <TarvSupportHFT.h>

#include <RizOre/Appearances/APIconFile.h>
#include <RizOre/Callbacks/ExportedTables.h>
#include <RizOre/Appearances/APSign.h>

#include <algorithm>
#include <cstring>
#include <string>

using namespace enginetest;
using namespace sigtest;

namespace {

// An engine whose operations fail as a test says.
class FailingEngine : public CQvkHandlerEngineImpl {
public:
    FailingEngine() : CQvkHandlerEngineImpl(1) {}
    // The outer code is 0x30000200 in both runs of the test, and just the inner one comes from the
    // code field. Whatever difference the callback shows between two codes therefore comes from
    // the chained inner exception, not from the one thrown last.
    void AuthenticateSigner(SigningRequest*) override {
        HxUtil::SimpleException inner(code, "test", 1);
        HxUtil::ThrowChained(0x30000200u, "test", 2, inner);
    }
    // Starts as the code that passes through to the caller; a test that wants a kept error assigns
    // another value, such as 0x30000005, before it calls the callback.
    uint32_t code = 0x30000004u;
};

// The property callbacks share one pattern: a known name answers with its own value, and an
// unknown or null name falls back on the caller's default or, for atoms, on kTarvNullAtom. The
// defaults here are chosen to differ from the true answers, so a fallback can't be mistaken for
// one.
TEST_F(EngineTest, PropertiesAndNullParametersOfTheRecord) {
    auto intProp = TarvCallbackProc<TarvHandlerInt32PropertyProc>(rec.getInt32Property);
    auto boolProp = TarvCallbackProc<TarvHandlerBoolPropertyProc>(rec.getBoolProperty);
    auto atomProp = TarvCallbackProc<TarvHandlerAtomPropertyProc>(rec.getAtomProperty);
    EXPECT_EQ(intProp(engine.get(), "version", 7), 0x2001F);
    EXPECT_EQ(intProp(nullptr, "version", 7), 0x2001F) << "without any engine";
    EXPECT_EQ(intProp(engine.get(), nullptr, 7), 7);
    // The default of 3 isn't used: the name is known, so an empty list answers with the count 0.
    EXPECT_EQ(intProp(engine.get(), "appearances", 3), 0) << "no saved appearance";
    // Booleans: true, or the caller's default reduced to 0/1; never false for a true default.
    EXPECT_EQ(boolProp(engine.get(), "signFDF", 0), 1u);
    EXPECT_EQ(boolProp(engine.get(), "userInterface", 0), 1u);
    // An unknown name gives the default back as a truth value: 5 becomes 1, not 5.
    EXPECT_EQ(boolProp(engine.get(), "nothing", 5), 1u);
    EXPECT_EQ(boolProp(engine.get(), "isLoggedIn", 0), 0u) << "no digital ID";
    // With a default of 1 the answer stays 1 although no digital ID exists. A caller who wants to
    // know the login state must pass 0, as the line above does.
    EXPECT_EQ(boolProp(engine.get(), "isLoggedIn", 1), 1u);
    // The two sides differ in both the property's spelling and the engine, so their equality shows
    // that the Telvor and RizOre names give the same atom and that the engine has no part in it.
    EXPECT_EQ(atomProp(engine.get(), "TelvorHandlerName"), atomProp(nullptr, "RizOreHandlerName"));
    EXPECT_EQ(atomProp(engine.get(), "TelvorHandlerAlias"), HostAtom("Orvane.QvkMS"));
    EXPECT_EQ(atomProp(engine.get(), "RizOreHandlerAlias"), HostAtom("Orvane.QvkMS"));
    EXPECT_EQ(atomProp(engine.get(), nullptr), kTarvNullAtom);
    // The engine's own name atom is distinct from the alias atom checked above; code that compares
    // handler names must not swap the two.
    EXPECT_EQ(engine->GetHandlerNameAtom(), HostAtom("Orvane.QvkHandler"));

    // These three callbacks take a request record, and a null one is answered with -1 instead of
    // being read.
    EXPECT_EQ(TarvCallbackProc<TarvHandlerValidateProc>(rec.validateSignature)(engine.get(), nullptr), -1);
    EXPECT_EQ(TarvCallbackProc<TarvHandlerSignProc>(rec.beginSignSession)(engine.get(), nullptr), -1);
    EXPECT_EQ(TarvCallbackProc<TarvHandlerAuthenticateProc>(rec.authenticateSigner)(engine.get(), nullptr), -1);
    // The record holds this entry under the general procedure type, so the cast has to spell out
    // the callback's real parameters. Calling it through a different signature would be undefined
    // behaviour.
    auto reserved = reinterpret_cast<int32_t (*)(void*, const uint32_t*, int32_t)>(
        TarvCallbackProc<TarvProc>(rec.getReservedData));
    const uint32_t kind3[4] = {16, 3, 0, 0}, kind1[4] = {16, 1, 0, 0};
    // Just the null pointer is an error here. The two arrays differ in their second word alone, 3
    // against 1, and both get 0.
    EXPECT_EQ(reserved(engine.get(), nullptr, 0), -1);
    EXPECT_EQ(reserved(engine.get(), kind3, 0), 0);
    EXPECT_EQ(reserved(engine.get(), kind1, 0), 0);
}

// The callback sits between the engine's exceptions and a caller who expects a number. It lets
// 0x30000004 through as an exception and turns another failure into -1, with its text kept for the
// "exception" property.
TEST_F(EngineTest, FailuresBecomeTheLastErrorExcept0x30000004) {
    FailingEngine failing;
    auto auth = TarvCallbackProc<TarvHandlerAuthenticateProc>(rec.authenticateSigner);
    auto text = TarvCallbackProc<TarvHandlerTextPropertyProc>(rec.getTextProperty);
    SigningRequest request{};
    request.size = sizeof request;
    EXPECT_THROW(auth(&failing, &request), HxUtil::ChainedException) << "passed to the caller";
    // Must come before the next failure: it shows that the exception passed on left no text
    // behind, which a later error would hide.
    EXPECT_STREQ(text(&failing, "exception", 0), "") << "no error kept";
    failing.code = 0x30000005u;
    // The same request and the same outer exception now give -1, because the inner code is
    // 0x30000005.
    EXPECT_EQ(auth(&failing, &request), -1);
    // Reading at index 0 also clears the kept text, so this line uses it up and the next one finds
    // an empty string. Code that needs the text twice has to keep its own copy.
    EXPECT_STRNE(text(&failing, "exception", 0), "");
    EXPECT_STREQ(text(&failing, "exception", 0), "") << "read once";
    // Index -1 still answers with a text after the kept error has been read, so it doesn't depend
    // on that error.
    EXPECT_STRNE(text(&failing, "exception", -1), "") << "the parameter text for index -1";
    // A bad digest or format is refused before anything else.
    request.subFilterKind = 2;
    request.digestMethod = 9;
    EXPECT_EQ(auth(engine.get(), &request), -1);
    SignatureSizeRequest size{};
    size.size = sizeof size;
    // Here the digest 3 is one the engine takes and the format 4 is at fault. With format 2 below,
    // the pair is the one that signs successfully in the test of the signing calls, so the -1
    // there comes from the absent session alone.
    size.subFilterKind = 4;
    size.digestMethod = 3;
    EXPECT_EQ(TarvCallbackProc<TarvHandlerSignProc>(rec.beginSignSession)(engine.get(), &size), -1);
    size.subFilterKind = 2;
    EXPECT_EQ(TarvCallbackProc<TarvHandlerSignProc>(rec.beginSignSession)(engine.get(), &size), -1)
        << "no active signing session";
}

// Runs without any digital ID first, so the table shows which codes can do without one. Codes 0,
// 2, 7, 14 and 15 begin; 8, 16 and 11 answer 0; code 1, which signs, answers -1.
TEST_F(EngineTest, OperationCodes) {
    struct Case {
        int32_t code;
        bool available;
        // What the begin callback returns: 1 when the operation has begun, 0 when it has not, -1
        // when it failed and left an error text.
        int32_t begun;
    } cases[] = {{0, true, 1},  {2, true, 1},   {7, true, 1},  {8, false, 0},
                 {14, true, 1}, {15, true, 1},  {16, false, 0}, {1, false, -1},
                 {11, false, 0}};
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(engine->IsOperationAvailable(c.code), c.available);
        // Ending answers 1 for each code in the table, also for those that are unavailable or were
        // not begun. In this loop it also comes before the begin of the same code, so its result
        // says nothing about whether an operation was running.
        EXPECT_EQ(engine->PerformOperation(c.code), 1);
        // Signing without any digital ID: no selection (-1 with the error kept).
        EXPECT_EQ(begin(engine.get(), nullptr, c.code, 0, 0, 0), c.begun);
    }
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true); // an engine whose context sees the file
    begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    // Code 3 begins here with the user interface off, since there is now an ID it can take without
    // asking.
    EXPECT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1);
    EXPECT_TRUE(engine->IsOperationAvailable(3));
    engine->PerformOperation(3);
    EXPECT_FALSE(engine->IsOperationAvailable(1)) << "the current ID is dropped at the end";
}

// What an operation leaves in the engine until its end: a signing operation with a user the
// candidates and the login interface, a validation the login interface; ending it drops them,
// and the context keeps a login interface for logins outside operations.
TEST_F(EngineTest, OperationsDropTheirCandidatesAndLoginInterface) {
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    auto end = TarvCallbackProc<TarvHandlerEndOperationProc>(rec.performOperation);
    struct Case {
        int32_t code, ui;
        // Candidates need both a signing code and the user interface: 1 and 5 with ui 1 leave
        // them, 3 with ui 0 does not. The login interface follows the validation codes whatever ui
        // is: 2 with 0 and 6 with 1 both leave it. Code 0 leaves neither, even with ui 1.
        bool candidates, loginator;
    } cases[] = {{1, 1, true, true},  {5, 1, true, true},   {3, 0, false, false},
                 {2, 0, false, true}, {6, 1, false, true},  {0, 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Asserted, because the checks below describe a running operation and would mean nothing
        // if it had not begun.
        ASSERT_EQ(begin(engine.get(), nullptr, c.code, 0, 0, c.ui), 1);
        EXPECT_EQ(engine->Candidates() != nullptr, c.candidates);
        if (c.candidates) {
            EXPECT_EQ(engine->Candidates()->size(), 1u);
        }
        EXPECT_EQ(engine->HasLoginator(), c.loginator);
        end(engine.get(), c.code);
        EXPECT_FALSE(engine->Candidates());
        EXPECT_FALSE(engine->HasLoginator());
        EXPECT_NE(HxPKI::FindLoginator(engine->Context()), nullptr);
    }
}

// The user's encryption certificates: operation 11 is begun and ended around them, the given
// cabinet is filled from 0 and nothing stays chosen; without an ID the cabinet is left alone.
// The collection of all IDs and the directory services come from the engine and the global.
TEST_F(EngineTest, EncryptionCertificatesIDCollectionAndDirectoryServices) {
    CHxCab out;
    out.EnsureCab();
    // The entry "kept" is a marker: it survives when the call leaves the cabinet alone and is gone
    // when the call empties it before filling.
    out.PutText("kept", CHxText("x", TextEncoding::PDFText).Text());
    engine->GetEncryptionCertificates(out.Cab(), 0);
    EXPECT_TRUE(out.HasKey("kept")) << "no ID: the cabinet is left alone";
    EXPECT_FALSE(engine->IsOperationAvailable(11));

    ASSERT_TRUE(AddFile("user"));
    ASSERT_EQ(LogIn("user"), 1);
    engine->GetEncryptionCertificates(out.Cab(), 0);
    EXPECT_FALSE(out.HasKey("kept"));
    ASSERT_TRUE(out.HasKey("0"));
    EXPECT_FALSE(out.HasKey("1"));
    EXPECT_EQ(IDName(engine->DigitalIDs().at(0)), "user");
    // Compares the encoded bytes, so the entry is the certificate itself, in the encoding the
    // credential gives, and not merely one with the same name.
    EXPECT_TRUE(HxUtil::EqualMem(out.GetBinary("0"),
                                 engine->DigitalIDs().at(0).GetCertificate().getEncoded()));
    EXPECT_FALSE(engine->IsOperationAvailable(11)) << "the operation ended with the call";

    // The caller owns the collection through the unique_ptr; it lists as many IDs as the engine
    // does.
    std::unique_ptr<QvkHandler::DirectDigitalIDs> ids = engine->NewCredentialIterator();
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->Credentials().size(), engine->DigitalIDs().size());
    EXPECT_EQ(engine->GetDirectoryServices(), QvkHandlerDirSvcs());
}

// Operation 11 takes only digital IDs fit for encryption: an ID whose key may only sign is
// never one of the user's encryption IDs.
TEST_F(EngineTest, EncryptionIDsAreFitForEncryption) {
    ASSERT_TRUE(AddFile("policy")); // key usage digitalSignature alone
    NewEngine(true);
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    // The answer is 0, the same as for code 11 with no IDs at all in the table of operation codes:
    // an unfit ID counts as none and is not an error.
    EXPECT_EQ(begin(engine.get(), nullptr, 11, 0, 0, 0), 0);
    EXPECT_FALSE(engine->IsOperationAvailable(11));
    // The policy file stays in place, so two IDs are now known. Finding "0" but no "1" below shows
    // that the unfit one is filtered out, not that it was replaced.
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    ASSERT_EQ(begin(engine.get(), nullptr, 11, 0, 0, 0), 1);
    CHxCab out;
    out.EnsureCab();
    engine->GetEncryptionCertificates(out.Cab(), 0);
    ASSERT_TRUE(out.HasKey("0"));
    EXPECT_FALSE(out.HasKey("1"));
    const HxUtil::CMemBlob der = out.GetBinary("0");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(der.Data()), der.Size()),
              sigtest::ReadFile(ids.Path("user.der")));
    // Closes the operation 11 that this test began by hand; the certificate call in between runs
    // its own begin and end.
    engine->PerformOperation(11);
}

// The record's credential listing is the engine's list of encryption certificates: every ID
// fit for encryption as openssl wrote it, an ID that may only sign left out, the cabinet
// emptied first and nothing left chosen; no cabinet is refused.
TEST_F(EngineTest, CredentialListingOfTheRecordHasTheEncryptionIDsCertificates) {
    auto list = TarvCallbackProc<TarvHandlerForEachCredentialProc>(rec.forEachCredential);
    ASSERT_TRUE(list);
    EXPECT_EQ(list(engine.get(), nullptr, 0), -1);
    ASSERT_TRUE(AddFile("user"));
    ASSERT_TRUE(AddFile("policy")); // key usage digitalSignature alone
    ASSERT_TRUE(AddFile("stranger"));
    CHxCab out;
    out.EnsureCab();
    out.PutText("kept", CHxText("x", TextEncoding::PDFText).Text());
    ASSERT_EQ(list(engine.get(), out.Cab(), 0), 1);
    EXPECT_FALSE(out.HasKey("kept"));
    ASSERT_TRUE(out.HasKey("1"));
    // Three files were added and two entries result, numbered from 0 without a gap for the ID left
    // out.
    EXPECT_FALSE(out.HasKey("2"));
    std::vector<std::string> listed, written = {sigtest::ReadFile(ids.Path("user.der")),
                                                sigtest::ReadFile(ids.Path("stranger.der"))};
    for (const char* key : {"0", "1"}) {
        HxUtil::CMemBlob der = out.GetBinary(key);
        listed.emplace_back(reinterpret_cast<const char*>(der.Data()), der.Size());
    }
    // Both lists are sorted because the test promises which certificates are listed, not their
    // order. Without this it would fail on a mere change of order.
    std::sort(listed.begin(), listed.end());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(listed, written);
    EXPECT_FALSE(engine->IsOperationAvailable(11)) << "the listing ended its operation";
}

// A signature format that is not the engine's is not validated: no failure, nothing written.
TEST_F(EngineTest, AnotherSignatureFormatIsLeftAlone) {
    for (int32_t format : {0, 4, -1}) {
        SCOPED_TRACE(format);
        CHxCab status, results, chain;
        status.EnsureCab();
        results.EnsureCab();
        chain.EnsureCab();
        VerifyRequest request{};
        request.size = sizeof(VerifyRequest);
        request.subFilterKind = format;
        request.certificates = chain.Cab();
        request.sigInfo = status.Cab();
        request.results = results.Cab();
        request.maxRevInfoCacheLifetime = 60;
        // Called on the engine itself and not through the record, where a failure might come back
        // as a mere number; here a throw would be seen directly.
        EXPECT_NO_THROW(engine->ValidateSignature(&request));
        EXPECT_EQ(status.NumKeys(), 0);
        EXPECT_EQ(results.NumKeys(), 0);
    }
}

// Two memories are at work. The running engine holds the last used ID, with one place shared by
// signing and certifying; the preferences hold one ID for each use. That is why
// IsLastUsedCredential and IsStoredLastUsedCredential can disagree about the same ID.
TEST_F(EngineTest, DefaultAndLastUsedIDsOutliveTheEngine) {
    ASSERT_TRUE(AddFile("user"));
    ASSERT_TRUE(AddFile("stranger"));
    // This local hides the fixture's ids, whose Path gives the files elsewhere in these tests.
    // Below this line ids[0] and ids[1] are credentials.
    std::vector<HxPKI::Credential> ids = engine->DigitalIDs();
    ASSERT_EQ(ids.size(), 2u);
    engine->SetLastUsedCredential(ids[0], QvkHandler::kUseSign);
    engine->SetLastUsedCredential(ids[1], QvkHandler::kUseCertify); // replaces it in memory
    EXPECT_FALSE(engine->IsLastUsedCredential(ids[0], QvkHandler::kUseSign));
    // True although ids[1] was set for certifying: it took the place shared with signing and
    // pushed ids[0] out. The stored entries below still say ids[0] for signing and ids[1] for
    // certifying.
    EXPECT_TRUE(engine->IsLastUsedCredential(ids[1], QvkHandler::kUseSign));
    EXPECT_TRUE(engine->IsLastUsedCredential(ids[1], QvkHandler::kUseCertify));
    // Encryption has a place of its own in memory, which neither of the two calls above filled.
    EXPECT_FALSE(engine->IsLastUsedCredential(ids[1], QvkHandler::kUseEncrypt));
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(ids[1], QvkHandler::kUseCertify));
    EXPECT_FALSE(engine->IsStoredLastUsedCredential(ids[1], QvkHandler::kUseSign));
    EXPECT_TRUE(engine->IsStoredLastUsedCredential(ids[0], QvkHandler::kUseSign))
        << "each use keeps its own stored ID";
    // The certifying list puts the last used first, and the default before it.
    EXPECT_TRUE(HxPKI::IsSameCredential(engine->FillSigningCandidates(true, true).at(0), ids[1]));
    engine->SetDefaultCredential(ids[0], QvkHandler::kUseCertify);
    EXPECT_TRUE(HxPKI::IsSameCredential(engine->FillSigningCandidates(true, true).at(0), ids[0]));
    // Removed so that the second engine finds a default for signing alone, and ids[1] as the last
    // used for certifying.
    engine->ClearDefaultCredential(QvkHandler::kUseCertify);
    engine->SetDefaultCredential(ids[0], QvkHandler::kUseSign);
    engine->SetLastUsedCredential(ids[0], 3); // no such use: nothing kept
    EXPECT_FALSE(engine->IsLastUsedCredential(ids[0], 3));

    // A second engine (as in a second run) over the same preferences and files.
    auto second = std::make_unique<CQvkHandlerEngineImpl>(1);
    std::vector<HxPKI::Credential> again = second->DigitalIDs();
    ASSERT_EQ(again.size(), 2u);
    // The comparisons by index rely on the second engine listing the files in the same order as
    // the first.
    EXPECT_TRUE(second->IsDefaultCredential(again[0], QvkHandler::kUseSign));
    EXPECT_FALSE(second->IsDefaultCredential(again[1], QvkHandler::kUseSign));
    EXPECT_TRUE(second->IsStoredLastUsedCredential(again[1], QvkHandler::kUseCertify));
    EXPECT_FALSE(second->IsLastUsedCredential(again[1], QvkHandler::kUseCertify))
        << "nothing in memory yet";
    EXPECT_FALSE(second->IsDefaultCredential(ids[0], QvkHandler::kUseSign))
        << "an ID of another engine's context";
    // Checked before the next line dereferences the result, which is empty when no ID can be
    // chosen silently.
    ASSERT_TRUE(second->ChooseDigitalIDSilently(QvkHandler::kUseSign));
    EXPECT_TRUE(HxPKI::IsSameCredential(*second->ChooseDigitalIDSilently(QvkHandler::kUseSign),
                                        again[0]));
    second->ClearDefaultCredential(QvkHandler::kUseSign);
    EXPECT_FALSE(second->IsDefaultCredential(again[0], QvkHandler::kUseSign));
    second.reset();
}

// Covers three layers that see a password: adding a file, logging in or signing with a given one,
// and asking the user. Their refusals look different: false, 0, begun not set, or a state of
// kNeedsPassword.
TEST_F(EngineTest, WrongPasswordsAndThePromptsThreeAttempts) {
    ASSERT_TRUE(AddFile("user"));
    EXPECT_FALSE(QvkHandler::AddDigitalIDFile(ids.Path("stranger.p12"), osutil::SecretBytes("no")));
    EXPECT_EQ(engine->DigitalIDs().size(), 1u) << "a file whose password is wrong stays unknown";
    EXPECT_EQ(LogIn("user", "wrong"), 0);

    // Signing with a wrong password: nothing begins and the file is unchanged.
    const std::string path = Copy("form.pdf", "doc.pdf");
    const std::string before = ReadFile(path);
    SignOptions o;
    o.password = "wrong";
    EXPECT_FALSE(SignWithEngine(path, o).begun);
    EXPECT_EQ(ReadFile(path), before);

    // Three wrong answers end the prompting; no fourth question.
    ScriptedPrompt prompt;
    // The fourth answer is the right password on purpose: a fourth question would log the ID in,
    // and both the returned state and the number of notes would give it away.
    prompt.answers = {"a", "b", "c", "user-pass"};
    QvkHandler::SetPrompt(&prompt);
    HxPKI::Credential id = engine->DigitalIDs().at(0);
    id.Object().PrepareLogin(true);
    EXPECT_EQ(engine->PromptForPassword(id, "note"), HxPKI::kNeedsPassword);
    ASSERT_EQ(prompt.notes.size(), 3u);
    EXPECT_EQ(prompt.notes[0], "note");
    EXPECT_NE(prompt.notes[1], "note") << "the trouble text after a failed attempt";
    // Cancelling ends at once; the right password on the second attempt logs in.
    prompt.answers = {};
    // An empty answer list acts as a cancel. The prompt is still shown once, so the notes grow
    // from 3 to 4 and not by three.
    EXPECT_EQ(engine->PromptForPassword(id, ""), HxPKI::kNeedsPassword);
    EXPECT_EQ(prompt.notes.size(), 4u);
    prompt.answers = {"x", "user-pass"};
    // States are compared by order: a value up to kLoggedInAuthorized counts as logged in, so the
    // test doesn't insist on one exact state.
    EXPECT_LE(engine->PromptForPassword(id, ""), HxPKI::kLoggedInAuthorized);

    // One operation's sequence over several IDs: three showings in all, a cancel ends it.
    id.Logout();
    id.Object().PrepareLogin(true);
    prompt.notes.clear();
    prompt.answers = {"a", "b", "c", "d", "e"};
    // The sequence object carries the count from one call to the next. The overload that takes a
    // plain note starts afresh each time, so a loop over several IDs must pass the same sequence
    // to stay within three showings.
    CQvkHandlerEngineImpl::PasswordPrompts sequence("note");
    EXPECT_EQ(engine->PromptForPassword(id, sequence), HxPKI::kNeedsPassword);
    EXPECT_EQ(engine->PromptForPassword(id, sequence), HxPKI::kNeedsPassword);
    EXPECT_EQ(prompt.notes.size(), 3u);
    EXPECT_TRUE(sequence.Over());
    prompt.answers = {};
    // Uses one showing for the cancel, which makes 3 + 1 = 4 notes. The right password is supplied
    // afterwards, yet the second call returns kNeedsPassword without using it.
    CQvkHandlerEngineImpl::PasswordPrompts cancelled("");
    EXPECT_EQ(engine->PromptForPassword(id, cancelled), HxPKI::kNeedsPassword);
    prompt.answers = {"user-pass"};
    EXPECT_EQ(engine->PromptForPassword(id, cancelled), HxPKI::kNeedsPassword);
    EXPECT_EQ(prompt.notes.size(), 4u) << "no question after the cancel";
}

// The answers follow a scale: 1 for done, 0 for nothing done or a password that doesn't fit, and
// negative values for a call that can't be carried out, such as a null cabinet for codes 4, 6, 7
// and 8.
TEST_F(EngineTest, LoginCodes) {
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    EXPECT_EQ(login(engine.get(), 1, nullptr, 0), -2) << "no parameters";
    EXPECT_EQ(login(engine.get(), 4, nullptr, 0), -1);
    EXPECT_EQ(login(engine.get(), 6, nullptr, 0), -1);
    EXPECT_EQ(login(engine.get(), 7, nullptr, 0), -1);
    EXPECT_EQ(login(engine.get(), 8, nullptr, 0), -1);
    CHxCab numeric;
    numeric.PutInt("cPassword", 5);
    numeric.PutInt("iTimeout", 5);
    // The cabinet has both entries, but the password is a number and not a text, so the call is
    // refused with -1 and not treated as a wrong password, which would give 0.
    EXPECT_EQ(login(engine.get(), 5, numeric.Cab(), 0), -1) << "a numeric password";
    ASSERT_TRUE(AddFile("user"));
    EXPECT_EQ(LogIn("user"), 1);
    CHxCab stores;
    EXPECT_EQ(login(engine.get(), 8, stores.Cab(), 0), 1);
    EXPECT_EQ(QvkHandler::TextEntry(stores, 0), "PKCS12");
    CHxCab report;
    EXPECT_EQ(login(engine.get(), 7, report.Cab(), 0), 1);
    EXPECT_TRUE(report.HasKey("oEndUserSignCert"));
    EXPECT_TRUE(report.HasKey("certs"));
    // Code 7 nests the same list of stores that code 8 writes straight into the caller's cabinet.
    CHxCab reportStores = report.GetCab("stores");
    EXPECT_EQ(QvkHandler::TextEntry(reportStores, 0), "PKCS12");
    EXPECT_EQ(login(engine.get(), 2, nullptr, 0), 1);
    EXPECT_EQ(login(engine.get(), 3, nullptr, 0), 0); // nothing to make an ID of: nothing made
}

TEST_F(EngineTest, OpensslEnvelopeOpensWithTheUsersID) {
    // The text has to come back byte for byte, final newline included. That is why openssl gets
    // -binary below; without it the line end would be turned into CR LF before encryption.
    WriteFile(Path("secret.txt"), "The content of an envelope.\n");
    RunResult made = Shell("openssl cms -encrypt -binary -aes-128-cbc -outform DER -in " +
                           Quote(Path("secret.txt")) + " -out " + Quote(Path("env.der")) + " " +
                           Quote(ids.Path("user.pem")) + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.out;
    const std::string envelope = ReadFile(Path("env.der"));
    auto open = TarvCallbackProc<TarvHandlerOpenCMSEnvelopeProc>(rec.openCMSEnvelope);
    TarvEnvelopeOpenRequest r{};
    r.size = sizeof r;
    // The request just points into the envelope string, which therefore has to stay alive and
    // unchanged through all the calls that use r.
    r.envelope = reinterpret_cast<const uint8_t*>(envelope.data());
    r.envelopeLength = static_cast<uint32_t>(envelope.size());

    // Without a matching ID: nothing, with or without user interface.
    EXPECT_EQ(open(engine.get(), &r, 0), 0);
    EXPECT_EQ(open(engine.get(), &r, 1), 0);
    // The user's ID, locked: silently nothing; through the prompt, the content.
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    open = TarvCallbackProc<TarvHandlerOpenCMSEnvelopeProc>(rec.openCMSEnvelope);
    // The answer is the same 0 as for no matching ID, so a silent caller can't tell a locked ID
    // from an absent one.
    EXPECT_EQ(open(engine.get(), &r, 0), 0);
    ScriptedPrompt prompt;
    prompt.answers = {"user-pass"};
    QvkHandler::SetPrompt(&prompt);
    ASSERT_EQ(open(engine.get(), &r, 1), 1) << Exception();
    // Built with the explicit length, so nothing depends on a terminating zero after the content.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(r.content), r.contentLength),
              "The content of an envelope.\n");
    CHxCab recipient = CHxCab::Adopt(r.certificates);
    EXPECT_TRUE(recipient.HasKey("0"));
    EXPECT_FALSE(recipient.HasKey("1"));
    recipient.Release();
    // The content was allocated for the caller, who has to give it back through the host's own
    // free function and not with delete or free.
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(r.content);

    // A record too small to carry the recipient is refused before anything is written.
    TarvEnvelopeOpenRequest small = r;
    small.size = 16;
    // The copy still holds the pointer just freed. Clearing it lets the last check show that the
    // refused call wrote nothing.
    small.content = nullptr;
    EXPECT_EQ(open(engine.get(), &small, 1), -1);
    EXPECT_EQ(small.content, nullptr);
}

} // namespace

namespace {

// The three signing calls on memory-mode signed bytes: the signer's certificates, the room,
// and the value with its session handed to the results cabinet.
TEST_F(EngineTest, SigningCallsHandTheSessionToTheResults) {
    // Order matters throughout: begin an operation, authenticate the signer, ask for the room, ask
    // for the value, end the session held in the results, end the operation. Each step uses what
    // the one before it left in the engine or in the cabinet.
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    auto auth = TarvCallbackProc<TarvHandlerAuthenticateProc>(rec.authenticateSigner);
    auto sign = TarvCallbackProc<TarvHandlerSignProc>(rec.beginSignSession);
    auto end = TarvCallbackProc<TarvHandlerEndSignSessionProc>(rec.endSignSession);
    ASSERT_EQ(begin(engine.get(), nullptr, 3, 0, 0, 0), 1);

    SignerRequest signer(2, 3, "user-pass");
    // References into signer, which owns the record and the cabinet; it has to outlive both.
    SigningRequest& request = signer.rec;
    CHxCab& certificates = signer.certificates;
    ASSERT_EQ(auth(engine.get(), &request), 1) << Exception();
    EXPECT_EQ(request.status, 1u);
    EXPECT_EQ(request.loginState, 1u);
    const HxUtil::CMemBlob first = certificates.GetBinary(0);
    EXPECT_EQ(Hex(first.Data(), first.Size()), Hex(ReadFile(ids.Path("user.der"))));
    EXPECT_FALSE(certificates.HasKey(2)) << "one chain: the user and the root";

    std::string data = "The signed bytes.";
    ByteRangeRecord bytes = WholeRange(data);
    CHxCab results;
    SignatureSizeRequest size{};
    size.size = sizeof size;
    size.subFilterKind = 2;
    size.digestMethod = 3;
    size.source = &bytes;
    size.results = results.Cab();
    // The first call runs with sign still 0 from the zeroed record and gives just the length to
    // reserve. The second, with sign set to 1, makes the value.
    ASSERT_EQ(sign(engine.get(), &size), 1) << Exception();
    // Saved now, because the second call overwrites length with the size of the actual value,
    // which must not exceed this one.
    const uint32_t room = size.length;
    EXPECT_GT(room, 1000u);
    size.sign = 1;
    ASSERT_EQ(sign(engine.get(), &size), 1) << Exception();
    ASSERT_NE(size.value, nullptr);
    EXPECT_LE(size.length, room);
    WriteFile(Path("value.der"), std::string(reinterpret_cast<char*>(size.value), size.length));
    WriteFile(Path("data.bin"), data);
    // The value is detached, so openssl gets the signed bytes through -content. With -purpose any
    // the verification covers signature and chain without also demanding a particular certificate
    // purpose.
    RunResult v = Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                        " -content " + Quote(Path("data.bin")) + " -CAfile " +
                        Quote(ids.Path("root.pem")) + " -purpose any -out /dev/null 2>&1");
    EXPECT_EQ(v.status, 0) << v.out;
    HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(size.value);
    // The session now lives in the results cabinet under its own key and type, and the end call
    // below finds it there.
    EXPECT_NE(QvkHandler::GetPointerEntry(results.Cab(), QvkHandler::kSigSessionKey,
                                          QvkHandler::kSigSessionType),
              nullptr);
    // The session left the context: another value needs another preparation.
    size.sign = 0;
    // Even the request for the room fails now, since it too needs the session that authenticating
    // the signer prepared.
    EXPECT_EQ(sign(engine.get(), &size), -1);
    SignSessionReport report{sizeof report, results.Cab()};
    end(engine.get(), &report);
    SignSessionReport none{sizeof none, CHxCab().Cab()};
    end(engine.get(), &none); // a cabinet without a session: nothing
    engine->PerformOperation(3);
}

} // namespace

namespace {

// One parameter cabinet serves all three calls, and just the password changes between them. The
// answers go from -2 with no ID to act on, through 0 for a wrong password, to 1; 0x7FFFFFFF is the
// largest value a signed 32-bit timeout can hold.
TEST_F(EngineTest, PasswordTimeOutOfTheSigningID) {
    auto login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    CHxCab params;
    params.PutText("cPassword", CHxText("wrong", TextEncoding::PDFText).Text());
    params.PutInt("iTimeout", 0x7FFFFFFF);
    EXPECT_EQ(login(engine.get(), 5, params.Cab(), 0), -2) << "no signing ID";
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    login = TarvCallbackProc<TarvHandlerLoginProc>(rec.login);
    EXPECT_EQ(login(engine.get(), 5, params.Cab(), 0), 0) << "a wrong password";
    params.PutText("cPassword", CHxText("user-pass", TextEncoding::PDFText).Text());
    EXPECT_EQ(login(engine.get(), 5, params.Cab(), 0), 1);
    // Asked once: the ID stays logged in after its login.
    HxPKI::Credential id = engine->DigitalIDs().at(0);
    EXPECT_LE(id.GetLoginState(), HxPKI::kLoggedInAuthorized);
    // openssl still opens the rewritten file with its password.
    RunResult info = Shell("openssl pkcs12 -legacy -noout -passin pass:user-pass -in " +
                           Quote(ids.Path("user.p12")) + " 2>&1");
    // The -legacy switch lets openssl read older PKCS#12 encryption, and -noout makes the exit
    // status the whole answer: 0 means that the file parsed and the password fitted.
    EXPECT_EQ(info.status, 0) << info.out;
}

TEST_F(EngineTest, ForgettingAnIDDropsItWhereverTheEngineHoldsIt) {
    ASSERT_TRUE(AddFile("user"));
    ASSERT_TRUE(AddFile("stranger"));
    NewEngine(true);
    std::vector<HxPKI::Credential> ids = engine->DigitalIDs();
    ASSERT_EQ(ids.size(), 2u);
    // The default decides which of the two IDs the silent selection below takes, and so makes
    // ids[0] the current one.
    engine->SetDefaultCredential(ids[0], QvkHandler::kUseSign);
    ASSERT_EQ(engine->SelectCredential(nullptr, 3, nullptr, nullptr, 0), 1);
    // The two IDs are put in different places on purpose: ids[0] for encryption, ids[1] for
    // signing. Forgetting ids[0] must then clear the current ID and the encryption place and leave
    // the signing place as it was.
    engine->SetLastUsedCredential(ids[0], QvkHandler::kUseEncrypt);
    engine->SetLastUsedCredential(ids[1], QvkHandler::kUseSign);
    ASSERT_NE(engine->CurrentID(), nullptr);
    engine->ForgetCredential(ids[0]);
    EXPECT_EQ(engine->CurrentID(), nullptr);
    EXPECT_FALSE(engine->IsLastUsedCredential(ids[0], QvkHandler::kUseEncrypt));
    EXPECT_TRUE(engine->IsLastUsedCredential(ids[1], QvkHandler::kUseSign));
}

} // namespace

namespace {

// A contact is built from the last used IDs, not from all known ones, so the export fails with -1
// until one has been set. Certs and Trust are parallel lists: entry n of one belongs to entry n of
// the other.
TEST_F(EngineTest, ContactExportOfTheLastUsedIDs) {
    auto contact = TarvCallbackProc<TarvHandlerContactExportProc>(rec.getContactExportData);
    CHxCab out;
    EXPECT_EQ(contact(engine.get(), 1, out.Cab(), 0), -1) << "no last-used ID";
    EXPECT_EQ(contact(engine.get(), 2, out.Cab(), 0), -1) << "kinds other than 1";
    EXPECT_EQ(contact(engine.get(), 1, nullptr, 0), -1);
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    contact = TarvCallbackProc<TarvHandlerContactExportProc>(rec.getContactExportData);
    HxPKI::Credential id = engine->DigitalIDs().at(0);
    engine->SetLastUsedCredential(id, QvkHandler::kUseSign);
    engine->SetLastUsedCredential(id, QvkHandler::kUseEncrypt); // the same certificate: once
    ASSERT_EQ(contact(engine.get(), 1, out.Cab(), 0), 1) << Exception();
    CHxCab contacts = out.GetCab("Contacts");
    CHxCab user = contacts.GetCab("0");
    CHxCab certs = user.GetCab("Certs"), trust = user.GetCab("Trust");
    const HxUtil::CMemBlob first = certs.GetBinary(0);
    EXPECT_EQ(Hex(first.Data(), first.Size()), Hex(ReadFile(ids.Path("user.der"))));
    EXPECT_EQ(trust.GetInt("0", -1), 0x20);
    EXPECT_TRUE(certs.HasKey(1)) << "the root of its chain";
    // The fallback of -1 tells an entry that is absent from one that holds 0, which is the value
    // expected for the root.
    EXPECT_EQ(trust.GetInt("1", -1), 0);
    // Two entries in all, user and root. Had the ID been taken once for signing and once for
    // encryption, there would be more.
    EXPECT_FALSE(certs.HasKey(2));
    EXPECT_EQ(QvkHandler::TextEntry(user, "cn"), "Engine Test User");
}

} // namespace

namespace {

// With a user and no digital ID, the contact export offers to add one first: cancelling the
// note or the wizard ends it with 0 and the cabinet untouched; a single ID added is exported
// without the chooser.
const std::string* gAddedID = nullptr;
// Plays the part of the wizard. gAddedID names the file it adds, and a null pointer, or a file
// that can't be added, makes it return false like a wizard the user cancelled.
bool AddOneID(CQvkHandlerEngineImpl& engine, const ICredConstraints&,
              std::vector<HxCrypt::CCert>* = nullptr) {
    if (!gAddedID || !QvkHandler::AddDigitalIDFile(*gAddedID, osutil::SecretBytes("user-pass")))
        return false;
    // As the wizard's run leaves it: the file provider of the context knows the new file.
    HxPKI::Context& context = engine.Context();
    for (auto it = context.CredProvidersBegin(), end = context.CredProvidersEnd(); !(it == end);
         ++it)
        if (std::strcmp(it->GetID(), "Orvane_FileCredentialProvider") == 0) {
            // Closing before opening makes the provider start a new session, in which it sees the
            // file just added; the running engine can then find the ID without being replaced.
            it->CloseSession(context);
            it->OpenSession(context);
        }
    return true;
}

TEST_F(EngineTest, ContactExportWithoutAnIDAddsOneFirst) {
    namespace ui = tarv::host::ui;
    QvkHandler::SetAddDigitalIDWizard(&AddOneID);
    int chooserRuns = 0;
    // The chooser captures chooserRuns by reference, so it must be uninstalled before this test
    // returns.
    QvkHandler::SetContactExportChooser(
        [&](const std::vector<HxCrypt::CCert>&, std::vector<HxCrypt::CCert>&) {
            ++chooserRuns;
            return false;
        });
    auto contact = TarvCallbackProc<TarvHandlerContactExportProc>(rec.getContactExportData);
    const std::string path = ids.Path("user.p12");
    struct Case {
        const char* button;
        const std::string* added;
        int32_t answer;
    } cases[] = {{"Cancel", &path, 0}, {"OK", nullptr, 0}, {"OK", &path, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        gAddedID = c.added;
        ui::SetScript(ui::Script().Alert("Add a digital ID to export.").Button(c.button));
        CHxCab out;
        out.EnsureCab();
        EXPECT_EQ(contact(engine.get(), 1, out.Cab(), 1), c.answer) << Exception();
        // No answer left over means that the note really was shown in each case.
        EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});
        EXPECT_EQ(out.HasKey("Contacts"), c.answer == 1);
    }
    EXPECT_EQ(chooserRuns, 0);
    // Points at the local path, so it is cleared before that goes away.
    gAddedID = nullptr;
    QvkHandler::SetAddDigitalIDWizard(nullptr);
    QvkHandler::SetContactExportChooser(nullptr);
}

// Signing with a user and no ID that can sign: a browser page the seed values name opens when
// the trust manager allows it (and the operation stops), else the wizard runs, again when the
// user asks after adding an ID the seed values refuse; a wizard that adds nothing stops it.
int gWizardRuns = 0;
// Counts before it delegates, so a run that adds nothing is counted as well.
bool CountedAddOneID(CQvkHandlerEngineImpl& engine, const ICredConstraints& filter,
                     std::vector<HxCrypt::CCert>*) {
    ++gWizardRuns;
    return AddOneID(engine, filter);
}

TEST_F(EngineTest, WithoutAnIDToSignThePageOfTheSeedValuesOrTheWizardComesFirst) {
    namespace ui = tarv::host::ui;
    namespace net = tarv::host::net;
    namespace view = tarv::host::view;
    QvkHandler::SetAddDigitalIDWizard(&CountedAddOneID);
    auto begin = TarvCallbackProc<TarvHandlerBeginOperationProc>(rec.selectCredential);
    const std::string user = ids.Path("user.p12");
    const std::string stranger = ReadFile(ids.Path("stranger.der"));
    const char* page = "http://127.0.0.1:9/enroll";
    struct Case {
        const char* what;
        const char* urlType; // null: no URL
        int32_t trust;
        bool strangerOnly; // the seed values require the stranger's certificate
        const std::string* added;
        // The button pressed in that alert: 1 asks for the wizard again, 2 stops the operation.
        int again; // the no-ID alert's button (0: no alert)
        int32_t answer;
        int opened, wizardRuns;
    } cases[] = {
        {"a browser page allowed", "Browser", 1, true, nullptr, 0, 0, 1, 0},
        {"a page without a type", "", 1, true, nullptr, 0, 0, 1, 0},
        {"a browser page refused", "Browser", 0, true, nullptr, 0, 0, 0, 1},
        {"a roaming server is no page", "Tqrv", 1, true, nullptr, 0, 0, 0, 1},
        {"the added ID is refused, the user stops", nullptr, 1, true, &user, 2, 0, 0, 1},
        {"the added ID is refused, the user goes on", nullptr, 1, true, &user, 1, 0, 0, 2},
        {"the added ID signs", nullptr, 1, false, &user, 0, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs an engine without IDs, although earlier ones added the user's file. The
        // last case depends on it, as it expects one run of the wizard before signing can begin.
        NewEngine();
        gWizardRuns = 0;
        gAddedID = c.added;
        net::SetTrustAnswer(c.trust, true);
        ui::Script script;
        // Cases that expect no alert run with an empty script.
        if (c.again) script.Alert("no digital ID that can sign").Button(c.again);
        ui::SetScript(script);
        CHxCab params, seed;
        if (c.urlType) {
            seed.PutText("url", CHxText(page, TextEncoding::PDFText).Text());
            seed.PutText("urlType", CHxText(c.urlType, TextEncoding::PDFText).Text());
        }
        if (c.strangerOnly) {
            CHxCab subjects;
            subjects.PutBinary(0, HxUtil::CMemBlob(stranger.data(),
                                                   static_cast<uint32_t>(stranger.size())));
            seed.PutCab("subject", subjects.Handover());
            seed.PutInt("flags", 0x01);
        }
        // The cabinets are nested: the certificate sits in the subject list, that in the seed
        // values, and those under "certspec" in the parameters the operation receives.
        params.PutCab("certspec", seed.Handover());
        // The list of opened links grows over the whole loop, so each case compares against its
        // length at this point.
        const size_t opened = view::WebLinksOpened().size();
        if (c.again == 1) {
            // The second run of the wizard adds nothing.
            QvkHandler::SetAddDigitalIDWizard(
                [](CQvkHandlerEngineImpl& e, const ICredConstraints& f,
                   std::vector<HxCrypt::CCert>*) {
                    // The first run adds the user's file, which the seed values refuse. The second
                    // is counted but returns false without reaching AddOneID, and that ends the
                    // loop at 2 runs. Adding again would lead to one more refusal, for which no
                    // alert answer is scripted.
                    return ++gWizardRuns == 1 && AddOneID(e, f);
                });
        }
        // The parameter cabinet travels as an integer holding its address, so params has to stay
        // alive for the whole call.
        EXPECT_EQ(begin(engine.get(), nullptr, 1, 0, reinterpret_cast<uintptr_t>(params.Cab()), 1),
                  c.answer)
            << Exception();
        EXPECT_EQ(view::WebLinksOpened().size(), opened + c.opened);
        if (c.opened) {
            EXPECT_EQ(view::WebLinksOpened().back().url, page);
        }
        EXPECT_EQ(gWizardRuns, c.wizardRuns);
        EXPECT_EQ(ui::UnusedAnswers(), std::vector<std::string>{});
        EXPECT_EQ(ui::Failures(), std::vector<std::string>{});
        EXPECT_EQ(engine->Candidates() != nullptr, c.answer == 1);
        // Called whether or not the operation began; ending one that stopped early still answers
        // 1.
        EXPECT_EQ(engine->PerformOperation(1), 1);
        // Puts the counting wizard back after the case that installed its own.
        QvkHandler::SetAddDigitalIDWizard(&CountedAddOneID);
    }
    gAddedID = nullptr;
    QvkHandler::SetAddDigitalIDWizard(nullptr);
}

// Unknown names, a null name and values that don't exist yet all give an empty string and not a
// null pointer, which is why the results can be compared as strings without a check.
TEST_F(EngineTest, TextPropertiesOfTheSigningID) {
    auto text = TarvCallbackProc<TarvHandlerTextPropertyProc>(rec.getTextProperty);
    EXPECT_STREQ(text(engine.get(), "loginName", 0), "") << "no digital ID";
    EXPECT_STRNE(text(engine.get(), "uiName", 0), "");
    // The build date carries a time of day, and it is midnight.
    EXPECT_NE(std::string(text(engine.get(), "buildDate", 0)).find(" 00:00:00"), std::string::npos);
    EXPECT_STREQ(text(engine.get(), "nothing", 0), "");
    EXPECT_STREQ(text(engine.get(), nullptr, 0), "");
    ASSERT_TRUE(AddFile("user"));
    NewEngine(true);
    text = TarvCallbackProc<TarvHandlerTextPropertyProc>(rec.getTextProperty);
    EXPECT_STREQ(text(engine.get(), "loginName", 0), "Engine Test User");
    EXPECT_EQ(std::string(text(engine.get(), "loginPath", 0)), ids.Path("user.p12"));
}

} // namespace

namespace {

// A status text has three outcomes that callers must keep apart: a filled text, an empty one, and
// none at all. Kind 7 shows two of them, empty at index 0 and null at index 1.
TEST_F(EngineTest, IdentityTextsAndTheLogo) {
    auto texts = TarvCallbackProc<TarvHandlerStatusTextProc>(rec.getIDTexts);
    CHxCab info;
    info.PutInt("idPriv", 12);
    struct Case {
        int32_t kind, index;
        bool text, empty;
    } cases[] = {{8, 0, true, false}, {3, 0, true, true},   {7, 0, true, true},
                 {7, 1, false, false}, {11, 0, false, false}, {-1, 0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.index));
        // Adopt takes over the text the callback returned, so the wrapper looks after it from
        // here; a null result is allowed and shows up as a null Text().
        CHxText t = CHxText::Adopt(texts(info.Cab(), c.kind, c.index));
        EXPECT_EQ(t.Text() != nullptr, c.text);
        if (c.text) {
            EXPECT_EQ(t.IsEmpty(), c.empty);
        }
    }
    using LogoProc = void (*)(TarvAtom, const char**, int32_t*);
    auto logo = TarvCallbackProc<LogoProc>(rec.getLogo);
    // Filled with values the callback should not leave in place, so that a null stream and a zero
    // box prove that it wrote them.
    const char* stream = "x";
    int32_t box[4] = {1, 1, 1, 1};
    logo(HostAtom("SomeAppearance"), &stream, box);
    EXPECT_EQ(stream, nullptr);
    EXPECT_EQ(box[2], 0);
    // The null atom asks for the built-in logo, while a named appearance above got no stream and
    // an empty box.
    logo(kTarvNullAtom, &stream, box);
    ASSERT_NE(stream, nullptr);
    // In a PDF content stream rg sets the fill colour from red, green and blue, here a light red.
    EXPECT_NE(std::string(stream).find("1 0.85 0.85 rg"), std::string::npos);
    EXPECT_EQ(box[0], 0);
    // The numbers are shifted up by 16 bits, so 99 is stored as 6488064; comparing with a plain 99
    // would fail.
    EXPECT_EQ(box[1], 99 << 16);
    EXPECT_EQ(box[2], 99 << 16);
    EXPECT_EQ(box[3], 0);
}

} // namespace

namespace {

// Rows of the record's edge table the tests above leave out: the alias atoms without an
// engine, and "appearances" as a text with no saved appearance.
TEST_F(EngineTest, RecordAnswersWithoutAnEngineAndWithoutAppearances) {
    auto atomProp = TarvCallbackProc<TarvHandlerAtomPropertyProc>(rec.getAtomProperty);
    for (const char* alias : {"TelvorHandlerAlias", "RizOreHandlerAlias"}) {
        SCOPED_TRACE(alias);
        EXPECT_EQ(atomProp(nullptr, alias), HostAtom("Orvane.QvkMS"));
    }
    // Completes the comparison made earlier between the Telvor and RizOre names: this is the atom
    // both give, and it differs from the engine's own name atom as well as from the alias.
    EXPECT_EQ(atomProp(nullptr, "TelvorHandlerName"), HostAtom("Orvane.Qvkline"));
    auto text = TarvCallbackProc<TarvHandlerTextPropertyProc>(rec.getTextProperty);
    // Index -1 is included because it names the built-in text appearance once appearances are
    // saved; with none saved it is empty like the rest.
    for (int32_t index : {-1, 0, 1}) {
        SCOPED_TRACE(index);
        const char* t = text(engine.get(), "appearances", index);
        ASSERT_NE(t, nullptr);
        EXPECT_STREQ(t, "");
    }
}

// With saved appearances: the count, the names by index, the built-in text appearance's name
// for a negative index and nothing past the end.
TEST_F(EngineTest, AppearancesAreCountedAndNamedFromTheSavedFile) {
    // The engine reaches the file through the signature layer's exported table.
    InstallSigLayerTables();
    ASSERT_TRUE(ExportRizOreHFT());
    ASSERT_TRUE(AcquireQvkHandlerImportTables());
    {
        // The reference lives in its own block, so the test has let go of the file before the
        // engine is asked about it.
        SigLayerAppearanceFileRef ref;
        CAPIconFile& file = *ref;
        ASSERT_TRUE(file.IsOpen() || file.Acquire(true, true));
        for (const char* name : {"First Look", "Second Look"}) {
            CAPIconData data;
            data.kind = HostAtom("Name");
            data.name = CHxText(name, static_cast<int32_t>(std::strlen(name)), TextEncoding::Utf8);
            // Storing at the index equal to the count appends, so the names land at 0 and 1 in the
            // order of the loop.
            file.Store(file.Count(), &data);
        }
        // Saved before it is released, so that the engine reads two finished entries.
        file.Save();
        file.Release();
    }
    auto intProp = TarvCallbackProc<TarvHandlerInt32PropertyProc>(rec.getInt32Property);
    auto text = TarvCallbackProc<TarvHandlerTextPropertyProc>(rec.getTextProperty);
    EXPECT_EQ(intProp(engine.get(), "appearances", 7), 2);
    const struct {
        int32_t index;
        std::string name;
    } cases[] = {{0, "First Look"}, {1, "Second Look"}, {2, ""}, {-1, QvkHandler::ResourceText("IDS_APTEXT_HANDLER_NAME")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        const char* t = text(engine.get(), "appearances", c.index);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(std::string(t), c.name);
    }
    // Keeps the case for index -1 meaningful: with an empty resource text it would pass even if
    // the callback returned nothing.
    EXPECT_FALSE(QvkHandler::ResourceText("IDS_APTEXT_HANDLER_NAME").empty());
}

} // namespace

// The keychains behind "TarvKeychain": PKCS#12 files of the profile read with OpenSSL, locked
// until unlocked (by password or by the user at the prompt), searched for identities and
// certificates, changed through the administration entries with the callbacks told, and every
// reference handed out released again.
#include "KeychainTestSupport.h"
#include "SecretForms.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

using namespace kctest;
using namespace TarvKeychain;

namespace {

// Adds keychain fixtures to the profile, calls the entries on them and compares the answers with
// the files on disk and with certificates held as raw DER bytes. State lives in the host and in
// the keychain folder, so order matters inside a test: a keychain is added before it is searched
// and unlocked before its identities are changed. Prompts are answered by scripts set beforehand.
// References copied out are released by the test, and the live count shows whether one was missed.
const std::string kCA = FixtureBytes("ca.der");
const std::string kSigner = FixtureBytes("signer.der");
const std::string kDecrypter = FixtureBytes("decrypter.der");
const std::string kDual = FixtureBytes("dual.der");
// Has no private key in the keychains, so identity searches pass over it while the certificate
// search lists it.
const std::string kOrphan = FixtureBytes("orphan.der");
// Not in the fixtures' keychains at first; it arrives through extra.p12 when an identity is added.
const std::string kExtra = FixtureBytes("extra.der");

using Certs = std::vector<std::string>;

class KeychainStore : public KeychainTest {
protected:
    // The keychain of the first certificate found: the platform has no lookup by name.
    SecKeychainRef FirstKeychain() {
        CFArrayRef list = nullptr;
        Kc<SecKeychainCopySearchListProc>(kSecKeychainCopySearchList)(&list);
        SecKeychainSearchRef items = nullptr;
        Kc<SecKeychainSearchCreateFromAttributesProc>(kSecKeychainSearchCreateFromAttributes)(
            list, kTarvKcCertificateClass, nullptr, &items);
        SecKeychainItemRef item = nullptr;
        SecKeychainRef found = nullptr;
        // If no certificate can be seen, as in a locked ids.keychain, found stays null. Otherwise
        // it is a reference of its own that outlives the item and the search, and the caller
        // releases it.
        if (Kc<SecKeychainSearchCopyNextProc>(kSecKeychainSearchCopyNext)(items, &item) == 0)
            Kc<SecKeychainItemCopyKeychainProc>(kSecKeychainItemCopyKeychain)(item, &found);
        Release(item);
        Release(items);
        Release(list);
        return found;
    }

    uint32_t Status(SecKeychainRef kc) {
        uint32_t status = 0;
        EXPECT_EQ(Kc<SecKeychainGetStatusProc>(kSecKeychainGetStatus)(kc, &status), 0);
        return status;
    }

    // The last argument 1 says that a password is given. With 0 there and a null password, the
    // same entry asks the user. The length leaves out the closing zero: 7 for "kc-pass".
    OSStatus UnlockWith(SecKeychainRef kc, const char* password) {
        return Kc<SecKeychainUnlockProc>(kSecKeychainUnlock)(
            kc, static_cast<uint32_t>(std::strlen(password)), password, 1);
    }
};

TEST_F(KeychainStore, AddedKeychainIsAPrivateCopyOnTheSearchList) {
    AddFixture("ids.keychain");
    AddFixture("open.keychain");
    // Four refusals with four codes: a name already on the list, a file that is no PKCS#12, a file
    // that is not there, and null. None of them may add to the search list read below.
    EXPECT_EQ(Kc<AddKeychainProc>(kAddKeychain)(Fixture("ids.keychain").c_str()),
              kTarvKcErrDuplicate);
    EXPECT_EQ(Kc<AddKeychainProc>(kAddKeychain)(Fixture("ca.der").c_str()), kTarvKcErrDecode);
    EXPECT_EQ(Kc<AddKeychainProc>(kAddKeychain)((tmp / "missing").c_str()), kTarvKcErrIO);
    EXPECT_EQ(Kc<AddKeychainProc>(kAddKeychain)(nullptr), kTarvKcErrParam);

    EXPECT_EQ(kc::SearchList(), (Certs{"ids.keychain", "open.keychain"}));
    // The list is kept as plain text, one name to a line, in the order the keychains were added.
    EXPECT_EQ(ReadFile(kc::SearchListPath()), "ids.keychain\nopen.keychain\n");
    // Adding copies the file byte for byte; nothing is decoded and written anew until an identity
    // changes.
    EXPECT_EQ(ReadFile(kc::Folder() + "/ids.keychain"), FixtureBytes("ids.keychain"));
    struct stat st;
    for (const std::string& f : {kc::Folder() + "/ids.keychain", kc::SearchListPath()}) {
        ASSERT_EQ(stat(f.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    ASSERT_EQ(stat(kc::Folder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(kc::Folder(), (tmp.Path() / "Keychains").string());

    // Removal takes both the name off the list and the copy out of the folder, so a second removal
    // no longer knows the keychain.
    EXPECT_EQ(Kc<RemoveKeychainProc>(kRemoveKeychain)("ids.keychain"), 0);
    EXPECT_EQ(Kc<RemoveKeychainProc>(kRemoveKeychain)("ids.keychain"), kTarvKcErrNoSuchKeychain);
    EXPECT_EQ(kc::SearchList(), (Certs{"open.keychain"}));
    EXPECT_FALSE(std::filesystem::exists(kc::Folder() + "/ids.keychain"));
    EXPECT_EQ(kc::LiveReferences(), 0u);
}

// Identities pair a key with the certificate of its local key identifier; keyUsage decides
// the searches they answer (none: both).  Certificates kept encrypted are seen once unlocked.
TEST_F(KeychainStore, IdentitiesBySearchAndLockState) {
    AddFixture("ids.keychain");
    EXPECT_EQ(Identities(kTarvKcKeyUseSign), Certs{}); // locked: the certificates are encrypted
    // A wrong password leaves the keychain locked, and the search still finds nothing.
    EXPECT_EQ(kc::Unlock("ids.keychain", Secret("wrong")), kTarvKcErrAuthFailed);
    EXPECT_EQ(Identities(kTarvKcKeyUseSign), Certs{});
    ASSERT_EQ(kc::Unlock("ids.keychain", Secret(kPassword)), 0);
    EXPECT_EQ(Identities(kTarvKcKeyUseSign), (Certs{kDual, kSigner}));
    EXPECT_EQ(Identities(kTarvKcKeyUseDecrypt), (Certs{kDecrypter, kDual}));
    // Two uses together ask for keys that have both, not either: only the dual one remains.
    EXPECT_EQ(Identities(kTarvKcKeyUseSign | kTarvKcKeyUseDecrypt), (Certs{kDual}));
    EXPECT_EQ(Identities(0), (Certs{kDecrypter, kDual, kSigner})); // the orphan has no key
    ASSERT_EQ(kc::Lock("ids.keychain"), 0);
    EXPECT_EQ(Identities(0), Certs{});

    // Certificates stored unencrypted are seen while locked.
    AddFixture("open.keychain");
    // ids.keychain is still on the list but locked, so it adds nothing, and each certificate
    // appears once.
    EXPECT_EQ(Identities(kTarvKcKeyUseSign), (Certs{kDual, kSigner}));
    EXPECT_EQ(kc::LiveReferences(), 0u);
}

TEST_F(KeychainStore, CertificateSearchListsEveryCertificateOnce) {
    AddFixture("open.keychain");
    CFArrayRef list = nullptr;
    ASSERT_EQ(Kc<SecKeychainCopySearchListProc>(kSecKeychainCopySearchList)(&list), 0);
    auto create =
        Kc<SecKeychainSearchCreateFromAttributesProc>(kSecKeychainSearchCreateFromAttributes);
    SecKeychainSearchRef search = nullptr;
    EXPECT_EQ(create(list, 0x80001001, nullptr, &search), kTarvKcErrParam); // not certificates
    int attributes = 0;
    // A filter by attributes is refused even for the right class; the search works only with null
    // there.
    EXPECT_EQ(create(list, kTarvKcCertificateClass, &attributes, &search), kTarvKcErrParam);
    ASSERT_EQ(create(list, kTarvKcCertificateClass, nullptr, &search), 0);
    Certs certs;
    SecKeychainItemRef item = nullptr;
    while (Kc<SecKeychainSearchCopyNextProc>(kSecKeychainSearchCopyNext)(search, &item) == 0) {
        // The search is limited to certificates, so each item can be read as one. Every step hands
        // out a new reference, released before the next.
        certs.push_back(DataOf(reinterpret_cast<SecCertificateRef>(item)));
        Release(item);
    }
    // All five certificates are listed, the CA and the orphan included, which have no key and
    // never show up as identities.
    EXPECT_EQ(certs, (Certs{kDecrypter, kCA, kDual, kSigner, kOrphan}));
    Release(search);
    Release(list);
    EXPECT_EQ(kc::LiveReferences(), 0u);
}

TEST_F(KeychainStore, UnlockByPasswordAndByThePrompt) {
    AddFixture("open.keychain");
    SecKeychainRef kc = FirstKeychain();
    ASSERT_NE(kc, nullptr);
    // A locked keychain is readable and writable by its status; only the unlocked bit is missing.
    EXPECT_EQ(Status(kc), kTarvKcStatusReadable | kTarvKcStatusWritable);
    // One character short of the password, so a comparison by prefix would be caught.
    EXPECT_EQ(UnlockWith(kc, "kc-pas"), kTarvKcErrAuthFailed);
    EXPECT_EQ(Status(kc) & kTarvKcStatusUnlocked, 0u);

    struct Case {
        const char* what;
        ui::Script script;
        OSStatus status;
    };
    Case cases[] = {
        {"the right password",
         ui::Script()
             .Dialog("Unlock Keychain")
             .Type(ui::ItemRef::Code("kcpw"), kPassword)
             .Press(ui::ItemRef::Label("Unlock")),
         0},
        {"a wrong password",
         ui::Script()
             .Dialog("Unlock Keychain")
             .Type(ui::ItemRef::Code("kcpw"), "nope")
             .Press(ui::ItemRef::Default()),
         kTarvKcErrAuthFailed},
        {"cancel",
         ui::Script()
             .Dialog("Unlock Keychain")
             .Type(ui::ItemRef::Code("kcpw"), kPassword)
             .Press(ui::ItemRef::Cancel()),
         kTarvKcErrUserCanceled},
        {"no answer", ui::Script(), kTarvKcErrUserCanceled},
    };
    // Taken by reference and not const, because each script is moved out of its case.
    for (Case& c : cases) {
        // The first case leaves the keychain unlocked, and an unlocked one would not prompt in the
        // next.
        kc::Lock("open.keychain");
        ui::SetScript(std::move(c.script));
        EXPECT_EQ(Kc<SecKeychainUnlockProc>(kSecKeychainUnlock)(kc, 0, nullptr, 0), c.status)
            << c.what;
        // Only the right password may set the unlocked bit; a wrong one, a cancel and no answer
        // leave it clear.
        EXPECT_EQ((Status(kc) & kTarvKcStatusUnlocked) != 0, c.status == 0) << c.what;
        EXPECT_TRUE(ui::UnusedAnswers().empty()) << c.what;
        // The password shows nowhere: not in what the user saw, not in the call log.
        EXPECT_EQ(secretforms::FormIn(ui::Transcript(), kPassword), "") << ui::Transcript();
        for (const auto& call : Host::Get().Calls())
            EXPECT_EQ(secretforms::FormIn(call.args, kPassword), "") << call.args;
    }
    // Unlocked: no prompt at all.
    ASSERT_EQ(ui::Failures().size(), 1u); // the prompt nobody answered
    EXPECT_NE(ui::Failures()[0].find("Unlock Keychain"), std::string::npos) << ui::Failures()[0];
    // The last case left the keychain locked, so it is unlocked by password first. With an empty
    // script a prompt would now add a second failure, and the count stays at 1.
    ASSERT_EQ(UnlockWith(kc, kPassword), 0);
    ui::SetScript({});
    EXPECT_EQ(Kc<SecKeychainUnlockProc>(kSecKeychainUnlock)(kc, 0, nullptr, 0), 0);
    EXPECT_EQ(ui::Failures().size(), 1u);
    Release(kc);
    EXPECT_EQ(kc::LiveReferences(), 0u);
}

TEST_F(KeychainStore, ReferencesAreCheckedAndCounted) {
    AddFixture("open.keychain");
    int bogus = 0;
    uint32_t status = 0;
    SecIdentityRef id = nullptr;
    SecKeyRef key = nullptr;
    // The address of a local variable was never handed out by the host, so it is refused as a
    // reference.
    EXPECT_EQ(Kc<SecKeychainGetStatusProc>(kSecKeychainGetStatus)(
                  reinterpret_cast<SecKeychainRef>(&bogus), &status),
              kTarvKcErrParam);
    EXPECT_EQ(Kc<SecIdentitySearchCopyNextProc>(kSecIdentitySearchCopyNext)(nullptr, &id),
              kTarvKcErrParam);
    EXPECT_EQ(Kc<SecIdentityCopyPrivateKeyProc>(kSecIdentityCopyPrivateKey)(
                  reinterpret_cast<SecIdentityRef>(&bogus), &key),
              kTarvKcErrParam);
    // A reference of another kind is refused too.
    CFArrayRef list = nullptr;
    Kc<SecKeychainCopySearchListProc>(kSecKeychainCopySearchList)(&list);
    // The array is a live reference, but not to a keychain. The const_cast is needed because
    // CFArrayRef points to const.
    EXPECT_EQ(Kc<SecKeychainGetStatusProc>(kSecKeychainGetStatus)(
                  reinterpret_cast<SecKeychainRef>(const_cast<TarvCFArray*>(list)), &status),
              kTarvKcErrParam);
    Release(&bogus); // unknown: nothing happens
    Release(list);
    EXPECT_EQ(kc::LiveReferences(), 0u);
    Release(list); // released twice: nothing happens either
}

// Adding or removing an identity rewrites the unlocked keychain (certificates plain, keys under
// its password, a MAC openssl checks) and tells the callbacks registered for the event.
TEST_F(KeychainStore, AdministrationRewritesTheFileAndTellsTheCallbacks) {
    AddFixture("ids.keychain");
    struct Heard {
        std::vector<uint32_t> events;
        Certs items;
    } heard, other;
    // Captures nothing, so it converts to the plain function pointer the entry takes; what it
    // hears goes through context.
    auto proc = [](uint32_t event, SecKeychainCallbackInfo* info, void* context) -> OSStatus {
        auto* h = static_cast<Heard*>(context);
        h->events.push_back(event);
        // A change of the search list concerns no single item, so info carries neither item nor
        // keychain for it, and the empty string keeps both lists the same length.
        h->items.push_back(info->item ? DataOf(info->item) : "");
        EXPECT_EQ(info->keychain != nullptr, event != kTarvKcListChangedEvent);
        return 0;
    };
    auto onlyAdds = [](uint32_t event, SecKeychainCallbackInfo*, void* context) -> OSStatus {
        static_cast<Heard*>(context)->events.push_back(event);
        return 0;
    };
    auto add = Kc<SecKeychainAddCallbackProc>(kSecKeychainAddCallback);
    // The mask has one bit for each event, as 1u << kTarvKcAddEvent below shows. 2072 is 2048 + 16
    // + 8, three bits, and three kinds of event are heard in the end.
    ASSERT_EQ(add(proc, 2072, &heard), 0);
    // The other context does not make it a new registration: the procedure alone decides.
    EXPECT_EQ(add(proc, 2072, &other), kTarvKcErrDuplicate); // one registration per procedure
    ASSERT_EQ(add(onlyAdds, 1u << kTarvKcAddEvent, &other), 0);
    EXPECT_EQ(add(nullptr, 2072, nullptr), kTarvKcErrParam);

    const std::string extra = FixtureBytes("extra.p12");
    auto addId = Kc<AddIdentityProc>(kAddIdentity);
    // The bundle and its password are right; what is refused is changing a locked keychain.
    EXPECT_EQ(addId("ids.keychain", extra.data(), uint32_t(extra.size()), "extra-pass", 10),
              kTarvKcErrLocked);
    ASSERT_EQ(kc::Unlock("ids.keychain", Secret(kPassword)), 0);
    EXPECT_EQ(addId("ids.keychain", extra.data(), uint32_t(extra.size()), "wrong", 5),
              kTarvKcErrAuthFailed);
    EXPECT_EQ(addId("none", extra.data(), uint32_t(extra.size()), "extra-pass", 10),
              kTarvKcErrNoSuchKeychain);
    // The only call of these that changes anything, and so the only one the callbacks hear as an
    // addition.
    ASSERT_EQ(addId("ids.keychain", extra.data(), uint32_t(extra.size()), "extra-pass", 10), 0);
    EXPECT_EQ(addId("ids.keychain", extra.data(), uint32_t(extra.size()), "extra-pass", 10),
              kTarvKcErrDuplicate);
    EXPECT_EQ(Identities(kTarvKcKeyUseSign), (Certs{kDual, kSigner, kExtra}));

    const std::string file = kc::Folder() + "/ids.keychain";
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // openssl opens what the host wrote: the MAC, four keys, the certificates without a password.
    auto keys = Shell("openssl pkcs12 -in " + file +
                      " -passin pass:kc-pass -nocerts -nodes | grep -c 'BEGIN PRIVATE KEY'");
    EXPECT_EQ(keys.status, 0) << keys.out;
    EXPECT_EQ(keys.out, "4\n");
    auto info = Shell("openssl pkcs12 -in " + file + " -passin pass:kc-pass -info -nokeys -noout");
    EXPECT_EQ(info.status, 0) << info.out;
    // With the certificates stored plain, the listing shows only ordinary data parts and no
    // encrypted one.
    EXPECT_EQ(info.out.find("Encrypted data"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("PKCS7 Data"), std::string::npos) << info.out;

    // The keys are written under the keychain's password: a new host reads them after unlocking.
    Host::Reset();
    ASSERT_EQ(Kc<SecKeychainAddCallbackProc>(kSecKeychainAddCallback)(proc, 2072, &heard), 0);
    EXPECT_EQ(Identities(kTarvKcKeyUseSign), (Certs{kDual, kSigner, kExtra})); // now plain
    // Reading the plain certificates needs no password, but removing one rewrites the file and
    // does.
    EXPECT_EQ(Kc<RemoveIdentityProc>(kRemoveIdentity)("ids.keychain", kExtra.data(),
                                                      uint32_t(kExtra.size())),
              kTarvKcErrLocked);
    ASSERT_EQ(kc::Unlock("ids.keychain", Secret(kPassword)), 0);
    ASSERT_EQ(Kc<RemoveIdentityProc>(kRemoveIdentity)("ids.keychain", kExtra.data(),
                                                      uint32_t(kExtra.size())),
              0);
    // The orphan has no key, so it is no identity that could be removed.
    EXPECT_EQ(Kc<RemoveIdentityProc>(kRemoveIdentity)("ids.keychain", kOrphan.data(),
                                                      uint32_t(kOrphan.size())),
              kTarvKcErrItemNotFound);
    EXPECT_EQ(Identities(0), (Certs{kDecrypter, kDual, kSigner}));
    // Adding and removing this keychain give the two list changes expected below. The first
    // AddFixture came before any registration and was not heard.
    AddFixture("open.keychain");
    EXPECT_EQ(Kc<RemoveKeychainProc>(kRemoveKeychain)("open.keychain"), 0);
    EXPECT_EQ(Kc<SecKeychainRemoveCallbackProc>(kSecKeychainRemoveCallback)(proc), 0);
    EXPECT_EQ(Kc<SecKeychainRemoveCallbackProc>(kSecKeychainRemoveCallback)(proc),
              kTarvKcErrItemNotFound);
    AddFixture("open.keychain"); // nobody listens any more

    // One addition, one removal and two list changes: the refused calls in between told nobody,
    // and neither did the last AddFixture, which came after the callback was removed.
    EXPECT_EQ(heard.events,
              (std::vector<uint32_t>{kTarvKcAddEvent, kTarvKcDeleteEvent, kTarvKcListChangedEvent,
                                     kTarvKcListChangedEvent}));
    EXPECT_EQ(heard.items, (Certs{kExtra, kExtra, "", ""}));
    EXPECT_EQ(other.events, (std::vector<uint32_t>{kTarvKcAddEvent}));
    EXPECT_EQ(kc::LiveReferences(), 0u);
}

// What cannot be read is left out; nothing else is lost with it.
TEST_F(KeychainStore, UnreadableKeychainsAreLeftOut) {
    AddFixture("open.keychain");
    AddFixture("ids.keychain");
    std::string damaged = FixtureBytes("open.keychain");
    // Half a PKCS#12 file cannot be decoded, though its name is still on the list.
    damaged.resize(damaged.size() / 2);
    tarv::testing::pdf::WriteFile(kc::Folder() + "/open.keychain", damaged);
    std::filesystem::remove(kc::Folder() + "/ids.keychain");
    // Besides the damaged keychain and the deleted one, the list has a name leading out of the
    // folder and an empty line. The search passes over all four and still answers.
    tarv::testing::pdf::WriteFile(kc::SearchListPath(), "ids.keychain\nopen.keychain\n../x\n\n");
    EXPECT_EQ(Identities(0), Certs{});
    EXPECT_NE(kc::LastFailure().find("open.keychain"), std::string::npos) << kc::LastFailure();
    // The whole file is put back under the same name, and the next search finds its identities
    // without a new host or an unlock.
    tarv::testing::pdf::WriteFile(kc::Folder() + "/open.keychain", FixtureBytes("open.keychain"));
    EXPECT_EQ(Identities(0), (Certs{kDecrypter, kDual, kSigner})); // read again once it changed
}

TEST_F(KeychainStore, FailSwitchAnswersItsCodeAndCallsAreLogged) {
    AddFixture("open.keychain");
    // Drops the calls made while adding the keychain, so the log holds only what follows.
    Host::Get().ClearLogs();
    Host::Get().FailEntry("TarvKeychain", kSecIdentitySearchCreate, uint32_t(kTarvKcErrIO));
    SecIdentitySearchRef search = nullptr;
    EXPECT_EQ(Kc<SecIdentitySearchCreateProc>(kSecIdentitySearchCreate)(nullptr, kTarvKcKeyUseSign,
                                                                        &search),
              kTarvKcErrIO);
    // The switch answers in place of the entry, so the output is left as it was.
    EXPECT_EQ(search, nullptr);
    // A failed call is logged as well. The use appears as 0x4 and the output only as ptr, so the
    // text is the same on every run.
    EXPECT_EQ(Host::Get().CallsTo("TarvKeychain", kSecIdentitySearchCreate),
              (std::vector<std::string>{"(null, 0x4, ptr)"}));
    Host::Get().FailEntry("TarvKeychain", kCFRelease, 1);
    CFArrayRef list = nullptr;
    Kc<SecKeychainCopySearchListProc>(kSecKeychainCopySearchList)(&list);
    Release(list);
    EXPECT_EQ(kc::LiveReferences(), 1u); // the switch kept the release from running
    // The release that did not take effect is still counted as a call.
    EXPECT_EQ(Host::Get().CallCount("TarvKeychain", kCFRelease), 1u);
}

} // namespace

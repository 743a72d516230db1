// The lockbox credential: the protected password checked with python3-cryptography under the
// installation's key, the preferences holding only a lockbox identifier, and what a save does
// with a password it cannot store.
#include "SettingsTestSupport.h"

#include "RizOre/Settings/LockboxSetting.h"
#include "RizOre/Settings/SettingsError.h"

#include "LockboxEntries.h"
#include "SecretForms.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

using namespace settingstest;

// 17 bytes: 15 ASCII characters and one letter that takes two bytes in UTF-8, so padding and
// encoding are both exercised. The searches for leaked text use only the ASCII part, which does
// not depend on how the last letter is encoded.
const std::string kPassword = "Plain-Passw0rd-\xC3\xA9";

HxCrypt::CSecData Secret(const std::string& s) {
    return HxCrypt::CSecData(s.data(), static_cast<uint32_t>(s.size()));
}

// The blob is kept in a local because the string is built from its raw pointer; the explicit size
// means that zero bytes are compared too.
std::string Plain(ILockboxIDSetting& c) {
    HxUtil::CMemBlob b = settings::GetPlainPassword(c).getData();
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

std::string Bytes(const HxUtil::CMemBlob& b) {
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

// The standard output of a shell command.
std::string Output(const std::string& command) {
    std::string out;
    // A failed popen gives null: the loop and pclose are then skipped, and the empty result fails
    // the caller's comparison.
    FILE* p = popen(command.c_str(), "r");
    char buf[256];
    size_t n;
    // fread does not terminate the buffer, so exactly the n bytes read are appended; 0 means end
    // of output or an error.
    while (p && (n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    // The exit status is dropped, so a failing command shows only through its missing output.
    if (p) pclose(p);
    return out;
}

class Lockbox : public SettingsTest {
protected:
    // No separator is added here, so the folder's text must already end with one.
    std::string KeyPath() { return UserSecurityFolder() + "settings.key"; }
};

// Round trip inside the library first, then the same blob decrypted by an independent
// implementation. This fixes the stored format (IV, then AES-CBC with PKCS#7 padding), which a
// round trip alone would not notice changing.
TEST_F(Lockbox, ProtectedPasswordDecryptsWithTheInstallationKey) {
    BasicContainerSetting<ILockboxIDSetting> a, b;
    settings::SetPlainPassword(a, Secret(kPassword));
    settings::SetPlainPassword(b, Secret(kPassword));
    const std::string pa = Bytes(a.getPassword()->getValue());
    EXPECT_NE(pa, Bytes(b.getPassword()->getValue())); // a fresh IV each time
    // The blob is whole AES blocks: 17 password bytes are padded to 32, and the 16-byte IV in
    // front makes 48.
    EXPECT_EQ(pa.size() % 16, 0u);
    EXPECT_EQ(Plain(a), kPassword);
    EXPECT_EQ(Plain(b), kPassword);
    struct stat st{};
    ASSERT_EQ(stat(KeyPath().c_str(), &st), 0);
    // The mask strips the file-type bits, leaving the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // 16 raw bytes, an AES-128 key without header or encoding; the script below reads it just so.
    EXPECT_EQ(st.st_size, 16);

    XMLLockboxIDSetting file("Credential");
    a.getUser()->setValue(T("someone"));
    file.assignFrom(a);
    std::string doc;
    WriteXMLDocument(file, doc);
    const size_t at = doc.find("<Password>"), end = doc.find("</Password>");
    ASSERT_NE(at, std::string::npos) << doc;
    // 10 is the length of "<Password>", so the text starts right after the tag and ends before the
    // closing one.
    const std::string b64 = doc.substr(at + 10, end - at - 10);
    // The first 16 bytes of the blob serve as IV and the rest as ciphertext. The output goes
    // through sys.stdout.buffer as raw bytes, so no text encoding or added newline disturbs the
    // comparison; wrong padding raises before anything is written.
    const std::string script =
        "import base64, sys\n"
        "from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes\n"
        "from cryptography.hazmat.primitives import padding\n"
        "key = open(sys.argv[1], 'rb').read()\n"
        "blob = base64.b64decode(sys.argv[2])\n"
        "d = Cipher(algorithms.AES(key), modes.CBC(blob[:16])).decryptor()\n"
        "p = d.update(blob[16:]) + d.finalize()\n"
        "u = padding.PKCS7(128).unpadder()\n"
        "sys.stdout.buffer.write(u.update(p) + u.finalize())\n";
    const std::string path = root + "/decrypt.py";
    // The temporary stream closes at the end of this statement, so the script is completely on
    // disk before python3 starts.
    std::ofstream(path) << script;
    EXPECT_EQ(Output("/usr/bin/python3 " + path + " " + KeyPath() + " " + b64), kPassword);
    EXPECT_EQ(secretforms::FormIn(doc, "Plain-Passw0rd"), "");
}

// A key file that is there and holds no key is never replaced (the passwords protected under
// it would be lost): the protection is refused, naming the file and the cause.
TEST_F(Lockbox, AKeyFileThatCannotBeReadIsKeptAndNamed) {
    const std::string key = KeyPath();
    // 5 and 17 bytes lie on either side of the required 16, so neither padding nor cutting a key
    // is accepted. The folder and the pipe are refused for their file type; a plain blocking open
    // of the pipe for reading would wait for a writer.
    const struct {
        const char* what;
        std::function<void()> make;
        std::string cause;
    } rows[] = {
        {"short", [&] { std::ofstream(key) << "five!"; }, "it does not hold a key of 16 bytes"},
        {"long", [&] { std::ofstream(key) << std::string(17, 'k'); },
         "it does not hold a key of 16 bytes"},
        {"folder", [&] { ASSERT_EQ(mkdir(key.c_str(), 0700), 0); }, "it is not a regular file"},
        {"pipe", [&] { ASSERT_EQ(mkfifo(key.c_str(), 0600), 0); }, "it is not a regular file"},
    };
    for (const auto& row : rows) {
        // Clears what the previous row left, which may be a file or a folder; a missing path is no
        // error.
        std::filesystem::remove_all(key);
        // The rows create their entry directly in this folder, before any call that protects a
        // password could have made it.
        std::filesystem::create_directories(UserSecurityFolder());
        // An ASSERT inside the lambda returns only from the lambda, so the stat that follows is
        // what stops the test when the entry was not made.
        row.make();
        struct stat before{};
        ASSERT_EQ(stat(key.c_str(), &before), 0);
        BasicContainerSetting<ILockboxIDSetting> c;
        try {
            settings::SetPlainPassword(c, Secret(kPassword));
            ADD_FAILURE() << row.what << ": protected under a new key";
        } catch (const SettingsSaveError& e) {
            EXPECT_EQ(std::string(e.what()), "The settings key " + key + " cannot be read: " +
                                                 row.cause + "; it is kept as it is")
                << row.what;
        }
        struct stat after{};
        ASSERT_EQ(stat(key.c_str(), &after), 0);
        // The inode would change if another file were moved into place, the size if a 16-byte key
        // were written over the short or the long one.
        EXPECT_EQ(after.st_ino, before.st_ino) << row.what;
        EXPECT_EQ(after.st_size, before.st_size) << row.what;
    }
    // The last row leaves a pipe at the key's path, which is taken away again here.
    std::filesystem::remove_all(key);
}

// Two ways to have nothing to decrypt: no blob at all, and a blob that ends with its IV. Both give
// an empty password instead of an error.
TEST_F(Lockbox, SixteenBytesOrFewerGiveAnEmptyPassword) {
    BasicContainerSetting<ILockboxIDSetting> c;
    EXPECT_EQ(settings::GetPlainPassword(c).size(), 0u);
    // Exactly one IV's length, so no ciphertext block follows it.
    const uint8_t iv[16] = {1};
    c.getPassword()->setValue(HxUtil::CMemBlob(iv, 16));
    EXPECT_EQ(settings::GetPlainPassword(c).size(), 0u);
}

// Saves a user and a password, reads them back through the identifier, then searches the written
// profile for the password itself.
TEST_F(Lockbox, PreferencesHoldOnlyTheIdentifier) {
    CHxCab parent;
    {
        // The flag chooses the host type of the stored identifier. With true it is type 5, and an
        // object made with false finds nothing under the same key.
        CabLockboxIDSetting saved("LockboxId", true);
        saved.getUser()->setValue(T("alice"));
        settings::SetPlainPassword(saved, Secret(kPassword));
        saved.save(parent, {});
    }
    ASSERT_EQ(parent.GetType("LockboxId"), 5);
    CabLockboxIDSetting asString("LockboxId", false); // the other host type is ignored
    asString.load(parent);
    EXPECT_FALSE(asString.isSet());
    // A new object: the user and password it shows can only have come through the identifier in
    // the parent, since the saved object ended with its block.
    CabLockboxIDSetting loaded("LockboxId", true);
    loaded.load(parent);
    EXPECT_EQ(U8(loaded.getUser()->getValue()), "alice");
    EXPECT_EQ(Plain(loaded), kPassword);
    CHxCab unknown;
    // The right host type but an identifier no entry has: the load leaves the setting unset and
    // does not raise.
    unknown.PutString("Id", "no-such-identifier-000000");
    CabLockboxIDSetting none("Id", false);
    none.load(unknown);
    EXPECT_FALSE(none.isSet());
    // Nowhere in the profile is the password, in any form.
    PutSecurityPref("LockboxTest", parent);
    // The preferences are committed first, so that the search of the files below covers what a
    // save puts on disk.
    CPrefsCab("Security").Commit(true);
    EXPECT_EQ(secretforms::FilesHolding(root, "Plain-Passw0rd"), std::vector<std::string>{});
}

// A credential needs both halves. Each row lacks one, either never set (null) or set to empty
// text, and the two must be treated alike.
TEST_F(Lockbox, NothingIsWrittenWithoutUserOrPassword) {
    struct Case {
        const char* user;
        const char* password;
    } cases[] = {{"bob", nullptr}, {"bob", ""}, {nullptr, "pw"}, {"", "pw"}};
    for (const Case& c : cases) {
        // Starts from a null cabinet, so a save that writes nothing may leave it so; the
        // expectation below therefore accepts an empty parent as well as one without the key.
        CHxCab parent = CHxCab::Adopt(nullptr);
        CabLockboxIDSetting s("Id", false);
        if (c.user) s.getUser()->setValue(T(c.user));
        if (c.password) settings::SetPlainPassword(s, Secret(c.password));
        s.save(parent, {});
        EXPECT_TRUE(parent.IsEmpty() || !parent.HasKey("Id")) << (c.user ? c.user : "-");
    }
}

// One setting that cannot be stored must not stop its siblings: the failure is collected during
// the save and raised afterwards.
TEST_F(Lockbox, APasswordOfAnotherKeyIsNamedAndTheRestIsSaved) {
    CabSetting node("node");
    // The test keeps ownership of both children and deletes them at the end; the node only refers
    // to them.
    auto* number = new CabIntSetting("Number");
    auto* credential = new CabLockboxIDSetting("Credential", false);
    node.addChild(number);
    node.addChild(credential);
    number->setValue(5);
    credential->getUser()->setValue(T("carol"));
    settings::SetPlainPassword(*credential, Secret(kPassword));
    // Comes after the password was protected, so the blob belongs to the earlier key. The text is
    // exactly 16 bytes, a usable key, so the failure is one of decryption and not of an unreadable
    // key file.
    std::ofstream(KeyPath(), std::ios::trunc) << "another-key-16b!"; // another installation's
    CHxCab parent = CHxCab::Adopt(nullptr);
    {
        settings::SaveFailures failures;
        // With a collector passed in, the save runs to its end and the problem surfaces only in
        // Raise.
        node.save(parent, {nullptr, &failures});
        try {
            failures.Raise();
            ADD_FAILURE() << "no error";
        } catch (const SettingsSaveError& e) {
            EXPECT_NE(std::string(e.what()).find("\"Credential\""), std::string::npos) << e.what();
        }
    }
    CHxCab sub = parent.GetCab("node");
    EXPECT_EQ(sub.GetInt("Number", 0), 5);
    // The failed credential leaves no key behind, not even an empty one.
    EXPECT_FALSE(sub.HasKey("Credential"));
    delete number;
    delete credential;
}

// Before an import saves anything, every protected password of the tree must decrypt under this
// installation's key; the check makes no key file.
TEST_F(Lockbox, AnImportTreeIsCheckedForPasswordsOfAnotherKey) {
    // The last two rows are the less obvious ones. A password without a user counts as fine even
    // under another key, because it would not be saved; one that decrypts to bytes that are not
    // UTF-8 counts as a failure even under the right key.
    struct Case {
        const char* name;
        const char* user;        // null: no user
        std::string password;    // protected under the key in use at the start
        const char* keyAfter;    // null: the key stays; "": the key file goes
        bool decrypts;
    } cases[] = {
        {"own key", "tsuser", kPassword, nullptr, true},
        {"another key", "tsuser", kPassword, "another-key-16b!", false},
        {"no key file", "tsuser", kPassword, "", false},
        {"no user: not saved", nullptr, kPassword, "another-key-16b!", true},
        {"not UTF-8", "tsuser", "\xFF\xFE\x80", nullptr, false},
    };
    for (const Case& c : cases) {
        // Each row begins without a key file, so SetPlainPassword below makes a new key and a key
        // replaced by the row before does not carry over.
        std::remove(KeyPath().c_str());
        BasicContainerSetting<ISecuritySettings> tree;
        IArraySetting* list = tree.getTimeStampServers();
        ASSERT_TRUE(list);
        auto* plain = dynamic_cast<ITimeStampServerSettings*>(list->appendNew());
        ASSERT_TRUE(plain);
        plain->getName()->setValue(T("Company TSA")); // an entry without a password
        auto* server = dynamic_cast<ITimeStampServerSettings*>(list->appendNew());
        server->getName()->setValue(T("Auth TSA"));
        if (c.user) server->getLockBoxID()->getUser()->setValue(T(c.user));
        settings::SetPlainPassword(*server->getLockBoxID(), Secret(c.password));
        // Changed only after the password was protected: text replaces the key, empty text removes
        // the file, null leaves it alone.
        if (c.keyAfter && *c.keyAfter)
            std::ofstream(KeyPath(), std::ios::trunc) << c.keyAfter;
        else if (c.keyAfter)
            std::remove(KeyPath().c_str());
        EXPECT_EQ(settings::ProtectedPasswordsDecrypt(tree), c.decrypts) << c.name;
        struct stat st{};
        // The file must be missing only in the row that removed it, which shows that the check did
        // not create a key.
        EXPECT_EQ(stat(KeyPath().c_str(), &st) == 0, !(c.keyAfter && !*c.keyAfter)) << c.name;
    }
    // A key file that cannot be read is no other installation's key: the check says which
    // file and why, and leaves it.
    std::ofstream(KeyPath(), std::ios::trunc) << "five!";
    BasicContainerSetting<ISecuritySettings> tree;
    auto* server = dynamic_cast<ITimeStampServerSettings*>(tree.getTimeStampServers()->appendNew());
    ASSERT_TRUE(server);
    server->getLockBoxID()->getUser()->setValue(T("tsuser"));
    // Set directly, because protecting a password under the five-byte key file would itself be
    // refused. 32 bytes make an IV and one block; 16 or fewer would count as an empty password.
    server->getLockBoxID()->getPassword()->setValue(HxUtil::CMemBlob(std::string(32, 'p').data(), 32));
    try {
        settings::ProtectedPasswordsDecrypt(tree);
        ADD_FAILURE() << "a short key file taken for another key";
    } catch (const SettingsSaveError& e) {
        EXPECT_EQ(std::string(e.what()), "The settings key " + KeyPath() +
                                             " cannot be read: it does not hold a key of 16 "
                                             "bytes; it is kept as it is");
    }
    std::remove(KeyPath().c_str());
    // A tree without passwords passes although there is no key file at this point.
    BasicContainerSetting<ISecuritySettings> empty;
    EXPECT_TRUE(settings::ProtectedPasswordsDecrypt(empty));
}

} // namespace

// Documents under a registered crypt handler: the host opens files that qpdf encrypted (RC4,
// AES-128, AES-256) with the keys the handler gives, writes new security with the keys of its
// crypt filters (judged by qpdf given the file key, after the encryption dictionary is swapped
// for a Standard one), reopens what it wrote, and refuses what it cannot open.  The handler is
// a double with a fixed key.
#include "PdfCryptTestSupport.h"

#include "core/Entries.h"
#include "fs/FileSystem.h"
#include "pdf/security/CryptDocs.h"
#include "pdf/security/ObjectCrypt.h"
#include "pdf/security/Permissions.h"
#include "pdf/model/Pages.h"
#include "pdf/entries/QelHandles.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvCryptDocHFT.h>
#include <TarvCryptHandler.h>
#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

using namespace tarv::testing::pdf;
using tarv::pdf::CryptMethod;
using tarv::pdf::Kind;
using tarv::pdf::Object;
namespace P = TarvPDModel;
namespace F = TarvFiles;
namespace hp = tarv::host::pdf;

namespace {

// The shared test scripts, beside the tests' own folder.
const std::string kSupport =
    (std::filesystem::path(TARV_SOURCE_ROOT) / "tests/support/")
        .string();
// The tests look for this text in the raw bytes of a saved file as well as in qpdf's decrypted
// copy. It shows up raw when pages are saved clear, so its absence from a sealed file means the
// content was encrypted, not merely compressed.
const char* kText = "Sealed for two groups of recipients";
// Compared whole with what the tools print for the attachment, so the trailing newline counts.
const char* kNote = "attached note: seed stays inside\n";

// The double's security: its form and key.
struct Scheme {
    // Used only to name the failing row in a test's trace.
    const char* label;
    CryptMethod method;
    bool legacy = false;       // one RC4 key for the document (/V 2), no crypt filters
    bool embeddedOnly = false; // only attachments are encrypted
    bool clearMetadata = false;
    // In bytes, so 5 is a 40-bit key. Only the loop over kSchemes reads it; the other tests set
    // the key directly and its own size is what counts there.
    size_t keyLength = 16;
};

// State behind the C callbacks, together with the records handed to the host. The host goes on
// reading rec after registration, since one test clears proc84 later and expects that to take
// effect, so the double has to outlive every document opened with it.
struct Double {
    Scheme scheme;
    std::string key;
    // When false, Request answers 0 and an open is denied.
    bool grantOpen = true;
    // Counts calls to Release only; blocks freed through ReleaseBlock are not counted.
    int released = 0;
    TarvCryptHandlerRec rec{};
    TarvCryptHandlerExt2 filters{};
    TarvCryptHandlerExt1 batch{};
};
// The callbacks are plain functions without a client pointer, so they reach the running test's
// double through this. It is valid only between SetUp and TearDown.
Double* D = nullptr;

// Copies the bytes into memory from the host's allocator, because such blocks change hands with
// the host and are freed with Host::Free. The extra byte keeps the request above zero for an empty
// string; it is not written here, so readers must take the length from elsewhere.
void* Block(const std::string& bytes) {
    void* p = tarv::host::Host::Get().Alloc(static_cast<uint32_t>(bytes.size() + 1));
    std::memcpy(p, bytes.data(), bytes.size());
    return p;
}

extern "C" TarvBool32 Accepts(TarvPDDoc, TarvQelObj) {
    return 1;
}
// The dictionary is not read: the security data is an opaque block, and tests care only that it is
// handed back.
extern "C" void* FromDict(TarvPDDoc, TarvQelObj) {
    return Block("sd");
}
// Bound to slot 40, which gets security data back. Counting here lets a test prove that replaced
// or refused data returned exactly once.
extern "C" void Release(TarvPDDoc, void* block) {
    ++D->released;
    tarv::host::Host::Get().Free(block);
}
extern "C" void ReleaseBlock(TarvPDDoc, void* block) {
    tarv::host::Host::Get().Free(block);
}
// On refusal the out pointer is left untouched; on success the host receives a block it later
// returns through one of the release slots.
extern "C" int32_t Request(TarvPDDoc, int32_t, int32_t, void** auth) {
    if (!D->grantOpen) return 0;
    *auth = Block("a");
    return 1;
}
// Denies printing with -1 and answers 0 for any other operation, so a test can tell the handler's
// own answer from a default.
extern "C" int32_t Check(TarvPDDoc, int32_t, int32_t operation, void*) {
    return operation == TarvPerm::kPrint ? -1 : 0;
}
// Without a legacy scheme this gives no key and /V 4, which sends the host to the crypt filters
// and so to FilterKey. With one it gives /V 2 and a copy of the key, for example 5 bytes for the
// 40-bit row.
extern "C" void DocumentKey(TarvPDDoc, char** key, int32_t* length, int32_t* v) {
    *key = nullptr;
    *length = 0;
    *v = 4;
    if (!D->scheme.legacy) return;
    *key = static_cast<char*>(Block(D->key));
    *length = static_cast<int32_t>(D->key.size());
    *v = 2;
}
extern "C" TarvBool32 FilterAccess(TarvQelDoc, TarvAtom, void*, void*, void*, TarvBool32) {
    return 1;
}
// Answers the same key whatever filter is asked for. The result is the length in bytes, and the
// caller gets a fresh copy each time, so freeing it cannot touch the double's key.
extern "C" int32_t FilterKey(TarvQelDoc, TarvAtom, char** key, void*, TarvBool32) {
    *key = static_cast<char*>(Block(D->key));
    return static_cast<int32_t>(D->key.size());
}
// The change of security (main slot 6): answers as the test says, with new security data.
int gChangeAnswer = 1;
// Counts the calls that are refused too, not just those that give new data.
int gChanges = 0;
// Only the answer 1 sets the out pointer; any other answer is passed back with nothing allocated.
extern "C" int32_t ChangeSecurity(TarvPDDoc, void*, void** out) {
    ++gChanges;
    if (gChangeAnswer != 1) return gChangeAnswer;
    *out = Block("changed");
    return 1;
}
// The permission table (main slot 21): the cells the test says, from the first one on.
std::vector<int16_t> gTable;
// Writes only as many cells as the vector holds and leaves the rest as the host prepared them,
// which is how a test plays an empty or half-filled table. The vector must not be longer than the
// host's table.
extern "C" void FillTable(TarvPDDoc, int16_t* table, int32_t* version) {
    *version = 3;
    std::copy(gTable.begin(), gTable.end(), table);
}
// The handler cannot write its dictionary (it raises, as a refusing handler does).
bool gRefuseWrite = false;
// Puts the double's part into the encryption dictionary. The refusal comes before the first
// change, so a refused call adds nothing to the dictionary.
extern "C" void WriteDict(TarvPDDoc, TarvQelObj dict) {
    if (gRefuseWrite) tarv::host::RaiseHostError(kTarvPDErrSecurityNotWritten);
    // The node is the one behind the handle, so the entries go straight into the host's
    // dictionary.
    tarv::pdf::Node& n = *hp::Decode(dict).obj.node;
    // A marker the security panel's test searches for to prove that this handler wrote the
    // dictionary.
    n.Put("SubFilter", Object::Name("test.s1"));
    // A legacy scheme has one key for the whole document, so it names no crypt filters.
    if (D->scheme.legacy) return;
    Object filter = Object::Dict();
    filter.node->Put("CFM", Object::Name(tarv::pdf::MethodName(D->scheme.method)));
    // Written in bits: a 16-byte key gives 128, a 32-byte key 256.
    filter.node->Put("Length", Object::Int(static_cast<int64_t>(D->key.size() * 8)));
    Object cf = Object::Dict();
    const char* name = D->scheme.embeddedOnly ? "DefEmbeddedFile" : "DefaultCryptFilter";
    cf.node->Put(name, filter);
    n.Put("CF", cf);
    // Identity leaves streams and strings as they are, so with attachments only nothing else is
    // encrypted and /EFF alone names the real filter.
    n.Put("StmF", Object::Name(D->scheme.embeddedOnly ? "Identity" : name));
    n.Put("StrF", Object::Name(D->scheme.embeddedOnly ? "Identity" : name));
    if (D->scheme.embeddedOnly) n.Put("EFF", Object::Name(name));
    if (D->scheme.clearMetadata) n.Put("EncryptMetadata", Object::Bool(false));
}

// Registers the double as the handler Test.Key for each test, and keeps the documents opened
// through it so that they are closed while the double still exists.
class PdfCrypt : public HostTest {
protected:
    // The sizes, slots and extension pointers are all filled before registration, and D is set
    // before it too, so that a callback finds its state however early the host calls it.
    void SetUp() override {
        HostTest::SetUp();
        dbl.rec.size = sizeof dbl.rec;
        dbl.rec.proc16 = reinterpret_cast<TarvProc>(&FromDict);
        dbl.rec.proc24 = reinterpret_cast<TarvProc>(&ChangeSecurity);
        dbl.rec.proc32 = reinterpret_cast<TarvProc>(&WriteDict);
        dbl.rec.proc40 = reinterpret_cast<TarvProc>(&Release);
        dbl.rec.proc44 = reinterpret_cast<TarvProc>(&ReleaseBlock);
        dbl.rec.proc48 = reinterpret_cast<TarvProc>(&ReleaseBlock);
        dbl.rec.proc52 = reinterpret_cast<TarvProc>(&DocumentKey);
        dbl.rec.proc56 = reinterpret_cast<TarvProc>(&Check);
        dbl.rec.proc60 = reinterpret_cast<TarvProc>(&Request);
        dbl.rec.proc76 = reinterpret_cast<TarvProc>(&Accepts);
        dbl.rec.proc84 = reinterpret_cast<TarvProc>(&FillTable);
        dbl.filters.size = sizeof dbl.filters;
        dbl.filters.callbacks[0] = reinterpret_cast<TarvCallback>(&FilterAccess);
        dbl.filters.callbacks[1] = reinterpret_cast<TarvCallback>(&FilterKey);
        dbl.batch.size = sizeof dbl.batch;
        dbl.rec.ext1 = &dbl.batch;
        dbl.rec.ext2 = &dbl.filters;
        D = &dbl;
        Entry<TarvCryptHandlers::RegisterProc>("PDModel", TarvCryptHandlers::kRegister)(
            &dbl.rec, "Test.Key", "Test key");
    }
    void TearDown() override {
        // Closing can send security data back through Release, which uses D. The pointer is
        // therefore cleared only after the last document is closed.
        for (TarvPDDoc d : open)
            Entry<P::CloseProc>("PDModel", P::kClose)(d);
        D = nullptr;
    }

    // Opens by way of the plug-in entries and does not let an error escape: a refused open answers
    // null and leaves its code in lastCode. The path is released in both cases, and only documents
    // that opened are kept for TearDown.
    TarvPDDoc Open(const std::string& path) {
        TarvPath p = Entry<F::MakePathProc>("TarvSupport", F::kMakePath)(nullptr, Atom("Cstring"),
                                                                         path.c_str(), nullptr);
        TarvPDDoc pd = nullptr;
        uint32_t code = RaisedBy(
            [&] { pd = Entry<P::OpenDocProc>("PDModel", P::kOpenDoc)(p, nullptr, nullptr, 0); });
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
        lastCode = code;
        if (pd) open.push_back(pd);
        return pd;
    }
    // The default rewrites the whole file; flags of 0 append an incremental update. An error
    // raised by the save reaches the caller, which is what the refusal test relies on.
    void Save(TarvPDDoc pd, const std::string& path, uint32_t flags = kTarvPDSaveFull) {
        TarvPath p = Entry<F::MakePathProc>("TarvSupport", F::kMakePath)(nullptr, Atom("Cstring"),
                                                                         path.c_str(), nullptr);
        Entry<TarvPDSave::SaveProc>("CoreTool", TarvPDSave::kSave)(pd, flags, p, nullptr, nullptr,
                                                                   nullptr);
        Entry<F::ReleasePathProc>("TarvSupport", F::kReleasePath)(nullptr, p);
    }
    // The plain fixture sealed with AES-128 under a key of sixteen such bytes; its path.
    std::string SealWithAes(char keyByte) {
        // The scheme and key stay set after this helper returns, so a later Open of the sealed
        // file gets the same key from the double.
        dbl.scheme = {"", CryptMethod::AESV2};
        dbl.key = std::string(16, keyByte);
        TarvPDDoc pd = Open((DataDir() / "secure-plain.pdf").string());
        hp::SetNewSecurity(pd, "Test.Key", Block("new"));
        std::string out = tmp / "sealed.pdf";
        Save(pd, out);
        return out;
    }
    // The first page's content, decoded.
    std::string PageContent(TarvPDDoc pd) {
        // Goes from the public handle through the host's records to the parsed document, so the
        // content is read by the host's own decryption.
        tarv::pdf::Document& doc = *hp::DocRec(hp::PDRec(pd).qel).doc;
        auto pages = tarv::pdf::ListPages(doc);
        Object page = doc.Get(pages.at(0).num);
        // The fixture's page must hold /Contents as one indirect reference, because the number
        // taken from it finds the stream.
        const Object* c = page.node->Find("Contents");
        // The object number is needed beside the stream: with RC4 and AES-128 the PDF standard
        // mixes it into the key of each object.
        return doc.StreamData(doc.Get(c->num), c->num);
    }
    // qpdf, given the file key, checks and decrypts the file; answers the page text and the
    // attachment of the decrypted copy.
    void JudgeByQpdf(const std::string& file, std::string& text, std::string& note) {
        // The local named std does not hide the namespace, since a name before :: is looked up
        // only among namespaces and types.
        std::string std = tmp / "standard.pdf", plain = tmp / "plain.pdf";
        // A failed ASSERT leaves only this helper, which must return void for that. The texts then
        // stay empty and the caller's own expectations fail as well.
        ASSERT_EQ(
            Shell("/usr/bin/python3 " + kSupport + "swap-standard.py " + file + " " + std).status,
            0);
        // The file key is given directly in hexadecimal, so no password is derived and the swapped
        // dictionary need not match one.
        std::string pw = "--password=" + Hex(dbl.key) + " --password-is-hex-key ";
        RunResult check = Shell("qpdf " + pw + "--check " + std);
        EXPECT_EQ(check.status, 0) << check.out;
        // The exit status alone is not enough here: the message also states that the streams
        // decoded, which a wrong key would spoil.
        EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos)
            << check.out;
        ASSERT_EQ(Shell("qpdf " + pw + "--decrypt " + std + " " + plain).status, 0);
        text = Shell("pdftotext " + plain + " -").out;
        note = Shell("qpdf --show-attachment=note.txt " + plain).out;
    }

    Double dbl;
    TempDir tmp;
    std::vector<TarvPDDoc> open;
    // The code of the latest Open, 0 when nothing was raised.
    uint32_t lastCode = 0;
};

// The values follow the order of Scheme's fields: label, method, legacy, embeddedOnly,
// clearMetadata, keyLength. The fifth row, for example, keeps the default of 16 bytes for its
// document key.
const Scheme kSchemes[] = {
    {"AES-128", CryptMethod::AESV2},
    {"AES-256", CryptMethod::AESV3, false, false, false, 32},
    {"RC4 filter", CryptMethod::RC4},
    {"RC4 40-bit document key", CryptMethod::RC4, true, false, false, 5},
    {"RC4 document key", CryptMethod::RC4, true},
    {"AES-128, metadata clear", CryptMethod::AESV2, false, false, true},
};

TEST_F(PdfCrypt, NewSecurityIsWrittenWholeAndReadByQpdfAndTheHost) {
    std::string plainContent;
    for (const Scheme& s : kSchemes) {
        SCOPED_TRACE(s.label);
        dbl.scheme = s;
        dbl.key.clear();
        // Gives bytes 0x31, 0x38, 0x3F and so on. They wrap past 255 in a 32-byte key but stay
        // distinct, so a shortened or reordered key cannot pass for the right one.
        for (size_t k = 0; k < s.keyLength; ++k)
            dbl.key.push_back(static_cast<char>(0x31 + 7 * k));
        TarvPDDoc pd = Open((DataDir() / "secure-plain.pdf").string());
        ASSERT_TRUE(pd);
        // Taken before sealing, as the reference for both the reading after the save and the
        // reopened file.
        plainContent = PageContent(pd);
        hp::SetNewSecurity(pd, "Test.Key", Block("new"));
        std::string out = tmp / "sealed.pdf";
        Save(pd, out);
        std::string raw = ReadFile(out);
        // The raw bytes must show neither the page text nor the attachment, whichever method the
        // row uses.
        EXPECT_EQ(raw.find(kText), std::string::npos);
        EXPECT_EQ(raw.find("attached note"), std::string::npos);
        // Compared both ways: the title in the metadata has to be readable in the row that leaves
        // metadata clear and hidden in the others.
        EXPECT_EQ(raw.find("Sealed fixture") != std::string::npos, s.clearMetadata);
        EXPECT_NE(raw.find("/Filter /Test.Key"), std::string::npos);
        // The document now reads the file it wrote.
        EXPECT_EQ(PageContent(pd), plainContent);

        std::string text, note;
        JudgeByQpdf(out, text, note);
        EXPECT_NE(text.find(kText), std::string::npos) << text;
        EXPECT_EQ(note, kNote);

        // A second open reads the security from the file itself, so this covers the dictionary
        // that was written and not just the state kept from the save.
        TarvPDDoc again = Open(out);
        ASSERT_TRUE(again) << std::hex << lastCode;
        EXPECT_EQ(PageContent(again), plainContent);
        // Requests go to the handler: it denies printing.
        auto perm = Entry<P::PermRequestProc>("PDModel", P::kPermRequest);
        // The -1 can only come from Check; a host that granted everything itself would not give
        // it.
        EXPECT_EQ(perm(again, TarvPerm::kDocument, TarvPerm::kPrint, nullptr), -1);
        EXPECT_EQ(perm(again, TarvPerm::kDocument, TarvPerm::kCopy, nullptr), 0);
    }
}

TEST_F(PdfCrypt, EmbeddedFilesOnlyLeavesPagesClearAndAttachmentsEncrypted) {
    dbl.scheme = {"attachments", CryptMethod::AESV2, false, true};
    dbl.key = std::string(16, '\x5a');
    TarvPDDoc pd = Open((DataDir() / "secure-plain.pdf").string());
    ASSERT_TRUE(pd);
    hp::SetNewSecurity(pd, "Test.Key", Block("new"));
    std::string out = tmp / "sealed.pdf";
    Save(pd, out);
    std::string raw = ReadFile(out);
    // With Identity for streams the page text stays readable in the file, while the attachment
    // beside it must not be.
    EXPECT_NE(raw.find(kText), std::string::npos);
    EXPECT_EQ(raw.find("attached note"), std::string::npos);
    EXPECT_NE(raw.find("/StmF /Identity"), std::string::npos);
    EXPECT_NE(raw.find("/EFF /DefEmbeddedFile"), std::string::npos);
    std::string text, note;
    JudgeByQpdf(out, text, note);
    EXPECT_NE(text.find(kText), std::string::npos);
    // qpdf's decrypted copy keeps attachments under /EFF as they were: python3-cryptography
    // decrypts the attachment.
    EXPECT_EQ(Shell("/usr/bin/python3 " + kSupport + "aes-object.py " + out + " EmbeddedFile " +
                    Hex(dbl.key))
                  .out,
              kNote);
}

// qpdf encrypts the plain fixture; its encryption dictionary is then given to the double
// ("/Standard" and "/Test.Key" have the same length, so every offset stays), which hands out
// the key qpdf reports.
TEST_F(PdfCrypt, FilesEncryptedByQpdfOpenWithTheHandlersKey) {
    // Only the method and legacy flag of the scheme matter here. The key, and with it the length,
    // comes from qpdf.
    struct Case {
        const char* label;
        const char* args;
        Scheme scheme;
    } cases[] = {
        {"AES-128", "128 --use-aes=y", {"", CryptMethod::AESV2}},
        {"AES-256", "256", {"", CryptMethod::AESV3}},
        {"RC4-128", "128 --use-aes=n", {"", CryptMethod::RC4, true}},
        {"RC4-40", "40", {"", CryptMethod::RC4, true}},
    };
    // The viewer's one-line description of a document's security ("CoreTool" 322).
    auto described = [](TarvPDDoc pd) {
        // The text object belongs to this lambda: it is converted to UTF-8 first and destroyed
        // after, since the string is built from its units.
        TarvText t = tarv::host::text::NewText();
        Entry<TarvDocTool::DescribeSecurityProc>("CoreTool", TarvDocTool::kDescribeSecurity)(pd, 3, t);
        std::string out = tarv::host::text::ToUTF8(tarv::host::text::Units(t));
        tarv::host::text::DestroyText(t);
        return out;
    };
    std::string plainContent;
    {
        TarvPDDoc pd = Open((DataDir() / "secure-plain.pdf").string());
        plainContent = PageContent(pd);
        EXPECT_EQ(described(pd), "No Security");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string enc = tmp / "qpdf.pdf";
        // The passwords are u and o, but the host never sees them. Weak crypto has to be allowed
        // because qpdf otherwise refuses to write RC4.
        ASSERT_EQ(Shell("qpdf --allow-weak-crypto --object-streams=disable --encrypt u o " +
                        std::string(c.args) + " -- " + (DataDir() / "secure-plain.pdf").string() +
                        " " + enc)
                      .status,
                  0);
        // The double must hold this file's own key before the open, since qpdf derives a different
        // one for each run's settings.
        dbl.key = QpdfFileKey(enc);
        ASSERT_FALSE(dbl.key.empty());
        dbl.scheme = c.scheme;
        std::string raw = ReadFile(enc);
        size_t f = raw.find("/Filter /Standard");
        ASSERT_NE(f, std::string::npos);
        // Skips the 8 characters of "/Filter " and replaces the 9 of "/Standard" with the 9 of
        // "/Test.Key".
        raw.replace(f + 8, 9, "/Test.Key");
        std::string mine = tmp / "mine.pdf";
        WriteFile(mine, raw);
        TarvPDDoc pd = Open(mine);
        ASSERT_TRUE(pd) << std::hex << lastCode;
        EXPECT_EQ(PageContent(pd), plainContent);
        EXPECT_EQ(described(pd), "Security by Test.Key");
    }
}

TEST_F(PdfCrypt, IncrementalSavesKeepTheSecurity) {
    std::string out = SealWithAes('\x21');
    // Measured before the update, because the save below goes to the same path.
    size_t sealed = ReadFile(out).size();
    TarvPDDoc again = Open(out);
    ASSERT_TRUE(again);
    const char* value = "an appended title";
    Entry<P::SetInfoProc>("PDModel", P::kSetInfo)(again, "Subject", value,
                                                  static_cast<int32_t>(std::strlen(value)));
    Save(again, out, 0); // an incremental update
    std::string raw = ReadFile(out);
    ASSERT_GT(raw.size(), sealed); // appended, not rewritten
    // The new string must be encrypted with the document's key too; an update written clear would
    // show the title here.
    EXPECT_EQ(raw.find(value), std::string::npos);
    EXPECT_NE(raw.rfind("/Encrypt"), raw.find("/Encrypt")); // the update's trailer names it too
    std::string text, note;
    JudgeByQpdf(out, text, note);
    EXPECT_NE(text.find(kText), std::string::npos);
    TarvPDDoc third = Open(out);
    // Reopening proves that the appended title decrypts under the same key, after the older parts
    // were already judged by qpdf.
    ASSERT_TRUE(third);
    tarv::pdf::Document& doc = *hp::DocRec(hp::PDRec(third).qel).doc;
    Object info = doc.Resolve(*doc.Trailer().node->Find("Info"));
    EXPECT_EQ(info.node->Find("Subject")->Str(), value);
}

TEST_F(PdfCrypt, AHandlerThatCannotWriteItsDictionaryFailsTheSave) {
    std::string sealed = SealWithAes('\x23');
    TarvPDDoc pd = Open(sealed);
    ASSERT_TRUE(pd);
    tarv::pdf::Document& doc = *hp::DocRec(hp::PDRec(pd).qel).doc;
    // The dictionary is an indirect object. Its number is noted before the save so that the same
    // object can be looked up once the save has failed.
    const uint32_t num = doc.Trailer().node->Find("Encrypt")->num;
    hp::SetNewSecurity(pd, "Test.Key", Block("newer"));
    // A global flag, so it is raised only around the save and lowered at once; later saves and
    // tests would otherwise fail as well.
    gRefuseWrite = true;
    std::string out = tmp / "refused.pdf";
    EXPECT_EQ(RaisedBy([&] { Save(pd, out); }), kTarvPDErrSecurityNotWritten);
    gRefuseWrite = false;
    EXPECT_FALSE(std::filesystem::exists(out));
    // The document keeps the dictionary it was opened with.
    const Object& kept = doc.Get(num);
    // The /CF entry came with the opened file, so finding it shows the old dictionary was neither
    // emptied nor replaced by the failed attempt.
    ASSERT_EQ(kept.kind, tarv::pdf::Kind::Dict);
    EXPECT_TRUE(kept.node->Find("CF"));
    // A new document's dictionary made for the refused save is gone again.
    TarvPDDoc plain = Open((DataDir() / "secure-plain.pdf").string());
    tarv::pdf::Document& fresh = *hp::DocRec(hp::PDRec(plain).qel).doc;
    // The number the next new object would get, and so the one a dictionary made during the save
    // would take. It must be unused again afterwards.
    const uint32_t next = fresh.NextNumber();
    hp::SetNewSecurity(plain, "Test.Key", Block("first"));
    gRefuseWrite = true;
    EXPECT_EQ(RaisedBy([&] { Save(plain, out); }), kTarvPDErrSecurityNotWritten);
    gRefuseWrite = false;
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(fresh.Exists(next));
    EXPECT_FALSE(fresh.Trailer().node->Find("Encrypt"));
}

// A plug-in's way to the same: the handler by name first, then its security data.
TEST_F(PdfCrypt, PlugInsGiveNewSecurityThroughTheDocumentEntries) {
    namespace S = TarvPDSecurity;
    auto setHandler = Entry<S::SetNewCryptHandlerProc>("PDModel", S::kSetNewCryptHandler);
    auto setData = Entry<S::SetNewSecurityDataProc>("PDModel", S::kSetNewSecurityData);
    auto newData = Entry<S::GetSecurityDataProc>("PDModel", S::kGetNewSecurityData);
    auto newHandler = Entry<S::GetCryptHandlerProc>("PDModel", S::kGetNewCryptHandler);
    auto flags = Entry<P::GetFlagsProc>("PDModel", P::kGetFlags);
    dbl.scheme = {"", CryptMethod::AESV2};
    dbl.key = std::string(16, '\x42');
    TarvPDDoc pd = Open((DataDir() / "secure-plain.pdf").string());
    ASSERT_TRUE(pd);
    void* first = Block("first");
    // The refused call must not take the block: the same pointer is handed over again below once a
    // handler is set.
    EXPECT_EQ(RaisedBy([&] { setData(pd, first); }), kTarvCryptErrParameter); // no handler yet
    EXPECT_EQ(RaisedBy([&] { setHandler(pd, Atom("No.Such")); }), hp::kErrNoCryptHandler);
    // Neither refused call may mark the document as changed.
    EXPECT_FALSE(flags(pd) & kTarvPDDocNeedsSave);

    setHandler(pd, Atom("Test.Key"));
    EXPECT_EQ(newHandler(pd), Atom("Test.Key"));
    // Choosing a handler starts with no security data, even though the document already counts as
    // needing a save.
    EXPECT_EQ(newData(pd), nullptr);
    EXPECT_TRUE(flags(pd) & kTarvPDDocNeedsSave);
    setData(pd, first);
    EXPECT_EQ(newData(pd), first);
    // Read just before the replacement, so that only the release of the first block is measured.
    int before = dbl.released;
    void* second = Block("second");
    setData(pd, second); // the replaced data goes back to the handler
    EXPECT_EQ(dbl.released, before + 1);
    EXPECT_EQ(newData(pd), second);
    std::string out = tmp / "entries.pdf";
    Save(pd, out);
    EXPECT_NE(ReadFile(out).find("/Filter /Test.Key"), std::string::npos);
    std::string text, note;
    JudgeByQpdf(out, text, note);
    EXPECT_NE(text.find(kText), std::string::npos) << text;

    // The null atom: the next save writes no security at all.
    TarvPDDoc sealed = Open(out);
    ASSERT_TRUE(sealed) << std::hex << lastCode;
    // Removing security is itself a setting: it leaves no handler, so data offered afterwards is
    // refused just as it was at the start.
    setHandler(sealed, kTarvNullAtom);
    EXPECT_EQ(newHandler(sealed), kTarvNullAtom);
    EXPECT_EQ(RaisedBy([&] { setData(sealed, second); }), kTarvCryptErrParameter);
    std::string clear = tmp / "clear.pdf";
    Save(sealed, clear);
    // A crypt filter key reaches the host as bytes: the call log shows none of it.
    tarv::host::Host::Get().RecordCalls(true);
    // Sixteen letters A, so that a key printed in the log as text would show as AAAA.
    const std::string key(16, '\x41');
    TarvQelDoc qel = Entry<P::GetQelDocProc>("PDModel", P::kGetQelDoc)(pd);
    setHandler(pd, Atom("Test.Key"));
    Entry<TarvQelCrypt::SetCryptFilterKeyProc>("Qel", TarvQelCrypt::kSetCryptFilterKey)(
        qel, Atom("Mine"), key.data(), static_cast<int32_t>(key.size()));
    for (const std::string& call : tarv::host::Host::Get().CallsTo("Qel", 241))
        EXPECT_EQ(call.find("AAAA"), std::string::npos) << call;
    // Guards the loop above, which would pass without checking anything if no call had been
    // recorded.
    EXPECT_EQ(tarv::host::Host::Get().CallsTo("Qel", 241).size(), 1u);
    tarv::host::Host::Get().RecordCalls(false);
    // A document that refuses changing its security takes no crypt filter until that is lifted.
    auto setKey = [&] {
        Entry<TarvQelCrypt::SetCryptFilterKeyProc>("Qel", TarvQelCrypt::kSetCryptFilterKey)(
            qel, Atom("Mine"), key.data(), static_cast<int32_t>(key.size()));
    };
    auto setMethod = [&] {
        Entry<TarvQelCrypt::SetCryptFilterMethodProc>("Qel", TarvQelCrypt::kSetCryptFilterMethod)(
            qel, Atom("Mine"), Atom("AESV2"));
    };
    hp::RefusePermission(pd, TarvPerm::kDocument, TarvPerm::kChangeSecurity, 1);
    // The key and the method are separate entries, and both have to respect the refusal.
    EXPECT_EQ(RaisedBy(setKey), hp::kErrSecurityLocked);
    EXPECT_EQ(RaisedBy(setMethod), hp::kErrSecurityLocked);
    using LiftProc = void (*)(TarvPDDoc, int32_t, int32_t);
    // This entry lifts the refusal and the one numbered 254 puts it back, as the results around
    // them show; 0 from RaisedBy means that nothing was raised.
    Entry<LiftProc>("CoreTool", 253)(pd, TarvPerm::kDocument, TarvPerm::kChangeSecurity);
    EXPECT_EQ(RaisedBy(setKey), 0u);
    EXPECT_EQ(RaisedBy(setMethod), 0u);
    Entry<LiftProc>("CoreTool", 254)(pd, TarvPerm::kDocument, TarvPerm::kChangeSecurity);
    EXPECT_EQ(RaisedBy(setKey), hp::kErrSecurityLocked);
    // Clears the refusal itself, so that the document does not stay locked for what follows.
    hp::RefusePermission(pd, TarvPerm::kDocument, TarvPerm::kChangeSecurity, 0);
    // Judges the copy saved after the null atom, both by qpdf and by the page text standing
    // readable in its bytes.
    RunResult shown = Shell("qpdf --show-encryption " + clear);
    EXPECT_NE(shown.out.find("File is not encrypted"), std::string::npos) << shown.out;
    EXPECT_NE(ReadFile(clear).find(kText), std::string::npos);
}

// The security panel's method: a handler's change of security gives the next save its data
// when it answers 1 and leaves the document alone when it answers 0; "none" removes security;
// a name no handler registered is refused.
TEST_F(PdfCrypt, TheSecurityPanelsMethodRunsTheHandlersChangeOfSecurity) {
    dbl.scheme = {"", CryptMethod::AESV2};
    dbl.key = std::string(16, 'k');
    TarvPDDoc pd = Open((DataDir() / "secure-plain.pdf").string());
    ASSERT_NE(pd, nullptr);
    gChanges = 0;
    gChangeAnswer = 0;
    EXPECT_FALSE(hp::ChangeDocumentSecurity(pd, "Test.Key"));
    // A refused change must leave no pending security at all, not an empty one that would strip
    // the document at the next save.
    EXPECT_FALSE(hp::PDRec(pd).nextSet);
    gChangeAnswer = 1;
    EXPECT_TRUE(hp::ChangeDocumentSecurity(pd, "Test.Key"));
    // One call was refused and one accepted, so the handler was asked exactly once each time.
    EXPECT_EQ(gChanges, 2);
    EXPECT_EQ(hp::PDRec(pd).next.handler, "Test.Key");
    ASSERT_NE(hp::PDRec(pd).next.securityData, nullptr);
    // The length is given because the block is not a terminated string; "changed" has 7
    // characters.
    EXPECT_EQ(std::string(static_cast<const char*>(hp::PDRec(pd).next.securityData), 7), "changed");
    const std::string out = tmp / "changed.pdf";
    Save(pd, out);
    // The option a makes grep treat the PDF as text and c prints the number of matching lines, so
    // "0" and a newline would mean the handler's dictionary was not written.
    EXPECT_NE(Shell("grep -ac /test.s1 " + out).out, "0\n");
    EXPECT_EQ(RaisedBy([&] { hp::ChangeDocumentSecurity(pd, "No.Such"); }), hp::kErrNoCryptHandler);
    // The word none is not looked up as a handler name, unlike No.Such just before.
    EXPECT_TRUE(hp::ChangeDocumentSecurity(pd, "none"));
    EXPECT_TRUE(hp::PDRec(pd).next.handler.empty());
}

// The security panel's restrictions come from the permission table of the new security: none
// without new security or when the handler fills nothing; a cell that is neither 1 nor 0, or a
// table filled only in part, is refused.
TEST_F(PdfCrypt, ThePanelReadsTheNewSecuritysPermissionTable) {
    dbl.scheme = {"", CryptMethod::AESV2};
    dbl.key = std::string(16, 'k');
    TarvPDDoc pd = Open((DataDir() / "secure-plain.pdf").string());
    ASSERT_NE(pd, nullptr);
    const size_t cells = hp::kPermissionObjects * hp::kPermissionOperations;
    // A full, valid table is ready at this point, so the empty result shows that the host did not
    // take one without new security.
    gTable.assign(cells, 1);
    EXPECT_TRUE(hp::PendingPermissionTable(pd).empty()); // no new security
    hp::SetNewSecurity(pd, "Test.Key", Block("new"));
    std::vector<int16_t> mixed(cells, 0);
    // A single 1 among zeros, at index 40. The whole tables are compared below, so a cell that
    // moved would be noticed.
    mixed[1 * 29 + 11] = 1;
    const struct {
        const char* name;
        std::vector<int16_t> filled;
        // The code expected from RaisedBy, 0 when the call should go through.
        uint32_t raised;
        bool given;
    } cases[] = {
        {"ones and zeros", mixed, 0, true},
        {"nothing filled", {}, 0, false},
        {"a cell of 3", std::vector<int16_t>(cells, 3), hp::kErrPermissionTable, false},
        {"half filled", std::vector<int16_t>(cells / 2, 1), hp::kErrPermissionTable, false},
    };
    for (const auto& c : cases) {
        gTable = c.filled;
        std::vector<int16_t> got;
        // When the call raises, the assignment does not happen and the vector stays empty, which
        // is why refused rows also expect nothing given.
        EXPECT_EQ(RaisedBy([&] { got = hp::PendingPermissionTable(pd); }), c.raised) << c.name;
        EXPECT_EQ(!got.empty(), c.given) << c.name;
        if (c.given) {
            EXPECT_EQ(got, c.filled) << c.name;
        }
    }
    dbl.rec.proc84 = nullptr; // a handler without the slot gives no table
    gTable = mixed;
    // The table is valid again here, so an empty answer can only come from the missing slot.
    EXPECT_TRUE(hp::PendingPermissionTable(pd).empty());
}

TEST_F(PdfCrypt, OpeningIsRefusedClearly) {
    std::string out = SealWithAes('\x11');

    dbl.grantOpen = false; // not a recipient
    // Read after sealing, so that blocks released while the fixture was being written do not
    // count.
    int before = dbl.released;
    EXPECT_EQ(Open(out), nullptr);
    EXPECT_EQ(lastCode, hp::kErrOpenDenied);
    EXPECT_EQ(dbl.released, before + 1); // its security data is given back

    std::string raw = ReadFile(out);
    // Both names have 17 characters, so the cross-reference offsets stay right and the open fails
    // on the unknown handler, not on a damaged file.
    raw.replace(raw.find("/Filter /Test.Key"), 17, "/Filter /Else.Key");
    WriteFile(out, raw);
    EXPECT_EQ(Open(out), nullptr);
    EXPECT_EQ(lastCode, hp::kErrNoCryptHandler);
}

TEST(PdfObjectCrypt, AesDrawsAFreshIvEveryTimeAndChecksPadding) {
    std::string key(16, '\x42');
    std::string a = tarv::pdf::AesEncrypt(key, "same bytes");
    std::string b = tarv::pdf::AesEncrypt(key, "same bytes");
    // The first 16 bytes are the IV. Equal ones would make equal plaintexts encrypt alike under
    // the same key.
    EXPECT_NE(a.substr(0, 16), b.substr(0, 16));
    EXPECT_EQ(tarv::pdf::AesDecrypt(key, a), "same bytes");
    std::string bad = a;
    // In CBC the IV is combined with the first decrypted block, so one flipped bit passes straight
    // through. The 10 bytes of text are padded with six bytes of value 6; the last becomes 7 and
    // no longer agrees with the others.
    bad[15] ^= 1; // the IV's last byte turns the padding's last byte
    EXPECT_THROW(tarv::pdf::AesDecrypt(key, bad), tarv::pdf::Error);
    // 24 bytes are the IV and half a block, which cannot be decrypted.
    EXPECT_THROW(tarv::pdf::AesDecrypt(key, a.substr(0, 24)), tarv::pdf::Error);
}

TEST(PdfObjectCrypt, KeyLengthsTheMethodsTake) {
    tarv::pdf::CryptLayout l;
    l.v = 4;
    l.methods = {{"A", CryptMethod::AESV2}, {"B", CryptMethod::AESV3}, {"C", CryptMethod::RC4}};
    tarv::pdf::ObjectCrypt c(l);
    // AES takes exactly its own key size, RC4 takes 5 to 16 bytes with both ends included. The
    // filter D is not in the layout, so it is refused even with a length that would suit another.
    struct Row {
        const char* filter;
        size_t length;
        bool ok;
    } rows[] = {{"A", 16, true},  {"A", 32, false}, {"A", 5, false}, {"B", 32, true},
                {"B", 16, false}, {"C", 5, true},   {"C", 16, true}, {"C", 4, false},
                {"C", 17, false}, {"D", 16, false}};
    for (const Row& r : rows) {
        bool ok = true;
        try {
            c.SetKey(r.filter, std::string(r.length, 'k'));
        } catch (const tarv::pdf::Error&) {
            ok = false;
        }
        EXPECT_EQ(ok, r.ok) << r.filter << " " << r.length;
    }
}

} // namespace

namespace {

TEST(PdfCryptKeyLength, RC4KeysAreSixteenBytesUnlessTheConfigurationSaysOtherwise) {
    // Settings from 5 to 16 are used as given. Those just outside, 4 and 17, as well as text and
    // no setting at all, fall back to 16.
    struct Row {
        const char* setting;
        int32_t bytes;
    } rows[] = {{nullptr, 16}, {"5", 5}, {"12", 12}, {"4", 16}, {"17", 16}, {"x", 16}};
    for (const Row& r : rows) {
        auto config = tarv::host::HostConfig::Default();
        if (r.setting) config.configuration["CryptRC4KeyLength"] = r.setting;
        // The setting has to be in place before the reset, and the entry is fetched after it so
        // that it belongs to the host just configured.
        tarv::host::Host::Reset(config);
        auto length =
            Entry<TarvQelCrypt::GetCryptKeyLengthProc>("Qel", TarvQelCrypt::kGetCryptKeyLength);
        EXPECT_EQ(length(2), r.bytes) << (r.setting ? r.setting : "none");
        // The argument 1 answers 0 whatever the setting says.
        EXPECT_EQ(length(1), 0);
    }
}

} // namespace

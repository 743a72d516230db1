// Shared by the signature core's tests and its benchmark: a host booted with the plug-in's bundle,
// the form fixture opened as a document, a test security handler over the crypto layer's CMS code
// with the openssl-made signer, the scripted signature-field double that drives CSigDict through
// the signature plug-in's save, and the independent checkers (openssl, qpdf, pikepdf, pdfsig).
#pragma once
#include "RizOre/SigDict/ByteRange.h"
#include "RizOre/SigDict/CSigDict.h"

#include "CHxCab.h"
#include "CPDDoc.h"
#include "CQelDoc.h"
#include "Errors.h"

#include "TestFiles.h"
#include "TestHost.h"

#include <TarvSecurityHandler.h>
#include <TarvSigRecords.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sigtest {

std::filesystem::path DataDir();
std::string Quote(const std::string& s);
// Files and shell commands as the host's document-layer tests have them.
using tarv::testing::ReadFile;
using tarv::testing::RunResult;
using tarv::testing::Shell;
using tarv::testing::WriteFile;

// What the test handler answers and does.
struct HandlerOptions {
    bool pkcs7 = true, pkcs1 = true;
    bool sha256 = true, sha384 = true, sha512 = true, ripemd160 = false;
    bool pkcs7DetachedDigest = true; // reads the bytes of kind 2 itself
    bool pkcs1Digest = true;         // reads the bytes of kind 1 itself
    std::string subFilter;           // the preferred /SubFilter, none when empty
    int32_t status = 1, loginState = 1, authResult = 1;
    int32_t beginResult = 1;
    uint32_t sizeAnswer = 8192;
    int32_t sizeResult = 1;
    int32_t signResult = 1;  // a result other than 1 refuses, with no value
    uint32_t padValueTo = 0; // a value made this long (too large a value)
    std::string reportTime;  // put into the results as "M" when validating
    uint32_t cmsDigest = 3;  // the CMS signer's digest method
    bool lying = false;      // validation answers "valid" whatever it finds
    bool signFDF = true;     // signs and validates FDFs
};

class TestHandler {
public:
    TestHandler();
    ~TestHandler();
    TestHandler(const TestHandler&) = delete;
    TestHandler& operator=(const TestHandler&) = delete;

    TarvSecurityHandlerRec rec{};
    HandlerOptions opt;

    // What it was asked.
    std::vector<SigningRequest> auths;
    std::vector<SignatureSizeRequest> signs;
    std::vector<VerifyRequest> verifies;
    std::vector<std::string> digestsSeen; // hex of the digest handed to sign or verify
    std::vector<int32_t> operations;      // begun (positive) and ended (negative)
    bool lastVerified = false;

    // The signer's certificate and the root, DER.
    std::string signerDer, rootDer;

    // Host strings that stay the handler's.
    std::string uiName = "Test Handler";
    std::string exceptionText;
};

// Through openssl: the digest of data by its name ("SHA1", "SHA256"), and PKCS#1 v1.5 over a
// SHA-1 digest with the PKCS#8 DER key.
std::string Digest(const std::string& data, const char* name);
std::string RsaSignDigest(const std::string& keyDer, const std::string& digest);

// A host text as UTF-8 ("" for none), and the text a general_error carries.
std::string Utf8(const CHxText& text);
std::string ErrorText(const general_error& e);

// The PDF date ("D:yyyymmddHHMMSSZ") of now plus minutes.
std::string PdfDateIn(int minutes);

// The DER element at the start of the bytes a hex text gives (a /Contents string's value without
// its zero padding).
std::string DerElement(const std::string& hex);

// Hex of bytes, lower case.
std::string Hex(const void* data, size_t size);
std::string Hex(const std::string& bytes);

struct SignResult {
    bool begun = false;
    PlaceholderRecord record{};
};
struct SignOptions {
    const char* field = "Sig1";
    int32_t kind = 2;    // sub-filter kind asked through the script options
    int32_t digest = 0;  // digest method asked through the script options, 0 none
    int32_t certify = 0; // DocMDP level of a certification, 0 an approval
    std::string reason = "Testing";
    std::string password; // handed to the handler as the options' "password" when not empty
    std::string timeStamp; // the options' "timeStamp" server address when not empty
    std::function<void(CSigDict&)> beforeSave; // after the dictionary is written
};
// The terminal field of the name (the null object when there is none).
CQelObj FindField(CPDDoc doc, const char* name);
// The field double's signing of a field of doc, read from path: BeginSign, WriteForSigning
// (and the DocMDP reference of a certification), the signature plug-in's save for signing,
// SignAndFill and FinishReferences; the file is replaced when everything succeeded.
SignResult SignDocumentField(CPDDoc doc, const std::string& path, TestHandler& handler,
                             const SignOptions& options);

// Gives the dictionary object its document, the document's object layer, the dictionary and
// what is signed.
void Bind(CSigDict& sd, CPDDoc doc, const CQelObj& sigDict, int32_t signedObject = 1);

// Opens a PDF document through the host's document table; the caller closes it.
CPDDoc OpenDocument(const std::string& path);

// Boots a host of that configuration with the plug-in's bundle (its string resources).
void BootWithBundle(tarv::host::HostConfig cfg = tarv::host::HostConfig::Default());

// A fresh host with the plug-in's bundle for each test, and a temporary folder.
class SigTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The configuration of the host SetUp boots.
    tarv::host::HostConfig hostConfig = tarv::host::HostConfig::Default();

    std::string Path(const std::string& name) const;
    // Copies a fixture into the temporary folder; its path.
    std::string Copy(const std::string& fixture, const std::string& name);
    // Opens a PDF document; it is closed at the end of the test.
    CPDDoc Open(const std::string& path);
    void Close(CPDDoc& doc);
    // The terminal field of the name.
    CQelObj Field(CPDDoc doc, const char* name);

    // SignDocumentField on the document opened from path.
    SignResult SignField(const std::string& path, const SignOptions& options);

    struct Validation {
        bool ok = false;   // Validate returned
        std::string error; // the failure's text when it threw
        uint32_t messageId = 0;
        int32_t digest = 0, doc = 0, obj = 0, id = 0;
        int32_t modState = 0;
        std::string subFilterName;
    };
    // The field double's validation: Load, Validate, the status derived.
    Validation ValidateField(const std::string& path, const char* field, int32_t sigType = 1);

    // The signed bytes of a signed file, from its /ByteRange as pikepdf reads it; also the
    // byte range and the /Contents bytes.
    struct Ranges {
        std::vector<int64_t> range;
        std::string contentsHex;
        std::string bytes;
    };
    Ranges ReadRanges(const std::string& path, const char* field = "Sig1");
    // A signed file judged against its original: the original is its prefix, qpdf accepts it
    // and the byte range covers all of it but /Contents as written; its ranges.
    Ranges ExpectSignedFile(const std::string& path, const std::string& original);
    void ExpectQpdfCheck(const std::string& path);

    std::filesystem::path tmp_;
    std::vector<TarvPDDoc> open_;
    std::unique_ptr<TestHandler> handler;
};

} // namespace sigtest

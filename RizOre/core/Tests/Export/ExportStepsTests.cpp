// The export steps over a request's data cabinet: identifiers, data checks, file names,
// contacts and their certificates, the bundle checked with openssl.
#include "RizOre/Export/ExportSteps.h"

#include "Errors.h"
#include "ExportTestData.h"
#include "SigTestSupport.h"
#include "StringTable.h"

#include "HxCrypt/CMS/CMSSignedData.h"
#include "HxCrypt/CMS/ContentInfo.h"
#include "HxUtil/ConstMem.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

namespace {

// Runs the export steps on a request that is given nothing but a data cabinet: no preferences,
// handler or dialog answers are set. Certificates are read from fixture files, stored through
// AddExportContact, and found by the steps through the handle the request shares with data_.
// Refusals are told apart by their message id, and the certificate bundle is judged from outside
// by the openssl command.
std::string Fixture(const char* name) {
    std::string here = __FILE__;
    // The root is what precedes the last "/RizOre/" in this source's path:
    // /w/RizOre/core/Tests/... gives /w. A file that cannot be opened yields an empty string and
    // no error, so a test has to check for that itself.
    std::ifstream in(here.substr(0, here.rfind("/RizOre/")) + "/src/Tests/Scripting/testdata/" +
                         name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Copies by the returned length, so zero bytes inside the text survive; an empty text or a null
// buffer gives an empty string.
std::string Utf8(const CHxText& t) {
    int32_t n = 0;
    const char* b = t.IsEmpty() ? nullptr : t.GetBytesRef(&n, TextEncoding::Viewer8Bit);
    return b ? std::string(b, static_cast<size_t>(n)) : std::string();
}

class ExportSteps : public sigtest::SigTest {
protected:
    void SetUp() override {
        SigTest::SetUp();
        data_.EnsureCab();
        owned_ = std::make_unique<CertExportRequest>();
        owned_->data = data_.Cab();
    }
    void AddContact(const std::vector<std::string>& certs, bool asBundle) {
        AddExportContact(data_, certs, asBundle);
    }
    uint32_t Id(const char* name) { return static_cast<uint32_t>(StringTableNumber(name)); }

    CHxCab data_ = CHxCab::Adopt(nullptr);
    std::unique_ptr<CertExportRequest> owned_;
    CertExportRequest& Request() { return *owned_; }
};

TEST_F(ExportSteps, IdentifierAndDataChecks) {
    MakeCertExportID(Request());
    EXPECT_TRUE(
        std::regex_match(Request().identifier, std::regex("qvkline:certExport:.+:[0-9A-F]{8}")))
        << Request().identifier;
    for (uint32_t kind : {0u, 1u}) { // a request never fails the check
        Request().dataKind = kind;
        EXPECT_NO_THROW(CheckExportData(Request()));
    }
    // The cabinet is still empty here, which kinds 0 and 1 accept and these two do not. The
    // contact is added only after this loop.
    for (uint32_t kind : {2u, 3u}) {
        Request().dataKind = kind;
        try {
            CheckExportData(Request());
            ADD_FAILURE() << kind;
        } catch (const general_error& e) {
            EXPECT_EQ(e.MessageId(), Id("IDS_ErrParameter"));
        }
    }
    AddContact({Fixture("signer.cer")}, false);
    Request().dataKind = 2;
    EXPECT_NO_THROW(CheckExportData(Request()));
    EXPECT_TRUE(HasContactCertificates(Request()));
}

TEST_F(ExportSteps, FileNamesOfATwentyByteBase) {
    // A name is appended only while base and name together stay under 28 bytes: 20 + 7 for
    // "a_b_c_d" is 27 and fits, 20 + 8 for "Abcdefgh" is 28, and the name is dropped whole, not
    // shortened. In "Ann. Lee" the dot and the space end up as one underscore.
    const CHxText base("ExportedContactData_", TextEncoding::Viewer8Bit); // 20 bytes
    struct Case {
        const char* name;
        const char* want;
    } cases[] = {
        {"Ann. Lee", "ExportedContactData_Ann_Lee"}, // 5 bytes file-safe: under 28
        {"a/b\\c:d", "ExportedContactData_a_b_c_d"}, // 7
        {"Abcdefgh", "ExportedContactData_"},        // 8: the base alone
        {"", "ExportedContactData_"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8(MakeExportFileName(base, CHxText(c.name, TextEncoding::Viewer8Bit))), c.want)
            << c.name;
}

TEST_F(ExportSteps, ContactsCertificatesAndBundles) {
    std::string a = Fixture("signer.cer"), b = Fixture("nocn.cer"), c = Fixture("third.cer");
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    // Both storage forms and an empty contact: 3 + 3 + 0 certificates in 3 contacts. Index 2, the
    // empty one, serves the failing cases below.
    AddContact({a, b, c}, false);
    AddContact({c, a, b}, true);
    AddContact({}, false);
    EXPECT_EQ(CountExportContacts(Request()), 3);
    EXPECT_EQ(CountExportCertificates(Request()), 6);
    CHxText name;
    GetExportContactName(Request(), 0, name);
    EXPECT_EQ(Utf8(name), "Script Signer");
    // A contact without certificates leaves the output as it was, so a caller has to give the name
    // a value beforehand.
    CHxText untouched("kept", TextEncoding::Viewer8Bit);
    GetExportContactName(Request(), 2, untouched);
    EXPECT_EQ(Utf8(untouched), "kept");

    HxUtil::CMemBlob bundle;
    GetExportContactCertBundle(Request(), 0, bundle);
    std::string path = ::testing::TempDir() + "/export-bundle.p7b";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before openssl opens it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bundle.Data()), bundle.Size());
    std::unique_ptr<FILE, int (*)(FILE*)> p(
        popen(("openssl pkcs7 -inform DER -in '" + path + "' -print_certs -noout 2>&1").c_str(),
              "r"),
        &pclose);
    std::string listed;
    std::array<char, 256> buf{};
    while (fgets(buf.data(), buf.size(), p.get()))
        listed += buf.data();
    // Each printed certificate has one subject line, so the count shows that all three
    // certificates are in the bundle and not just the first.
    size_t subjects = 0;
    for (size_t at = listed.find("subject="); at != std::string::npos;
         at = listed.find("subject=", at + 1))
        ++subjects;
    EXPECT_EQ(subjects, 3u) << listed;
    EXPECT_NE(listed.find("Script Signer"), std::string::npos);
    try {
        GetExportContactCertBundle(Request(), 2, bundle);
        ADD_FAILURE() << "no throw";
    } catch (const general_error& e) {
        EXPECT_EQ(e.MessageId(), Id("IDS_ErrInvalidImportSource"));
    }
}

} // namespace

// A certificate file chosen in the scripted user's open dialog: DER and PEM certificates in
// either case of extension, a PEM with a CRL block first, an openssl crl2pkcs7 bundle, a file
// without an extension, an FDF of contacts and a legacy key file, and the refusals (an unknown
// extension, a file too large, cancel).
#include "DirectoryTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "RizOre/Directory/NzbDirectory.h"

#include "Errors.h"
#include "HostTestUser.h"
#include "LegacyKeyFileFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace ui = tarv::host::ui;

class NzbCertFile : public DirectoryTest {
protected:
    // "ok N" with the results' certificates' names, or "error OUTER/INNER".
    std::string Choose(const std::string& path) {
        ui::SetScript(ui::Script().File("open").Choose(path));
        CHxCab results;
        try {
            if (!ImportCertificateFile(results)) return "cancelled";
        } catch (const general_error& e) {
            auto* inner = dynamic_cast<const general_error*>(e.Cause());
            return "error " + std::to_string(e.MessageId()) + "/" +
                   (inner ? std::to_string(inner->MessageId()) : "-");
        }
        std::string out = "ok";
        for (int32_t i = 0; results.HasKey(i); ++i) {
            CHxCab r = results.GetCab(i), c = r.GetCab("certificates");
            const std::string der = CabDer(c, 0);
            for (const char* name : {"ann", "int", "bob"})
                if (der == Der(name)) out += std::string(" ") + name;
        }
        return out;
    }
    std::string KeptFolderName() {
        CHxPathName kept;
        GetPathPref(*GetRizOreGlobal(), "RizOre:ImportPath", kept);
        return kept.GetName();
    }
};

TEST_F(NzbCertFile, EachKindOfFileGivesItsCertificates) {
    const std::string d = Path("");
    sigtest::WriteFile(d + "/ann.cer", Der("ann"));
    sigtest::WriteFile(d + "/ANN.CER", Der("ann"));
    sigtest::WriteFile(d + "/bare", Der("bob"));
    const std::string pem = sigtest::ReadFile(Pem("int"));
    sigtest::WriteFile(d + "/crl-first.crt",
                       "-----BEGIN X509 CRL-----\nMAMCAQA=\n-----END X509 CRL-----\n" + pem);
    auto made = sigtest::Shell("openssl crl2pkcs7 -nocrl -certfile " + Pem("ann") + " -certfile " +
                               Pem("int") + " -outform DER -out " + d + "/both.p7b");
    ASSERT_EQ(made.status, 0) << made.out;
    sigtest::WriteFile(d + "/ann.txt", Der("ann"));
    sigtest::WriteFile(d + "/large.cer", Der("ann") + std::string(65537 - Der("ann").size(), '\0'));

    EXPECT_EQ(Choose(d + "/ann.txt"), "error 998/1988");
    EXPECT_EQ(Choose(d + "/large.cer"), "error 998/-");
    EXPECT_NE(KeptFolderName(), "large.cer"); // kept only after a success
    struct Case {
        const char* file;
        const char* expected;
    } cases[] = {{"ann.cer", "ok ann"},       {"ANN.CER", "ok ann"},
                 {"crl-first.crt", "ok int"}, {"both.p7b", "ok ann int"},
                 {"bare", "ok bob"}};
    for (const Case& c : cases) {
        EXPECT_EQ(Choose(d + "/" + c.file), c.expected) << c.file;
        EXPECT_EQ(KeptFolderName(), c.file);
    }
    ui::SetScript(ui::Script().File("open").CancelFile());
    CHxCab none;
    EXPECT_EQ(ImportCertificateFile(none), 0);
}

TEST_F(NzbCertFile, ContactsOfAnFDFAndTheCertificatesOfALegacyKeyFile) {
    const std::string d = Path("");
    auto hex = [](const std::string& der) {
        std::string out = "<";
        for (unsigned char c : der) {
            static const char* digits = "0123456789ABCDEF";
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out + ">";
    };
    // Two contacts: one named with its certificate, one taking its name and e-mail from it.
    const std::string fdf =
        "%FDF-1.2\n1 0 obj\n<< /FDF << /Qvk << /Type /Qvk /V 131080 /Import [ "
        "<< /Contact (Bob Contact) /EMail (bob@contact.example) /Certs [ " + hex(Der("bob")) +
        " ] >> << /Certs [ " + hex(Der("ann")) + " " + hex(Der("int")) +
        " ] >> ] >> >> >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    sigtest::WriteFile(d + "/two.fdf", fdf);
    sigtest::WriteFile(d + "/two", fdf);
    const std::string keys = Path("keys");
    std::filesystem::create_directories(keys);
    tarv::testing::MakeSelfSignedPair(keys, "legacy", "/CN=Legacy Holder");
    tarv::testing::MakeDov(d + "/legacy", keys, "legacy", "key-pass",
                           "--trusted " + sigtest::Quote(Pem("ann")) + " --trusted " +
                               sigtest::Quote(Pem("int")));
    sigtest::WriteFile(d + "/legacy.fdf", sigtest::ReadFile(d + "/legacy"));

    const std::string contacts =
        "Bob Contact|bob@contact.example|1; Ann Able|ann.able@example.org|2";
    for (const char* file : {"two.fdf", "two"}) {
        ui::SetScript(ui::Script().File("open").Choose(d + "/" + file));
        CHxCab results;
        ASSERT_EQ(ImportCertificateFile(results), 1) << file;
        EXPECT_EQ(DescribeResults(results), contacts) << file;
        CHxCab ann = results.GetCab(1), certs = ann.GetCab("certificates");
        EXPECT_TRUE(CabDer(certs, 0) == Der("ann") && CabDer(certs, 1) == Der("int")) << file;
        EXPECT_EQ(KeptFolderName(), file);
    }
    // Without an extension the legacy key file is the last loader: its own certificate, then
    // its trusted ones.
    ui::SetScript(ui::Script().File("open").Choose(d + "/legacy"));
    CHxCab results;
    ASSERT_EQ(ImportCertificateFile(results), 1);
    EXPECT_EQ(DescribeResults(results),
              "Legacy Holder|-|1; Ann Able|-|1; Int, + #1 \\ Zwischen\xc3\xa9|-|1");
    EXPECT_EQ(Choose(d + "/legacy"), "ok ann int");
    // Named as an FDF, it is only read as one.
    EXPECT_EQ(Choose(d + "/legacy.fdf").rfind("error 998/", 0), 0u);
}

} // namespace

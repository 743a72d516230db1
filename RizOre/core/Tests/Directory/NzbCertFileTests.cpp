// A certificate file chosen in the scripted user's open dialog: DER and PEM certificates in
// either case of extension, a PEM with a CRL block first, an openssl crl2pkcs7 bundle, a file
// without an extension, and the refusals (an unknown extension, a file too large, cancel).
#include "DirectoryTestSupport.h"
#include "AddressBook/BookTestSupport.h"

#include "RizOre/NzbDirectory.h"

#include "Errors.h"
#include "HostTestUser.h"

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
            c.Detach();
            r.Detach();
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

} // namespace

// The attribute certificates chosen for a digital ID are handed to the signing of its
// signatures: the chooser stores them in the ID's extended certificate information and the
// engine signs with the ID; openssl verifies the value made with them and shows the chosen
// one in its certificate set.
#include "EngineTestSupport.h"

#include "QvkHandler/AttrCertChooser.h"

#include "CHxCab.h"
#include "HostTestUser.h"

#include <RizOre/State/CRizOreGlobal.h>

using namespace enginetest;
using namespace sigtest;
namespace ui = tarv::host::ui;

namespace {

class AttrCertSigning : public EngineTest {
protected:
    // One attribute certificate of the user's ID with that serial, issued and signed by the
    // test root; its bytes.
    std::string Atz(int serial) {
        const std::string out = Path("a" + std::to_string(serial) + ".atz");
        RunResult made = Shell("/usr/bin/python3 '" QVKUI_TESTDATA "/make_atz.py' " +
                               Quote(ids.Path("user.pem")) + " " + Quote(out) + " " +
                               std::to_string(serial) + " role " + Quote(ids.Path("root.pem")) +
                               " " + Quote(ids.Path("root.key")) + " 2>&1");
        EXPECT_EQ(made.status, 0) << made.out;
        return ReadFile(out);
    }
    // The contents octets of a DER element (its tag and length left out).
    static std::string Contents(const std::string& der) {
        if (der.size() < 2) return der;
        const auto first = static_cast<uint8_t>(der[1]);
        const size_t header = first < 0x80 ? 2 : 2 + (first & 0x7F);
        return der.substr(header);
    }
    // Signs a copy of the form as the user; what openssl prints of the CMS value.
    std::string SignAndPrint(const std::string& name) {
        const std::string path = Copy("form.pdf", name);
        SignOptions o;
        o.kind = 2;
        o.password = "user-pass";
        EXPECT_TRUE(SignWithEngine(path, o).begun) << Exception();
        Ranges ranges = ExpectSignedFile(path, ReadFile(DataDir() / "form.pdf"));
        WriteFile(Path("value.der"), DerElement(ranges.contentsHex));
        WriteFile(Path("ranges.bin"), ranges.bytes);
        RunResult v =
            Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                  " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                  Quote(ids.Path("root.pem")) + " -purpose any -out /dev/null 2>&1");
        EXPECT_EQ(v.status, 0) << v.out;
        return Shell("openssl cms -cmsout -print -inform DER -in " + Quote(Path("value.der")) +
                     " 2>&1")
            .out;
    }
};

TEST_F(AttrCertSigning, SigningWithChosenAttributeCertificatesMakesAValueOpensslVerifies) {
    LogInUser();
    const std::string a101 = Atz(101), a102 = Atz(102);
    const std::string pem = ReadFile(ids.Path("user.pem"));
    const HxCrypt::CCert user(HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>(pem.data()),
                                               static_cast<uint32_t>(pem.size())));
    const std::string none = SignAndPrint("plain.pdf");
    EXPECT_EQ(none.find("v2AttrCert"), std::string::npos) << none;

    // The user keeps 102 (0x66) in use and 101 aside.
    CHxCab record;
    record.EnsureCab();
    SetAttrCertDirectorySearch(
        [](const HxCrypt::CCert&) { return std::vector<HxUtil::CMemBlob>{}; });
    ui::SetScript(ui::Script()
                      .File("Choose Attribute Certificates")
                      .Choose(Path("a101.atz"))
                      .Choose(Path("a102.atz"))
                      .Dialog("Attribute Certificates")
                      .Press(ui::ItemRef::Code("find"))
                      .SelectIndex(ui::ItemRef::Code("list"), 0)
                      .Press(ui::ItemRef::Code("use_"))
                      .Press(ui::ItemRef::Default()));
    CUIContext context;
    ASSERT_TRUE(ChooseAttributeCerts(context, user, record));
    SetAttrCertDirectorySearch(nullptr);
    SetExtendedCertInfo(user.getEncoded(), record.Handover());
    {
        CHxCab stored = CHxCab::Adopt(GetExtendedCertInfo(user.getEncoded()));
        ASSERT_TRUE(stored.HasKey("SelectedAttributeCerts"));
        CHxCab used = stored.GetCab("SelectedAttributeCerts");
        EXPECT_EQ(used.NumKeys(), 1);
    }

    // The value still verifies; 101, set aside, is never in it.
    const std::string printed = SignAndPrint("chosen.pdf");
    // (openssl dumps an attribute certificate's serial as an INTEGER line; a certificate's
    // random serial that merely begins with 65 is no match.)
    EXPECT_EQ(printed.find("INTEGER           :65\n"), std::string::npos) << "101 was set aside";
    // 102, in use, is in the certificate set: the signature layer's encoder puts attribute
    // certificates under [1], which openssl names v1AttrCert and dumps, serial 0x66 included.
    const size_t shown = printed.find("d.v1AttrCert:");
    ASSERT_NE(shown, std::string::npos) << printed;
    EXPECT_NE(printed.find("INTEGER           :66", shown), std::string::npos) << printed;
    const std::string value = ReadFile(Path("value.der"));
    EXPECT_NE(value.find(Contents(a102)), std::string::npos) << "102's own bytes";
    EXPECT_EQ(value.find(Contents(a101)), std::string::npos);
}

} // namespace

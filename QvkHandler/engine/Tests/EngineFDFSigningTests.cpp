// The default handler signs an FDF with the user's digital ID (openssl pkcs12 -export -legacy):
// openssl verifies the FDF's byte range, the signature validates through the handler it names
// with the signer as the sender, and one changed byte in the range is invalid.
#include "EngineTestSupport.h"

#include "RizOre/CSignCallbacks.h"
#include "RizOre/FDFSigning.h"

#include "CFDF.h"
#include "CFDFEncoder.h"
#include "CHxPathName.h"
#include "SecurityHandler.h"

#include <HostTestViewer.h>

#include <regex>

using namespace enginetest;
using namespace sigtest;

namespace {

class EngineFDFSigning : public EngineTest {};

TEST_F(EngineFDFSigning, TheUsersIDSignsAnFdfOpensslVerifies) {
    LogInUser();
    ResetSecurityHandlerState();
    InstallCSignCallbacks();
    ASSERT_TRUE(RegisterSecurityHandler(1, &handler->rec));
    tarv::host::sig::LookForHandlers();

    const std::string path = Path("signed.fdf");
    {
        CFDFEncoder fdf;
        fdf.SetName(CHxText("Named In The File", 4));
        CHxCab params;
        params.PutText("password", CHxText("user-pass", 4).Text());
        ASSERT_TRUE(SignFDF(fdf, &handler->rec, nullptr, false, params)) << Exception();
        fdf.WriteSignedFDF();
        fdf.WriteFDFFile(CHxPathName(path.c_str(), true));
    }
    const std::string bytes = ReadFile(path);
    std::smatch m;
    ASSERT_TRUE(
        std::regex_search(bytes, m, std::regex(R"(/ByteRange\s*\[\s*0 (\d+) (\d+) (\d+)\s*\])")));
    size_t b = std::stoul(m[1]), c = std::stoul(m[2]), d = std::stoul(m[3]);
    ASSERT_EQ(c + d, bytes.size());
    WriteFile(Path("ranges.bin"), bytes.substr(0, b) + bytes.substr(c, d));
    WriteFile(Path("value.der"), DerElement(bytes.substr(b + 1, c - b - 2)));
    RunResult v = Shell("openssl cms -verify -binary -inform DER -in " + Quote(Path("value.der")) +
                        " -content " + Quote(Path("ranges.bin")) + " -CAfile " +
                        Quote(ids.Path("root.pem")) + " -purpose any -out /dev/null 2>&1");
    EXPECT_EQ(v.status, 0) << v.out;

    // Valid with the signer's root trusted, the signer not verified without it.
    for (bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        QvkHandler::SetTrustedCertificates(trusted
                                               ? std::vector<HxUtil::CMemBlob>{ids.Der("root.der")}
                                               : std::vector<HxUtil::CMemBlob>{});
        CFDF fdf;
        fdf.OpenFDF(CHxPathName(path.c_str(), true));
        fdf.ValidateFDFSignature(false);
        EXPECT_EQ(fdf.ValidationResults().GetInt("status", -1), trusted ? 4 : 3);
        EXPECT_EQ(Utf8(fdf.GetSenderName()), "Engine Test User");
    }
    std::string changed = bytes;
    size_t at = changed.find("Named In The File");
    ASSERT_LT(at, b);
    changed[at] = 'X';
    WriteFile(Path("changed.fdf"), changed);
    CFDF bad;
    bad.OpenFDF(CHxPathName(Path("changed.fdf").c_str(), true));
    bad.ValidateFDFSignature(false);
    EXPECT_EQ(bad.ValidationResults().GetInt("status", -1), 2);
    UnregisterSecurityHandler(&handler->rec);
    ResetSecurityHandlerState();
}

} // namespace

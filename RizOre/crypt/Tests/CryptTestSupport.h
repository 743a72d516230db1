// Shared by the certificate-encryption tests: a host booted with the bundle, the recipients'
// certificates (testdata/make-recipients.sh), and openssl's view of an envelope.
#pragma once
#include "SigTestSupport.h"

#include "CHxCab.h"

#include "HxUtil/MemBlob.h"

#include <filesystem>
#include <utility>
#include <string>

namespace crypttest {

using sigtest::ReadFile;
using sigtest::Shell;
using sigtest::WriteFile;

inline std::filesystem::path Data(const std::string& name) {
    return std::filesystem::path(__FILE__).parent_path() / "testdata" / name;
}

inline std::string Str(const HxUtil::IConstMem& m) {
    return std::string(reinterpret_cast<const char*>(m.Data()), m.Size());
}
inline HxUtil::CMemBlob Blob(const std::string& s) {
    return HxUtil::CMemBlob(reinterpret_cast<const uint8_t*>(s.data()),
                            static_cast<uint32_t>(s.size()));
}

// The plain document of the encryption tests (host/tests/testdata/make-secure-fixture.py).
inline std::filesystem::path PlainFixture() {
    return std::filesystem::path(__FILE__).parent_path() /
           "../../../host/tests/testdata/secure-plain.pdf";
}

class CryptTest : public sigtest::SigTest {
public:
    // The DER of a recipient's certificate ("alice", "bob", "carol").
    std::string CertDer(const std::string& who) {
        return Shell("openssl x509 -outform DER -in " + Data(who + ".pem").string()).out;
    }
    // What openssl cms -decrypt makes of an envelope (ContentInfo DER) for a recipient; empty
    // when it cannot open it.
    std::string OpenedBy(const std::string& envelope, const std::string& who) {
        std::string in = Path("env.der"), out = Path("env.out");
        WriteFile(in, envelope);
        std::filesystem::remove(out);
        auto r = Shell("openssl cms -decrypt -binary -inform DER -in " + in + " -recip " +
                       Data(who + ".pem").string() + " -inkey " + Data(who + ".key.pem").string() +
                       " -out " + out + " 2>/dev/null");
        return r.status == 0 ? ReadFile(out) : std::string();
    }
    // The recipient-groups structure as a cabinet: alice with every permission, bob with
    // copying only, each a user entity with the certificate under "certificates".
    CHxCab AliceAndBobGroups() {
        CHxCab list;
        int g = 0;
        for (auto [who, all] : {std::pair{"alice", true}, std::pair{"bob", false}}) {
            CHxCab group, entities, entity, certs, perms;
            certs.PutBinary("0", Blob(CertDer(who)));
            entity.PutCab("certificates", certs.Handover());
            entities.PutCab("0", entity.Handover());
            group.PutCab("userEntities", entities.Handover());
            perms.PutBool(all ? "allowAll" : "allowContentExtraction", true);
            group.PutCab("permissions", perms.Handover());
            list.PutCab(std::to_string(g++).c_str(), group.Handover());
        }
        return list;
    }
    // openssl's print of the envelope's structure.
    std::string OpensslPrint(const std::string& envelope) {
        std::string in = Path("print.der");
        WriteFile(in, envelope);
        return Shell("openssl cms -cmsout -print -inform DER -in " + in).out;
    }
};

} // namespace crypttest

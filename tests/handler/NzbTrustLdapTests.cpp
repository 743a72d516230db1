// The book's effective trust with the chain builder's LDAP source on slapd
// (tests/support/revocation/slapd_peer.sh): the intermediate is held only there, under a
// distinguished name with ",", "+", "#", "\" and non-ASCII.
#include "Directory/DirectoryTestSupport.h"

#include "RizOre/Directory/NzbDirectory.h"

#include <HxUtil/Cab.h>
#include <Jq_PrefsImpl.h>

#include <QvkHandler/HandlerCaches.h>
#include <QvkHandler/Transports.h>

#include <Peers.h>
#include <RevocationPKI.h>

#include <TarvRizOreHFT.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

namespace R = TarvRizOreEx;

class NzbTrustLdap : public DirectoryTest {};

TEST_F(NzbTrustLdap, AnIntermediateHeldOnlyInTheDirectoryCompletesTheChain) {
    const std::string ldif = certs + "/tree.ldif";
    auto made = sigtest::Shell("/usr/bin/python3 " + sigtest::Quote(Script("make_ldif.py")) + " " +
                               sigtest::Quote(certs) + " " + sigtest::Quote(ldif));
    ASSERT_EQ(made.status, 0) << made.out;
    const int port = tarv::testing::FreePort();
    const std::filesystem::path folder = Path("slapd");
    std::filesystem::create_directories(folder);
    tarv::testing::Peer slapd({"sh", (tarv::testing::RevocationScripts() / "slapd_peer.sh").string(),
                               folder.string(), std::to_string(port), "-", ldif, "o=Directory Test"},
                              folder, port);
    ASSERT_TRUE(slapd.Running()) << slapd.Log();

    WriteBook(R"({"type": 1, "id": 1001, "cert": "root.der", "trust": 96, "usage": 1})");
    QvkHandler::CertCache cache;
    StartPKI(&cache);
    Qvkline::RegisterLDAPTransports();
    auto trust = [&](const std::string& der) {
        return Entry<R::TrustFlagsProc>(R::kGetCertificateTrustFlags)(
            reinterpret_cast<const uint8_t*>(der.data()), static_cast<int32_t>(der.size()), nullptr,
            nullptr);
    };
    const std::string bob = Der("bob");
    EXPECT_EQ(trust(bob), 0u); // no server named: the intermediate is nowhere

    HxUtil::CCab root(Jq_PrefsRootCab());
    HxUtil::CCab section;
    section.PutString("LDAP", ("127.0.0.1:" + std::to_string(port)).c_str());
    root.PutCab("Orvane_ChainBuilder", section);
    EXPECT_EQ(trust(bob), 0x60u); // the root's trust, through the fetched intermediate
    CHxCab chain;
    ASSERT_EQ(Entry<R::ValidateTrustedProc>(R::kValidateWithTrustedIdentities)(
                  reinterpret_cast<const uint8_t*>(bob.data()), static_cast<int32_t>(bob.size()),
                  nullptr, nullptr, chain.Cab()),
              1);
    ASSERT_EQ(chain.NumKeys(), 3);
    EXPECT_EQ(CabDer(chain, 1), Der("int"));

    // The stats log names the intermediate's entry as the search base; ldapsearch -x at that
    // base answers the same certificate.
    const std::string log = slapd.Log();
    const std::regex search("SRCH base=\"([^\"]+)\"");
    std::string base;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), search);
         it != std::sregex_iterator(); ++it)
        if ((*it)[1].str().find("Zwischen") != std::string::npos) base = (*it)[1].str();
    ASSERT_FALSE(base.empty()) << log;
    // slapd writes ",", "+" and "\" of a value in hexadecimal.
    EXPECT_EQ(base, "cn=Int\\2C \\2B #1 \\5C Zwischen\xc3\xa9,o=Directory Test");
    const std::string got = tarv::testing::RunShell(
        "ldapsearch -x -LLL -o ldif-wrap=no -H ldap://127.0.0.1:" + std::to_string(port) +
        " -s base -b " + sigtest::Quote(base) +
        " 'cACertificate;binary' | sed -n 's/^cACertificate;binary:: //p' | base64 -d | base64 -w0");
    EXPECT_EQ(got, tarv::testing::RunShell("base64 -w0 " + sigtest::Quote(certs + "/int.der")));
    slapd.Stop();
}

} // namespace

// Helpers of the transport tests: a fresh host and PKI library per test, the peers (python3
// HTTP peer, openssl s_server, slapd) and a sink that keeps what a transport put out.
#pragma once
#include <HxPKI/PKCS1Sig.h>
#include <QvkHandler/Transports.h>

#include <HxPKI/Library.h>
#include <HxPKI/PropAttributes.h>
#include <HxUtil/Exception.h>
#include <HxUtil/MemBlob.h>
#include <HxUtil/OutputIterator.h>

#include <Jq_PrefsImpl.h>

#include <Peers.h>
#include <RevocationPKI.h>
#include <ScopedEnv.h>
#include <TestHost.h>

#include <TarvInetAxesHFT.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace providertest {

using Bytes = std::vector<uint8_t>;
using tarv::testing::RevocationPKI;

// The bytes of the HTTP peer's /bytes/<n>.
inline Bytes Pattern(size_t n) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>(i % 256);
    return b;
}

struct BlobList : HxUtil::CBase, HxUtil::IOutputIterator<HxUtil::CMemBlob> {
    HxUtil::IOutputIterator<HxUtil::CMemBlob>* Clone() const override { return new BlobList(*this); }
    void Put(const HxUtil::CMemBlob& b) override { blobs.emplace_back(b.Data(), b.Data() + b.Size()); }
    std::vector<Bytes> blobs;
};

// What a failure was: the code of a SimpleException, the fields of an EFSErrorException,
// whether it is the user's cancel, and a description (empty: nothing was thrown).
struct Caught {
    uint32_t code = 0;
    int32_t httpStatus = 0, serviceCode = 0;
    bool cancel = false;
    std::string what;
};

template <class F> Caught CatchAll(F&& f) {
    Caught c;
    try {
        f();
    } catch (const Qvkline::EFSErrorException& e) {
        c.httpStatus = e.HTTPStatus();
        c.serviceCode = e.ServiceCode();
        c.what = "EFSErrorException " + std::to_string(e.HTTPStatus());
    } catch (const HxPKI::CancelException& e) {
        c.cancel = true;
        c.code = e.Code();
        c.what = "cancel";
    } catch (const HxUtil::SimpleException& e) {
        c.code = e.Code();
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%08x", e.Code());
        c.what = std::string("SimpleException ") + buf + " " + (e.File() ? e.File() : "");
    } catch (const std::exception& e) {
        c.what = e.what();
    } catch (...) {
        c.what = "unknown";
    }
    return c;
}

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        profile_ = std::make_unique<tarv::testing::ScratchDir>();
        home_.emplace("TARVIX_HOME", profile_->Path().string());
        HxPKI::Terminate();
        tarv::testing::BootHost();
        HxPKI::Initialize();
        HxPKI::RegisterPKCS1SigFactories();
    }
    void TearDown() override {
        HxPKI::Terminate();
        Jq_PrefsRelease(); // the preference cabinet was this host's
        home_.reset();
        profile_.reset();
    }

private:
    std::unique_ptr<tarv::testing::ScratchDir> profile_;
    std::optional<tarv::testing::ScopedEnv> home_;
};

// Folders of the peers: files put there are served.
class PeerFolder {
public:
    std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }
    void Put(const std::string& name, const Bytes& bytes) const {
        std::ofstream out(dir_.Path() / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(dir_.Path() / name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    const std::filesystem::path& Folder() const { return dir_.Path(); }

private:
    tarv::testing::ScratchDir dir_;
};

class HttpPeer : public PeerFolder {
public:
    explicit HttpPeer(int port = tarv::testing::FreePort())
        : peer_({"/usr/bin/python3", (tarv::testing::RevocationScripts() / "http_peer.py").string(),
                 std::to_string(port)},
                Folder(), port) {
        EXPECT_TRUE(peer_.Running()) << peer_.Log();
    }
    int Port() const { return peer_.Port(); }
    std::string Requests() const { return Read("requests.log"); }
    void Stop() { peer_.Stop(); }

private:
    tarv::testing::Peer peer_;
};

// `openssl s_server -WWW` with one of the PKI's server certificates.
class TlsPeer : public PeerFolder {
public:
    TlsPeer(const RevocationPKI& pki, const std::string& cert, int port = tarv::testing::FreePort())
        : peer_({"openssl", "s_server", "-WWW", "-quiet", "-accept", "127.0.0.1:" + std::to_string(port),
                 "-cert", pki.Path(cert + ".pem"), "-key", pki.Path(cert + ".key")},
                Folder(), port) {
        EXPECT_TRUE(peer_.Running()) << peer_.Log();
    }
    int Port() const { return peer_.Port(); }

private:
    tarv::testing::Peer peer_;
};

// slapd over the tree of tests/support/revocation/slapd_peer.sh.
class SlapdPeer : public PeerFolder {
public:
    explicit SlapdPeer(const RevocationPKI& pki, int port = tarv::testing::FreePort())
        : peer_({"sh", (tarv::testing::RevocationScripts() / "slapd_peer.sh").string(),
                 Folder().string(), std::to_string(port), pki.File("ca.pem").parent_path().string()},
                Folder(), port) {
        EXPECT_TRUE(peer_.Running()) << peer_.Log();
    }
    int Port() const { return peer_.Port(); }
    std::string Base() const { return "ldap://127.0.0.1:" + std::to_string(Port()); }
    void Stop() { peer_.Stop(); }

private:
    tarv::testing::Peer peer_;
};

inline RevocationPKI& SharedPKI() {
    static RevocationPKI pki;
    return pki;
}

// An InetAxes read that completes at once with a service code the transport does not know.
inline int32_t FailingRead(TarvFile, void* buffer, int32_t count, TarvInetReadDoneProc done,
                           void* data) {
    const int32_t n = count < 5 ? count : 5;
    std::memset(buffer, 'x', static_cast<size_t>(n));
    done(n, -2, data);
    return 0;
}

} // namespace providertest

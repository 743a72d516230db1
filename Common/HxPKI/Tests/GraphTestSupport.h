// Helpers of the graph, source and chain-builder tests: certificates made by openssl on the
// spot, the PKITS data of python3-cryptography-vectors, and small graph builders.
#pragma once
#include "PkiTestSupport.h"

#include <HxPKI/CertGraphImpl.h>
#include <HxPKI/CertQuery.h>
#include <HxPKI/SPIUtils.h>

#include <HxCrypt/Certificates/Cert.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pkitest {

inline constexpr const char* kPkitsDir =
    "/usr/lib/python3/dist-packages/cryptography_vectors/x509/PKITS_data";
HxUtil::CMemBlob PkitsCert(const std::string& name);

// Certificates made by openssl x509 -req, each with its own RSA key unless told to reuse one.
class Mint {
public:
    // name: the file stem; issuer: a name minted before, or "" for self-signed; ext: lines of
    // an extension section; key: a minted name whose key to reuse.
    HxUtil::CMemBlob Make(const std::string& name, const std::string& subject,
                          const std::string& issuer, const std::string& ext,
                          const std::string& key = "", const std::string& days = "365");
    std::string Pem(const std::string& name) const { return dir_.File(name + ".pem").string(); }
    std::string KeyFile(const std::string& name) const;
    HxUtil::CMemBlob Der(const std::string& name) const { return ders_.at(name); }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
    std::map<std::string, std::string> keys_;
    std::map<std::string, HxUtil::CMemBlob> ders_;
    int serial_ = 100;
};

inline constexpr const char* kCAExt = "basicConstraints=critical,CA:TRUE\n"
                                      "keyUsage=critical,keyCertSign,cRLSign\n"
                                      "subjectKeyIdentifier=hash\n"
                                      "authorityKeyIdentifier=keyid\n";
inline constexpr const char* kEEExt = "basicConstraints=CA:FALSE\n"
                                      "subjectKeyIdentifier=hash\n"
                                      "authorityKeyIdentifier=keyid\n";

// A moment from GeneralizedTime text ("20120101000000Z").
HxUtil::CTime At(const std::string& generalizedTime);

// A chain of the given certificates, first to last, with trust flags per link.
HxPKI::CertChainImpl& AddChainOf(HxPKI::CertGraphImpl& graph,
                                 const std::vector<HxUtil::CMemBlob>& certs,
                                 const std::vector<uint32_t>& trust = {});

// One chain of stand-in links per entry, in graph order: trouble flags, trusted or not,
// revocation status (-1: none).
struct ChainShape {
    uint32_t trouble;
    bool trusted;
    int32_t status;
};
void Fill(HxPKI::CertGraphImpl& graph, const std::vector<ChainShape>& shapes);
// The position of the chain in the graph, -1 for the end.
int Index(HxPKI::ICertGraph& graph, const HxUtil::CIterator<HxPKI::ICertChain>& it);

// A chain builder that adds chains of stand-in links as told ("tag0" at the root end, with
// the trusted index) and records the length of every chain it validates.
class ScriptedBuilder : public FakeChainBuilder {
public:
    struct Shape {
        int links;
        int trustedAt; // -1: none
        std::string tag;
    };
    using FakeChainBuilder::FakeChainBuilder;
    void BuildGraph(HxPKI::Context&, const HxCrypt::CCert&, HxPKI::ICertSource&,
                    HxPKI::ICertGraph& graph) override {
        for (const Shape& s : shapes) {
            auto chain = graph.AddChain();
            for (int i = 0; i < s.links; ++i) {
                auto link = chain->AppendLink("PKC", Blob(s.tag + std::to_string(i)));
                if (i == s.trustedAt) HxPKI::SPIUtils::SetTrustFlags(*link, 1);
            }
        }
    }
    void ValidateChain(HxPKI::Context&, HxPKI::IPrefContext&, HxPKI::LinkIterator first,
                       HxPKI::LinkIterator end, HxPKI::ICertSource&, HxUtil::CCab&,
                       const HxUtil::CTime&) override {
        validated.push_back(HxUtil::Distance(first, end));
    }
    std::vector<Shape> shapes;
    std::vector<uint32_t> validated;
};

// Tests over one leaf certificate of a CA, minted on first use.
class LeafTest : public PkiTest {
protected:
    HxCrypt::CCert Leaf() {
        if (!leaf_) {
            mint_.Make("ca", "/CN=Test CA", "", kCAExt);
            leaf_.emplace(mint_.Make("ee", "/CN=Test EE", "ca", kEEExt));
        }
        return HxCrypt::CCert(*leaf_);
    }
    Mint mint_;
    std::optional<HxUtil::CMemBlob> leaf_;
};

} // namespace pkitest

#include "GraphTestSupport.h"

#include "Internal.h"

#include <fstream>

namespace pkitest {

HxUtil::CMemBlob PkitsCert(const std::string& name) {
    const Bytes b = ReadFile(std::string(kPkitsDir) + "/certs/" + name);
    return HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
}

std::string Mint::KeyFile(const std::string& name) const {
    return keys_.at(name);
}

HxUtil::CMemBlob Mint::Make(const std::string& name, const std::string& subject,
                            const std::string& issuer, const std::string& ext,
                            const std::string& key, const std::string& days) {
    const std::string stem = dir_.File(name).string();
    // at() throws for a name not minted before, so openssl is not run with an empty key path.
    std::string keyFile = key.empty() ? stem + ".key" : keys_.at(key);
    if (key.empty())
        Shell("openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out " +
              Quote(keyFile) + " 2>/dev/null");
    keys_[name] = keyFile;
    const std::string extFile = stem + ".ext";
    {
        // The inner block closes the stream, so the extension file is fully written before openssl
        // reads it.
        std::ofstream out(extFile);
        out << "[x]\n" << ext << "\n";
    }
    Shell("openssl req -new -key " + Quote(keyFile) + " -subj " + Quote(subject) + " -out " +
          Quote(stem + ".csr") + " 2>/dev/null");
    std::string sign = issuer.empty()
                           ? " -signkey " + Quote(keyFile)
                           : " -CA " + Quote(Pem(issuer)) + " -CAkey " + Quote(keys_.at(issuer));
    Shell("openssl x509 -req -in " + Quote(stem + ".csr") + sign + " -set_serial " +
          std::to_string(++serial_) + " -days " + days + " -extfile " + Quote(extFile) +
          " -extensions x -sha256 -out " + Quote(Pem(name)) + " 2>/dev/null");
    Shell("openssl x509 -in " + Quote(Pem(name)) + " -outform DER -out " + Quote(stem + ".der"));
    const Bytes b = ReadFile(stem + ".der");
    ders_[name] = HxUtil::CMemBlob(b.data(), static_cast<uint32_t>(b.size()));
    return ders_[name];
}

HxUtil::CTime At(const std::string& text) {
    return HxPKI::TimeFromGeneralizedText(Blob(text));
}

HxPKI::CertChainImpl& AddChainOf(HxPKI::CertGraphImpl& graph,
                                 const std::vector<HxUtil::CMemBlob>& certs,
                                 const std::vector<uint32_t>& trust) {
    HxUtil::CIterator<HxPKI::ICertChain> it = graph.AddChain();
    auto& chain = dynamic_cast<HxPKI::CertChainImpl&>(*it);
    for (size_t i = 0; i < certs.size(); ++i) {
        HxUtil::CIterator<HxPKI::IChainLink> link = chain.AppendLink("PKC", certs[i]);
        // trust may be shorter than certs; links past its end stay without flags.
        if (i < trust.size() && trust[i]) HxPKI::SPIUtils::SetTrustFlags(*link, trust[i]);
    }
    return chain;
}

void Fill(HxPKI::CertGraphImpl& graph, const std::vector<ChainShape>& shapes) {
    // AddChain puts a new chain at the front, so the shapes are added last to first and shapes[0]
    // ends up as the graph's first chain.
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
        HxPKI::CertChainImpl& c =
            AddChainOf(graph, {Blob("r"), Blob("l")}, {it->trusted ? 1u : 0u});
        if (it->trouble) HxPKI::SPIUtils::SetTroubleFlags(c, it->trouble);
        if (it->status >= 0) HxPKI::SPIUtils::SetChainRevStatus(c, it->status);
    }
}

int Index(HxPKI::ICertGraph& graph, const HxUtil::CIterator<HxPKI::ICertChain>& it) {
    int i = 0;
    for (auto c = graph.ChainsBegin(); !(c == graph.ChainsEnd()); ++c, ++i)
        if (c == it) return i;
    return -1;
}

} // namespace pkitest

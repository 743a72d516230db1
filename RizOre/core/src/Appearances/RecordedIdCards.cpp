/*
 * Finds the ID card file for a certificate by keeping the certificate and its chain as a growing
 * list of encoded blobs, each addressed by its position. The lookup asks for a cabinet by name,
 * and CardPath matches that name against the ones derived from each position. Chain appends the
 * further certificates of the built chain, so CardPath can only match those after Chain has run.
 */
#include "RizOre/Appearances/RecordedIdCards.h"

#include "RizOre/Directory/NzbDirectory.h"
#include "RizOre/State/CRizOreGlobal.h"

#include "CHxCab.h"

#include <HxCrypt/Algorithms/DERValue.h>
#include <HxPKI/CertSources.h>

#include <string>

RecordedIdCardSource::RecordedIdCardSource(const HxCrypt::CCert& cert) : certs_{cert.getEncoded()} {}

// The position fills both key fields, so position 2 gives the pair "2", "2"; such keys have
// meaning only within one source object.
IdCardCert RecordedIdCardSource::KeysAt(size_t at) {
    return IdCardCert{std::to_string(at), std::to_string(at)};
}

std::string RecordedIdCardSource::CardPath(const std::string& cabinet) {
    for (size_t at = 0; at < certs_.size(); ++at) {
        const bool own = cabinet == IdCardCertCabinet(KeysAt(at));
        if (!own && cabinet != IdCardIssuerCabinet(KeysAt(at))) continue;
        const CHxCab info = CHxCab::Adopt(
            own ? GetExtendedCertInfo(certs_[at])
                : GetCertIssuerInfo(HxCrypt::EncodeToBlob(HxCrypt::CCert(certs_[at]).getIssuer())));
        // The first match decides: a matching certificate without an IdCard entry ends the search
        // with an empty path.
        if (info.IsEmpty() || !info.HasKey("IdCard")) return {};
        CHxPathName path;
        info.GetPathName("IdCard", path, 0);
        return path.PlatformPath();
    }
    return {};
}

std::vector<IdCardCert> RecordedIdCardSource::Chain(const IdCardCert& cert) {
    std::vector<IdCardCert> chain{cert};
    try {
        CHxCab built;
        built.EnsureCab();
        HxPKI::NullCertSource none;
        if (!NzbBuildCertChainFrom(HxCrypt::CCert(certs_.front()), none, built.Cab(), true))
            return chain;
        // Entry "1" is the first one read, since the starting certificate already sits at position
        // 0; the first missing number ends the chain.
        for (int32_t i = 1; built.HasKey(std::to_string(i).c_str()); ++i) {
            certs_.push_back(built.GetBinary(std::to_string(i).c_str()));
            chain.push_back(KeysAt(certs_.size() - 1));
        }
    } catch (const HxUtil::CErr&) {
        // No chain: the lookup goes on with the templates folder.
    }
    return chain;
}

CHxPathName RecordedIdCardFile(const HxCrypt::CCert& cert) {
    RecordedIdCardSource source(cert);
    CHxPathName path;
    FindIdCardFile(source, path, RecordedIdCardSource::KeysAt(0), false);
    return path;
}

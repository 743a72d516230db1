// The ID card lookup over the signature layer's records: the template recorded under "IdCard"
// in a certificate's extended information, else in its issuer's information; the
// certificates above the ID's are those of the chain the signature layer builds over its
// trusted identities.
#pragma once
#include "RizOre/Appearances/IdCards.h"

#include <HxCrypt/Certificates/Cert.h>

#include <vector>

class RecordedIdCardSource : public IIdCardSource {
public:
    explicit RecordedIdCardSource(const HxCrypt::CCert& cert);
    // A certificate's keys are its position: "0" the ID's, then the chain's.
    static IdCardCert KeysAt(size_t at);

    std::string CardPath(const std::string& cabinet) override;
    // The chain of the ID's certificate over no extra certificates (the signature layer's
    // own only), the certificate first; the certificate alone when none is built.
    std::vector<IdCardCert> Chain(const IdCardCert& cert) override;

private:
    std::vector<HxUtil::CMemBlob> certs_;
};

// The card file of the certificate as the lookup finds it (FindIdCardFile over the records);
// empty when there is none.
CHxPathName RecordedIdCardFile(const HxCrypt::CCert& cert);

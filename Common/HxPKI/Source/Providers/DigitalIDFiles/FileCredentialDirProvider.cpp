#include <HxPKI/Providers/FileCredentialDirProvider.h>

#include "CertSourceDecl.h"

#include <HxPKI/Providers/FileCredentialProvider.h>

#include <string>

namespace HxCrypt {

namespace {

// The certificates without a key of every known file, self-issued ones and the others apart.
struct Split {
    HxUtil::CCab selfIssued, others;
};

Split SplitCertificates(HxUtil::MultiSession& store) {
    Split split;
    FCPSession* session = FileCredentialProvider::FindSession(store);
    if (!session) return split;
    for (FCPFile* file : *session) {
        for (const CCert& cert : file->Certificates()) {
            HxUtil::CCab& cab =
                cert.getSubject() == cert.getIssuer() ? split.selfIssued : split.others;
            cab.PutBinary(std::to_string(cab.NumKeys()).c_str(), cert.getEncoded());
        }
    }
    return split;
}

std::vector<CAttrCert> AttributeCerts(HxUtil::MultiSession& store) {
    std::vector<CAttrCert> certs;
    FCPSession* session = FileCredentialProvider::FindSession(store);
    if (!session) return certs;
    struct Sink : HxUtil::CBase, HxUtil::IOutputIterator<const CAttrCert> {
        std::vector<CAttrCert>* out;
        explicit Sink(std::vector<CAttrCert>* o) : out(o) {}
        IOutputIterator* Clone() const override { return new Sink(out); }
        void Put(const CAttrCert& c) override { out->push_back(c); }
    } sink(&certs);
    for (FCPFile* file : *session)
        file->getAttributeCerts(sink);
    return certs;
}

} // namespace

HxUtil::CText FileCredentialDirProvider::GetName() const {
    return HxUtil::CText("File Credential Directory");
}

HxUtil::CText FileCredentialDirProvider::GetDescription() const {
    return HxUtil::CText("File Credential based Directory Provider");
}

void FileCredentialDirProvider::Register() {
    HxPKI::SPIRegistry::RegisterDirProvider(this);
}

void FileCredentialDirProvider::FindCerts(HxUtil::MultiSession& store,
                                          const HxPKI::CertQuery& query, HxPKI::CertSink& out) {
    const Split split = SplitCertificates(store);
    HxPKI::CertSourceFromJqCab(split.selfIssued, 0, kID).FindCerts(store, query, out);
    HxPKI::CertSourceFromJqCab(split.others, 0, kID).FindCerts(store, query, out);
}

bool FileCredentialDirProvider::GetCertInfo(HxUtil::MultiSession& store,
                                            const HxUtil::IConstMem& der, HxPKI::CertInfo& info) {
    const Split split = SplitCertificates(store);
    HxPKI::CertInfo first, second;
    const bool inFirst =
        HxPKI::CertSourceFromJqCab(split.selfIssued, 0, kID).GetCertInfo(store, der, first);
    const bool inSecond =
        HxPKI::CertSourceFromJqCab(split.others, 0, kID).GetCertInfo(store, der, second);
    // Found in both: the second answer is the one kept.
    if (inSecond)
        info.Assign(second);
    else if (inFirst)
        info.Assign(first);
    return inFirst || inSecond;
}

void FileCredentialDirProvider::FindAttrCerts(HxUtil::MultiSession& store,
                                              const HxPKI::CertQuery& query, HxPKI::CertSink& out) {
    const std::vector<CAttrCert> certs = AttributeCerts(store);
    AttrCertSourceFromSequence(certs, kID).FindAttrCerts(store, query, out);
}

bool FileCredentialDirProvider::GetAttrCertInfo(HxUtil::MultiSession& store,
                                                const HxUtil::IConstMem& der,
                                                HxPKI::CertInfo& info) {
    const std::vector<CAttrCert> certs = AttributeCerts(store);
    return AttrCertSourceFromSequence(certs, kID).GetAttrCertInfo(store, der, info);
}

void AttrCertSourceFromSequence::FindAttrCerts(HxUtil::MultiSession&, const HxPKI::CertQuery& query,
                                               HxPKI::CertSink& out) {
    const HxPKI::AttrCertQueryMatcher matcher(query);
    for (const CAttrCert& cert : *certs_)
        if (matcher.Matches(cert)) out.Put({cert.getEncoded(), HxPKI::CertInfo(0, id_)});
}

bool AttrCertSourceFromSequence::GetAttrCertInfo(HxUtil::MultiSession&,
                                                 const HxUtil::IConstMem& der,
                                                 HxPKI::CertInfo& info) {
    for (const CAttrCert& cert : *certs_) {
        if (!encodingEquals(cert, der)) continue;
        info.Assign(HxPKI::CertInfo(0, id_));
        return true;
    }
    return false;
}

} // namespace HxCrypt

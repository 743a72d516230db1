// Contact export data and validated graphs of single certificates.
#include <QvkHandler/ContactExport.h>

#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/CertGraphUtils.h>
#include <HxPKI/CertSources.h>
#include <HxPKI/Services.h>
#include <HxUtil/Time.h>

#include <memory>

namespace QvkHandler {

HxPKI::ICertGraph* BuildValidatedGraph(HxPKI::Context& context, HxPKI::IPrefContext& prefs,
                                       const HxCrypt::CCert& cert, HxPKI::ICertSource* extra) {
    HxPKI::CertSourceFromDirectories directories(context.DirProvidersBegin(),
                                                 context.DirProvidersEnd());
    std::unique_ptr<HxPKI::CertSourceComposition> joined =
        extra ? std::make_unique<HxPKI::CertSourceComposition>(directories, *extra)
              : std::make_unique<HxPKI::CertSourceComposition>(directories);
    std::unique_ptr<HxPKI::ICertGraph> graph(
        HxPKI::Services::BuildCertGraph(context, cert, *joined));
    HxPKI::Services::ValidateGraph(context, prefs, *graph, *joined, HxUtil::CTime());
    return graph.release();
}

void BuildContactExport(const std::vector<HxCrypt::CCert>& certs, const ContactExportInput& input,
                        CHxCab& out) {
    std::vector<HxUtil::CMemBlob> list;
    for (const HxCrypt::CCert& cert : certs) {
        std::unique_ptr<HxPKI::ICertGraph> graph(
            BuildValidatedGraph(*input.context, *input.prefs, cert, input.extra));
        for (auto chain = HxPKI::GetPathValidChains(*graph);
             !(chain == HxPKI::GetPathValidChainsEnd(*graph)); ++chain)
            for (auto link = chain->LinksBegin(); !(link == chain->LinksEnd()); ++link)
                list.push_back(link->GetCertificate());
        // Without any path-valid chain so far, the certificate stands for itself.
        if (list.empty()) list.push_back(cert.getEncoded());
    }
    CHxCab certsCab;
    certsCab.EnsureCab();
    for (size_t i = 0; i < list.size(); ++i)
        certsCab.PutBinary(static_cast<int32_t>(i), list[i]);

    CHxText cn(static_cast<TarvText>(nullptr));
    if (!certs.empty()) {
        const HxUtil::CText name = certs.front().getSubject().getAttributeText(
            HxCrypt::COID(HxCrypt::OIDRow::kCommonName));
        if (name.GetText()) cn = name.GetText();
    }
    out.PutText("EMail", input.email.Text());
    CHxCab contact;
    contact.PutCab("Certs", certsCab.Handover());
    contact.PutText("ContactInfo", input.contactInfo.Text());
    contact.PutText("cn", cn.Text());
    contact.PutText("Contact", cn.Text());
    CHxCab contacts;
    contacts.PutCab("0", contact.Handover());
    out.PutCab("Contacts", contacts.Handover());
    out.PutText("cn", cn.Text());
}

} // namespace QvkHandler

/*
 * Finds the PDF card that shows a certificate's identity. FindIdCardFile tries the certificate's
 * own card, then its issuer's, then the same pair for the other certificates of the chain, and
 * last the default template; the first path that is an existing file wins. The source only
 * supplies paths by cabinet name, and Accept checks them. The remaining functions list the
 * templates, choose how a card is drawn, read the last appearance index and detect form documents.
 */
#include "RizOre/IdCards.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvFileHFT.h>
#include <TarvSigHostHFT.h>

#include <algorithm>
#include <cctype>

namespace {

const char* const kSource = "IdCards";

bool Accept(const std::string& path, CHxPathName& out) {
    // Released first, so out is empty after every failure and never holds the path of an earlier
    // attempt.
    out.Release();
    if (path.empty()) return false;
    CHxPathName p(path.c_str(), false);
    if (p.IsEmpty() || !p.IsFile()) return false;
    out = p;
    return true;
}

int32_t AddPdf(TarvFileSys fs, TarvPath item, const TarvItemProps* props, void* data) {
    auto* list = static_cast<std::vector<CHxPathName>*>(data);
    CHxPathName p;
    p.Set(item, fs);
    std::string ext = p.GetExtension();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (props && props->type == 0 && ext == "pdf") list->push_back(p);
    return 0;
}

} // namespace

std::string IdCardCertCabinet(const IdCardCert& cert) {
    return "RizOre:ExtendedCertInfo:" + cert.key;
}

std::string IdCardIssuerCabinet(const IdCardCert& cert) {
    return "RizOre:CertIssuerInfo:" + cert.issuerKey;
}

bool FindIdCardByCert(IIdCardSource& source, const IdCardCert& cert, CHxPathName& out) {
    return Accept(source.CardPath(IdCardCertCabinet(cert)), out);
}

bool FindIdCardByIssuer(IIdCardSource& source, const IdCardCert& cert, CHxPathName& out) {
    return Accept(source.CardPath(IdCardIssuerCabinet(cert)), out);
}

CHxPathName IdCardTemplatesFolder() {
    CHxPathName resources;
    if (resources.SetToStandardFolder(1, TarvStandardFolder::kSecurityResources, false) != 0 ||
        resources.IsEmpty())
        return CHxPathName();
    CHxPathName folder = resources.GetParent();
    folder.AppendName("IDTemplates");
    // An empty path tells callers that there is no such folder; both test for it before going on.
    return folder.IsFolder() ? folder : CHxPathName();
}

void FindIdCardFile(IIdCardSource& source, CHxPathName& out, const IdCardCert& cert,
                    bool skipCert) {
    out.Release();
    if (!skipCert && (FindIdCardByCert(source, cert, out) || FindIdCardByIssuer(source, cert, out)))
        return;
    // The chain begins with the certificate itself, which was tried or is skipped.
    for (const IdCardCert& c : source.Chain(cert))
        if (c.key != cert.key &&
            (FindIdCardByCert(source, c, out) || FindIdCardByIssuer(source, c, out)))
            return;
    CHxPathName folder = IdCardTemplatesFolder();
    if (folder.IsEmpty()) return;
    folder.AppendName("DefaultID.pdf");
    // If the default file is missing too, out stays empty and the caller gets no card.
    if (folder.IsFile()) out = folder;
}

std::vector<CHxPathName> ListIdCardTemplates() {
    std::vector<CHxPathName> list;
    CHxPathName folder = IdCardTemplatesFolder();
    if (folder.IsEmpty()) return list;
    // The host call macro takes an expression, so the enumeration is wrapped in a lambda that is
    // called at once and returns a dummy 0.
    HX_HOST_CALL(kSource, [&] {
        CHxFolderIterator it;
        it.Enumerate(folder.FileSys(), folder.Path(), &AddPdf, &list, false);
        return 0;
    }());
    return list;
}

IdCardDrawerKind MakeIdCardDrawer(const CHxPathName& path) {
    return !path.IsEmpty() && path.IsFile() ? IdCardDrawerKind::kPage : IdCardDrawerKind::kText;
}

int32_t GetLastAppearanceIndex(ISigLayerPrefs* prefs) {
    int32_t v = -1;
    if (prefs && prefs->GetInt("RizOre:APIndex", &v)) return v;
    // Returns -1 and not v, so nothing a failed GetInt may have written gets out.
    return -1;
}

bool IsFormsDocument(TarvPDDoc doc) {
    if (!gCoreToolHFT.hft) return false;
    int32_t xfa = HX_HOST_CALL(kSource, HostEntry<TarvSigHost::HasXFAFormProc>(
                                            gCoreToolHFT, TarvSigHost::kHasXFAForm)(doc));
    if (!xfa) return false;
    // With an XFA form but no XFA table to ask, the document counts as a forms document.
    if (!gXFAHFT.hft) return true;
    return HX_HOST_CALL(kSource, HostEntry<TarvSigHost::XFAPresentProc>(
                                     gXFAHFT, TarvSigHost::kXFAPresent)()) != 0;
}

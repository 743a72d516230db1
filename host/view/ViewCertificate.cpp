// "Tarvix:ViewCertificate", a sibling plug-in's command: the user chooses a certificate file
// (PEM or DER) in the viewer's open dialog, and the file's certificates, the first shown and
// the others to build chains from, go to the signature layer's private table (entry 1).
#include "View.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "text/HostTexts.h"

#include <TarvFileDialogHFT.h>
#include <TarvRizOreHFT.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

namespace tarv::host::view {

std::vector<std::string> CertificatesIn(std::string_view bytes) {
    std::vector<std::string> out;
    const auto keep = [&](X509* x) {
        unsigned char* p = nullptr;
        const int n = i2d_X509(x, &p);
        if (n > 0) out.emplace_back(reinterpret_cast<char*>(p), static_cast<size_t>(n));
        OPENSSL_free(p);
        X509_free(x);
    };
    // A file beyond what a memory BIO holds is not read past its first 2 GiB.
    const int size = static_cast<int>(std::min<size_t>(bytes.size(), INT_MAX));
    BIO* bio = BIO_new_mem_buf(bytes.data(), size);
    while (X509* x = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        keep(x);
    BIO_free(bio);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (out.empty())
        if (X509* x = d2i_X509(nullptr, &p, size)) keep(x);
    return out;
}

namespace {

std::vector<std::string> CertificatesOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return CertificatesIn(s.str());
}

} // namespace

void ViewCertificateCommand() {
    Host& h = Host::Get();
    TarvHFT viewer = h.Lookup(h.Atom("TarvView"), 0x90000, "Core");
    TarvHFT table = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    if (!viewer || !table) return;
    TarvFileDialogParams params{};
    params.size = sizeof params;
    params.title = text::NewText(u"View Certificate");
    TarvFileSys fs = nullptr;
    TarvPath* paths = nullptr;
    uint16_t count = 0;
    const int32_t chosen = TarvEntry<TarvViewFileDialog::OpenProc>(
        viewer, TarvViewFileDialog::kOpen)(&params, &fs, &paths, &count, nullptr);
    text::DestroyText(params.title);
    std::string path;
    for (uint16_t i = 0; i < count; ++i)
        if (paths[i]) {
            if (path.empty()) path = fs::PathRec(paths[i]).path;
            fs::ReleasePath(paths[i]);
        }
    if (paths) h.Free(paths);
    if (chosen <= 0 || path.empty()) return;
    const std::vector<std::string> certs = CertificatesOf(path);
    if (certs.empty()) return;
    cab::Cab* cab = cab::NumberedBinaries(certs);
    TarvEntry<TarvPrivRizOre::ViewCertificateProc>(table, TarvPrivRizOre::kViewCertificate1)(
        cab::Handle(cab), 0);
    cab::DestroyCab(cab, true);
}

} // namespace tarv::host::view

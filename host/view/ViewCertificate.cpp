// "Tarvix:ViewCertificate", a sibling plug-in's command: the user chooses a certificate file
// (PEM or DER) in the viewer's open dialog, and the file's certificates, the first shown and
// the others to build chains from, go to the signature layer's private table (entry 1).
// "Tarvix:ShowCertificate", another plug-in's command, shows the file's first certificate
// through the crypto table for other plug-ins ("TessaryCrypto" entries 17, 20 and 18).
// "Tarvix:ImportSettings", a sibling plug-in's command, hands the front document to the
// signature layer's settings import (entry 5), which may ask, as tarvix prefs import does.
#include "View.h"
#include "ViewerDocs.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "text/HostTexts.h"

#include <TarvFileDialogHFT.h>
#include <TarvRizOreHFT.h>
#include <TarvTessaryCrypto.h>

#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <cstdio>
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

namespace {

// The certificates of the file the user chooses in the viewer's open dialog; none when the
// dialog was cancelled or the file holds none.
std::vector<std::string> ChosenCertificates(TarvHFT viewer) {
    Host& h = Host::Get();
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
    if (chosen <= 0 || path.empty()) return {};
    return CertificatesOf(path);
}

} // namespace

void ViewCertificateCommand() {
    Host& h = Host::Get();
    TarvHFT viewer = h.Lookup(h.Atom("TarvView"), 0x90000, "Core");
    TarvHFT table = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    if (!viewer || !table) return;
    const std::vector<std::string> certs = ChosenCertificates(viewer);
    if (certs.empty()) return;
    cab::Cab* cab = cab::NumberedBinaries(certs);
    TarvEntry<TarvPrivRizOre::ViewCertificateProc>(table, TarvPrivRizOre::kViewCertificate1)(
        cab::Handle(cab), 0);
    cab::DestroyCab(cab, true);
}

void ShowCertificateCommand() {
    Host& h = Host::Get();
    TarvHFT viewer = h.Lookup(h.Atom("TarvView"), 0x90000, "Core");
    TarvHFT crypto = h.Lookup(h.Atom("TessaryCrypto"), 1, "Core");
    if (!viewer) return;
    if (!crypto) {
        std::fprintf(stderr, "tarvix: the plug-in publishes no \"TessaryCrypto\"\n");
        return;
    }
    const std::vector<std::string> certs = ChosenCertificates(viewer);
    if (certs.empty()) return;
    namespace T = TarvTessaryCrypto;
    const std::string& der = certs.front();
    void* object = TarvEntry<T::NewCertificateProc>(crypto, T::kNewCertificate)(
        reinterpret_cast<T::Bytes>(der.data()), static_cast<uint32_t>(der.size()));
    const bool shown =
        object && TarvEntry<T::ShowCertificateProc>(crypto, T::kShowCertificate)(nullptr, object);
    if (object) TarvEntry<T::ReleaseObjectProc>(crypto, T::kReleaseObject)(object);
    if (!shown) std::fprintf(stderr, "tarvix: \"TessaryCrypto\" showed no certificate\n");
}

void ImportSettingsCommand() {
    Host& h = Host::Get();
    TarvHFT viewer = h.Lookup(h.Atom("TarvView"), 0x90000, "Core");
    TarvHFT table = h.Lookup(h.Atom("PrivRizOreHFT"), 0x10000, "Core");
    TarvWyDoc front = FrontDocument();
    if (!viewer || !table || !front) {
        std::fprintf(stderr, "tarvix: no document or no settings import to hand it to\n");
        return;
    }
    TarvPDDoc doc = TarvEntry<TarvViewDoc::PDDocProc>(viewer, TarvViewDoc::kPDDoc)(front);
    const int32_t answer = TarvEntry<TarvPrivRizOre::ImportSettingsProc>(
        table, TarvPrivRizOre::kImportSettings)(doc, 1, 0);
    std::printf("%s\n", answer == 2 ? "imported" : answer == 1 ? "declined" : "nothing imported");
    std::fflush(stdout);
}

} // namespace tarv::host::view

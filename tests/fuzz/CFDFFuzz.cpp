// Fuzz target of the plug-in's FDF reader: the input opened as an FDF file (the object layer
// repairs what it can), its version checked, and every getter of CFDF called, the import
// entries' names and certificates included.  Any failure other than the plug-in's and the
// wrappers' own errors is a finding.
#include "CFDF.h"
#include "CHxCab.h"
#include "CHxPathName.h"
#include "TestHost.h"

#include "HxUtil/Exception.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

// One getter; the plug-in's errors are answers.
void Try(const std::function<void()>& body) {
    try {
        body();
    } catch (const HxUtil::ChainedException&) {
    }
}

std::string gInput;

void RemoveInput() {
    if (!gInput.empty()) unlink(gInput.c_str());
}

// The file every input is written to, made once and removed when the process ends.
const std::string& InputPath() {
    static const std::string path = [] {
        std::string tmpl = (getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
        tmpl += "/cfdf-fuzz-XXXXXX";
        int fd = mkstemp(tmpl.data());
        if (fd < 0) std::abort();
        close(fd);
        gInput = tmpl;
        std::atexit(&RemoveInput);
        return tmpl;
    }();
    return path;
}

void Read(const CFDF& fdf) {
    Try([&] { fdf.FindQvkDict(); });
    Try([&] { fdf.CheckVersion(); });
    Try([&] { fdf.GetDisposalMode(1); });
    Try([&] { fdf.HasDirectoryData(); });
    Try([&] { fdf.HasSignature(); });
    Try([&] { fdf.ReadPacketID(); });
    Try([&] { fdf.GetString("Name"); });
    Try([&] { fdf.GetSenderEMail(); });
    Try([&] { fdf.GetReplyEMail(); });
    Try([&] { fdf.GetSenderName(); });
    Try([&] { fdf.GetRequestSubtype(); });
    Try([&] { fdf.GetRequestReturnMethod(); });
    Try([&] { fdf.GetRequestEMail(); });
    Try([&] { fdf.GetRequestURL(); });
    for (const char* kind : {"DirSettings", "TimeStamp", "Kvt", "Tqrv"}) {
        Try([&] { fdf.CountOf(kind); });
        Try([&] { fdf.SettingsOf(kind); });
    }
    int32_t imports = 0;
    Try([&] { imports = fdf.CountImports(); });
    Try([&] {
        CHxCab all = fdf.GetImports();
        for (int32_t i = 0; i < imports && i < 4; ++i) {
            CHxCab contact = all.GetCab(i);
            Try([&] { CFDF::CheckImportCertificates(contact); });
        }
    });
    for (int32_t i = 0; i < imports && i < 4; ++i) {
        Try([&] { fdf.GetImportEntry(i); });
        Try([&] { fdf.GetImportEMail(i); });
        Try([&] { fdf.GetImportName(i); });
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool booted = (tarv::testing::BootHost(), true);
    (void)booted;
    FILE* f = std::fopen(InputPath().c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    Try([&] {
        CFDF fdf;
        fdf.OpenFDF(CHxPathName(InputPath().c_str(), false));
        Read(fdf);
    });
    return 0;
}

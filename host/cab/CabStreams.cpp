// Cabinets on streams: a cabinet tree written through the caller's procedure and read back
// from a host read stream, in the preference store's form (one nameless cabinet).
#include "Cabinets.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "prefs/PrefsFormat.h"

#include <TarvCabHFT.h>

namespace tarv::host::cab {
namespace {

constexpr const char* kStreamSection = "cabinet";
constexpr size_t kPiece = 4096;

void WriteToProc(TarvCab handle, TarvCabWriteProc proc, void* client) {
    if (!proc) Host::Get().Raise(kTarvCabErrParameter);
    Cab& c = Resolve(handle);
    const std::string bytes = prefs::WriteSection(kStreamSection, {{"", &c}});
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
        const size_t n = std::min(kPiece, bytes.size() - at);
        if (proc(bytes.data() + at, static_cast<int32_t>(n), client) != 0)
            Host::Get().Raise(kTarvCabErrWrite);
    }
}

TarvCab ReadStream(TarvStreamRec* stream) {
    if (!stream) Host::Get().Raise(kTarvCabErrParameter);
    TarvStreamRec& s = fs::StreamRec(stream);
    std::string bytes;
    char buffer[kPiece];
    for (size_t n; (n = s.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    prefs::NamedCabs cabs;
    if (!prefs::ReadSection(bytes, kStreamSection, cabs, nullptr)) Host::Get().Raise(kTarvCabErrFormat);
    Cab* kept = nullptr;
    for (auto& [name, c] : cabs) {
        if (!kept && name.empty())
            kept = c;
        else
            DestroyCab(c, true);
    }
    if (!kept) Host::Get().Raise(kTarvCabErrFormat);
    return Handle(kept);
}

void Install(Host& h) {
    h.Define<&WriteToProc>("HxExtra", TarvCabEntry::kWriteToProc);
    h.Define<&ReadStream>("HxExtra", TarvCabEntry::kReadStream);
}

const HostModule module("HxExtra cabinet streams", &Install);

} // namespace
} // namespace tarv::host::cab

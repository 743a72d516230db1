#include "PolicyFile.h"

#include "CaughtFailure.h"
#include "HandlerIds.h"
#include "PolicyCabs.h"

#include "HostAccess.h"
#include "HostFrame.h"

#include <osutil/AtomicFile.h>
#include <osutil/StoredFile.h>

#include <TarvCabHFT.h>
#include <TarvFileHFT.h>
#include <TarvUiAlert.h>

#include <cerrno>
#include <ctime>

namespace secpolicy {
namespace {

constexpr const char* kModule = "SPHandlerCommon";
constexpr size_t kMaxPolicyFile = 64u << 20;

int32_t WritePiece(const void* bytes, int32_t count, void* client) {
    auto* file = static_cast<osutil::AtomicFile*>(client);
    return file->Write(std::string_view(static_cast<const char*>(bytes), count)) == 0 ? 0 : 1;
}

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

} // namespace

std::string PlatformPath(const CHxPathName& path) {
    if (path.IsEmpty()) return "";
    return HX_HOST_CALL(kModule, [&] {
        std::string out;
        TarvPathForm form = HostEntry<TarvFiles::PathFormProc>(
            gTarvSupportHFT, TarvFiles::kPathForm)(path.FileSys(), HostAtom("POSIXPath"),
                                                   path.Path());
        if (form) {
            if (const char* text = HostEntry<TarvFiles::PathFormTextProc>(
                    gTarvSupportHFT, TarvFiles::kPathFormText)(form))
                out = text;
            HostEntry<TarvFiles::PathFormReleaseProc>(gTarvSupportHFT,
                                                      TarvFiles::kPathFormRelease)(form);
        }
        return out;
    }());
}

bool ReadPolicyFile(const std::string& path, CHxCab& out, bool& exists) {
    osutil::SecretBytes bytes;
    const int err = osutil::ReadStoredFile(path, kMaxPolicyFile, bytes);
    exists = err != ENOENT && err != ENOTDIR;
    if (err) return !exists;
    const std::string data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    TarvCab read = HX_HOST_CALL(kModule, [&]() -> TarvCab {
        TarvStream s = HostEntry<TarvFiles::OpenMemStreamProc>(
            gTarvSupportHFT, TarvFiles::kOpenMemStream)(data.data(),
                                                         static_cast<int32_t>(data.size()));
        struct Closer {
            TarvStream s;
            ~Closer() {
                HostEntry<TarvFiles::StreamCloseProc>(gTarvSupportHFT, TarvFiles::kStreamClose)(s);
            }
        } closer{s};
        return HostEntry<TarvCabEntry::ReadStreamProc>(gHxExtraHFT, TarvCabEntry::kReadStream)(s);
    }());
    out = CHxCab::Adopt(read);
    return true;
}

bool WritePolicyFile(const std::string& path, const CHxCab& cab) {
    osutil::AtomicFile file(path, 0600);
    if (file.Open() != 0) return false;
    try {
        HX_HOST_CALL(kModule, (HostEntry<TarvCabEntry::WriteToProcProc>(
                                   gHxExtraHFT, TarvCabEntry::kWriteToProc)(cab.Cab(), &WritePiece,
                                                                            &file),
                               0));
    } catch (...) {
        return false;
    }
    return file.Commit() == 0;
}

std::string SetFileAside(const std::string& path) {
    const std::string kept = path + ".unreadable-" + UtcStamp();
    return std::rename(path.c_str(), kept.c_str()) == 0 ? kept : std::string();
}

namespace {

// Shows string id with token replaced by value, as a warning with one button.
void Tell(uint16_t id, const char* token, const std::string& value) {
    try {
        CHxText message(id);
        CHxText with(value.c_str(), TextEncoding::Platform);
        message.ReplaceToken(token, with);
        TarvAlertRecord alert{};
        alert.size = sizeof alert;
        alert.icon = 2;
        alert.message = message.Text();
        alert.buttons[0] = TarvAlertButton{1, 0, nullptr};
        HX_HOST_CALL(kModule, HostEntry<TarvUiAlert::ShowAlertProc>(
                                  gTarvViewHFT, TarvUiAlert::kShowAlert)(&alert));
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "showing an alert");
    }
}

} // namespace

void TellSetAside(const std::string& kept) {
    Tell(kIdsFileSetAside, "%sFILE%", kept);
}

void TellNotChanged(const std::string& why) {
    Tell(kIdsFileNotChanged, "%sWHY%", why);
}

void StripPasswords(CHxCab& policy) {
    CHxCab data = CHxCab::Borrow(SubCab(policy, "SP_HandlerData"));
    if (data.IsEmpty()) return;
    data.RemoveKey("UserPW");
    data.RemoveKey("OwnerPW");
}

} // namespace secpolicy

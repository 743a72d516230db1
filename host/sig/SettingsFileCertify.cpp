// "TelvorPrivHFT" 43: an exported security-settings file is saved where the user chooses
// (the viewer's save dialog of its file type) and certified by the default handler, allowing
// form filling and signing.  A new document has no bytes to add the signature to, so it is
// written whole first; the signature then goes on as an incremental update.
#include "FormFields.h"
#include "Sig.h"
#include "TelvorSigning.h"

#include "core/Host.h"
#include "fs/FileSystem.h"
#include "pdf/QelHandles.h"
#include "ui/ScriptedUser.h"

#include <TarvPDModelHFT.h>
#include <TarvRizOreHFT.h>

#include <cstring>
#include <unistd.h>

namespace tarv::host::sig {
namespace {

constexpr const char* kDefaultHandler = "Orvane.Qvkline";

TarvTelvorHandlerRec* DefaultHandler() {
    for (TarvTelvorHandlerRec* r : Handlers()) {
        const char* name = Host::Get().AtomName(r->nameAtom);
        if (name && std::strcmp(name, kDefaultHandler) == 0) return r;
    }
    return nullptr;
}

int32_t CertifyAndSave(TarvPDDoc doc) {
    tarv::pdf::Document& pdf = *pdf::DocRec(pdf::PDRec(doc).qel).doc;
    TarvTelvorHandlerRec* rec = DefaultHandler();
    if (!rec) return 0;
    const std::string path = ui::detail::AskSavePath(
        "Export Security Settings", "SecuritySettings.pdf", "Security settings file",
        TarvTelvorSettingsFile::kFileType);
    if (path.empty()) return 0;
    const std::string name = FreeSignatureFieldName(pdf);
    const double none[4] = {0, 0, 0, 0};
    if (!AddSignatureField(pdf, name, 0, none)) return 0;
    auto save = TarvEntry<TarvPDSave::SaveProc>(Host::Get().Find("PDModel")->Hft(),
                                                 TarvPDSave::kSave);
    TarvPath target = fs::NewPath(fs::DiskFileSys(), path);
    save(doc, kTarvPDSaveFull, target, fs::DiskFileSys(), nullptr, nullptr);
    fs::ReleasePath(target);
    FieldSignRequest request;
    request.field = name;
    request.interactive = true;
    request.certify = true;
    request.permission = TarvTelvorSettingsFile::kCertifyPermission;
    const FieldSignOutcome out = SignFieldWith(*rec, doc, path, request);
    if (out.replaced) return 1;
    ::unlink(path.c_str()); // an uncertified settings file is no settings file
    return 0;
}

void Install(Host& h) {
    h.Define<&CertifyAndSave>("TelvorPrivHFT", TarvTelvorSettingsFile::kCertifyAndSave);
}
const HostModule module("TelvorPrivHFT settings file certification", &Install);

} // namespace
} // namespace tarv::host::sig

// "TelvorPrivHFT" 43: an exported security-settings file is saved where the user chooses
// (the viewer's save dialog of its file type) and certified by the default handler, allowing
// form filling and signing.  A new document has no bytes to add the signature to, so it is
// written whole first; the signature then goes on as an incremental update.  47 and 48: the
// certification of an imported one, its status (by the verdict the stand-in keeps for the
// document) and its properties through the default handler.
#include "sig/forms/FormFields.h"
#include "HostServices.h"
#include "Sig.h"
#include "TelvorSigning.h"

#include "core/Host.h"
#include "fs/FileSystem.h"
#include "pdf/entries/QelHandles.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"
#include "ui/script/ScriptedUser.h"

#include <TarvPDModelHFT.h>
#include <TarvRizOreHFT.h>

#include <cstdio>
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
    auto save = TarvEntry<TarvPDSave::SaveProc>(Host::Get().Find("CoreTool")->Hft(),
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

// The certification field of the document; false without one.
bool CertificationOf(TarvPDDoc doc, TarvQelObj& field) {
    field = TarvEntry<TarvTelvor::CertificationFieldProc>(Host::Get().Find("TelvorHFT")->Hft(),
                                                          TarvTelvor::kCertificationField)(doc);
    return pdf::Decode(field).obj.kind != tarv::pdf::Kind::Null;
}

TarvBool32 CertificationStatus(TarvPDDoc doc, char* icon, int32_t capacity, TarvText text) {
    TarvQelObj field{};
    if (!icon || capacity < 1 || !CertificationOf(doc, field)) return 0;
    const bool valid = CertificationMarkedValid(doc);
    const std::string name = valid ? "A_SecurityValid_Sm_N.png" : "A_SecurityUnknown_Sm_N.png";
    std::snprintf(icon, static_cast<size_t>(capacity), "%s", name.c_str());
    if (text)
        text::SetUnits(text, text::FromUTF8(valid ? "Certified by a trusted certifier."
                                                  : "The certifier is not trusted."));
    return 1;
}

void CertificationProperties(TarvPDDoc doc) {
    TarvQelObj field{};
    TarvTelvorHandlerRec* rec = DefaultHandler();
    if (!rec || !rec->runFollowUp || !CertificationOf(doc, field)) return;
    TarvCallbackProc<TarvTelvorRunFollowUpProc>(rec->runFollowUp)(doc, field, field,
                                                                  rec->nameAtom, nullptr, 1);
}

void Install(Host& h) {
    h.Define<&CertifyAndSave>("TelvorPrivHFT", TarvTelvorSettingsFile::kCertifyAndSave);
    h.Define<&CertificationStatus>("TelvorPrivHFT", TarvTelvorSettingsFile::kCertificationStatus);
    h.Define<&CertificationProperties>("TelvorPrivHFT",
                                       TarvTelvorSettingsFile::kCertificationProperties);
}
const HostModule module("TelvorPrivHFT settings file certification", &Install);

} // namespace
} // namespace tarv::host::sig

#include "RizOre/SettingsImport.h"

#include "RizOre/PermissionOverride.h"

#include "CHxFile.h"
#include "CHxText.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include "HxUtil/SecretBytes.h"

#include <TarvRizOreHFT.h>

namespace {

const char* const kSource = "PrivRizOreHFT";
ISettingsImport* gStore = nullptr;

} // namespace

WipedSettingsText::~WipedSettingsText() {
    HxUtil::Cleanse(text.data(), text.size());
}

ISettingsImport* SetSettingsImport(ISettingsImport* store) {
    ISettingsImport* old = gStore;
    gStore = store;
    return old;
}

int32_t OpenSettingsAttachment(TarvPDDoc doc, CHxPathName& path) {
    TarvFileSys fs = nullptr;
    TarvPath base = nullptr;
    int32_t rc =
        HX_HOST_CALL(kSource, HostEntry<TarvAttachedFiles::OpenProc>(
                                  gCoreToolHFT, TarvAttachedFiles::kOpen)(doc, &fs, &base));
    if (rc != 0 || !base) return rc ? rc : -1;
    path.Attach(base, fs);
    path.AppendName("SecuritySettings.xml");
    return 0;
}

bool LoadSettingsFromDocument(TarvPDDoc doc, std::string& xml) {
    xml.clear();
    CHxPathName path;
    if (OpenSettingsAttachment(doc, path) != 0) return false;
    bool read = false;
    try {
        if (path.IsFile()) {
            CHxFile file;
            HxUtil::CMemBlob bytes = file.ReadAll(path, 16 << 20);
            xml.assign(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
            if (bytes.Size()) HxUtil::Cleanse(const_cast<uint8_t*>(bytes.Data()), bytes.Size());
            read = !xml.empty();
        }
    } catch (...) {
        read = false;
    }
    HX_HOST_CALL(kSource, HostEntry<TarvAttachedFiles::CloseProc>(
                              gCoreToolHFT, TarvAttachedFiles::kClose)(doc, path.FileSys()));
    return read;
}

bool ConfirmSettingsImport() {
    for (uint16_t id : {uint16_t(42), uint16_t(43)}) {
        CHxText question(id);
        if (ShowWyAlertQuestion(2, question.Text(), 0) != 3) return false;
    }
    return true;
}

int32_t ApproveSettingsImport(TarvPDDoc doc, uint16_t mayAsk) {
    if (!doc) return 0;
    bool trusted = HX_HOST_CALL(kSource, HostEntry<TarvTelvorCertification::CheckProc>(
                                             gTelvorPrivHFT,
                                             TarvTelvorCertification::kCheck)(doc, nullptr)) != 0;
    if (trusted) return 2;
    if (!mayAsk) return 0;
    return ConfirmSettingsImport() ? 2 : 1;
}

int32_t ApplyImportedSettings(TarvPDDoc doc, const std::string& xml, uint32_t mask,
                              uint16_t mayAsk) {
    if (!gStore || !gStore->Merge(xml, mask)) return 0;
    int32_t approval = ApproveSettingsImport(doc, mayAsk);
    if (approval == 2 && !gStore->Apply()) return 0;
    return approval;
}

extern "C" int32_t PrivRizOreHFT_ImportSettings(TarvPDDoc doc, uint16_t mayAsk,
                                                TarvBool32 oneCategory) {
    try {
        uint32_t mask = oneCategory ? 2 : 255;
        WipedSettingsText xml;
        if (!doc || !LoadSettingsFromDocument(doc, xml.text)) return 0;
        return ApplyImportedSettings(doc, xml.text, mask, mayAsk);
    } catch (...) {
        return 0;
    }
}

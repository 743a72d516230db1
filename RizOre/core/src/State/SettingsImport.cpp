#include "RizOre/Settings/SettingsImport.h"

#include "RizOre/Fields/PermissionOverride.h"

#include "CHxFile.h"
#include "CHxText.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include "HxUtil/SecretBytes.h"

#include <HxUtil/Logger.h>
#include <HxUtil/SizeText.h>

#include <TarvFileHFT.h>
#include <TarvLimits.h>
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
    path.Adopt(base, fs);
    path.AppendName("SecuritySettings.xml");
    return 0;
}

namespace {

// "it is N MiB; the limit of a settings file is M MiB" for a file past the one bound of an
// object read whole.
std::string TooLarge(const CHxPathName& path) {
    using HxUtil::MiBText;
    std::string size = "more than " + MiBText(kTarvMaxObjectSize);
    try {
        CHxFile file;
        file.Open(path, kTarvFileRead);
        CHxFileCloseGuard guard{file};
        size = MiBText(static_cast<uint64_t>(file.GetEOF()));
    } catch (...) {
        // the size stays told as a bound
    }
    return "it is " + size + "; the limit of a settings file is " + MiBText(kTarvMaxObjectSize);
}

} // namespace

bool LoadSettingsFromDocument(TarvPDDoc doc, std::string& xml, std::string* why) {
    xml.clear();
    std::string reason;
    CHxPathName path;
    if (OpenSettingsAttachment(doc, path) != 0) {
        if (why) *why = "the document's attached files cannot be read";
        return false;
    }
    bool read = false;
    try {
        if (path.IsFile()) {
            CHxFile file;
            file.ReadAll(path, kTarvMaxObjectSize, xml);
            read = !xml.empty();
            if (!read) reason = "the file is empty";
        } else {
            reason = "the document carries no attached file of that name";
        }
    } catch (const asfileraise_error& e) {
        read = false;
        reason = e.Code() == kTarvFileErrTooLarge ? TooLarge(path)
                                                  : "its attached file cannot be read";
    } catch (...) {
        read = false;
        reason = "its attached file cannot be read";
    }
    if (!read) { // a read cut short leaves no part of the file behind
        HxUtil::Cleanse(xml.data(), xml.size());
        xml.clear();
    }
    HX_HOST_CALL(kSource, HostEntry<TarvAttachedFiles::CloseProc>(
                              gCoreToolHFT, TarvAttachedFiles::kClose)(doc, path.FileSys()));
    if (why) *why = reason;
    return read;
}

void ReportSettingsFile(const std::string& what) {
    static HxUtil::Logger* log = [] {
        auto* made = new HxUtil::Logger(1024);
        HxUtil::CHolderPtr<HxUtil::ILoggerSink> console(new HxUtil::ConsoleLoggerSink(false));
        made->AddSink(console);
        return made;
    }();
    log->Printf(HxUtil::Logger::kWarning, "the settings file \"SecuritySettings.xml\" %s",
                what.c_str());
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

int32_t ApplyImportedSettings(TarvPDDoc doc, std::string& xml, uint32_t mask, uint16_t mayAsk) {
    const bool merged = gStore && gStore->Merge(xml, mask);
    HxUtil::Cleanse(xml.data(), xml.size());
    std::string().swap(xml);
    if (!merged) return 0;
    int32_t approval = ApproveSettingsImport(doc, mayAsk);
    if (approval == 2 && !gStore->Apply()) return 0;
    return approval;
}

extern "C" int32_t PrivRizOreHFT_ImportSettings(TarvPDDoc doc, uint16_t mayAsk,
                                                TarvBool32 oneCategory) {
    try {
        uint32_t mask = oneCategory ? 2 : 255;
        WipedSettingsText xml;
        std::string why;
        if (!doc) return 0;
        if (!LoadSettingsFromDocument(doc, xml.text, &why)) {
            ReportSettingsFile("cannot be read: " + why);
            return 0;
        }
        return ApplyImportedSettings(doc, xml.text, mask, mayAsk);
    } catch (...) {
        return 0;
    }
}

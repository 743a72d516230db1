#include "RizOre/Settings/SettingsImport.h"

#include "RizOre/PermissionOverride.h"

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

#include <functional>
#include <stdexcept>

namespace {

const char* const kSource = "PrivRizOreHFT";
ISettingsImport* gStore = nullptr;

} // namespace

WipedSettingsText::~WipedSettingsText() {
    HxUtil::Cleanse(text.data(), text.size());
}

bool ISettingsImport::MergeStream(TarvStream stream, size_t length, uint32_t categoryMask) {
    auto read = HostEntry<TarvFiles::StreamReadProc>(gTarvSupportHFT, TarvFiles::kStreamRead);
    WipedSettingsText xml;
    xml.text.reserve(length);
    char chunk[8192];
    for (int32_t n; (n = HX_HOST_CALL(kSource, read(stream, chunk, 1, sizeof chunk))) > 0;)
        xml.text.append(chunk, static_cast<size_t>(n));
    HxUtil::Cleanse(chunk, sizeof chunk);
    return Merge(xml.text, categoryMask);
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

// Opens the document's settings file and hands it, with its size, to use; false when there is
// none or it cannot be read (use raising), with why saying so.  The attached files are closed
// on every path.
bool WithSettingsFile(TarvPDDoc doc, std::string& why,
                      const std::function<void(CHxFile&, uint32_t)>& use) {
    why.clear();
    CHxPathName path;
    if (OpenSettingsAttachment(doc, path) != 0) {
        why = "the document's attached files cannot be read";
        return false;
    }
    try {
        if (!path.IsFile()) {
            why = "the document carries no attached file of that name";
        } else {
            CHxFile file;
            file.Open(path, kTarvFileRead);
            CHxFileCloseGuard guard{file};
            const int32_t size = file.GetEOF();
            if (size <= 0)
                why = "the file is empty";
            else if (static_cast<uint32_t>(size) > kTarvMaxObjectSize)
                why = TooLarge(path);
            else
                use(file, static_cast<uint32_t>(size));
        }
    } catch (...) {
        why = "its attached file cannot be read";
    }
    HX_HOST_CALL(kSource, HostEntry<TarvAttachedFiles::CloseProc>(
                              gCoreToolHFT, TarvAttachedFiles::kClose)(doc, path.FileSys()));
    return why.empty();
}

} // namespace

bool LoadSettingsFromDocument(TarvPDDoc doc, std::string& xml, std::string* why) {
    xml.clear();
    std::string reason;
    const bool read = WithSettingsFile(doc, reason, [&](CHxFile& file, uint32_t size) {
        xml.assign(size, '\0');
        file.Seek(0);
        if (file.Read(xml.data(), static_cast<int32_t>(size)) != static_cast<int32_t>(size))
            throw std::runtime_error("short read");
    });
    if (!read) { // a read cut short leaves no part of the file behind
        HxUtil::Cleanse(xml.data(), xml.size());
        xml.clear();
    }
    if (why) *why = reason;
    return read;
}

void ReportSettingsFile(const std::string& what) {
    // Made for each report: the sink lives in the memory of the host that runs now.
    HxUtil::Logger log(1024);
    HxUtil::CHolderPtr<HxUtil::ILoggerSink> console(new HxUtil::ConsoleLoggerSink(false));
    log.AddSink(console);
    log.Printf(HxUtil::Logger::kWarning, "the settings file \"SecuritySettings.xml\" %s",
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

bool MergeSettingsFromDocument(TarvPDDoc doc, uint32_t mask, bool& merged, std::string& why) {
    merged = false;
    return WithSettingsFile(doc, why, [&](CHxFile& file, uint32_t size) {
        auto close =
            HostEntry<TarvFiles::StreamCloseProc>(gTarvSupportHFT, TarvFiles::kStreamClose);
        file.Seek(0);
        TarvStream stream = file.OpenReadStream(8194);
        try {
            merged = gStore && gStore->MergeStream(stream, size, mask);
        } catch (...) {
            merged = false;
            HX_HOST_CALL(kSource, close(stream));
            throw;
        }
        HX_HOST_CALL(kSource, close(stream));
    });
}

int32_t ApplyImportedSettings(TarvPDDoc doc, uint16_t mayAsk) {
    int32_t approval = ApproveSettingsImport(doc, mayAsk);
    if (approval == 2 && !gStore->Apply()) return 0;
    return approval;
}

extern "C" int32_t PrivRizOreHFT_ImportSettings(TarvPDDoc doc, uint16_t mayAsk,
                                                TarvBool32 oneCategory) {
    try {
        if (!doc) return 0;
        bool merged = false;
        std::string why;
        if (!MergeSettingsFromDocument(doc, oneCategory ? 2 : 255, merged, why)) {
            ReportSettingsFile("cannot be read: " + why);
            return 0;
        }
        return merged ? ApplyImportedSettings(doc, mayAsk) : 0;
    } catch (...) {
        return 0;
    }
}

// security.importSettings(oDocObj, cFilename, bSimplifiedUI): a settings file named relative
// to the document's own folder, handed to the settings importer.
#include "CHxFile.h"
#include "CaughtFailure.h"
#include "KsMembers.h"
#include "KsSecurity.h"

#include <TarvFileHFT.h>
#include <TarvPDModelHFT.h>

#include <sstream>

namespace {

constexpr int32_t kMaxNameLength = 254;

int32_t RecordImport(const CHxPathName& file, bool) {
    KsRecordedSettingsImports().push_back(KsUtf8(CHxText::Adopt(file.GetText(1))));
    return 0;
}

KsSettingsImporter gImporter = &RecordImport;

// A name that leaves the document's folder: absolute, or with a ".." segment.
bool LeavesFolder(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos)
        return true;
    std::string segment;
    std::istringstream in(name);
    while (std::getline(in, segment, '/'))
        if (segment == "..") return true;
    return name.find("\\..") != std::string::npos || name.rfind("..\\", 0) == 0;
}

// The folder of the document's file, as device-independent text ending in "/".
std::string FolderOf(TarvPDDoc doc) {
    TarvFile file = HX_HOST_CALL(
        "KsSettings", HostEntry<TarvPDModel::GetFileProc>(gPDModelHFT, TarvPDModel::kGetFile)(doc));
    if (!file) return {};
    CHxPathName path;
    path.Attach(HX_HOST_CALL("KsSettings", HostEntry<TarvFiles::FilePathProc>(
                                              gTarvSupportHFT, TarvFiles::kFilePath)(file)));
    std::string text = KsUtf8(CHxText::Adopt(path.GetParent().GetText(1)));
    if (!text.empty() && text.back() != '/') text += '/';
    return text;
}

extern "C" TarvKsBool16 SecurityImportSettings(TarvKsObject object, const char* name,
                                               TarvKsObject args, TarvKsVal result) {
    try {
        if (result) KsSet(result, 0);
    } catch (...) {
        LogCaughtFailure("KsSettingsImport", __LINE__, "clearing the result");
    }
    TarvKsBool16 status = 0;
    KsChecks checks{object, name, args};
    try {
        if (checks.Dead(status) || checks.Refused(KsSettingsImportEvents(), 1, status))
            return status;
    } catch (...) {
        return ReportKsCallbackFailure(object, name, args);
    }
    return KsMember(object, name, args, [&]() -> TarvKsBool16 {
        if (!object || !args || !result) return KsSuccess;
        TarvKsObject docObject = nullptr;
        TarvText fileName = nullptr;
        TarvKsBool16 simplified = 0;
        TarvKsArgDesc desc[] = {KsArg("oDocObj", kTarvKsArgObject, 0, &docObject),
                                KsArg("cFilename", kTarvKsArgText, 0, &fileName),
                                KsArg("bSimplifiedUI", kTarvKsArgBool, kTarvKsArgOptional,
                                      &simplified),
                                KsArgEnd()};
        TarvKsBool16 parsed = 0;
        if (checks.BadArgs(desc, parsed)) return parsed;
        CHxText file = CHxText::Adopt(fileName);
        if (!docObject || KsIsDead(docObject))
            return RaiseKsError(object, name, args, kTarvKsScriptDead);
        auto doc = static_cast<TarvPDDoc>(CKs::ObjectRef(docObject).GetPrivate("PDDoc"));
        if (!doc) return KsSuccess;
        if (file.GetUnitCount() > kMaxNameLength)
            throw KsErrorException(kTarvKsScriptGeneral, "cName length too long");
        std::string relative = KsUtf8(file);
        if (LeavesFolder(relative))
            return RaiseKsError(object, name, args, kTarvKsScriptNotAllowed);
        CHxPathName path((FolderOf(doc) + relative).c_str(), true);
        KsSet(result, gImporter(path, simplified != 0));
        return KsSuccess;
    });
}

} // namespace

void SetKsSettingsImporter(KsSettingsImporter importer) {
    gImporter = importer ? importer : &RecordImport;
}

std::vector<std::string>& KsRecordedSettingsImports() {
    static std::vector<std::string> paths;
    return paths;
}

TarvKsMethodProc KsImportSettingsMethod() { return &SecurityImportSettings; }

#include "RizOre/Settings/SettingsDocuments.h"

#include "RizOre/Settings/SettingsImport.h"
#include "RizOre/Settings/XMLSettings.h"

#include "CHxFile.h"
#include "HostAccess.h"
#include "HostFrame.h"

#include <TarvFileHFT.h>
#include <TarvRizOreHFT.h>

namespace {

const char* const kSource = "PrivRizOreHFT";
constexpr int32_t kPageSize = 99 << 16; // 16.16 fixed

// Writes the text as the document's settings attachment; false when it cannot be opened.
bool WriteAttachment(CPDDoc& doc, const std::string& xml) {
    CHxPathName path;
    if (OpenSettingsAttachment(doc.Doc(), path) != 0) return false;
    bool written = false;
    try {
        CHxFile file;
        if (file.Open(path, kTarvFileWrite | kTarvFileCreate)) {
            const int32_t size = static_cast<int32_t>(xml.size());
            written = file.Write(xml.data(), size) == size;
            file.Close();
        }
    } catch (...) {
        written = false;
    }
    HX_HOST_CALL(kSource, HostEntry<TarvAttachedFiles::CloseProc>(
                              gCoreToolHFT, TarvAttachedFiles::kClose)(doc.Doc(), path.FileSys()));
    return written;
}

} // namespace

CPDDoc CreateSettingsDocument(ISecuritySettings& settings) {
    XMLSecuritySettings file(255, "SecuritySettings");
    file.mergeFrom(settings);
    std::string xml;
    WriteXMLDocument(file, xml);
    if (xml.empty()) return CPDDoc();
    CPDDoc doc;
    doc.Create();
    try {
        TarvPDPage page = doc.CreatePage(-1, 0, kPageSize, kPageSize, 0);
        HX_HOST_CALL(kSource, HostEntry<TarvPDModel::ReleasePageProc>(
                                  gPDModelHFT, TarvPDModel::kReleasePage)(page));
        if (!WriteAttachment(doc, xml)) {
            doc.Close();
            return CPDDoc();
        }
    } catch (...) {
        doc.Close();
        throw;
    }
    return doc;
}

CPDDoc OpenSettingsDocument(const CHxPathName& path, bool* uncertified) {
    if (uncertified) *uncertified = false;
    CPDDoc doc;
    doc.Open(path, 0, nullptr);
    int32_t status = 1;
    bool certified = false;
    try {
        certified = HX_HOST_CALL(kSource, HostEntry<TarvTelvorCertification::CheckProc>(
                                              gTelvorPrivHFT, TarvTelvorCertification::kCheck)(
                                              doc.Doc(), &status)) != 0;
    } catch (...) {
        doc.Close();
        throw;
    }
    if (!certified && status == 2) {
        doc.Close();
        if (uncertified) *uncertified = true;
        return CPDDoc();
    }
    return doc;
}

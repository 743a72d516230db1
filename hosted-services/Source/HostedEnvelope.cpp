// The hosted protect service's secure envelope: the choice, the protected copy, and the
// envelope built on the secure-envelope pieces of the security policies.
#include "HostedEnvelope.h"

#include "CaughtFailure.h"
#include "HostedServicesPrefs.h"
#include "MeetingServer.h"
#include "RmxLocale.h"
#include "StartMeeting_miPI.h"
#include "TextBytes.h"

#include "CQelDoc.h"
#include "CQelObj.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "StringTable.h"

#include "SecPolicy/HostedRoute.h"
#include "SecPolicy/SecPolicyApply.h"
#include "SecPolicy/SecureEnvelope.h"

#include <TarvDocWindowHFT.h>
#include <TarvKsHFT.h>
#include <TarvViewDocHFT.h>
#include <TarvViewLanguageHFT.h>

#include <HxUtil/Base.h>

#include <clocale>
#include <cstring>
#include <locale.h>

namespace {

constexpr const char* kModule = "StartMeeting";
constexpr uint32_t kEnvelopeFlags = 0x0A;
constexpr uint32_t kCopyFlags = 2;
constexpr uint32_t kCopySaveFlags = 0x31;
constexpr int32_t kServicesFolder = 29;

template <class F, class... A> auto Call(const HostTable& t, unsigned n, A... a) {
    return HostCall(kModule, static_cast<int32_t>(n), [&] { return HostEntry<F>(t, n)(a...); });
}

std::function<std::time_t()>& Clock() {
    static std::function<std::time_t()> clock;
    return clock;
}

constexpr int32_t kTypeDict = 6, kTypeArray = 7;

std::string Utf8(const CHxText& t) {
    return TextBytes(t, TextEncoding::Utf8);
}
CHxText TextOfUtf8(const std::string& s) {
    CHxText t;
    t.SetBytes(s.data(), static_cast<int32_t>(s.size()), TextEncoding::Utf8);
    return t;
}

std::string InterfaceLanguage() {
    TarvViewLanguage::LanguageRecord record{};
    record.size = sizeof record;
    record.kind = 3;
    try {
        Call<TarvViewLanguage::GetLanguageRecordProc>(gTarvViewHFT, TarvViewLanguage::kGetLanguageRecord, &record);
    } catch (...) {
        return {};
    }
    record.text[sizeof record.text - 1] = 0;
    return record.text;
}

TarvPDDoc OpenCopy(TarvFile file) {
    TarvPDOpenRecord record{};
    record.size = sizeof record;
    record.file = file;
    record.auth = reinterpret_cast<TarvCallback>(&ForwardViewerEntry249);
    try {
        return Call<TarvPDDocInfo::OpenWithRecordProc>(gPDModelHFT, TarvPDDocInfo::kOpenWithRecord,
                                                       static_cast<const TarvPDOpenRecord*>(&record));
    } catch (const asraise_error&) {
        return nullptr;
    }
}

CHxPathName FileOf(TarvPDDoc doc) {
    TarvFile file = Call<TarvPDModel::GetFileProc>(gPDModelHFT, TarvPDModel::kGetFile, doc);
    if (!file) return CHxPathName();
    CHxPathName p;
    p.Attach(Call<TarvFiles::FilePathProc>(gTarvSupportHFT, TarvFiles::kFilePath, file),
            Call<TarvFiles::FileFileSysProc>(gTarvSupportHFT, TarvFiles::kFileFileSys, file));
    return p;
}

void Close(TarvPDDoc doc) {
    if (!doc) return;
    try {
        Call<TarvPDModel::CloseProc>(gPDModelHFT, TarvPDModel::kClose, doc);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "closing the document");
    }
}

// The text of a path in a host form: 1 as the scripting layer takes it, 4 the display name, 5
// the name without its extension.
std::string PathForm(const CHxPathName& path, int form) {
    if (form == 1) {
        char* platform = Call<TarvFiles::PlatformPathProc>(gTarvSupportHFT, TarvFiles::kPlatformPath,
                                                           path.FileSys(), path.Path());
        std::string out = platform ? platform : "";
        if (platform) HxUtil::HostFree(platform);
        return out;
    }
    std::string name = path.GetName();
    if (form == 5) {
        std::string base, ext;
        if (path.SplitName(base, ext)) return base;
    }
    return name;
}

// The entry of the envelope's embedded files to keep: the one named name, else the first.
void KeepOneEmbeddedFile(TarvPDDoc envelope, const std::string& name) {
    CQelDoc q(Call<TarvPDModel::GetQelDocProc>(gPDModelHFT, TarvPDModel::kGetQelDoc, envelope));
    HX_HOST_CALL(kModule, [&] {
        CQelObj root = q.GetRoot();
        CQelObj names = root.DictGet(QelAtom("Names"));
        CQelObj tree = names.GetType() == kTypeDict ? names.DictGet(QelAtom("EmbeddedFiles")) : CQelObj();
        CQelObj list = tree.GetType() == kTypeDict ? tree.DictGet(QelAtom("Names")) : CQelObj();
        if (list.GetType() != kTypeArray || list.ArrayLength() < 2) return 0;
        CQelObj kept = list.ArrayGet(1);
        for (int32_t i = 0; i + 1 < list.ArrayLength(); i += 2) {
            int32_t n = 0;
            const char* key = list.ArrayGet(i).GetStringRef(&n);
            if (key && std::string(key, static_cast<size_t>(n)) == name) {
                kept = list.ArrayGet(i + 1);
                break;
            }
        }
        names.DictRemove(QelAtom("EmbeddedFiles"));
        CQelObj fresh = q.NewDict(1, true);
        CQelObj pairs = q.NewArray(2, false);
        pairs.ArrayInsert(0, q.NewString(name.data(), static_cast<int32_t>(name.size()), false, false));
        pairs.ArrayInsert(1, kept);
        fresh.DictPut(QelAtom("Names"), pairs);
        names.DictPut(QelAtom("EmbeddedFiles"), fresh);
        return 0;
    }());
}

CHxText ReplaceToken(uint16_t id, const char* token, const std::string& value) {
    CHxText t(id);
    t.ReplaceToken(token, TextOfUtf8(value));
    return t;
}

void SetPageMode(TarvPDDoc doc, int32_t mode) {
    Call<TarvPDDocInfo::GetPageModeProc>(gPDModelHFT, TarvPDDocInfo::kGetPageMode, doc);
    Call<TarvPDDocInfo::SetPageModeProc>(gPDModelHFT, TarvPDDocInfo::kSetPageMode, doc, mode);
}

// A PDF text string of the text: PDFDocEncoding when it fits, else UTF-16BE with its mark.
CQelObj TextString(CQelDoc& q, const CHxText& text) {
    int32_t n = 0;
    char* bytes = text.IsEmpty() ? nullptr : text.GetBytes(&n, TextEncoding::PDFText);
    CQelObj s = q.NewString(bytes ? bytes : "", bytes ? n : 0, false, false);
    if (bytes) HxUtil::HostFree(bytes);
    return s;
}

// The link over the last annotation titled "document" on page 1 (the page's box when none).
void AddDocumentLink(TarvPDDoc envelope, const CHxText& target) {
    CQelDoc q(Call<TarvPDModel::GetQelDocProc>(gPDModelHFT, TarvPDModel::kGetQelDoc, envelope));
    TarvPDPage page = Call<TarvPDModel::AcquirePageProc>(gPDModelHFT, TarvPDModel::kAcquirePage, envelope, int32_t{0});
    struct Release {
        TarvPDPage page;
        ~Release() {
            try {
                Call<TarvPDModel::ReleasePageProc>(gPDModelHFT, TarvPDModel::kReleasePage, page);
            } catch (...) {
                LogCaughtFailure(kModule, __LINE__, "releasing the page");
            }
        }
    } release{page};
    HX_HOST_CALL(kModule, [&] {
        CQelObj pageObj(HostEntry<TarvPDModel::PageObjProc>(gPDModelHFT, TarvPDModel::kPageObj)(page));
        CQelObj rect = pageObj.DictGet(QelAtom("MediaBox"));
        CQelObj annots = pageObj.DictGet(QelAtom("Annots"));
        if (annots.GetType() == kTypeArray)
            for (int32_t i = 0; i < annots.ArrayLength(); ++i) {
                CQelObj a = annots.ArrayGet(i);
                if (a.GetType() != kTypeDict) continue;
                int32_t n = 0;
                const char* t = a.DictGet(QelAtom("T")).GetStringRef(&n);
                if (t && std::string(t, static_cast<size_t>(n)) == "document") rect = a.DictGet(QelAtom("Rect"));
            }
        CQelObj link = q.NewDict(8, true);
        link.DictPut(QelAtom("Type"), q.NewName(QelAtom("Annot"), false));
        link.DictPut(QelAtom("Subtype"), q.NewName(QelAtom("Link"), false));
        CQelObj box = q.NewArray(4, false);
        for (int32_t i = 0; i < 4; ++i)
            box.ArrayInsert(i, rect.GetType() == kTypeArray ? q.NewFixed(rect.ArrayGet(i).GetFixed(), false)
                                                               : q.NewInteger(0, false));
        link.DictPut(QelAtom("Rect"), box);
        CQelObj border = q.NewArray(3, false);
        for (int32_t i = 0; i < 3; ++i) border.ArrayInsert(i, q.NewInteger(0, false));
        link.DictPut(QelAtom("Border"), border);
        CQelObj action = q.NewDict(5, false);
        action.DictPut(QelAtom("S"), q.NewName(QelAtom("GoToE"), false));
        action.DictPut(QelAtom("NewWindow"), q.NewBoolean(true, false));
        link.DictPut(QelAtom("F"), q.NewInteger(0x40, false));
        link.DictPut(QelAtom("H"), q.NewName(QelAtom("N"), false));
        CQelObj targetDict = q.NewDict(2, false);
        targetDict.DictPut(QelAtom("R"), q.NewName(QelAtom("C"), false));
        targetDict.DictPut(QelAtom("N"), TextString(q, target));
        action.DictPut(QelAtom("T"), targetDict);
        action.DictPut(QelAtom("D"), q.NewString("", 0, false, false));
        link.DictPut(QelAtom("A"), action);
        link.DictPut(QelAtom("P"), pageObj);
        if (annots.GetType() != kTypeArray) {
            annots = q.NewArray(1, false);
            pageObj.DictPut(QelAtom("Annots"), annots);
        }
        annots.ArrayInsert(annots.ArrayLength(), link);
        return 0;
    }());
}

} // namespace

extern "C" int32_t CollectPDFFile(TarvFileSys fs, TarvPath item, const TarvItemProps* props, void* list) {
    return eEnvelope::CollectTemplateProc(fs, item, props, list);
}

extern "C" TarvBool32 ForwardViewerEntry249(TarvPDDoc doc) {
    return eEnvelope::DefaultAuthProc(doc);
}

bool UseEnvelopeForProtect(const std::string& policyId) {
    try {
        CHxText server = secpolicy::GetRmxServerURL();
        if (server.IsEmpty() || server.Compare(secpolicy::MakeOnlineServiceURL()) != 0) return false;
        SPHandlerProcs* h = SecPolicy_HandlerFor(SecPolicy_GetPolicyStore(), policyId);
        if (!h || !h->handler || h->handler != HostAtom("Orvane.Kvt")) return false;
        if (!GetHostedServicesPrefs().GetBool(kPrefUseEnvelope, true)) return false;
        return IsSupportedRmxLocale();
    } catch (...) {
        return false;
    }
}

TarvPDDoc MakeProtectedCopy(const std::string& policyId, TarvPDDoc doc) {
    CHxPathName source = FileOf(doc);
    if (source.IsEmpty()) return nullptr;
    TarvPath temp = nullptr;
    try {
        temp = Call<TarvFiles::TempPathProc>(gTarvSupportHFT, TarvFiles::kTempPath, source.FileSys(),
                                             static_cast<TarvPath>(nullptr));
    } catch (const HxUtil::CErr&) {
        // The host answers nothing: the default below is used.
    }
    if (!temp) return nullptr;
    CHxPathName folder;
    folder.Attach(temp, source.FileSys());
    // The fresh name becomes a folder of its own.
    eEnvelope::RemoveFile(folder);
    if (!folder.CreateFolder(0)) return nullptr;
    std::string base, ext;
    source.SplitName(base, ext);
    CHxText name = ReplaceToken(static_cast<uint16_t>(StringTableNumber("IDS_HS_ENVELOPE_SECURE_TITLE")),
                                "%BASENAME%", base);
    name.ReplaceToken("%EXT%", TextOfUtf8(ext));
    CHxPathName copy(folder);
    copy.AppendName(Utf8(name).c_str());
    eEnvelope::CopyFile(source, copy);
    TarvFile file = nullptr;
    if (Call<TarvFiles::OpenProc>(gTarvSupportHFT, TarvFiles::kOpen, copy.FileSys(), copy.Path(),
                                  kTarvFileRead, &file) != 0 || !file)
        return nullptr;
    TarvPDDoc protectedCopy = OpenCopy(file);
    Call<TarvFiles::CloseProc>(gTarvSupportHFT, TarvFiles::kClose, file);
    if (!protectedCopy) return nullptr;
    try {
        Call<TarvPDModel::SetFlagsProc>(gPDModelHFT, TarvPDModel::kSetFlags, protectedCopy, kCopyFlags);
        eEnvelope::GiveFreshIdentifiers(protectedCopy);
        SecPolicy_ApplyToDocument(SecPolicy_GetPolicyStore(), policyId.c_str(), protectedCopy, 1, nullptr,
                                  nullptr, nullptr, nullptr);
        Call<TarvPDSave::SaveProc>(gCoreToolHFT, TarvPDSave::kSave, protectedCopy, kCopySaveFlags,
                                   copy.Path(), copy.FileSys(), static_cast<TarvCallback>(nullptr),
                                   static_cast<void*>(nullptr));
    } catch (...) {
        Close(protectedCopy);
        throw;
    }
    return protectedCopy;
}

void EmbedSecuredCopy(TarvPDDoc envelope, const CHxPathName& path) {
    const std::string scriptPath = PathForm(path, 1);
    CHxText title = eEnvelope::GetDocumentTitle(path, nullptr);
    const std::string name = title.IsEmpty() ? PathForm(path, 4) : Utf8(title);
    const char* args[] = {name.c_str(), scriptPath.c_str()};
    // Values, never script text: a title holding script is embedded literally.
    Call<TarvKs::CallDocMethodProc>(gKsHFT, TarvKs::kCallDocMethod, envelope, "importDataObject",
                                    int32_t{2}, static_cast<const char* const*>(args));
    KeepOneEmbeddedFile(envelope, name);
}

std::string EnvelopeDate(const std::string& language, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buffer[256] = {};
    if (language == "en-us") {
        std::strftime(buffer, sizeof buffer, "%b %d, %Y", &local);
        for (int i = 0; i < 3 && buffer[i]; ++i)
            if (buffer[i] >= 'a' && buffer[i] <= 'z') buffer[i] = static_cast<char>(buffer[i] - 'a' + 'A');
        return buffer;
    }
    const char* name = language == "fr-fr"   ? "fr_FR.UTF-8"
                       : language == "de-de" ? "de_DE.UTF-8"
                       : language == "ja-jp" ? "ja_JP.UTF-8"
                                             : nullptr;
    // A locale object of its own: the process's time locale is never changed.
    locale_t loc = name ? newlocale(LC_TIME_MASK, name, static_cast<locale_t>(0)) : static_cast<locale_t>(0);
    if (loc) {
        strftime_l(buffer, sizeof buffer, "%x", &local, loc);
        freelocale(loc);
    } else {
        std::strftime(buffer, sizeof buffer, "%x", &local);
    }
    return buffer;
}

void SetEnvelopeClock(std::function<std::time_t()> clock) {
    Clock() = std::move(clock);
}

void FillEnvelopeForm(TarvPDDoc envelope, const CHxText& sourceTitle, const CHxText& fileName) {
    std::string mail;
    if (const char* saved = SavedCString()) {
        CHxText t(saved, TextEncoding::PDFText);
        mail = Utf8(t);
    }
    if (mail.empty()) {
        CHxText t;
        t.EnsureText();
        try {
            Call<TarvDocWindows::UserMailAddressProc>(gTarvViewUserInterfaceHFT, TarvDocWindows::kUserMailAddress,
                                                      t.Text(), int32_t{0}, int32_t{0});
            mail = Utf8(t);
        } catch (const HxUtil::CErr&) {
            // The host answers nothing: the default below is used.
        }
    }
    if (!mail.empty()) eEnvelope::SetFormFieldValue(envelope, "email", mail);
    const std::time_t now = Clock() ? Clock()() : std::time(nullptr);
    eEnvelope::SetFormFieldValue(envelope, "date", EnvelopeDate(InterfaceLanguage(), now));
    eEnvelope::SetFormFieldValue(envelope, "document", Utf8(fileName));
    AddDocumentLink(envelope, sourceTitle.IsEmpty() ? fileName : sourceTitle);
}

void CreateSecureEnvelope(const std::string& policyId, TarvPDDoc doc) {
    const uint32_t flags = Call<TarvPDModel::GetFlagsProc>(gPDModelHFT, TarvPDModel::kGetFlags, doc);
    if (flags & 3) {
        ShowWyAlertError(StringTableNumber("IDS_HS_PELMURO_UNSAVED_DOC"));
        return;
    }
    std::vector<CHxPathName> templates;
    TarvFileSys fs = nullptr;
    TarvPath folder = nullptr;
    int32_t rc = 1;
    try {
        rc = Call<TarvStandardFolder::FolderProc>(gTarvViewHFT, TarvStandardFolder::kFolder, int32_t{1},
                                                  kServicesFolder, int16_t{0}, &fs, &folder);
    } catch (const HxUtil::CErr&) {
        // The host answers nothing: the default below is used.
    }
    if (rc != 0 || !folder) return;
    CHxPathName held;
    held.Attach(folder, fs);
    eEnvelope::CollectPDFFiles(fs, folder, templates, &CollectPDFFile);
    if (templates.empty()) return;

    CHxPathName envelopeFile;
    TarvPDDoc envelope = eEnvelope::OpenTemplateCopy(templates.front(), kEnvelopeFlags, &envelopeFile);
    if (!envelope) return;
    TarvPDDoc copy = nullptr;
    try {
        copy = MakeProtectedCopy(policyId, doc);
        if (!copy) {
            Close(envelope);
            eEnvelope::RemoveFile(envelopeFile);
            return;
        }
        CHxPathName p = FileOf(copy), s = FileOf(doc);
        EmbedSecuredCopy(envelope, p);
        CHxText sourceTitle = eEnvelope::TitleOfOpenDocument(doc);
        CHxText windowTitle = ReplaceToken(static_cast<uint16_t>(StringTableNumber("IDS_HS_ENVELOPE_TITLE")),
                                           "%TITLE%", PathForm(s, 5));
        SetPageMode(envelope, TarvPageMode::kUseAttachments);
        CHxText shown = TextOfUtf8(PathForm(p, 4));
        FillEnvelopeForm(envelope, sourceTitle, shown);
        Close(std::exchange(copy, nullptr));
        TarvWyDoc window = Call<TarvDocWindows::OpenWindowProc>(gTarvViewHFT, TarvDocWindows::kOpenWindow,
                                                                envelope, windowTitle.Text());
        envelope = nullptr;
        if (window) {
            TarvPDDoc shownDoc = Call<TarvViewDoc::PDDocProc>(gTarvViewHFT, TarvViewDoc::kPDDoc, window);
            SetPageMode(shownDoc, TarvPageMode::kUseNone);
            Call<TarvDocWindows::BringToFrontProc>(gTarvViewUserInterfaceHFT, TarvDocWindows::kBringToFront,
                                                   window, int32_t{0});
        }
        Call<TarvDocWindows::WindowOpenedProc>(gTarvViewHFT, TarvDocWindows::kWindowOpened, window);
    } catch (...) {
        Close(copy);
        if (envelope) {
            Close(envelope);
            eEnvelope::RemoveFile(envelopeFile);
        }
        throw;
    }
}

void InstallHostedEnvelopeRoute() {
    secpolicy::SetHostedEnvelopeRoute(
        {&UseEnvelopeForProtect, [](const std::string& id, TarvPDDoc doc) { CreateSecureEnvelope(id, doc); }});
    secpolicy::SetHelpTopicOpener(&OpenHelpTopic);
}

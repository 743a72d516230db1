// The viewer's file dialogs ("TarvView" 489 to 491), answered by the scripted user, and its FDF
// import ("TarvView" 485) with the FDF callbacks of the forms layer ("Forms" 21), which removes
// the file once its document is closed when a callback let it go.  See sdk/ui/TarvFileDialogHFT.h.
#include "ui/Install.h"
#include "ui/script/ScriptedUser.h"
#include "ui/Ui.h"

#include "fs/FileSystem.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvFileDialogHFT.h>
#include <TarvViewNotifyHFT.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace tarv::host::ui {
namespace {

std::string TextOf(TarvText t) {
    return t ? text::ToUTF8(text::Units(t)) : std::string();
}

std::string PathOf(TarvPath p) {
    return p ? fs::PathRec(p).path : std::string();
}

// A zero-terminated host string held in a fixed field: 8-bit bytes, or UTF-16BE after FE FF.
std::string HostStringOf(const char* bytes, size_t size) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    if (size >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        size_t end = 2;
        // Both bytes of a pair must be zero to end the string, since plain letters have one zero
        // byte in UTF-16BE. For FE FF 00 70 00 64 00 00, end moves from 2 to 6 and the four bytes
        // between are decoded as "pd".
        while (end + 1 < size && (b[end] || b[end + 1]))
            end += 2;
        return text::ToUTF8(text::FromUTF16BE(std::string_view(bytes + 2, end - 2)));
    }
    // A field filled to its last byte needs no terminator, because the search stops at its size.
    return std::string(bytes, strnlen(bytes, size));
}

std::string Quoted(const std::string& s) {
    return "\"" + s + "\"";
}

FileDialogShown Read(int mode, const TarvFileDialogParams* p, const int16_t* filter) {
    // The whole parameter record is required here; shorter ones are refused.
    if (!p || p->size < sizeof(TarvFileDialogParams)) Fail(kTarvUiErrParameter);
    FileDialogShown d;
    d.mode = mode;
    d.title = TextOf(p->title);
    d.second = TextOf(p->second);
    d.folder = PathOf(p->startPath);
    d.fileName = TextOf(p->startName);
    // Bits outside the known flags are dropped and do not reach the record of the dialog.
    d.flags = p->flags & kTarvFileDialogFlags;
    d.filterShown = filter ? *filter : 0;
    // A null list is accepted only with a count of zero, and the same rule holds for the types of
    // each filter below.
    if (p->filterCount && !p->filters) Fail(kTarvUiErrParameter);
    for (uint16_t i = 0; i < p->filterCount; ++i) {
        const TarvFileDialogFilter* f = p->filters[i];
        if (!f || (f->count && !f->types)) Fail(kTarvUiErrParameter);
        // The names refer to the new element inside d.filters, so the assignments below fill it in
        // place.
        auto& [label, extensions] = d.filters.emplace_back();
        label = TextOf(f->label);
        for (uint16_t t = 0; t < f->count; ++t)
            extensions.push_back(HostStringOf(f->types[t].extension, sizeof f->types[t].extension));
    }
    return d;
}

// What the scripted user answers: the chosen paths, normalised; none when it cancels or the
// script does not expect the dialog (a failure of the run).
std::vector<std::string> Answer(FileDialogShown& d) {
    // The mode is the index: 0 opens, 1 saves and 2 chooses a folder. Only mode 0 may return
    // several paths.
    static const char* const kKinds[] = {"open", "save", "folder"};
    const std::string what = std::string(kKinds[d.mode]) + " file dialog " + Quoted(d.title);
    const FileAnswer* a = detail::TakeFileAnswer(d);
    // After either failure chosen stays empty, so callers see the same result as for a cancelled
    // dialog. A save answer with two paths, for example, is reported and yields none.
    if (!a) {
        ReportFailure(what + " that the script does not expect");
    } else if (!a->cancel && d.mode != 0 && a->paths.size() != 1) {
        ReportFailure(what + " takes one path, the script chooses " +
                      std::to_string(a->paths.size()) +
                      (a->line ? " (script line " + std::to_string(a->line) + ")" : ""));
    } else if (!a->cancel) {
        for (const std::string& p : a->paths)
            d.chosen.push_back(fs::Normalise(p));
    }
    LogEvent(what +
             (d.chosen.empty() ? ": cancelled" : ": chose " + std::to_string(d.chosen.size())));
    // The dialog is recorded last, so that the copy includes the chosen paths; cancelled and
    // failed dialogs are recorded too.
    Ui::Get().fileDialogs.push_back(d);
    return d.chosen;
}

int32_t Open(const TarvFileDialogParams* p, TarvFileSys* fs, TarvPath** paths, uint16_t* count,
             int16_t* filter) {
    // The output pointers are checked before Answer runs, so a bad call does not use up a scripted
    // answer.
    if (!fs || !paths || !count) Fail(kTarvUiErrParameter);
    FileDialogShown d = Read(0, p, filter);
    *paths = nullptr;
    *count = 0;
    std::vector<std::string> chosen = Answer(d);
    // On cancel the caller gets 0, a null array and a count of 0, while *fs is left untouched.
    if (chosen.empty()) return 0;
    // The array comes from the host's allocator and holds a new path for each choice. Both pass to
    // the caller; nothing here frees them.
    auto* array =
        static_cast<TarvPath*>(Host::Get().Alloc(uint32_t(chosen.size() * sizeof(TarvPath))));
    if (!array) Fail(kTarvUiErrParameter);
    for (size_t i = 0; i < chosen.size(); ++i)
        array[i] = fs::NewPath(fs::DiskFileSys(), chosen[i]);
    *fs = fs::DiskFileSys();
    *paths = array;
    *count = static_cast<uint16_t>(chosen.size());
    return 1;
}

int32_t OneOf(int mode, const TarvFileDialogParams* p, TarvFileSys* fs, TarvPath* path,
              int16_t* filter) {
    if (!fs || !path) Fail(kTarvUiErrParameter);
    // Save and folder dialogs share this path. Answer lets through exactly one path for these
    // modes, so chosen[0] is the whole choice.
    FileDialogShown d = Read(mode, p, filter);
    *path = nullptr;
    std::vector<std::string> chosen = Answer(d);
    if (chosen.empty()) return 0;
    *fs = fs::DiskFileSys();
    *path = fs::NewPath(fs::DiskFileSys(), chosen[0]);
    return 1;
}

int32_t Save(const TarvFileDialogParams* p, TarvFileSys* fs, TarvPath* path, int16_t* filter) {
    return OneOf(1, p, fs, path, filter);
}
int32_t ChooseFolder(const TarvFileDialogParams* p, TarvFileSys* fs, TarvPath* path) {
    return OneOf(2, p, fs, path, nullptr);
}

} // namespace

// The host's own save question goes through the same Answer as a plug-in's dialog, so it is
// scripted, logged and recorded alike. An empty string means cancelled or not answered properly.
std::string detail::AskSavePath(const std::string& title, const std::string& fileName,
                                const std::string& filterLabel, const std::string& fileType) {
    FileDialogShown d;
    d.mode = 1;
    d.title = title;
    d.fileName = fileName;
    d.filters.push_back({filterLabel, {fileType}});
    std::vector<std::string> chosen = Answer(d);
    return chosen.empty() ? std::string() : chosen[0];
}

std::string detail::AskOpenPath(const std::string& title, const std::string& filterLabel,
                                const std::string& fileType) {
    FileDialogShown d;
    d.mode = 0;
    d.title = title;
    d.filters.push_back({filterLabel, {fileType}});
    std::vector<std::string> chosen = Answer(d);
    // An open answer may hold several paths; only the first is returned, though all of them stay
    // in the record.
    return chosen.empty() ? std::string() : chosen[0];
}

namespace {

void RegisterFDFCallback(int32_t kind, TarvCallback proc, void*, void*) {
    if (!proc) Fail(kTarvUiErrParameter);
    // Other kinds are accepted and ignored. A callback registered twice is kept twice and can be
    // called twice in one import.
    if (kind == kTarvFormsFDFCallbackKind) Ui::Get().fdfCallbacks.push_back(proc);
}

// The table is looked up on each call, so the entry belongs to the current host. F must match the
// signature of entry n, because the cast cannot check it.
template <class F> F QelEntry(unsigned n) {
    return TarvEntry<F>(Host::Get().Find("Qel")->Hft(), n);
}

// The callback let the file go: it is removed now that its document is closed.
void RemoveImported(FDFImportShown& shown) {
    // A file that cannot be removed is only logged; the import keeps its result, and removed is
    // set only on success.
    if (::unlink(shown.path.c_str()) != 0) {
        LogEvent("FDF " + Quoted(shown.path) + " not removed: " + std::strerror(errno));
        return;
    }
    shown.removed = true;
    LogEvent("FDF " + Quoted(shown.path) + " removed");
}

int32_t ImportFDF(TarvFileSys fs, TarvPath path, TarvText title) {
    if (!path) Fail(kTarvUiErrParameter);
    Ui& ui = Ui::Get();
    // The import is listed as unhandled before the document is opened, so it shows up even if a
    // later step raises.
    ui.fdfImports.push_back({PathOf(path), TextOf(title), kTarvFormsFDFUnhandled});
    LogEvent("FDF import of " + Quoted(ui.fdfImports.back().path));
    // The index is kept instead of a reference, because a callback may import another file and the
    // growing list may move its entries.
    const size_t shown = ui.fdfImports.size() - 1;
    TarvQelOpenParams open{sizeof(TarvQelOpenParams), kTarvQelOpenRepair, fs, path, "%FDF-"};
    TarvQelDoc doc = QelEntry<TarvQel::OpenDocProc>(TarvQel::kOpenDoc)(&open);
    TarvFormsFDFRecord record{sizeof(TarvFormsFDFRecord), doc, kTarvFormsFDFUnhandled};
    {
        // The document is closed when this block ends, after the last callback and before
        // RemoveImported may unlink the file.
        struct Closer {
            TarvQelDoc doc;
            ~Closer() { QelEntry<TarvQel::CloseDocProc>(TarvQel::kCloseDoc)(doc); }
        } closer{doc};
        // A callback registered while one runs waits for the next import.
        const std::vector<TarvCallback> callbacks = ui.fdfCallbacks;
        for (TarvCallback cb : callbacks) {
            TarvCallbackProc<TarvFormsFDFProc>(cb)(&record);
            // The callbacks share one record, and the first to change the result from unhandled
            // ends the round; later ones are not asked.
            if (record.result != kTarvFormsFDFUnhandled) break;
        }
    }
    FDFImportShown& shownImport = Ui::Get().fdfImports[shown];
    shownImport.result = record.result;
    if (record.result == kTarvFormsFDFRemove) RemoveImported(shownImport);
    // Any result other than unhandled counts as success, whether or not the file was to be removed
    // or its removal worked.
    return record.result != kTarvFormsFDFUnhandled ? 1 : 0;
}

} // namespace

void detail::InstallFileDialogEntries(Host& h) {
    using namespace TarvViewFileDialog;
    const char* v = "TarvView";
    h.Define<&ImportFDF>(v, kImportFDF);
    h.Define<&Open>(v, kOpen);
    h.Define<&Save>(v, kSave);
    h.Define<&ChooseFolder>(v, kChooseFolder);
    h.Define<&RegisterFDFCallback>("Forms", TarvFormsFDF::kRegisterCallback);
}

} // namespace tarv::host::ui

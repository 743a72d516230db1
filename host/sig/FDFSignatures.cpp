// FDF signatures ("TelvorPrivHFT" 60 to 63): an object-layer document of its own saved whole for
// signing, with its placeholders rewritten in the saved file, and its catalogue's "Sig"
// validated over the byte range of the file it was read from, through the handler the
// dictionary names or the one the caller chose.
#include "Sig.h"
#include "SigningSave.h"

#include "core/Host.h"
#include "fs/FileSystem.h"
#include "pdf/entries/QelHandles.h"

#include <TarvTelvorCallbacks.h>
#include <TarvTelvorHFT.h>

#include <map>
#include <memory>

namespace tarv::host::sig {
namespace {

using tarv::pdf::Kind;

std::map<TarvFile, std::unique_ptr<SigningSave>>& Saves() {
    static std::map<TarvFile, std::unique_ptr<SigningSave>> saves;
    return saves;
}

TarvFile SaveForSigning(TarvQelDoc doc, TarvPath path, const char* header,
                        PlaceholderRecord* record) {
    if (!doc || !path || !header || !record) Host::Get().Raise(kTarvSigErrParameter);
    std::string target = fs::PathRec(path).path;
    std::unique_ptr<SigningSave> save;
    try {
        save = SigningSave::BeginFull(doc, target, header, *record);
    } catch (const SigningSaveError& e) {
        Host::Get().Raise(e.code);
    }
    TarvFile file = save->File();
    Saves()[file] = std::move(save);
    return file;
}

TarvBool32 FinishSigning(TarvFile file, TarvBool32 commit) {
    auto it = Saves().find(file);
    if (it == Saves().end()) return 0;
    std::unique_ptr<SigningSave> save = std::move(it->second);
    Saves().erase(it);
    if (!commit || !save->ValueIsIn()) {
        save->Abandon();
        return 0;
    }
    try {
        save->Commit();
    } catch (const SigningSaveError&) {
        return 0;
    }
    return 1;
}

// A file closed when it goes.
struct OpenedFile {
    TarvFile file = nullptr;
    ~OpenedFile() {
        if (file) fs::CloseFile(file);
    }
};

// The signature of sigDict validated by the handler named handler, or by the one its /Filter
// names for the null atom.
int32_t ValidateBy(TarvQelObj sigDict, TarvCab results, int32_t interactive, TarvAtom handler) {
    if (!results) Host::Get().Raise(kTarvSigErrParameter);
    pdf::Value sig = pdf::Decode(sigDict);
    if (!sig.doc || sig.obj.kind != Kind::Dict) Host::Get().Raise(kTarvSigErrParameter);
    if (handler == kTarvNullAtom) {
        const tarv::pdf::Object* filter = sig.obj.node->Find("Filter");
        if (!filter || filter->kind != Kind::Name) return -1;
        handler = Host::Get().Atom(filter->name);
    }
    TarvTelvorHandlerRec* rec = HandlerNamed(handler);
    if (!rec || !rec->validate) return -1;
    // The signed bytes are those of the file as it was read: a file changed since then, or a
    // document that was never read from a file, has none to give.
    const auto& source = sig.doc->doc->Source();
    if (!source || source->Name().empty() || source->Changed()) return -2;
    OpenedFile opened;
    if (fs::OpenFile(fs::DiskFileSys(), source->Name(), kTarvFileRead, &opened.file) != 0)
        return -2;
    TarvTelvorSigDictParams p{};
    p.size = sizeof p;
    p.document = sig.doc->pd;
    p.qelDoc = sig.doc;
    p.handlerAtom = rec->nameAtom;
    p.setup[0] = interactive ? 1 : 0;
    p.file = opened.file;
    return TarvCallbackProc<TarvTelvorValidateSigDictProc>(rec->validate)(&p, results);
}

int32_t Validate(TarvQelObj sigDict, TarvCab results, int32_t interactive) {
    return ValidateBy(sigDict, results, interactive, kTarvNullAtom);
}

int32_t ValidateWith(TarvQelObj sigDict, TarvCab results, int32_t interactive, TarvAtom handler) {
    if (handler == kTarvNullAtom) Host::Get().Raise(kTarvSigErrParameter);
    return ValidateBy(sigDict, results, interactive, handler);
}

void Install(Host& h) {
    Saves().clear(); // a new host: the old host's saves went with their files
    using namespace TarvTelvorFDF;
    h.Define<&SaveForSigning>("TelvorPrivHFT", kSaveForSigning);
    h.Define<&FinishSigning>("TelvorPrivHFT", kFinishSigning);
    h.Define<&Validate>("TelvorPrivHFT", kValidate);
    h.Define<&ValidateWith>("TelvorPrivHFT", kValidateWith);
}

const HostModule module("TelvorPrivHFT FDF signatures", &Install);

} // namespace
} // namespace tarv::host::sig

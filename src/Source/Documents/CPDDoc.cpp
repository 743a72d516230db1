#include "CPDDoc.h"

#include "HostFrame.h"

#include <TarvFileHFT.h>

namespace P = TarvPDModel;

namespace {

const char* const kSource = "CPDDoc";

template <class F> F PD(unsigned n) {
    return HostEntry<F>(gPDModelHFT, n);
}

} // namespace

void CPDDoc::Open(const CHxPathName& path, int16_t flags, TarvCallback procedure) {
    doc_ = HX_HOST_CALL(
        kSource, PD<P::OpenDocProc>(P::kOpenDoc)(path.Path(), path.FileSys(), procedure, flags));
}

void CPDDoc::Create() {
    doc_ = HX_HOST_CALL(kSource, PD<P::NewDocProc>(P::kNewDoc)());
}

void CPDDoc::Save(const CHxPathName& path, uint32_t flags) {
    HX_HOST_CALL(kSource, HostEntry<TarvPDSave::SaveProc>(gCoreToolHFT, TarvPDSave::kSave)(
                              doc_, flags, path.Path(), path.FileSys(), nullptr, nullptr));
}

void CPDDoc::Close() {
    if (!doc_) return;
    TarvPDDoc doc = doc_;
    HX_HOST_CALL(kSource, PD<P::CloseProc>(P::kClose)(doc));
    doc_ = nullptr;
}

void CPDDoc::AddRef() {
    HX_HOST_CALL(kSource, PD<P::AddRefProc>(P::kAddRef)(doc_));
}

void CPDDoc::DropRef() {
    HX_HOST_CALL(kSource, PD<P::DropRefProc>(P::kDropRef)(doc_));
}

bool CPDDoc::IsValid() const {
    if (!doc_) return false;
    TarvPDDoc doc = doc_;
    return WithHostFrame(
        [doc] {
            PD<P::AddRefProc>(P::kAddRef)(doc);
            PD<P::DropRefProc>(P::kDropRef)(doc);
            return true;
        },
        [](uint32_t) { return false; });
}

TarvQelDoc CPDDoc::GetQelDoc() const {
    return HX_HOST_CALL(kSource, PD<P::GetQelDocProc>(P::kGetQelDoc)(doc_));
}

TarvFile CPDDoc::GetFile() const {
    return HX_HOST_CALL(kSource, PD<P::GetFileProc>(P::kGetFile)(doc_));
}

std::string CPDDoc::FileName() const {
    TarvFile file = GetFile();
    if (!file) return {};
    CHxPathName path;
    path.Attach(HX_HOST_CALL(kSource, HostEntry<TarvFiles::FilePathProc>(
                                         gTarvSupportHFT, TarvFiles::kFilePath)(file)),
               HX_HOST_CALL(kSource, HostEntry<TarvFiles::FileFileSysProc>(
                                         gTarvSupportHFT, TarvFiles::kFileFileSys)(file)));
    return path.GetName();
}

CWyDoc CPDDoc::GetWyDoc() const {
    return CWyDoc(HX_HOST_CALL(kSource, HostEntry<TarvViewDoc::ViewerDocProc>(
                                            gTarvViewHFT, TarvViewDoc::kViewerDoc)(doc_)));
}

uint32_t CPDDoc::GetFlags() const {
    return HX_HOST_CALL(kSource, PD<P::GetFlagsProc>(P::kGetFlags)(doc_));
}

void CPDDoc::SetFlags(uint32_t flags) {
    HX_HOST_CALL(kSource, PD<P::SetFlagsProc>(P::kSetFlags)(doc_, flags));
}

int32_t CPDDoc::GetNumPages() const {
    return HX_HOST_CALL(kSource, PD<P::GetNumPagesProc>(P::kGetNumPages)(doc_));
}

TarvPDPage CPDDoc::AcquirePage(int32_t page) const {
    return HX_HOST_CALL(kSource, PD<P::AcquirePageProc>(P::kAcquirePage)(doc_, page));
}

TarvPDPage CPDDoc::CreatePage(int32_t after, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) {
    return HX_HOST_CALL(
        kSource, PD<P::CreatePageProc>(P::kCreatePage)(doc_, after, left, top, right, bottom));
}

void CPDDoc::DeletePages(int32_t first, int32_t last) {
    HX_HOST_CALL(kSource,
                 PD<P::DeletePagesProc>(P::kDeletePages)(doc_, first, last, nullptr, nullptr));
}

int32_t CPDDoc::PermRequest(int32_t object, int32_t operation, void* data) const {
    return HX_HOST_CALL(kSource,
                        PD<P::PermRequestProc>(P::kPermRequest)(doc_, object, operation, data));
}

void CPDDoc::SetInfo(const char* key, const void* bytes, int32_t length) {
    HX_HOST_CALL(kSource, PD<P::SetInfoProc>(P::kSetInfo)(doc_, key, bytes, length));
}

void CPDDoc::SetInfo(const char* key, TarvText text) {
    HX_HOST_CALL(kSource, [&] {
        if (!text) return PD<P::SetInfoProc>(P::kSetInfo)(doc_, key, nullptr, 0);
        int32_t length = 0;
        char* bytes = HostEntry<TarvHxText::GetPDFTextProc>(gHxExtraHFT,
                                                            TarvHxText::kGetPDFText)(text, &length);
        auto free = [bytes] {
            if (bytes) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
        };
        try {
            PD<P::SetInfoProc>(P::kSetInfo)(doc_, key, bytes, bytes ? length : 0);
        } catch (...) {
            free();
            throw;
        }
        free();
    }());
}

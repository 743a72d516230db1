#include "CHxFile.h"

#include "CaughtFailure.h"
#include "HxUtil/Visitor.h"

namespace F = TarvFiles;

namespace {

const char* const kSource = "CHxFile";
constexpr int32_t kCopyBlock = 512;

template <class P> P Sup(unsigned n) {
    return HostEntry<P>(gTarvSupportHFT, n);
}

} // namespace

bool CHxFile::Open(const CHxPathName& path, int32_t mode) {
    Close();
    TarvFile opened = nullptr;
    int32_t code = HX_HOST_CALL(
        kSource, Sup<F::OpenProc>(F::kOpen)(path.FileSys(), path.Path(), mode, &opened));
    file_ = opened;
    if (!file_ && code != 0)
        throw asfileraise_error(path, static_cast<uint32_t>(code), kSource, __LINE__);
    return true;
}

void CHxFile::Close() {
    if (!file_) return;
    TarvFile f = file_;
    HX_HOST_CALL(kSource, Sup<F::CloseProc>(F::kClose)(f));
    file_ = nullptr;
}

int32_t CHxFile::Read(void* buffer, int32_t count) {
    return HX_HOST_CALL(kSource, Sup<F::ReadProc>(F::kRead)(file_, buffer, count));
}

int32_t CHxFile::Write(const void* buffer, int32_t count) {
    return HX_HOST_CALL(kSource, Sup<F::WriteProc>(F::kWrite)(file_, buffer, count));
}

void CHxFile::Seek(int32_t position) {
    bool raised = WithHostFrame(
        [&] {
            Sup<F::SeekProc>(F::kSeek)(file_, position);
            return false;
        },
        [&](uint32_t code) -> bool {
            if (GetEOF() < position) return true;
            ThrowHostRaise(code, kSource, __LINE__);
        });
    if (raised) throw asfileraise_error(GetPathName(), kTarvFileErrPosition, kSource, __LINE__);
}

int32_t CHxFile::GetEOF() const {
    return HX_HOST_CALL(kSource, Sup<F::GetLengthProc>(F::kGetLength)(file_));
}

void CHxFile::SetEOF(int32_t size) {
    HX_HOST_CALL(kSource, Sup<F::SetLengthProc>(F::kSetLength)(file_, size));
}

TarvStream CHxFile::OpenReadStream(int16_t parameter) {
    return HX_HOST_CALL(kSource, Sup<F::OpenFileStreamProc>(F::kOpenFileStream)(file_, parameter));
}

CHxPathName CHxFile::GetPathName() const {
    CHxPathName out;
    if (!file_) return out;
    TarvFile f = file_;
    TarvFileSys fs = HX_HOST_CALL(kSource, Sup<F::FileFileSysProc>(F::kFileFileSys)(f));
    TarvPath path = HX_HOST_CALL(kSource, Sup<F::FilePathProc>(F::kFilePath)(f));
    out.Attach(path, fs);
    return out;
}

void CHxFile::ReadWhole(const CHxPathName& path, int32_t maximum,
                        const std::function<void*(uint32_t)>& sized) {
    Open(path, kTarvFileRead);
    CHxFileCloseGuard guard{*this};
    int32_t n = GetEOF();
    if (n > maximum) {
        Close();
        throw asfileraise_error(path, kTarvFileErrTooLarge, kSource, __LINE__);
    }
    void* into = sized(static_cast<uint32_t>(n));
    Seek(0);
    int32_t r = n > 0 ? Read(into, n) : 0;
    Close();
    if (r != n) throw asfileraise_error(path, kTarvFileErrRead, kSource, __LINE__);
}

HxUtil::CMemBlob CHxFile::ReadAll(const CHxPathName& path, int32_t maximum) {
    HxUtil::CMemBlob data;
    ReadWhole(path, maximum, [&](uint32_t n) -> void* {
        data = HxUtil::CMemBlob(n, 64);
        data.SetLength(n);
        return n ? data.MakeUnique() : nullptr;
    });
    return data;
}

void CHxFile::ReadAll(const CHxPathName& path, int32_t maximum, std::string& into) {
    ReadWhole(path, maximum, [&](uint32_t n) -> void* {
        into.assign(n, '\0');
        return into.data();
    });
}

int32_t CHxFile::WriteAll(const CHxPathName& path, const HxUtil::IConstMem& data) {
    if (!path.IsOnDiskFileSystem()) return 0;
    Open(path, kTarvFileWrite | kTarvFileCreate);
    CHxFileCloseGuard guard{*this};
    int32_t size = static_cast<int32_t>(data.Size());
    SetEOF(size);
    Seek(0);
    int32_t w = size > 0 ? Write(data.Data(), size) : 0;
    Close();
    if (w != size) throw asfileraise_error(path, kTarvFileErrWrite, kSource, __LINE__);
    return w;
}

bool CHxFile::CopyContentsTo(CHxFile& destination) {
    if (!file_ || !destination.file_) return false;
    Seek(0);
    destination.Seek(0);
    destination.SetEOF(0);
    uint8_t block[kCopyBlock];
    int32_t got = 0;
    do {
        got = Read(block, kCopyBlock);
        if (got > 0 && destination.Write(block, got) != got) return false;
    } while (got == kCopyBlock);
    return GetEOF() == destination.GetEOF();
}

CHxFileCloseGuard::~CHxFileCloseGuard() {
    if (!file.IsOpen()) return;
    try {
        file.Close();
    } catch (...) {
        LogCaughtFailure(kSource, __LINE__, "closing the file");
    }
}

// The file error about a path.

asfileraise_error::asfileraise_error(const CHxPathName& path, uint32_t code, const char* file,
                                     int32_t line)
    : HxUtil::CErr(file, line), code_(code), path_(path) {}

void asfileraise_error::Accept(HxUtil::BaseVisitor& visitor) {
    HxUtil::AcceptAs(*this, visitor);
}
void asfileraise_error::Accept(HxUtil::BaseVisitor& visitor) const {
    HxUtil::AcceptAs(*this, visitor);
}
HxUtil::ChainedException* asfileraise_error::Clone() const {
    return new asfileraise_error(*this);
}

bool asfileraise_error::Matches(const HxUtil::ChainedException* other) const {
    auto* f = dynamic_cast<const asfileraise_error*>(other);
    if (!f || f->code_ != code_) return false;
    // Collapsing a chain must not fail: a comparison the host cannot make is no match.
    try {
        return path_ == f->path_;
    } catch (...) {
        return false;
    }
}

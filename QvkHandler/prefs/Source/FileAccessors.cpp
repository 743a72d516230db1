// Digital-ID file accessors, the legacy profile file and the list-entry matchers.
#include <QvkHandler/FileAccessors.h>

#include "CHxCab.h"
#include "CHxFile.h"
#include "CabAccess.h"
#include "ErrorsFile.h"
#include "StringTable.h"

#include <HxUtil/Exception.h>
#include <HxUtil/Iterator.h>
#include <HxUtil/Text.h>
#include <osutil/AtomicFile.h>

#include <TarvFileHFT.h>

#include <chrono>

namespace QvkHandler {

namespace {

constexpr const char* kSource = "FileAccessors";

// The hook lives in a function-local static, so it exists on first use. While it is empty, Write
// takes osutil::WriteAll; a step set by SetWriteStepForTesting applies to every accessor in the
// process until it is replaced.
CBinaryFileAccessor::WriteStep& WriteStepHook() {
    static CBinaryFileAccessor::WriteStep step;
    return step;
}

// A null text from GetText becomes an empty CText, so callers get a usable value for a path that
// has no text in the given form.
HxUtil::CText PathText(const CHxPathName& path, int32_t form) {
    TarvText text = path.GetText(form);
    return text ? HxUtil::CText(text, false) : HxUtil::CText();
}

// The structure is cleared and its size filled in before the call. The result is false for an
// empty path, a failed query and an absent item alike, so props may be used only after a true
// result.
bool Props(const CHxPathName& path, TarvItemProps& props) {
    props = TarvItemProps{};
    props.size = sizeof props;
    return !path.IsEmpty() && path.GetItemProperties(props) && props.exists;
}

using CertVectorIterator =
    HxUtil::CSTLIterator<const HxCrypt::CCert, std::vector<HxCrypt::CCert>::const_iterator>;

// The iterator walks the vector itself, not a copy. Anything that changes or clears the vector,
// such as lock() or a successful unlock(), invalidates the iterators handed out before.
HxCrypt::CertIterator At(const std::vector<HxCrypt::CCert>& list, bool end) {
    return HxCrypt::CertIterator(new CertVectorIterator(end ? list.cend() : list.cbegin()));
}

LegacyKeyFileOpener& Opener() {
    static LegacyKeyFileOpener opener;
    return opener;
}

} // namespace

// --- CBinaryFileAccessor ---

void CBinaryFileAccessor::SetWriteStepForTesting(WriteStep step) {
    WriteStepHook() = std::move(step);
}

HxUtil::CText CBinaryFileAccessor::GetPathText() const {
    return PathText(path_, 2);
}

HxUtil::CText CBinaryFileAccessor::GetPathTextAlt() const {
    return PathText(path_, 4);
}

HxUtil::CText CBinaryFileAccessor::GetFolderText() const {
    return PathText(path_.GetParent(), 2);
}

std::string CBinaryFileAccessor::platformPath() const {
    return path_.PlatformPath();
}

bool CBinaryFileAccessor::Exists() const {
    TarvItemProps props;
    // An item of type 1 counts as not existing, although Props found something at the path.
    return Props(path_, props) && props.type != 1;
}

bool CBinaryFileAccessor::IsReadOnly() const {
    // The accessor's own mark wins and spares the query. Without it the answer comes from the
    // item's flags, and an item that cannot be queried is reported as writable.
    if (readOnly_) return true;
    TarvItemProps props;
    if (!Props(path_, props)) return false;
    return (props.flags & kTarvItemReadOnly) != 0;
}

std::optional<int64_t> CBinaryFileAccessor::GetModificationTime() const {
    TarvItemProps props;
    // An absent or unreadable item gives nullopt, which keeps it apart from a file whose time
    // happens to be 0.
    if (!Props(path_, props)) return std::nullopt;
    return props.modified;
}

bool CBinaryFileAccessor::IsSameFile(const HxCrypt::IBinaryFileAccessor& other) const {
    // Two disk accessors are the same file when their paths compare equal. An accessor of another
    // kind is left to the base class's comparison.
    if (auto* file = dynamic_cast<const CBinaryFileAccessor*>(&other)) return path_ == file->path_;
    return HxCrypt::IBinaryFileAccessor::IsSameFile(other);
}

HxUtil::CMemBlob CBinaryFileAccessor::Read() const {
    CHxFile file;
    return file.ReadAll(path_, kMaxIDFileSize);
}

// Replaces the file as a whole or reports an error. The refusals come before the disk is touched:
// first the read-only mark, then a size that Read would not accept, then a path without a platform
// form. After that each step runs only if the one before returned 0.
void CBinaryFileAccessor::Write(const HxUtil::IConstMem& bytes) {
    if (readOnly_) throw file_error(path_, StringTableNumber("IDS_ErrFileSave"), kSource, __LINE__);
    // What is written must read back.
    if (bytes.Size() > static_cast<uint32_t>(kMaxIDFileSize))
        throw asfileraise_error(path_, kTarvFileErrTooLarge, kSource, __LINE__);
    const std::string target = platformPath();
    if (target.empty()) throw asfileraise_error(path_, kTarvFileErrWrite, kSource, __LINE__);
    // The new contents go to a replacement that takes the target's place at Commit, so a failed
    // write leaves the old file as it was. Mode 0600 gives access to the owner alone.
    osutil::AtomicFile replace(target, 0600);
    const std::string_view data(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    int err = replace.Open();
    if (!err)
        err = WriteStepHook() ? WriteStepHook()(replace.Fd(), data)
                              : osutil::WriteAll(replace.Fd(), data);
    if (!err) err = replace.Commit();
    if (err) {
        // Abandon must come before the throw, so that the unfinished replacement is dropped
        // whichever step failed.
        replace.Abandon();
        throw asfileraise_error(path_, kTarvFileErrWrite, kSource, __LINE__);
    }
}

void CBinaryFileAccessor::Delete() {
    // Remove is called on a temporary copy, so path_ still names the file afterwards and the
    // accessor can write it again.
    CHxPathName(path_).Remove();
}

// --- CInMemoryPFXAccessor ---

namespace {
// An injected clock takes precedence; without one the time is in whole seconds since the system
// clock's epoch.
int64_t Now(const CInMemoryPFXAccessor::Clock& clock) {
    if (clock) return clock();
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
} // namespace

// The time is read through clock_, since the parameter has been moved from by then. This relies on
// clock_ being declared before modified_ in the class, because members are initialized in
// declaration order.
CInMemoryPFXAccessor::CInMemoryPFXAccessor(const HxUtil::IConstMem& data, Clock clock)
    : data_(data), clock_(std::move(clock)), modified_(Now(clock_)) {}

HxUtil::CText CInMemoryPFXAccessor::GetPathText() const {
    // There is no file behind this accessor, so a string from the table stands where a path would
    // be.
    CHxText text(static_cast<uint16_t>(StringTableNumber("IDS_InMemoryP12")));
    TarvText raw = text.Handover();
    return raw ? HxUtil::CText(raw, false) : HxUtil::CText();
}

void CInMemoryPFXAccessor::Write(const HxUtil::IConstMem& bytes) {
    data_ = HxUtil::CMemBlob(bytes);
    modified_ = Now(clock_);
}

// --- DOVCredFileImpl ---

void SetLegacyKeyFileOpener(LegacyKeyFileOpener opener) {
    Opener() = std::move(opener);
}

// Takes ownership of the accessor even when it fails: an accessor that is not a disk file is
// deleted before the throw, so the caller must not delete it in either case.
DOVCredFileImpl::DOVCredFileImpl(HxCrypt::IBinaryFileAccessor* accessor) {
    auto* file = dynamic_cast<CBinaryFileAccessor*>(accessor);
    if (!file) {
        delete accessor;
        throw HxUtil::SimpleException(0x10000001u, kSource, __LINE__);
    }
    accessor_.reset(file);
    // From here on Write on this accessor throws. Delete does not look at the mark, which is what
    // lets removeCredential still remove the file.
    accessor_->setReadOnly();
}

// Returns false when no opener is set, when the opener gives nothing and when a CErr is thrown. In
// these cases the earlier state stays, because results are gathered in locals and own_ is assigned
// last within the try block.
bool DOVCredFileImpl::unlock(const HxCrypt::CSecData& password) {
    if (!Opener()) return false;
    std::unique_ptr<ILegacyKeyFile> opened;
    std::vector<HxCrypt::CCert> others;
    try {
        opened = Opener()(accessor_->path(), password);
        if (!opened) return false;
        others = opened->TrustedCertificates();
        own_ = {opened->GetCertificate()};
    } catch (const HxUtil::CErr&) {
        return false;
    }
    keyFile_ = std::move(opened);
    // The password is kept so that reload() can open the file again and getPassword() can return
    // it; lock() drops it.
    password_ = std::make_unique<HxCrypt::CSecData>(password);
    otherCerts_ = std::move(others);
    return true;
}

void DOVCredFileImpl::lock() {
    keyFile_.reset();
    password_.reset();
    otherCerts_.clear();
    own_.clear();
}

void DOVCredFileImpl::reload() {
    if (!password_) return;
    // The copy is needed because lock() destroys password_. If the file no longer opens, the
    // object stays locked and the password is gone.
    const HxCrypt::CSecData password = *password_;
    lock();
    unlock(password);
}

HxCrypt::CSecData DOVCredFileImpl::getPassword() const {
    if (!password_) throw HxUtil::SimpleException(HxCrypt::kErrLocked, kSource, __LINE__);
    return *password_;
}

// While the file is locked own_ is empty, so begin equals end and a loop over the credentials does
// nothing.
HxCrypt::CertIterator DOVCredFileImpl::credentialsBegin() {
    return At(own_, false);
}

HxCrypt::CertIterator DOVCredFileImpl::credentialsEnd() {
    return At(own_, true);
}

// Gate for the calls that need the opened file: while locked it throws instead of giving a null
// reference.
const ILegacyKeyFile& DOVCredFileImpl::OpenKeyFile() const {
    if (!keyFile_)
        throw file_error(accessor_->path(), StringTableNumber("IDS_ErrKeyFileData"), kSource,
                         __LINE__);
    return *keyFile_;
}

uint32_t DOVCredFileImpl::getPasswordTimeout() {
    return OpenKeyFile().GetSignPwdVerify();
}

// The iterator is ignored, since own_ holds at most the one certificate of the file and the key
// belongs to it.
HxCrypt::CPrivateKey DOVCredFileImpl::getPrivateKey(const HxCrypt::CertIterator&) {
    return OpenKeyFile().GetPrivateKey();
}

HxCrypt::CertIterator DOVCredFileImpl::addCredential(const HxCrypt::CCert&,
                                                     const HxCrypt::CPrivateKey&) {
    throw file_error(accessor_->path(), StringTableNumber("IDS_ErrFileSave"), kSource, __LINE__);
}

// The file holds a single credential, so removing it means deleting the file, whichever iterator
// is passed. lock() then drops the key, password and certificates that were read from it.
bool DOVCredFileImpl::removeCredential(const HxCrypt::CertIterator&) {
    accessor_->Delete();
    lock();
    return true;
}

HxCrypt::CertIterator DOVCredFileImpl::certificatesBegin() {
    return At(otherCerts_, false);
}

HxCrypt::CertIterator DOVCredFileImpl::certificatesEnd() {
    return At(otherCerts_, true);
}

// --- matchers ---

bool iCertAndTokenPropertyMatcher::operator()(const CHxCab& list, long n) const {
    const CHxCab entry = QvkPrefs::CabCopy(list, static_cast<int32_t>(n));
    // The types are checked first, so an entry that lacks either value or holds it in another form
    // is no match and is not read as binary.
    if (entry.GetType("Cert") != kTarvCabBinary || entry.GetType("TokenKey") != kTarvCabBinary)
        return false;
    return HxUtil::EqualMem(entry.GetBinary("Cert"), certDER_) &&
           HxUtil::EqualMem(entry.GetBinary("TokenKey"), tokenKey_);
}

} // namespace QvkHandler

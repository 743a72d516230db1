/*
 * Collects the title, start path and file filters of a host file dialog, runs the open, save or
 * folder dialog that the mode selects, and keeps the chosen paths. The constructor allocates the
 * whole filter table in host memory at fixed capacities. AddFilter then claims the next row and
 * AddFileType fills the row claimed last, so a filter has to be added before its types. Run lends
 * these members to the host through a parameter block and replaces the stored results, which
 * GetPath reads afterwards.
 */
#include "CUIOpenDlg.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_MemImpl.h"

#include <TarvFileHFT.h>

#include <cstring>
#include <new>

namespace {

constexpr const char* kSource = "CUIOpenDlg";
namespace V = TarvViewFileDialog;

// A zero-filled block of host memory; HxUtil::SimpleException 0x10000002 when the host has
// none to give.
void* Zeroed(uint32_t count, uint32_t size) {
    // The product is formed in 64 bits so that an oversized table is refused rather than wrapped:
    // 0x10000000 items of 16 bytes would come to 0 in 32 bits.
    const uint64_t total = uint64_t{count} * size;
    if (total > UINT32_MAX) throw std::bad_alloc();
    void* p = Jq_MemAlloc(static_cast<uint32_t>(total));
    std::memset(p, 0, static_cast<size_t>(total));
    return p;
}

// Bytes of a host string with its terminator (two bytes for UTF-16).
uint32_t StoredSize(const char* s) {
    // The 8-bit string "txt" gives 3 + 1 = 4.
    return Jq_StrLen(s) + (Jq_StrIsUTF16(s) ? 2 : 1);
}

} // namespace

CUIOpenDlg::CUIOpenDlg(int32_t mode, int32_t filterCapacity, int32_t typeCapacity)
    : mode_(mode), filterCapacity_(filterCapacity > 0 ? filterCapacity : 0),
      typeCapacity_(typeCapacity > 0 ? typeCapacity : 0) {
    // Capacities below zero count as 0. Without a table AddFilter refuses each filter, since there
    // is no row to claim.
    if (filterCapacity_ == 0) return;
    try {
        HostCall(kSource, __LINE__, [this] {
            // The table is stored in the member before its rows exist, and its slots start as
            // null. FreeFilters can therefore release a table that was only partly built.
            filters_ = static_cast<TarvFileDialogFilter**>(
                Zeroed(static_cast<uint32_t>(filterCapacity_), sizeof(TarvFileDialogFilter*)));
            for (int32_t i = 0; i < filterCapacity_; ++i) {
                auto* f =
                    static_cast<TarvFileDialogFilter*>(Zeroed(1, sizeof(TarvFileDialogFilter)));
                filters_[i] = f;
                if (typeCapacity_)
                    f->types = static_cast<TarvFileDialogType*>(
                        Zeroed(static_cast<uint32_t>(typeCapacity_), sizeof(TarvFileDialogType)));
            }
        });
    } catch (const asraise_error&) {
        // The destructor does not run for an object whose constructor throws, so the rows made so
        // far are freed here. A host error leaves as std::bad_alloc, other exceptions as they are.
        FreeFilters();
        throw std::bad_alloc();
    } catch (...) {
        FreeFilters();
        throw;
    }
}

CUIOpenDlg::~CUIOpenDlg() {
    FreeFilters();
}

// Walks the full capacity, not just the filters in use, because the constructor allocates every
// row up front. Pointers and counts are reset, so a second call finds nothing to free.
void CUIOpenDlg::FreeFilters() {
    if (filters_) {
        for (int32_t i = 0; i < filterCapacity_; ++i) {
            TarvFileDialogFilter* f = filters_[i];
            if (!f) continue;
            if (f->types) Jq_MemFree(f->types);
            f->types = nullptr;
            f->count = 0;
            if (f->label) {
                CHxText label = CHxText::Adopt(f->label); // destroyed here
                f->label = nullptr;
            }
            Jq_MemFree(f);
            filters_[i] = nullptr;
        }
        Jq_MemFree(filters_);
        filters_ = nullptr;
    }
    filterCapacity_ = 0;
    currentFilter_ = -1;
}

void CUIOpenDlg::SetStartingPath(const CHxPathName& path, TarvText fileName) {
    startPath_ = path;
    startName_ = fileName;
}

void CUIOpenDlg::SetTitle(uint16_t stringNumber) {
    title_.EnsureText();
    title_.LoadString(stringNumber);
}

void CUIOpenDlg::SetTitle(TarvText text) {
    title_ = text;
}

// currentFilter_ is the index of the last filter added, -1 when there is none. With a capacity of
// 2 the first two calls fill rows 0 and 1, and the third returns false.
bool CUIOpenDlg::AddFilter(uint16_t stringNumber) {
    if (currentFilter_ + 1 >= filterCapacity_) return false;
    TarvFileDialogFilter* f = filters_[currentFilter_ + 1];
    CHxText label(stringNumber);
    if (f->label) {
        CHxText old = CHxText::Adopt(f->label); // destroyed here
    }
    // The row now owns the label, and FreeFilters takes it back with Adopt. The index moves on
    // only after this, so an exception while loading the label adds no filter.
    f->label = label.Handover();
    f->count = 0;
    ++currentFilter_;
    return true;
}

// Adds to the filter added last. Returns false, with nothing changed, when there is no filter yet,
// its type list is full or the extension does not fit.
bool CUIOpenDlg::AddFileType(const char* extension, uint32_t type, uint32_t creator) {
    if (currentFilter_ < 0) return false;
    TarvFileDialogFilter* f = filters_[currentFilter_];
    if (f->count >= typeCapacity_) return false;
    // Jq_StrCpy is given no limit, so the size with terminator has to be checked first. A null
    // extension is allowed and leaves the field all zero.
    if (extension && StoredSize(extension) > sizeof(TarvFileDialogType::extension)) return false;
    TarvFileDialogType& t = f->types[f->count];
    std::memset(t.extension, 0, sizeof t.extension);
    if (extension) Jq_StrCpy(t.extension, extension);
    t.type = type;
    t.creator = creator;
    ++f->count;
    return true;
}

bool CUIOpenDlg::AddFilter(uint16_t stringNumber, const char* extension, uint32_t type,
                           uint32_t creator) {
    // If only the second step fails, the new filter stays in place without a type.
    if (!AddFilter(stringNumber)) return false;
    return AddFileType(extension, type, creator);
}

// The row still belongs to this object; rows that are allocated but not yet added give null.
const TarvFileDialogFilter* CUIOpenDlg::Filter(int32_t index) const {
    return index >= 0 && index <= currentFilter_ ? filters_[index] : nullptr;
}

// The block borrows its pointers from this object, which must stay alive and unchanged while the
// host uses them.
void CUIOpenDlg::FillParams(TarvFileDialogParams& p) const {
    std::memset(&p, 0, sizeof p);
    p.size = sizeof p;
    p.flags = flags & kTarvFileDialogFlags;
    p.parent = parent;
    p.title = title_.Text();
    p.second = second_.Text();
    p.startFileSys = startPath_.FileSys();
    p.startPath = startPath_.Path();
    p.startName = startName_.IsEmpty() ? nullptr : startName_.Text();
    p.filters = filters_;
    // Counts only the rows in use: index -1 gives 0, index 1 gives 2.
    p.filterCount = static_cast<uint16_t>(currentFilter_ + 1);
}

bool CUIOpenDlg::Run() {
    TarvFileDialogParams p;
    FillParams(p);
    TarvFileSys fs = nullptr;
    int32_t answer = 0;
    std::vector<CHxPathName> chosen;
    switch (mode_) {
    case kOpen: {
        TarvPath* paths = nullptr;
        uint16_t count = 0;
        answer = HX_HOST_CALL(kSource, HostEntry<V::OpenProc>(gTarvViewHFT, V::kOpen)(
                                           &p, &fs, &paths, &count, &chosenFilter));
        if (paths) {
            // Every path is taken over, so none is left behind when a copy fails.
            std::vector<CHxPathName> owned;
            for (uint16_t i = 0; i < count; ++i) {
                if (!paths[i]) continue;
                owned.emplace_back().Attach(paths[i], fs);
                paths[i] = nullptr;
            }
            // Only the array is freed here; the paths in it now belong to the CHxPathName objects.
            Jq_MemFree(paths);
            if (answer) chosen = std::move(owned);
        }
        break;
    }
    case kSave:
    case kFolder: {
        TarvPath path = nullptr;
        answer = mode_ == kSave
                     ? HX_HOST_CALL(kSource, HostEntry<V::SaveProc>(gTarvViewHFT, V::kSave)(
                                                 &p, &fs, &path, &chosenFilter))
                     : HX_HOST_CALL(kSource, HostEntry<V::ChooseFolderProc>(
                                                 gTarvViewHFT, V::kChooseFolder)(&p, &fs, &path));
        CHxPathName owned;
        // Attached before the answer is looked at, so that a path returned with an answer of 0
        // still has an owner.
        if (path) owned.Attach(path, fs);
        if (answer && !owned.IsEmpty()) chosen.push_back(std::move(owned));
        break;
    }
    default:
        break;
    }
    // Earlier results are replaced on every run, so an answer of 0 or an unknown mode leaves the
    // list empty.
    results_ = std::move(chosen);
    return answer > 0;
}

CHxPathName CUIOpenDlg::GetPath(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= results_.size()) return CHxPathName();
    return results_[static_cast<size_t>(index)];
}

// The list, entry, hierarchical list, notifier, tracker, image and icon handles: one suite entry
// per method.
#include "RtkRefs.h"

namespace L = TarvRtkListSuite;
namespace E = TarvRtkEntrySuite;
namespace H = TarvRtkHierListSuite;
namespace LE = TarvRtkListEntrySuite;

CRtkItemRef CRtkListRef::GetItem() const {
    return CRtkItemRef(Call<L::GetItemProc>(L::kGetItem));
}
CRtkEntryRef CRtkListRef::Insert(int32_t index) const {
    return CRtkEntryRef(Call<L::InsertProc>(L::kInsert, index));
}
void CRtkListRef::Remove(int32_t index) const {
    Call<L::RemoveProc>(L::kRemove, index);
}
CRtkEntryRef CRtkListRef::GetEntry(int32_t index) const {
    return CRtkEntryRef(Call<L::GetEntryProc>(L::kGetEntry, index));
}
CRtkEntryRef CRtkListRef::GetActive() const {
    return CRtkEntryRef(Call<L::GetActiveProc>(L::kGetActive));
}
CRtkEntryRef CRtkListRef::GetSelected(int32_t n) const {
    return CRtkEntryRef(Call<L::GetSelectedProc>(L::kGetSelected, n));
}
int32_t CRtkListRef::Count() const {
    return Call<L::CountProc>(L::kCount);
}
int32_t CRtkListRef::SelectedCount() const {
    return Call<L::SelectedCountProc>(L::kSelectedCount);
}

int32_t CRtkEntryRef::GetIndex() const {
    return Call<E::GetIndexProc>(E::kGetIndex);
}
CRtkListRef CRtkEntryRef::GetList() const {
    return CRtkListRef(Call<E::GetListProc>(E::kGetList));
}
void CRtkEntryRef::SetUserData(void* data) const {
    Call<E::SetUserDataProc>(E::kSetUserData, data);
}
void* CRtkEntryRef::GetUserData() const {
    return Call<E::GetUserDataProc>(E::kGetUserData);
}
void CRtkEntryRef::Select(int32_t select) const {
    Call<E::SelectProc>(E::kSelect, select);
}
void CRtkEntryRef::SetID(int32_t id) const {
    Call<E::SetIDProc>(E::kSetID, id);
}
void CRtkEntryRef::SetActive(int32_t active) const {
    Call<E::SetActiveProc>(E::kSetActive, active);
}
void CRtkEntryRef::SetText(const uint16_t* text) const {
    Call<E::SetTextProc>(E::kSetText, text);
}
int32_t CRtkEntryRef::GetText(uint16_t* buffer, int32_t capacity) const {
    return Call<E::GetTextProc>(E::kGetText, buffer, capacity);
}
int32_t CRtkEntryRef::GetTextLength() const {
    return Call<E::GetTextLengthProc>(E::kGetTextLength);
}

void CRtkHierarchyListRef::SetFlags(uint32_t flags) const {
    Call<H::SetFlagsProc>(H::kSetFlags, flags);
}
CRtkListEntryRef CRtkHierarchyListRef::Append(int32_t position) const {
    return CRtkListEntryRef(Call<H::AppendProc>(H::kAppend, position));
}
void CRtkHierarchyListRef::Remove(int32_t index) const {
    Call<H::RemoveProc>(H::kRemove, index);
}
int32_t CRtkHierarchyListRef::Count() const {
    return Call<H::CountProc>(H::kCount);
}

CRtkHierarchyListRef CRtkListEntryRef::ChildLevel() const {
    return CRtkHierarchyListRef(Call<LE::ChildLevelProc>(LE::kChildLevel));
}
void CRtkListEntryRef::SetExpanded(int32_t flag) const {
    Call<LE::SetExpandedProc>(LE::kSetExpanded, flag);
}
void CRtkListEntryRef::SetSelected(int32_t flag) const {
    Call<LE::SetSelectedProc>(LE::kSetSelected, flag);
}
bool CRtkListEntryRef::IsSelected() const {
    return Call<LE::IsSelectedProc>(LE::kIsSelected) != 0;
}
void CRtkListEntryRef::SetText(const uint16_t* text) const {
    Call<LE::SetTextProc>(LE::kSetText, text);
}

CRtkItemRef CRtkNotifierRef::GetItem() const {
    using namespace TarvRtkNotifierSuite;
    return CRtkItemRef(Call<GetItemProc>(kGetItem));
}
int32_t CRtkNotifierRef::IsType(const char* typeName) const {
    using namespace TarvRtkNotifierSuite;
    return Call<IsTypeProc>(kIsType, typeName);
}

int32_t CRtkTrackerRef::GetAction() const {
    using namespace TarvRtkTrackerSuite;
    return Call<GetActionProc>(kGetAction);
}
int32_t CRtkTrackerRef::GetVirtualKey() const {
    using namespace TarvRtkTrackerSuite;
    return Call<GetVirtualKeyProc>(kGetVirtualKey);
}

CRtkImageRef CRtkImageRef::Create(int32_t width, int32_t height, int32_t depth) {
    using namespace TarvRtkImageSuite;
    return CRtkImageRef(
        SuiteEntry<CreateProc>(GetRtkImageSuite(), kCreate)(width, height, depth));
}
TarvRtkDrawer CRtkImageRef::GetDrawer() const {
    using namespace TarvRtkImageSuite;
    return Call<GetDrawerProc>(kGetDrawer);
}
void CRtkImageRef::Destroy() const {
    using namespace TarvRtkImageSuite;
    Call<DestroyProc>(kDestroy);
}

int32_t CRtkIconRef::GetWidth() const {
    using namespace TarvRtkIconSuite;
    return Call<GetWidthProc>(kGetWidth);
}
int32_t CRtkIconRef::GetHeight() const {
    using namespace TarvRtkIconSuite;
    return Call<GetHeightProc>(kGetHeight);
}
void CRtkIconRef::Retain() const {
    using namespace TarvRtkIconSuite;
    Call<RetainProc>(kRetain);
}
void CRtkIconRef::Release() const {
    using namespace TarvRtkIconSuite;
    Call<ReleaseProc>(kRelease);
}

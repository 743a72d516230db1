// The dialog and item handles: one suite entry per method.
#include "RtkRefs.h"

namespace D = TarvRtkDialogSuite;
namespace I = TarvRtkItemSuite;

int32_t CRtkDialogRef::LastOperation() const {
    return Call<D::LastOperationProc>(D::kLastOperation);
}
void CRtkDialogRef::Destroy() const {
    Call<D::DestroyProc>(D::kDestroy);
}
void CRtkDialogRef::SetDrawProc(TarvRtkDialogDrawProc proc) const {
    Call<D::SetDrawProcProc>(D::kSetDrawProc, proc);
}
void CRtkDialogRef::DefaultDraw(TarvRtkDrawer drawer) const {
    Call<D::DefaultDrawProc>(D::kDefaultDraw, drawer);
}
void CRtkDialogRef::SetTrackProc(TarvRtkDialogTrackProc proc) const {
    Call<D::SetTrackProcProc>(D::kSetTrackProc, proc);
}
TarvBool32 CRtkDialogRef::DefaultTrack(TarvRtkTracker tracker) const {
    return Call<D::DefaultTrackProc>(D::kDefaultTrack, tracker);
}
void CRtkDialogRef::SetNotifyProc(TarvRtkDialogNotifyProc proc) const {
    Call<D::SetNotifyProcProc>(D::kSetNotifyProc, proc);
}
void CRtkDialogRef::DefaultNotify(TarvRtkNotifier notifier) const {
    Call<D::DefaultNotifyProc>(D::kDefaultNotify, notifier);
}
void CRtkDialogRef::SetDestroyProc(TarvRtkDialogDestroyProc proc) const {
    Call<D::SetDestroyProcProc>(D::kSetDestroyProc, proc);
}
void CRtkDialogRef::SetUserData(void* data) const {
    Call<D::SetUserDataProc>(D::kSetUserData, data);
}
void* CRtkDialogRef::GetUserData() const {
    return Call<D::GetUserDataProc>(D::kGetUserData);
}
TarvRtkWindow CRtkDialogRef::GetWindow() const {
    return Call<D::GetWindowProc>(D::kGetWindow);
}
int32_t CRtkDialogRef::GetStyle() const {
    return Call<D::GetStyleProc>(D::kGetStyle);
}
void CRtkDialogRef::EndModal(int32_t itemID) const {
    Call<D::EndModalProc>(D::kEndModal, itemID);
}
void CRtkDialogRef::SetBounds(const TarvRtkRect& rect) const {
    Call<D::SetBoundsProc>(D::kSetBounds, &rect);
}
TarvRtkRect CRtkDialogRef::GetBounds() const {
    TarvRtkRect r{0, 0, 0, 0};
    Call<D::GetBoundsProc>(D::kGetBounds, &r);
    return r;
}
void CRtkDialogRef::MoveTo(int32_t left, int32_t top) const {
    Call<D::MoveToProc>(D::kMoveTo, left, top);
}
void CRtkDialogRef::PanelChanged() const {
    Call<D::PanelChangedProc>(D::kPanelChanged);
}
void CRtkDialogRef::Invalidate(const TarvRtkRect& rect) const {
    Call<D::InvalidateProc>(D::kInvalidate, &rect);
}
void CRtkDialogRef::SetTitle(const uint16_t* text) const {
    Call<D::SetTitleProc>(D::kSetTitle, text);
}
CRtkItemRef CRtkDialogRef::GetItem(int32_t itemID) const {
    return CRtkItemRef(Call<D::GetItemProc>(D::kGetItem, itemID));
}
CRtkItemRef CRtkDialogRef::CreateItemIn(TarvNukItemRec* parent, const char* typeName,
                                        const TarvRtkRect& rect, int32_t itemID) const {
    return CRtkItemRef(Call<D::CreateItemInProc>(D::kCreateItemIn, parent, typeName, &rect, itemID));
}
CRtkItemRef CRtkDialogRef::NextItem(const CRtkItemRef& item) const {
    return CRtkItemRef(Call<D::NextItemProc>(D::kNextItem, item.Get()));
}
void CRtkDialogRef::SetDefaultItem(int32_t itemID) const {
    Call<D::SetDefaultItemProc>(D::kSetDefaultItem, itemID);
}
void CRtkDialogRef::SetCancelItem(int32_t itemID) const {
    Call<D::SetCancelItemProc>(D::kSetCancelItem, itemID);
}
void CRtkDialogRef::EndModalEx(int32_t result, int32_t extra) const {
    Call<D::EndModalExProc>(D::kEndModalEx, result, extra);
}
void CRtkDialogRef::SetUpdating(int32_t flag) const {
    Call<D::SetUpdatingProc>(D::kSetUpdating, flag);
}
int32_t CRtkDialogRef::GetUpdating() const {
    return Call<D::GetUpdatingProc>(D::kGetUpdating);
}

CRtkItemRef CRtkItemRef::Create(TarvRtkDialog dialog, int32_t itemID, const TarvRtkRect& rect,
                                const char* typeName, TarvRtkItemInitProc init, void* userData) {
    return CRtkItemRef(SuiteEntry<I::CreateProc>(GetRtkItemSuite(), I::kCreate)(
        dialog, itemID, &rect, typeName, init, userData, 0));
}
void CRtkItemRef::Dispose() const {
    Call<I::DisposeProc>(I::kDispose);
}
void CRtkItemRef::SetDrawProc(TarvRtkItemDrawProc proc) const {
    Call<I::SetDrawProcProc>(I::kSetDrawProc, proc);
}
void CRtkItemRef::DefaultDraw(TarvRtkDrawer drawer) const {
    Call<I::DefaultDrawProc>(I::kDefaultDraw, drawer);
}
void CRtkItemRef::SetTrackProc(TarvRtkItemTrackProc proc) const {
    Call<I::SetTrackProcProc>(I::kSetTrackProc, proc);
}
TarvBool32 CRtkItemRef::DefaultTrack(TarvRtkTracker tracker) const {
    return Call<I::DefaultTrackProc>(I::kDefaultTrack, tracker);
}
void CRtkItemRef::SetNotifyProc(TarvRtkItemNotifyProc proc) const {
    Call<I::SetNotifyProcProc>(I::kSetNotifyProc, proc);
}
void CRtkItemRef::DefaultNotify(TarvRtkNotifier notifier) const {
    Call<I::DefaultNotifyProc>(I::kDefaultNotify, notifier);
}
void CRtkItemRef::SetDestroyProc(TarvRtkItemDestroyProc proc) const {
    Call<I::SetDestroyProcProc>(I::kSetDestroyProc, proc);
}
void CRtkItemRef::SetUserData(void* data) const {
    Call<I::SetUserDataProc>(I::kSetUserData, data);
}
void* CRtkItemRef::GetUserData() const {
    return Call<I::GetUserDataProc>(I::kGetUserData);
}
int32_t CRtkItemRef::GetID() const {
    return Call<I::GetIDProc>(I::kGetID);
}
CRtkDialogRef CRtkItemRef::GetDialog() const {
    return CRtkDialogRef(Call<I::GetDialogProc>(I::kGetDialog));
}
CRtkListRef CRtkItemRef::GetList() const {
    return CRtkListRef(Call<I::GetListProc>(I::kGetList));
}
const char* CRtkItemRef::GetTypeName() const {
    return Call<I::GetTypeNameProc>(I::kGetTypeName);
}
void CRtkItemRef::SetStyle(uint32_t style) const {
    Call<I::SetStyleProc>(I::kSetStyle, style);
}
uint32_t CRtkItemRef::GetStyle() const {
    return Call<I::GetStyleProc>(I::kGetStyle);
}
void CRtkItemRef::Show(int32_t show) const {
    Call<I::ShowProc>(I::kShow, show);
}
void CRtkItemRef::Enable(int32_t enable) const {
    Call<I::EnableProc>(I::kEnable, enable);
}
void CRtkItemRef::SetActive(int32_t active) const {
    Call<I::SetActiveProc>(I::kSetActive, active);
}
TarvRtkRect CRtkItemRef::GetLocalBounds() const {
    TarvRtkRect r{0, 0, 0, 0};
    Call<I::GetLocalBoundsProc>(I::kGetLocalBounds, &r);
    return r;
}
void CRtkItemRef::SetBounds(const TarvRtkRect& rect) const {
    Call<I::SetBoundsProc>(I::kSetBounds, &rect);
}
TarvRtkRect CRtkItemRef::GetBounds() const {
    TarvRtkRect r{0, 0, 0, 0};
    Call<I::GetBoundsProc>(I::kGetBounds, &r);
    return r;
}
void CRtkItemRef::SetValue(int32_t value) const {
    Call<I::SetValueProc>(I::kSetValue, value);
}
void CRtkItemRef::Redraw() const {
    Call<I::RedrawProc>(I::kRedraw);
}
void CRtkItemRef::SetPictureName(const char* name) const {
    Call<I::SetPictureNameProc>(I::kSetPictureName, name);
}
int32_t CRtkItemRef::GetFont() const {
    return Call<I::GetFontProc>(I::kGetFont);
}
void CRtkItemRef::SetText(const uint16_t* text) const {
    Call<I::SetTextProc>(I::kSetText, text);
}
int32_t CRtkItemRef::GetText(uint16_t* buffer, int32_t capacity) const {
    return Call<I::GetTextProc>(I::kGetText, buffer, capacity);
}
int32_t CRtkItemRef::GetTextLength() const {
    return Call<I::GetTextLengthProc>(I::kGetTextLength);
}
void CRtkItemRef::SetBool(int32_t value) const {
    Call<I::SetBoolProc>(I::kSetBool, value);
}
int32_t CRtkItemRef::GetBool() const {
    return Call<I::GetBoolProc>(I::kGetBool);
}
void CRtkItemRef::SetMinimum(int32_t value) const {
    Call<I::SetMinimumProc>(I::kSetMinimum, value);
}
void CRtkItemRef::SetMaximum(int32_t value) const {
    Call<I::SetMaximumProc>(I::kSetMaximum, value);
}
CRtkHierarchyListRef CRtkItemRef::GetHierList() const {
    return CRtkHierarchyListRef(Call<I::GetHierListProc>(I::kGetHierList));
}

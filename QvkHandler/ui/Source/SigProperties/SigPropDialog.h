// The signature properties dialog of the default handler: a header (icon and one sentence on
// the signature's state) above six tabs (Summary, Document or Data, Signer, Date/Time, Legal
// notice, Errors), item 1 validating the signature again.  ShowSigPropDialog reads the
// handler's properties request, runs the dialog and writes the action code back.
#pragma once
#include "SigPropSupport.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "CQelObj.h"
#include "IconDrawer.h"
#include "NukEventHandlers.h"
#include "TabbedDialog.h"

#include <HxPKI/Sessions.h>
#include <HxUtil/Base.h>

#include <TarvPDModelHFT.h>
#include <TarvSigRecords.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class SigPropDialogImpl;

// A small icon's name and a text, one line of the Summary tab.
using SigPropSummaryLine = std::pair<const char*, CHxText>;

class CSigPropTabIFace {
public:
    virtual ~CSigPropTabIFace() = default;
    virtual bool IsApplicable() { return true; }
    virtual void AddItemIDs(std::vector<int32_t>& ids) = 0;
    virtual bool GetSummaryLine(const char*& icon, CHxText& text) {
        (void)icon;
        (void)text;
        return false;
    }
};

// What every tab shares: its pane, its dialog and its icon holders.  Filling the items and the
// buttons' work report their failures, and the dialog stays open.
class SigPropTabBase : public CTabPanelHandler, public CSigPropTabIFace {
public:
    SigPropTabBase(SigPropDialogImpl* dialog, int32_t titleID, int32_t pane, size_t icons);

    void Ready() override;
    void Destroyed() override;

    TarvRtkItem Item(int32_t id) const;
    void Hide(int32_t id) const;
    void Enable(int32_t id, bool enable) const;
    void SetText(int32_t id, const CHxText& text) const; // plain, not resized
    void SetFit(int32_t id, const CHxText& text);        // resized: the tab's items below move
    // Draws the named icon into the item, kept in holder slot.
    void SetIcon(size_t slot, int32_t id, const char* name);

protected:
    virtual void Bind() {}
    virtual void Unbind() {}
    virtual void FillItems() = 0;
    // Reports the exception being handled (call inside a catch clause only).
    static void ReportFailure(int32_t line);

    SigPropDialogImpl* dialog_;
    std::vector<std::unique_ptr<CRtkIconDrawer>> icons_;
};

// A tab whose buttons run members of T; a member's failure is reported.
template <class T> class CSigPropTab : public SigPropTabBase {
public:
    using SigPropTabBase::SigPropTabBase;

protected:
    template <void (T::*Member)()> void Guarded() {
        try {
            (static_cast<T*>(this)->*Member)();
        } catch (...) {
            ReportFailure(__LINE__);
        }
    }
    template <void (T::*Member)()> void BindButton(int32_t id) {
        handlers_.Add(static_cast<T*>(this), DialogHandle(), id, kSigPropClick,
                      &CSigPropTab::template Guarded<Member>);
    }
    void Unbind() override { handlers_.Clear(); }
    TarvRtkDialog DialogHandle() const;

    static constexpr int32_t kSigPropClick = 5;
    CNukEventHandlers<T> handlers_;
};

class SigPropDialogImpl : public CTabbedDialog, public HxUtil::CBase {
public:
    SigPropDialogImpl(int32_t titleID, TarvPDDoc document, CQelObj field, CQelObj sigDict,
                      CHxCab state, CHxCab results, CHxCab properties, CHxCab certificates,
                      HxPKI::IDocVerSession* session, uint16_t noRevalidate, uint32_t startMask,
                      uint32_t tabMask);
    ~SigPropDialogImpl() override;

    // 0 without a dialog when the title, the state cabinet or the masks are missing, or the
    // masks share no bit; else the result the buttons set.
    static int32_t Run(int32_t titleID, TarvPDDoc document, CQelObj field, CQelObj sigDict,
                       CHxCab state, CHxCab results, CHxCab properties, CHxCab certificates,
                       HxPKI::IDocVerSession* session, uint16_t noRevalidate, uint32_t startMask,
                       uint32_t tabMask);

    // The items that stay where they are when the calling tab resizes one of its own.
    std::vector<int32_t> CollectFixedItems(const CSigPropTabIFace* calling);
    void SetItemTextAndFit(const CSigPropTabIFace* calling, int32_t item, const CHxText& text);
    // Hides the calling tab's items and gives up the band they span.
    void HideItemsAndFit(const CSigPropTabIFace* calling, std::initializer_list<int32_t> items);
    void CollectSummaryLines(std::vector<SigPropSummaryLine>& lines);
    // The "XFA" table says the document is a form template (entry 14).
    bool IsFormTemplate() const;

    void CreateItems() override;
    void DestroyItems() override;
    bool OK() override { return true; }
    uint32_t InitialPage() override;

    void OnValidate();
    void SetResult(int32_t result) { result_ = result; }
    const std::vector<std::unique_ptr<SigPropTabBase>>& Tabs() const { return tabs_; }

    int32_t titleID;
    TarvPDDoc document;
    CQelObj field, sigDict;
    CHxCab state, results, properties, certificates;
    HxPKI::IDocVerSession* session;
    uint16_t noRevalidate;
    uint32_t startMask;
    bool certification = false, fieldInDocument = false, data = false, fdf = false;

private:
    int32_t DoModal();
    void FillHeader();

    std::vector<std::unique_ptr<SigPropTabBase>> tabs_;
    std::vector<CTabPanelHandler*> pages_;
    std::unique_ptr<CRtkIconDrawer> headerIcon_;
    CNukEventHandlers<SigPropDialogImpl> handlers_;
    int32_t result_ = 0;
};

template <class T> TarvRtkDialog CSigPropTab<T>::DialogHandle() const {
    return dialog_->Dialog();
}

// The default handler's properties callback: runs the dialog for the request and writes the
// action code (0 closed, 1 validated again, 3 view the signed version) into request->mode.
void ShowSigPropDialog(PropertiesRequest* request);

// Header icons and titles by "ORVQ:sigIconState" (0 to 13).
const char* SigPropHeaderIcon(int32_t state);
const char* SigPropHeaderTitle(int32_t state);

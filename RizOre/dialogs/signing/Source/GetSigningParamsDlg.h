// CGetSigningParamsDlg: the dialog in which the user confirms a signature made through a
// public-key handler: the digital ID and its password, the appearance, the reason, location and
// contact information, the lock or a certification's permission and the review of the document's
// warnings.  It reads the request through the workflow and writes through the choices.
#pragma once
#include <RizOreDialogs/SigningChoices.h>

#include "AppearancePreview.h"
#include "IconDrawer.h"
#include "NukEventHandlers.h"
#include "RtkDialog.h"

#include <RizOre/SigDict/SigningParamsRun.h>
#include <RizOre/SigDict/SigningWorkflow.h>

#include <memory>
#include <vector>

#include <RizOre/Appearances/IdCards.h>

#include "CHxPathName.h"

// The drawer of an item the dialog draws itself.
class IRtkCustomDrawer {
public:
    virtual ~IRtkCustomDrawer() = default;
    // A new drawer of the same kind and contents.
    virtual std::unique_ptr<IRtkCustomDrawer> clone() const = 0;
    // Draws into the item's rectangle through the host's drawer for it.
    virtual void draw(TarvRtkItem item, TarvRtkDrawer drawer) const = 0;
};

// One identity offered in the dialog, with the drawer of its card once it was shown (the card's
// template file, none for the text card, and the card's texts).
struct IdCard {
    explicit IdCard(const SigningWorkflow::DigitalID& id) : id(id) {}
    IdCard(const IdCard& other);
    IdCard& operator=(const IdCard& other);
    IdCard(IdCard&&) = default;
    IdCard& operator=(IdCard&&) = default;

    SigningWorkflow::DigitalID id;
    std::unique_ptr<IRtkCustomDrawer> drawer;
    CHxPathName cardFile;
    IdCardText text;
    // Makes the card's drawer anew: a CIdCardDrawer over the template found for the
    // certificate, else a CDefaultIdCardDrawer; a failure leaves the card without a drawer and
    // passes on.
    void MakeDrawer();
    // The template document with its "idcard." fields filled, when the card is drawn from one.
    const CPDDoc* Filled() const;
};

class CGetSigningParamsDlg : public CTarvRtkDialogMem, public IGetSigningParamsDlg {
public:
    static constexpr int32_t kCant = 0x43414E54; // "CANT": a required appearance is missing
    static constexpr int32_t kTries = 3;

    CGetSigningParamsDlg(SigningWorkflow& workflow, SigningChoices& choices);
    ~CGetSigningParamsDlg() override;

    // IGetSigningParamsDlg.
    int32_t ShowModal(const char* resource, int32_t id, void* pluginRef) override;
    uint32_t RecordedError() override { return choices_.getError(); }
    bool AppearanceFilter(CHxText& out) override;

    // CTarvRtkDialog.
    int32_t Init() override;
    void CreateItems() override;
    bool Validate() override;
    void Commit() override;
    void DestroyItems() override;

    const std::vector<IdCard>& Cards() const { return cards_; }
    // Whether a step of the commit failed (the dialog closed with OK all the same).
    bool CommitFailed() const { return commitFailed_; }
    // The PDF files of the ID templates folder, as the dialog found them when it was made.
    const std::vector<CHxPathName>& CardTemplates() const { return cardTemplates_; }
    // Draws the chosen ID's card into "idH1" (its draw procedure, through the item's data).
    void DrawCard(TarvRtkItem item, TarvRtkDrawer drawer);
    static void CardDrawProc(TarvRtkItem item, TarvRtkDrawer drawer);
    int32_t AppearanceIndex() const { return appearanceIndex_; }
    bool WarningsReviewed() const { return warningsReviewed_; }
    const CApPreviewDrawer* Preview() const { return preview_.get(); }

private:
    using Handlers = CNukEventHandlers<CGetSigningParamsDlg>;
    TarvRtkItem Item(const char (&code)[5]) const;
    void Bind(const char (&code)[5], int32_t kind, void (CGetSigningParamsDlg::*member)());

    // The digital-ID section.
    void LoadDigitalIDs(bool refresh);
    void FillIDList();
    IdCard* SelectedCard() const;
    void ShowIDCard(const IdCard* card, bool redraw);
    // An item that gives up its room while hidden and takes it back when shown.
    struct FittedItem {
        bool hidden = false;
        int32_t room = 0;
    };
    void ShowFitted(const char (&code)[5], bool show, FittedItem& state);
    void OnIDChanged();
    void Refresh();
    void AddNewID();
    void OnShowCertificate();
    void ApplyOKRule();
    bool CheckPassword();

    // The option sections.
    void CreateWarningsSection();
    void CreateAppearanceSection();
    void FillAppearanceList();
    void ApplyAppearanceFilter();
    void SelectAppearance(int32_t index);
    void OnAppearanceChanged();
    void CreateLockSection();
    void CreateCertificationSection();
    void CreateOtherInfoSection();
    void OnReview();
    void OnReasonChanged();
    CHxText ReasonText() const;
    int32_t ChosenPermission() const;
    void CommitSteps();

    void OnIDHelp();
    void OnAppearanceHelp();
    void OnLockHelp();
    void OnCertificationHelp();
    void OnOtherInfoHelp();

    SigningWorkflow& workflow_;
    SigningChoices& choices_;
    Handlers bindings_;
    std::unique_ptr<CRtkIconDrawer> warningsIcon_;
    std::vector<CHxPathName> cardTemplates_ = ListIdCardTemplates();
    std::unique_ptr<CApPreviewDrawer> preview_;
    std::vector<IdCard> cards_;
    int32_t passwordTries_ = kTries;
    FittedItem passwordRow_, issuerLine_;
    bool warningsReviewed_ = false;
    bool commitFailed_ = false;
    TarvCab warningsResult_ = nullptr;
    int32_t reasonItem_ = 0;
    int32_t appearanceIndex_ = -1;
    int32_t savedAppearances_ = 0;
    int32_t initResult_ = 0;
};

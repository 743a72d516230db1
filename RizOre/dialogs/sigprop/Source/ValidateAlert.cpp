/*
 * Shows a modal alert with a signature's status icon and text and tells the caller which button
 * closed it. CreateItems fills in the icon and note, then connects the three buttons. Their
 * handlers store a choice where there is one and end the dialog, and ShowValidateAlert reads that
 * choice once the modal run has returned.
 */
#include "RizOreDialogs/ValidateAlert.h"

#include "RizOreDialogs/SigStatusIcons.h"

#include "CHxCab.h"
#include "CHxText.h"
#include "CResContext.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "IconImages.h"
#include "NukEventHandlers.h"
#include "NukIconItem.h"
#include "RizOre/DSS/DSSig.h"
#include "RizOre/SigDict/SigInfo.h"
#include "RtkDialog.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

namespace {

constexpr const char* kSource = "CRtkValidateAlert";
constexpr int32_t kResource = 20230, kClick = 5;
constexpr int32_t kIcon = TarvFourCC("icon"), kNote = TarvFourCC("Note"),
                  kOkay = TarvFourCC("Okay"), kProperties = TarvFourCC("Butt"),
                  kLegal = TarvFourCC("LegB");

class CRtkValidateAlert : public CTarvRtkDialogMem {
public:
    CRtkValidateAlert(const TarvSecurityHandlerRec* handler, void* engine, CDSSig& sig)
        : CTarvRtkDialogMem("Dialog:validateAlert"), handler_(handler), engine_(engine), sig_(sig) {}

    // Stays 0 for "Okay", becomes 1 for "Butt" and 2 for "LegB". All three end the dialog with the
    // same code 1, so this value alone tells them apart.
    int32_t Choice() const { return choice_; }

    void CreateItems() override {
        updateStatus();
        handlers_.Add(this, Dialog(), kOkay, kClick, &CRtkValidateAlert::OnOkay);
        handlers_.Add(this, Dialog(), kProperties, kClick, &CRtkValidateAlert::OnProperties);
        handlers_.Add(this, Dialog(), kLegal, kClick, &CRtkValidateAlert::OnLegal);
    }
    bool Validate() override { return true; }
    // The handlers point at this object and its items, so they are removed when the items go.
    void DestroyItems() override { handlers_.Clear(); }

    // The signature's status icon and text.
    virtual void updateStatus() {
        // A failure while filling the icon or note is reported and goes no further, so CreateItems
        // still connects the buttons and the alert can be closed.
        try {
            SigInfo info;
            // A copy: the signature's own cabinet stays as it is.
            info.cab = CHxCab(sig_.Widget().Cabinets().layerState);
            // An empty cabinet and a cabinet without the key both give state 1.
            const int32_t state = info.cab.IsEmpty()
                                      ? 1
                                      : info.cab.GetInt("ORVQ:sigIconState", 1);
            // SigStatusIcon can give null for a state; the alert image then stands in.
            const char* name = SigStatusIcon(state);
            if (TarvRtkIcon icon = LoadIconImage(name ? name : "A_Alert2_Lg_N.png"))
                icon_.attach(ItemByID(kIcon), icon, false);
            CHxText note = SigInfo_GetStatusText(info, handler_, 6, 0);
            // The note takes the lines it needs; the buttons below move and the window grows.
            if (note.Text()) SetRtkItemTextAndFit(ItemByID(kNote), note.Text(), {}, false, true);
        } catch (...) {
            CQvkError::Report(244, kSource);
        }
    }
private:
    void OnOkay() { EndDialog(1); }
    void OnProperties() {
        choice_ = 1;
        EndDialog(1);
    }
    void OnLegal() {
        choice_ = 2;
        EndDialog(1);
    }

    const TarvSecurityHandlerRec* handler_;
    void* engine_;
    CDSSig& sig_;
    int32_t choice_ = 0;
    CNukIconItem icon_;
    CNukEventHandlers<CRtkValidateAlert> handlers_;
};

// Runs the alert from the plug-in's resources ("rtkValidateAlert", 20230).
void RunRtkValidateAlertDialog(CRtkValidateAlert& alert) {
    // Declared before the run so that it lives until RunModal has returned.
    StRtkResourceContext context;
    HX_HOST_CALL(kSource, alert.RunModal(false, DialogPluginRef(), nullptr, "rtkValidateAlert",
                                         kResource, 0, 0));
}

} // namespace

void ShowValidateAlert(const TarvSecurityHandlerRec* handler, void* engine, CDSSig& sig,
                       int32_t* choice) {
    CRtkValidateAlert alert(handler, engine, sig);
    RunRtkValidateAlertDialog(alert);
    // A caller that doesn't need the choice may pass null.
    if (choice) *choice = alert.Choice();
}

// The signature appearance editor: the user sets one saved appearance's name, the texts it
// shows, the logo, the text direction, the digits and the graphic, with a live preview in the
// picture "pict" drawn as a signature of the configured size.
#pragma once
#include "CDigitSetList.h"
#include "NukIconItem.h"
#include "RtkDialog.h"
#include "RtkItem.h"

#include <RizOre/Appearances/APData.h>
#include <RizOre/Appearances/APPreview.h>

#include <memory>
#include <string>
#include <vector>

class CRtkEditSigAP;

// The preview item on "pict": the host calls its drawing whenever the picture is drawn.
class CEditSigAPPreview : public BaseRtkItem, public CNukIconItem {
public:
    CEditSigAPPreview(TarvRtkItem item, CRtkEditSigAP* dialog);
    void draw(TarvRtkPort context) override;

private:
    CRtkEditSigAP* owner_;
};

class CRtkEditSigAP : public CTarvRtkDialogMem, public IAPEditorDialog {
public:
    explicit CRtkEditSigAP(CAPIconData& appearance);
    ~CRtkEditSigAP() override;

    // IAPEditorDialog.
    void SetAttached(bool attached) override { editable_ = attached ? 1 : 0; }
    void SetPreviewSize(int32_t width, int32_t height) override;
    void SetTextParams(const TarvSigTextParams& params, TarvPDDoc doc) override;
    int32_t Run(TarvPDDoc doc) override;

    void CreateItems() override;
    bool Validate() override { return true; }
    void Commit() override;
    void DestroyItems() override;
    void Notify(TarvRtkNotifier notifier) override;

    void DrawPreview(CEditSigAPPreview& item, TarvRtkPort port);

    // What tests and callers read: the preview state (0 nothing, 1 field made, 2 built), the
    // preview size (16.16) and how often the preview form was built.
    int32_t PreviewState() const { return previewState_; }
    int32_t PreviewWidth() const { return previewWidth_; }
    int32_t PreviewHeight() const { return previewHeight_; }
    int Builds() const { return builds_; }

private:
    friend bool RunRtkEditSigAPDialog(CRtkEditSigAP& dialog);
    void ShowOptions();
    void ReadOptions();
    void CreatePreviewField();
    void UpdatePreview();
    void ImportGraphic();
    bool On(int32_t id);
    void Set(int32_t id, bool on);
    void Enable(int32_t id, bool on);

    CAPIconData& appearance_;
    int32_t previewWidth_ = 0, previewHeight_ = 0;
    std::unique_ptr<CAPPreviewSig> previewSig_;
    int32_t previewState_ = 0;
    int32_t editable_ = 1;
    TarvSigTextParams fieldRecord_{};
    bool hasFieldRecord_ = false;
    TarvPDDoc fieldContext_ = nullptr;
    CDigitSetList digits_; // every known digit set
    std::unique_ptr<CEditSigAPPreview> previewItem_;
    int builds_ = 0;
};

// Runs the editor modally ("rtkEditSigAP", resource 20205); true unless it ended with Cancel.
bool RunRtkEditSigAPDialog(CRtkEditSigAP& dialog);

// The signing dialog's new-appearance command: a new appearance of the saved-appearance file,
// stored when the editor ends with OK.
void InstallAppearanceEditor();

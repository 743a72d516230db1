// CApPreviewDrawer: the preview of the chosen appearance in the signing dialog's picture "ap_p":
// the appearance built with the chosen ID's name, the reason, the location, the handler's labels,
// the built-in logo and now, in a box 100
// units high and as wide as the picture's proportions ask, rebuilt once per change and drawn at
// every redraw.
#pragma once
#include "NukItems.h"

#include <RizOre/Appearances/APData.h>
#include <RizOre/Appearances/APPreview.h>
#include <RizOre/SigDict/SigningWorkflow.h>

#include <HxCrypt/Certificates/Cert.h>

#include <memory>
#include <optional>

class CApPreviewDrawer : public CNukPictureStatic {
public:
    CApPreviewDrawer(const SigningWorkflow& workflow, TarvRtkItem item);
    ~CApPreviewDrawer() override;
    CApPreviewDrawer(const CApPreviewDrawer&) = delete;
    CApPreviewDrawer& operator=(const CApPreviewDrawer&) = delete;

    // The appearance to show (-1 the default) with the signer's texts; the preview redraws.
    void setAppearance(int32_t index, const HxCrypt::CCert* certificate, const CHxText& reason,
                       const CHxText& location);

    // How often the appearance form was built, and the box it was built in last (16.16).
    int Builds() const { return builds_; }
    int32_t BoxWidth() const { return boxWidth_; }
    int32_t BoxHeight() const { return boxHeight_; }
    // The appearance data shown (null before the first appearance was set).
    const CAPIconData* Data() const { return data_.get(); }
    // The widget attributes the preview is built with (none when the field is no dictionary).
    const std::optional<TarvSigTextParams>& FieldParams() const { return fieldParams_; }

private:
    static void DrawProc(TarvNukEvent event);
    static void GoneProc(TarvNukEvent event);
    void Draw(TarvRtkPort port);
    std::optional<TarvSigTextParams> WidgetAttributes() const;

    const SigningWorkflow& workflow_;
    TarvRtkItem rtkItem_;
    TarvNukRegistration drawRegistration_ = 0, goneRegistration_ = 0;
    int32_t bounds_[4] = {0, 0, 0, 0}; // left, top, right + 1, bottom + 1
    CAPPreviewSig preview_;
    std::unique_ptr<CAPIconData> data_;
    // The signature field's widget attributes (font, size, colour), when the field is one.
    std::optional<TarvSigTextParams> fieldParams_;
    bool dirty_ = true;
    int32_t index_ = -1;
    int builds_ = 0;
    int32_t boxWidth_ = 0, boxHeight_ = 0;
};

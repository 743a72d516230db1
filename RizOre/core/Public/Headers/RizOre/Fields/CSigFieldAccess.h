// The signature field and its widget as the appearance code reads and writes them: the
// widget's rectangle through the host's annotations and the field's text attributes through
// the forms plug-in's record, its rotation and border through the forms plug-in; the
// appearance characteristics are the widget's own entries.
#pragma once
#include "RizOre/Appearances/APData.h"
#include "CSigAnnot.h"
#include "CSigField.h"

class CSigFieldAccess : public CAPWidgetAccess {
public:
    CSigFieldAccess(TarvPDDoc document, const CQelObj& field, const CQelObj& widget);

    TarvFixedRect GetRect() override;
    int32_t GetRotation() override { return annot_.GetRotation(); }
    TarvAPBorder GetBorder() override { return annot_.GetBorder(); }
    void GetTextParams(TarvSigTextParams& params) override;
    void SetTextParams(const TarvSigTextParams& params) override;

private:
    CSigField field_;
    CSigAnnot annot_;
};

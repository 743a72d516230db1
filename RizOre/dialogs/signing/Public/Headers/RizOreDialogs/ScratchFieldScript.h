// The scratch field of appearance previews, added straight to the object layer: a widget of
// the rectangle on the page, listed in the form.
#pragma once
#include <RizOre/Appearances/APPreview.h>

class CScratchFieldScript : public IAPPreviewScript {
public:
    void AddField(CPDDoc doc, const char* name, const char* type, int32_t page,
                  const int32_t rect[4]) override;
};

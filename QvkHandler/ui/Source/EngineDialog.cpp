#include "EngineDialog.h"

#include "DialogTexts.h"
#include "HostFrame.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "TempResource.h"

namespace qvkui {

void EngineDialog::DestroyItems() {
    try {
        DropHandlers();
        DropItems();
    } catch (...) {
        ReportQuietly(__LINE__, source_);
    }
}

bool EngineDialog::Validate() {
    try {
        return Accepts();
    } catch (...) {
        ReportQuietly(__LINE__, source_);
        return false;
    }
}

int32_t EngineDialog::RunResource(const char* type, int32_t resourceID, TarvUiWindow parent) {
    return HX_HOST_CALL(source_, RunModal(false, DialogPluginRef(), parent, type, resourceID, 0, 0));
}

int32_t EngineDialog::RunLayout(const char* layout, int32_t layoutID, TarvUiWindow parent) {
    auto resource = CRtkTempResource::Create(layout, layoutID, nullptr);
    return RunResource(CRtkTempResource::TypeName(), resource->ID(), parent);
}

void EngineDialog::FitText(int32_t itemID, const CHxText& text) {
    SetRtkItemTextAndFit(ItemByID(itemID), text.Text(), {}, false, true);
}

void EngineDialog::ShowTitle(const std::string& title) {
    if (!title.empty()) SetRtkDialogText(Dialog(), Utf8Text(title).Text());
}

} // namespace qvkui

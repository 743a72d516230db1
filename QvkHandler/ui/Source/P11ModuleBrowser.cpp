// The dialog that asks for the library path of a PKCS#11 module: one edit field, OK and
// Cancel; OK closes it only once a path was typed.
#include "QvkHandler/FileAndModuleViews.h"

#include "CResContext.h"
#include "HostFrame.h"
#include "RtkDialog.h"
#include "RtkUtils.h"
#include "TempResource.h"

#include "DialogTexts.h"

namespace QvkHandler {

namespace {

constexpr const char* kSource = "MacP11ModuleBrowser";
constexpr int32_t kModulePathResource = 20180, kOK = 1;
constexpr int32_t kPath = TarvFourCC("path");

const char kLayout[] = "dialog(name: '$$$IDS_SC_P11ModuleBrowse_Title', target_id: 'path') {\n"
                       "view(align_children: align_left) {\n"
                       "view(align_children: align_row) {\n"
                       "static_text(name: '$$$IDS_SC_P11Module_Path');\n"
                       "edit_text(item_id: 'path', width: 200);\n"
                       "}\n"
                       "ok_cancel();\n"
                       "}\n"
                       "}\n";

class CModulePathDlg : public CTarvRtkDialogMem {
public:
    explicit CModulePathDlg(TarvUiWindow parent)
        : CTarvRtkDialogMem("Dialog:p11ModuleBrowser", parent), parent_(parent) {}

    int32_t Run() {
        auto layout = CRtkTempResource::Create(kLayout, kModulePathResource, nullptr);
        return HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), parent_,
                                              CRtkTempResource::TypeName(), layout->ID(), 0, 0));
    }
    void CreateItems() override {}
    void DestroyItems() override {}
    bool Validate() override {
        path = qvkui::ItemUtf8(ItemByID(kPath));
        return !path.empty();
    }

    std::string path;

private:
    TarvUiWindow parent_;
};

} // namespace

std::string MacP11ModuleBrowser(TarvUiWindow parent) {
    StRtkResourceContext resources;
    CModulePathDlg dialog(parent);
    return dialog.Run() == kOK ? dialog.path : std::string();
}

} // namespace QvkHandler

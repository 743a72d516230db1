// The dialog that asks for the library path of a PKCS#11 module: one edit field, OK and
// Cancel; OK closes it only once a path was typed.
#include "QvkHandler/FileAndModuleViews.h"

#include "CResContext.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"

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

class CModulePathDlg : public qvkui::EngineDialog {
public:
    explicit CModulePathDlg(TarvUiWindow parent)
        : EngineDialog("Dialog:p11ModuleBrowser", kSource, parent) {}

    int32_t Run() { return RunLayout(kLayout, kModulePathResource); }
    void CreateItems() override {}
    bool Validate() override {
        path = qvkui::ItemUtf8(ItemByID(kPath));
        return !path.empty();
    }

    std::string path;
};

} // namespace

std::string MacP11ModuleBrowser(TarvUiWindow parent) {
    StRtkResourceContext resources;
    CModulePathDlg dialog(parent);
    return dialog.Run() == kOK ? dialog.path : std::string();
}

} // namespace QvkHandler

#include "QvkHandler/URLDisplayDlg.h"

#include "CResContext.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"

namespace QvkHandler {

namespace {

constexpr const char* kSource = "QvkHandlerWorkflows";
constexpr int32_t kAddress = TarvFourCC("url ");

const char kLayout[] = "dialog(name: '$$$IDS_SC_ServerMCLV_Type') {\n"
                       "view(align_children: align_left, alignment: align_fill, width: 420) {\n"
                       "static_text(alignment: align_fill, name: '$$$/Dialogs/SafariURLBailout');\n"
                       "edit_text(alignment: align_fill, item_id: 'url ', multiline: true, "
                       "readonly: true, height: gEditTextHeight * 2);\n"
                       "ok();\n"
                       "}\n"
                       "}\n";

class CURLDisplayDlg : public qvkui::EngineDialog {
public:
    explicit CURLDisplayDlg(const std::string& address)
        : EngineDialog("Dialog:urldisplay", kSource), address_(address) {}

    void Run() { RunLayout(kLayout); }
    void CreateItems() override { qvkui::SetItemUtf8(ItemByID(kAddress), address_); }

private:
    std::string address_;
};

} // namespace

void RunRtkURLDisplayDialog(const std::string& address) {
    StRtkResourceContext resources;
    CURLDisplayDlg dialog(address);
    dialog.Run();
}

} // namespace QvkHandler

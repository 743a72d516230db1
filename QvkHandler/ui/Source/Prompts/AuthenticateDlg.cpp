#include "QvkHandler/AuthenticateDlg.h"

#include "CHxText.h"
#include "CResContext.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"
#include "QvkHandler/CertViewer.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxPKI/Credential.h>


#include <utility>

using qvkui::Utf8Text;

namespace {

constexpr int32_t kName = TarvFourCC("Name");
constexpr int32_t kNote = TarvFourCC("Note");
constexpr int32_t kPassword = TarvFourCC("cpwd");
constexpr int32_t kShow = TarvFourCC("Show");
constexpr const char* kSource = "CRtkAuthenticate";

const char kLayout[] = "dialog(target_id: 'cpwd') {\n"
                       "view(align_children: align_left, alignment: align_fill) {\n"
                       "static_text( item_id: 'Note', alignment: align_fill, name: "
                       "'$$$/Dialogs/Authenticate/Note');\n"
                       "gap( height: 8 );\n"
                       "view(alignment: align_fill, align_children: align_row) {\n"
                       "static_text( name: '$$$/Dialogs/Authenticate/Password', alignment: "
                       "align_right );\n"
                       "edit_text(item_id: 'cpwd', password: true, width: 100 );\n"
                       "}\n"
                       "gap( height: 8 );\n"
                       "ok_cancel();\n"
                       "}\n"
                       "}\n";

} // namespace

// The dialog object of one run.
class CAuthenticateDlgImpl : public qvkui::EngineDialogOf<CAuthenticateDlgImpl> {
public:
    explicit CAuthenticateDlgImpl(CAuthenticateDlg& owner)
        : EngineDialogOf("Dialog:authenticate", kSource), owner_(owner) {}

    int32_t Run() {
        TarvUiWindow parent = owner_.Context().parent;
        if (owner_.withID_)
            return RunResource("rtkAuthenticate", CAuthenticateDlg::kResourceID, parent);
        return RunLayout(kLayout, CAuthenticateDlg::kLayoutID, parent);
    }

    void CreateItems() override {
        ShowTitle(owner_.title_);
        if (owner_.withID_)
            FitText(kName, Utf8Text(owner_.name_));
        if (!owner_.note_.empty())
            FitText(kNote, Utf8Text(owner_.note_));
        qvkui::FocusItem(ItemByID(kPassword));
        if (owner_.certificate_) OnClick(kShow, &CAuthenticateDlgImpl::ShowCertificate);
    }

    bool Validate() override {
        TarvRtkItem field = ItemByID(kPassword);
        try {
            qvkui::ReadSecret(field, password);
            if (password.empty()) return false;
            bool accepted;
            {
                CWyCursor busy;
                accepted = owner_.Verify(password, owner_.Context());
            }
            if (accepted) return true;
            password.Wipe();
            qvkui::EmptyField(field);
            return false;
        } catch (...) {
            password.Wipe();
            qvkui::ReportQuietly(__LINE__, kSource);
            return false;
        }
    }

    osutil::SecretBytes password;

private:
    // 'Show': the viewer on the ID's certificate; a failure there leaves the dialog open.
    void ShowCertificate() {
        try {
            CertViewer_ShowCertificate(owner_.Context(), *owner_.certificate_);
        } catch (...) {
            qvkui::ReportQuietly(__LINE__, kSource);
        }
    }

    CAuthenticateDlg& owner_;
};

CAuthenticateDlg::CAuthenticateDlg(std::string title, std::string note, const CUIContext* context)
    : withID_(false), title_(std::move(title)), note_(std::move(note)), context_(context) {}

CAuthenticateDlg::CAuthenticateDlg(std::string name, std::string title, std::string note,
                                   const CUIContext* context)
    : withID_(false), title_(title.empty() ? std::move(name) : std::move(title)),
      note_(std::move(note)), context_(context) {}

CAuthenticateDlg::CAuthenticateDlg(const HxPKI::Credential& id, std::string title,
                                   std::string note, const CUIContext* context)
    : withID_(true), title_(std::move(title)), note_(std::move(note)),
      certificate_(std::make_unique<HxCrypt::CCert>(id.GetCertificate())), context_(context) {
    name_ = qvkui::Utf8Of(CHxText(HxCrypt::getPartyDN(*certificate_, true).GetText()));
}

CAuthenticateDlg::~CAuthenticateDlg() = default;

void CAuthenticateDlg::SetNote(std::string note) {
    note_ = std::move(note);
}

bool CAuthenticateDlg::Verify(const osutil::SecretBytes&, const CUIContext&) {
    return true;
}

bool CAuthenticateDlg::DoModal(osutil::SecretBytes& password) {
    StRtkResourceContext resources;
    CAuthenticateDlgImpl dialog(*this);
    if (dialog.Run() != 1 || dialog.password.empty()) return false;
    password = std::move(dialog.password);
    return true;
}

#include "QvkHandler/AuthenticateDlg.h"

#include "CHxText.h"
#include "CResContext.h"
#include "CWyDoc.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "RtkDialog.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "TempResource.h"

#include <utility>

namespace I = TarvRtkItemSuite;

namespace {

constexpr int32_t kName = TarvFourCC("Name");
constexpr int32_t kNote = TarvFourCC("Note");
constexpr int32_t kPassword = TarvFourCC("cpwd");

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

CHxText Utf8Text(const std::string& s) {
    return CHxText(s.data(), static_cast<int32_t>(s.size()), 5, 2);
}

// The field's text as UTF-8 in out, read through a buffer that is wiped; a lone surrogate
// becomes U+FFFD.
void ReadPassword(TarvRtkItem field, osutil::SecretBytes& out) {
    out.Wipe();
    if (!field) return;
    TarvSuite s = GetRtkItemSuite();
    const int32_t n = SuiteEntry<I::GetTextLengthProc>(s, I::kGetTextLength)(field);
    if (n <= 0) return;
    osutil::SecretBytes buffer((static_cast<size_t>(n) + 2) * sizeof(uint16_t));
    auto* units = reinterpret_cast<uint16_t*>(buffer.data());
    int32_t got = SuiteEntry<I::GetTextProc>(s, I::kGetText)(field, units, n + 2);
    if (got > n) got = n;
    out.reserve(static_cast<size_t>(got) * 3);
    for (int32_t i = 0; i < got; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < got && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        osutil::AppendUtf8(out, c);
    }
}

void EmptyField(TarvRtkItem field) {
    static const uint16_t kEmpty[1] = {0};
    if (field) SuiteEntry<I::SetTextProc>(GetRtkItemSuite(), I::kSetText)(field, kEmpty);
}

} // namespace

// The dialog object of one run.
class CAuthenticateDlgImpl : public CTarvRtkDialogMem {
public:
    explicit CAuthenticateDlgImpl(CAuthenticateDlg& owner)
        : CTarvRtkDialogMem("Dialog:authenticate"), owner_(owner) {}

    int32_t Run() {
        TarvPluginRef ref = DialogPluginRef();
        if (owner_.withID_)
            return HX_HOST_CALL("CRtkAuthenticate", RunModal(false, ref, nullptr, "rtkAuthenticate",
                                                             CAuthenticateDlg::kResourceID, 0, 0));
        auto layout = CRtkTempResource::Create(kLayout, CAuthenticateDlg::kLayoutID, nullptr);
        return HX_HOST_CALL(
            "CRtkAuthenticate",
            RunModal(false, ref, nullptr, CRtkTempResource::TypeName(), layout->ID(), 0, 0));
    }

    void CreateItems() override {
        if (!owner_.title_.empty()) SetRtkDialogText(Dialog(), Utf8Text(owner_.title_).Text());
        if (owner_.withID_)
            SetRtkItemTextAndFit(ItemByID(kName), Utf8Text(owner_.name_).Text(), {}, false, true);
        if (!owner_.note_.empty())
            SetRtkItemTextAndFit(ItemByID(kNote), Utf8Text(owner_.note_).Text(), {}, false, true);
        if (TarvRtkItem field = ItemByID(kPassword))
            SuiteEntry<I::SetActiveProc>(GetRtkItemSuite(), I::kSetActive)(field, 1);
    }
    void DestroyItems() override {}

    bool Validate() override {
        TarvRtkItem field = ItemByID(kPassword);
        try {
            ReadPassword(field, password);
            if (password.empty()) return false;
            bool accepted;
            {
                CWyCursor busy;
                accepted = owner_.Verify(password);
            }
            if (accepted) return true;
            password.Wipe();
            EmptyField(field);
            return false;
        } catch (...) {
            password.Wipe();
            try {
                CQvkError::Report(__LINE__, "CRtkAuthenticate");
            } catch (...) {
            }
            return false;
        }
    }

    osutil::SecretBytes password;

private:
    CAuthenticateDlg& owner_;
};

CAuthenticateDlg::CAuthenticateDlg(std::string title, std::string note)
    : withID_(false), title_(std::move(title)), note_(std::move(note)) {}

CAuthenticateDlg::CAuthenticateDlg(std::string name, std::string title, std::string note)
    : withID_(true), name_(std::move(name)), title_(std::move(title)), note_(std::move(note)) {}

CAuthenticateDlg::~CAuthenticateDlg() = default;

void CAuthenticateDlg::SetNote(std::string note) {
    note_ = std::move(note);
}

bool CAuthenticateDlg::Verify(const osutil::SecretBytes&) {
    return true;
}

bool CAuthenticateDlg::DoModal(osutil::SecretBytes& password) {
    StRtkResourceContext resources;
    CAuthenticateDlgImpl dialog(*this);
    if (dialog.Run() != 1 || dialog.password.empty()) return false;
    password = std::move(dialog.password);
    return true;
}

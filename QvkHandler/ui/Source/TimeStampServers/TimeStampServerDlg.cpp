#include "QvkHandler/TimeStampServerDlg.h"

#include "AlertRecord.h"
#include "CResContext.h"
#include "CSubPluginPrefs.h"
#include "ErrorReport.h"
#include "IconDrawer.h"
#include "PluginUtilsLockbox.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"

#include <FDFExport/FDFExportWizard.h>
#include <QvkHandler/TSSCategoryHandler.h>
#include <QvkHandler/TimeStampServers.h>
#include <RizOre/State/CRizOreGlobal.h>

#include <HxUtil/Text.h>

#include <memory>
#include <string>

using namespace qvkui;

namespace {

constexpr const char* kSource = "CRtkConfigureTSS";
constexpr int32_t kOK = 1;
constexpr int32_t kName = TarvFourCC("name"), kURL = TarvFourCC("srvr"),
                  kAuth = TarvFourCC("auth"), kUserLabel = TarvFourCC("usrT"),
                  kUser = TarvFourCC("user"), kPasswordLabel = TarvFourCC("pwdT"),
                  kPassword = TarvFourCC("pass"), kIcon = TarvFourCC("icon"),
                  kNote = TarvFourCC("note");
constexpr const char* kLockboxId = "LockboxId";

CHxText TextOf(const CHxCab& cab, const char* key) {
    return cab.HasKey(key) ? CHxText(cab.GetTextRef(key)) : CHxText();
}

CHxText Trimmed(TarvRtkItem item) {
    CHxText t = Utf8Text(ItemUtf8(item));
    t.Trim(false);
    return t;
}

class CRtkConfigureTSS : public EngineDialogOf<CRtkConfigureTSS> {
public:
    CRtkConfigureTSS(const CUIContext& context, const CHxCab& server)
        : EngineDialogOf("Dialog:configureTSS", kSource, context.parent), record(server),
          context_(context), allowed_(GetSecurityPref("Qvkline:AllowPasswordSaving", true)) {}

    int32_t Run() {
        return RunResource("rtkConfigureTSS", kConfigureTSSResource);
    }

    void CreateItems() override {
        try {
            OnClick(kAuth, &CRtkConfigureTSS::FieldUpdate);
            if (!record.HasKey("Name"))
                SetRtkDialogText(Dialog(), BundleText("IDS_SC_NewTimeStampServerTitle").Text());
            if (record.HasKey("Name")) {
                openingName_ = TextOf(record, "Name");
                SetRtkItemText(ItemByID(kName), openingName_.Text());
            }
            if (record.HasKey("Server")) {
                openingURL_ = TextOf(record, "Server");
                SetRtkItemText(ItemByID(kURL), openingURL_.Text());
            }
            if (record.HasKey("AuthRequired"))
                SetItemOn(ItemByID(kAuth), record.GetBool("AuthRequired", false));
            if (allowed_) {
                if (record.GetBool("AuthRequired", false) && record.HasKey(kLockboxId)) LoadLogin();
                icon_ = std::make_unique<CRtkIconDrawer>(ItemByID(kIcon));
                icon_->SetHostIcon("A_InfoBlue_Sm_N.png", false);
                FitText(kNote, BundleText("IDS_PwdTimeout_NeverNote"));
            } else {
                EnableRtkItem(ItemByID(kAuth), false);
            }
            FieldUpdate();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void DropItems() override { icon_.reset(); }

    // The first failure names its field and keeps the dialog open; so does an exception.
    bool Accepts() override {
        const CHxText name = Trimmed(ItemByID(kName)), url = Trimmed(ItemByID(kURL));
        if (name.IsEmpty()) return Refuse(kName, BundleText("IDS_ERR_SERVER_CFG_REQUIRED"));
        if (url.IsEmpty()) return Refuse(kURL, BundleText("IDS_ERR_SERVER_CFG_REQUIRED"));
        CQvkHandlerPrefs prefs;
        const CHxCab saved = CHxCab::Adopt(prefs.GetCab(QvkHandler::SCTSSListHandler::kListName));
        for (int32_t i = 0; i < saved.NumKeys(); ++i) {
            if (!saved.HasKey(i)) continue;
            CHxCab entry = saved.GetCab(i); // borrowed
            const CHxText savedName = TextOf(entry, "Name"), savedURL = TextOf(entry, "Server");
            if (name.Compare(openingName_) != 0 && name.Compare(savedName) == 0) {
                CHxText message = BundleText("IDS_ERR_DUPLICATE_NAME");
                message.ReplaceToken("%sNAME%", name);
                return Refuse(kName, message);
            }
            if (url.Compare(openingURL_) != 0 && url.Compare(savedURL) == 0) {
                CHxText message = BundleText("IDS_ERR_DUPLICATE_URL");
                message.ReplaceToken("%sURL%", url);
                return Refuse(kURL, message);
            }
        }
        if (allowed_ && ItemOn(ItemByID(kAuth))) {
            if (GetRtkItemUnits(ItemByID(kUser)).empty())
                return Refuse(kUser, BundleText("IDS_ERR_AUTH_INFO_REQUIRED"));
            if (GetRtkItemUnits(ItemByID(kPassword)).empty())
                return Refuse(kPassword, BundleText("IDS_ERR_AUTH_INFO_REQUIRED"));
        }
        return true;
    }

    void Commit() override {
        try {
            record.PutText("Name", Trimmed(ItemByID(kName)).Text());
            record.PutText("Server", Trimmed(ItemByID(kURL)).Text());
            const bool login = allowed_ && ItemOn(ItemByID(kAuth));
            record.PutBool("AuthRequired", login);
            CPasswordLockbox& lockbox = GetPasswordLockbox();
            if (!login && record.HasKey(kLockboxId)) {
                lockbox.RemoveEntry(record.GetString(kLockboxId));
                record.RemoveKey(kLockboxId);
            }
            if (!login) return;
            const CHxText user = Utf8Text(ItemUtf8(ItemByID(kUser)));
            osutil::SecretBytes typed;
            ReadSecret(ItemByID(kPassword), typed);
            WipedText password(typed);
            const HxUtil::CConstText secret((*password).Text());
            if (!record.HasKey(kLockboxId)) {
                std::string id;
                lockbox.AddEntry(id, user, secret);
                record.PutString(kLockboxId, id.c_str());
            } else if (!lockbox.UpdateEntry(record.GetString(kLockboxId), user, secret)) {
                ShowNoteAlert(context_, "IDS_ErrDataCorrupt");
            }
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    CHxCab record;

private:
    // The saved login into the fields: the password only into the password field.
    void LoadLogin() {
        CHxText user;
        HxCrypt::CSecData secret;
        if (!GetPasswordLockbox().GetEntry(record.GetString(kLockboxId), user, secret)) {
            ShowNoteAlert(context_, "IDS_ErrDataCorrupt");
            SetItemOn(ItemByID(kAuth), false);
            record.RemoveKey(kLockboxId);
            return;
        }
        SetRtkItemText(ItemByID(kUser), user.Text());
        HxUtil::CMemBlob bytes = secret.getData();
        size_t n = bytes.Size();
        const auto* p = reinterpret_cast<const char*>(bytes.Data());
        while (n > 0 && p[n - 1] == 0)
            --n;
        osutil::SecretBytes stored(p, n);
        osutil::Cleanse(const_cast<void*>(static_cast<const void*>(bytes.Data())), bytes.Size());
        WipedText text(stored);
        SetRtkItemText(ItemByID(kPassword), (*text).Text());
    }

    bool Refuse(int32_t field, const CHxText& message) {
        FocusItem(ItemByID(field));
        CHxText shown(message);
        QuickOKAlert(context_.parent, shown.Text(), nullptr, 2, 0, false);
        return false;
    }

    void FieldUpdate() {
        try {
            const bool on = allowed_ && ItemOn(ItemByID(kAuth));
            for (int32_t id : {kUserLabel, kUser, kPasswordLabel, kPassword})
                EnableRtkItem(ItemByID(id), on);
            if (!on) {
                EmptyField(ItemByID(kUser));
                EmptyField(ItemByID(kPassword));
            }
            ShowRtkItem(ItemByID(kIcon), on);
            ShowRtkItem(ItemByID(kNote), on);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    const CUIContext& context_;
    bool allowed_;
    CHxText openingName_, openingURL_;
    std::unique_ptr<CRtkIconDrawer> icon_;
};

} // namespace

bool EditTimeStampServer(const CUIContext& context, CHxCab& server) {
    StRtkResourceContext resources;
    bool ok = false;
    CHxCab edited;
    {
        CRtkConfigureTSS dialog(context, server);
        try {
            ok = dialog.Run() == kOK;
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            ok = false;
        }
        if (ok) edited = dialog.record;
    }
    if (ok) server = edited;
    return ok;
}

namespace QvkHandler {

void InstallTimeStampServerEditor() {
    TSSCategoryServices().editor = [](CHxCab& server) {
        CUIContext context;
        return EditTimeStampServer(context, server);
    };
}

void InstallTimeStampServerExport() {
    TSSCategoryServices().exportWizard = [](TSSExportClient& client) {
        RunFDFExportWizard(CUIContext(), client);
    };
}

} // namespace QvkHandler

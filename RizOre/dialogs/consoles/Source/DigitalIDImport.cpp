#include "Consoles/DigitalIDImport.h"

#include "ConsoleParts.h"

#include <AlertRecord.h>
#include <CResContext.h>
#include <ErrorReport.h>
#include <HostAccess.h>
#include <HostFrame.h>
#include <IconDrawer.h>
#include <PluginUtilsToolkit.h>
#include <RtkTextFit.h>
#include <RtkUtils.h>
#include <StringTable.h>

#include <RizOre/State/ArcotIDImport.h>
#include <RizOre/Settings/DigitalIDSettings.h>
#include <RizOre/Settings/XMLSettings.h>
#include <RizOre/Settings/SettingsDocuments.h>
#include <RizOre/Settings/SettingsImport.h>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/DialogUtils.h>

#include <TarvRizOreHFT.h>

#include <unistd.h>

using consoles::StringNamed;

namespace {

constexpr int32_t kResource = 20235, kOK = 1;
constexpr const char* kSource = "SecuritySettingsWorkflowConsole";
constexpr int32_t kSingle = TarvFourCC("simp"), kMultiple = TarvFourCC("mult"),
                  kList = TarvFourCC("dIDs"), kRemember = TarvFourCC("rmbr"),
                  kStatusText = TarvFourCC("cTxt"), kStatusIcon = TarvFourCC("cStt"),
                  kProperties = TarvFourCC("cPrp");
constexpr int32_t kClick = 5;
constexpr int32_t kTypeMaximum = 400, kDescriptionMaximum = 600, kColumnMinimum = 30;
constexpr const char* kPropertiesImage = "A_Sign_Lg_N.png";

// A soft-token ID of the settings tree as the wallet store's import reads it.
class ArcotIDOfTree : public IArcotIDSetting {
public:
    explicit ArcotIDOfTree(IArcotID& id) : id_(id) {}
    bool GetArcotIDData(std::string& bytes) override {
        BinarySetting* data = id_.getArcotIDData();
        if (!data || !data->isSet()) return false;
        const HxUtil::CMemBlob& v = data->getValue();
        bytes.assign(reinterpret_cast<const char*>(v.Data()), v.Size());
        return true;
    }
    bool GetRememberID(bool& remember) override {
        BoolSetting* flag = id_.getRememberID();
        if (!flag || !flag->isSet()) return false;
        remember = flag->getValue();
        return true;
    }

private:
    IArcotID& id_;
};

// The wallet goes to the user's soft-token store; a wallet the store refuses (an older copy of
// a stored one, unreadable bytes) is not installed.
bool InstallArcotIDSetting(IArcotID& id) {
    try {
        ArcotIDOfTree setting(id);
        return ApplyArcotIDSetting(setting);
    } catch (...) {
        return false;
    }
}

DigitalIDInstallServices& Services() {
    static DigitalIDInstallServices services{nullptr, nullptr, &InstallArcotIDSetting};
    return services;
}

std::string SettingUtf8(const ISettingsValue* v) {
    return v && v->isSet() ? ToUtf8(v->toText()) : std::string();
}
std::string Named(const char* name) {
    return ToUtf8(StringNamed(name));
}

template <class T> std::vector<T*> Entries(IArraySetting* list) {
    std::vector<T*> out;
    if (list)
        for (ISettingsValue* e : list->elements)
            if (auto* t = dynamic_cast<T*>(e); t && t->isSet()) out.push_back(t);
    return out;
}

void CopyList(IArraySetting* from, IArraySetting* to, bool move) {
    if (!from || !to) return;
    to->assignFrom(*from);
    if (!move) return;
    for (ISettingsValue* e : from->elements)
        delete e;
    from->elements.clear();
}

void SetText(TarvRtkItem item, const std::string& text) {
    const CHxText t = FromUtf8(text);
    SetRtkItemText(item, t.Text());
}

} // namespace

DigitalIDInstallServices SetDigitalIDInstallServices(DigitalIDInstallServices services) {
    DigitalIDInstallServices old = Services();
    Services() = services;
    return old;
}

DigitalIDInstallServices GetDigitalIDInstallServices() {
    return Services();
}

bool AskRenameDigitalIDFile(const std::string& stored, const std::string& written) {
    if (stored == written) return true;
    CHxText title = StringNamed("IDS_RenameFileTitle");
    title.ReplaceToken("%sFilename%", FromUtf8(stored));
    CHxText message = StringNamed("IDS_RenameFileText");
    message.ReplaceToken("%sNewFilename%", FromUtf8(written));
    CAlertRecord alert;
    AlertInit(alert);
    int32_t pressed = 0;
    try {
        AlertSetIcon(alert, 4);
        AlertSetTitle(alert, title.Text(), false);
        AlertSetMessage(alert, message.Text(), false);
        AlertSetButtonLabelFromID(alert, 1, StringTableNumber("IDS_Rename"));
        AlertSetButtonLabelFromID(alert, 2, StringTableNumber("IDS_Skip"));
        pressed = AlertShow(alert, nullptr);
    } catch (...) {
        AlertRelease(alert);
        throw;
    }
    AlertRelease(alert);
    return pressed == 1;
}

CRtkDigitalIDImport::CRtkDigitalIDImport(CPDDoc doc, bool singleFormAllowed)
    : CTarvRtkDialogMem("Dialog:CRtkDigitalIDImport"), doc_(doc),
      ids_(std::make_unique<BasicContainerSetting<ISecuritySettings>>()),
      singleFormAllowed_(singleFormAllowed) {}

CRtkDigitalIDImport::~CRtkDigitalIDImport() = default;

void CRtkDigitalIDImport::takeIDs(ISecuritySettings& settings, bool move) {
    CopyList(settings.getDigitalIDFiles(), ids_->getDigitalIDFiles(), move);
    CopyList(settings.getRoamingIDsAccounts(), ids_->getRoamingIDsAccounts(), move);
    CopyList(settings.getArcotIDs(), ids_->getArcotIDs(), move);
    hasIDs_ = idCount() > 0;
}

size_t CRtkDigitalIDImport::idCount() const {
    return Entries<IDigitalIDFile>(ids_->getDigitalIDFiles()).size() +
           Entries<IRoamingIDAccount>(ids_->getRoamingIDsAccounts()).size() +
           Entries<IArcotID>(ids_->getArcotIDs()).size();
}

bool CRtkDigitalIDImport::loadIDs() {
    WipedSettingsText xml;
    if (doc_.IsEmpty() || !LoadSettingsFromDocument(doc_.Doc(), xml.text)) return false;
    XMLSecuritySettings file(0x60, "SecuritySettings");
    if (!settings::ParseSettingsXML(xml.text, file)) return false;
    BasicContainerSetting<ISecuritySettings> read;
    read.mergeFrom(file);
    takeIDs(read, false);
    return true;
}

int32_t CRtkDigitalIDImport::run() {
    if (!hasIDs_) return 0;
    int32_t ended = 0;
    try {
        StRtkResourceContext resources;
        ended = HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), nullptr,
                                               "rtkImportSecuritySettingsDigitalIDs", kResource,
                                               0, 0));
    } catch (...) {
        return -1;
    }
    return ended == kOK ? install() : -1;
}

void CRtkDigitalIDImport::showCertificationStatus() {
    namespace C = TarvTelvorSettingsFile;
    char icon[64] = {};
    CHxText status;
    if (!HX_HOST_CALL(kSource, HostEntry<C::CertificationStatusProc>(gTelvorPrivHFT,
                                                                    C::kCertificationStatus)(
                                   doc_.Doc(), icon, sizeof icon, status.Text())))
        return;
    SetRtkItemText(ItemByID(kStatusText), status.Text());
    icon[sizeof icon - 1] = 0;
    // The picture shows the host's icon of that name; a name without one keeps the last.
    TarvRtkIcon image = icon[0] ? HostIconByName(icon) : nullptr;
    if (image && image != statusIcon_.icon())
        statusIcon_.attach(ItemByID(kStatusIcon), image, false);
}

void CRtkDigitalIDImport::onCertificationProperties() {
    try {
        namespace C = TarvTelvorSettingsFile;
        HX_HOST_CALL(kSource, (HostEntry<C::CertificationPropertiesProc>(
                                   gTelvorPrivHFT, C::kCertificationProperties)(doc_.Doc()),
                               0));
        showCertificationStatus();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CRtkDigitalIDImport::CreateItems() {
    try {
        showCertificationStatus();
        SetPictureButtonImage(ItemByID(kProperties), kPropertiesImage, 30, 30, 0);
        bindings_.Add(this, Dialog(), kProperties, kClick,
                      &CRtkDigitalIDImport::onCertificationProperties);
        if (idCount() == 1 && singleFormAllowed_)
            showSingle();
        else
            showList();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

void CRtkDigitalIDImport::showList() {
    HideRtkItemsAndFit({ItemByID(kSingle)}, {}, true);
    list_ = std::make_unique<CNukMultiColumnListView>(ItemByID(kList));
    const TarvRtkRect r = GetRtkItemBounds(ItemByID(kList));
    const int32_t width = r.right - r.left - 20;
    uint32_t type = 0, description = 0;
    NukMultiColumnListViewCall5(*list_, 0, StringNamed("IDS_SC_DirMCLV_Type").Text(), 0,
                                width / 6, kTypeMaximum, kColumnMinimum, 1, &type);
    NukMultiColumnListViewCall5(*list_, 1, StringNamed("IDS_Description").Text(), 0,
                                width * 5 / 6, kDescriptionMaximum, kColumnMinimum, 1,
                                &description);
    auto row = [&](const std::string& kind, const std::string& text) {
        uint32_t id = 0;
        if (list_->addRow(&id) != 0) return;
        NukMultiColumnListViewCall12(*list_, type, id, FromUtf8(kind).Text());
        NukMultiColumnListViewCall12(*list_, description, id, FromUtf8(text).Text());
    };
    for (IDigitalIDFile* f : Entries<IDigitalIDFile>(ids_->getDigitalIDFiles()))
        row(Named("IDS_CredMCLV_Storage_File"), SettingUtf8(f->getName()));
    for (IRoamingIDAccount* a : Entries<IRoamingIDAccount>(ids_->getRoamingIDsAccounts()))
        row(Named("IDS_RoamingIdentitiesAccount"),
            SettingUtf8(a->getAccountName()) + " <" + SettingUtf8(a->getURL()) + ">");
    for (IArcotID* id : Entries<IArcotID>(ids_->getArcotIDs())) {
        const std::string issuer = ToUtf8(id->getWalletInfo());
        row(Named("IDS_CDW_RCArcotID_Principal"),
            ToUtf8(id->getWalletName()) + (issuer.empty() ? "" : " <" + issuer + ">"));
    }
    SetRtkItemText(ItemByID(1), StringNamed("IDS_Install").Text());
    SetRtkItemText(ItemByID(2), StringNamed("IDS_BUTTON_Cancel").Text());
}

void CRtkDigitalIDImport::showSingle() {
    HideRtkItemsAndFit({ItemByID(kMultiple)}, {}, true);
    auto rows = [&](const char* text, const char* label1, const std::string& value1,
                    const char* label2, const std::string& value2) {
        SetText(ItemByID(TarvFourCC("iTxt")), Named(text));
        SetText(ItemByID(TarvFourCC("m1lb")), Named(label1));
        SetText(ItemByID(TarvFourCC("msg1")), value1);
        const bool second = label2 && !value2.empty();
        if (second) {
            SetText(ItemByID(TarvFourCC("m2lb")), Named(label2));
            SetText(ItemByID(TarvFourCC("msg2")), value2);
        }
        // A row or panel that is not used gives up its room.
        if (!second)
            HideRtkItemsAndFit({ItemByID(TarvFourCC("m2lb")), ItemByID(TarvFourCC("msg2"))}, {},
                               true);
    };
    bool remember = false;
    if (auto ids = Entries<IArcotID>(ids_->getArcotIDs()); !ids.empty()) {
        rows("IDS_SaveArcotIDText", "IDS_DigitalIDImportArcotID", ToUtf8(ids[0]->getWalletName()),
             "IDS_DigitalIDImportIssuer", ToUtf8(ids[0]->getWalletInfo()));
        BoolSetting* flag = ids[0]->getRememberID();
        remember = !(flag && flag->isSet() && flag->getValue());
    } else if (auto files = Entries<IDigitalIDFile>(ids_->getDigitalIDFiles()); !files.empty()) {
        rows("IDS_InstallDigitalIDFileText", "IDS_DigitalIDImportFilename",
             settings::DigitalIDFileName(SettingUtf8(files[0]->getName())), nullptr, "");
    } else if (auto accounts = Entries<IRoamingIDAccount>(ids_->getRoamingIDsAccounts());
               !accounts.empty()) {
        const std::string url = SettingUtf8(accounts[0]->getURL()),
                          name = SettingUtf8(accounts[0]->getAccountName());
        rows("IDS_SetUpRoamingIDText", "IDS_CDW_RCGetURL_URL", url,
             "IDS_CDW_RCGetURL_FriendlyName", name == url ? "" : name);
    }
    TarvRtkItem box = ItemByID(kRemember);
    if (!remember) HideRtkItemsAndFit({box}, {}, true);
    if (remember && box) RtkItemSuite_Entry92(&box, true);
    SetRtkItemText(ItemByID(1), StringNamed("IDS_Yes").Text());
    SetRtkItemText(ItemByID(2), StringNamed("IDS_No").Text());
}

void CRtkDigitalIDImport::Commit() {
    TarvRtkItem box = ItemByID(kRemember);
    auto ids = Entries<IArcotID>(ids_->getArcotIDs());
    if (!box || ids.empty() || idCount() != 1 || !singleFormAllowed_) return;
    BoolSetting* flag = ids[0]->getRememberID();
    if (flag && !(flag->isSet() && flag->getValue())) flag->setValue(RtkItemSuite_Entry93(&box));
}

void CRtkDigitalIDImport::DestroyItems() {
    try {
        bindings_.Clear();
        list_.reset();
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

int32_t CRtkDigitalIDImport::install() {
    if (checkTrust_ && ApproveSettingsImport(doc_.Doc(), 1) != 2) return -1;
    const DigitalIDInstallServices& s = Services();
    int32_t count = 0;
    for (IDigitalIDFile* f : Entries<IDigitalIDFile>(ids_->getDigitalIDFiles())) {
        std::string path;
        if (!WriteDigitalIDFile(*f, path)) continue;
        const std::string stored = settings::DigitalIDFileName(SettingUtf8(f->getName()));
        const std::string written = settings::DigitalIDFileName(path);
        if (!AskRenameDigitalIDFile(stored, written) || !s.addFile || !s.addFile(path)) {
            ::unlink(path.c_str());
            continue;
        }
        ++count;
    }
    for (IRoamingIDAccount* a : Entries<IRoamingIDAccount>(ids_->getRoamingIDsAccounts())) {
        const std::string url = SettingUtf8(a->getURL()), name = SettingUtf8(a->getAccountName());
        if (s.setUpRoamingAccount && s.setUpRoamingAccount(name == url ? "" : name, url)) ++count;
    }
    for (IArcotID* id : Entries<IArcotID>(ids_->getArcotIDs()))
        if (s.installArcotID && s.installArcotID(*id)) ++count;
    return count;
}

int32_t ImportDigitalIDsFromSettingsFile(const CHxPathName& path, bool singleFormAllowed) {
    CPDDoc doc;
    try {
        doc.Open(path, 0, nullptr);
    } catch (...) {
        ShowConsoleAlert(2, 1, StringNamed("IDS_SEC_SETTINGS_INSTALL_FAIL").Text());
        return 0;
    }
    int32_t answer = 0;
    try {
        int32_t status = 1;
        const bool certified =
            HX_HOST_CALL(kSource, HostEntry<TarvTelvorCertification::CheckProc>(
                                      gTelvorPrivHFT, TarvTelvorCertification::kCheck)(
                                      doc.Doc(), &status)) != 0;
        if (!certified && status == 2) {
            ShowConsoleAlert(2, 1,
                             StringNamed("IDS_SEC_SETTINGS_OPEN_FAIL_NO_CERTIFICATION").Text());
        } else {
            CRtkDigitalIDImport dialog(doc, singleFormAllowed);
            if (!dialog.loadIDs() || !dialog.hasIDs())
                ShowConsoleAlert(2, 1,
                                 StringNamed("IDS_SEC_SETTINGS_IMPORT_OPEN_FAIL_NO_SETTINGS").Text());
            else
                answer = dialog.run();
        }
    } catch (...) {
        doc.Close();
        throw;
    }
    doc.Close();
    return answer;
}

// The secure-envelope wizard: the steps that choose the documents, the template, the policy
// and the sender; the envelope is built from the choices in EnvelopeBuild.cpp.
#include "SecPolicy/SecureEnvelope.h"

#include "EnvelopeParts.h"

#include "CaughtFailure.h"
#include "PolicyCabs.h"
#include "SecPolicy/SecPolicyApply.h"
#include "SecPolicyMenus.h"
#include "SecPolicyText.h"

#include "AlertRecord.h"
#include "CPDDoc.h"
#include "CResContext.h"
#include "CUtil.h"
#include "ErrorReport.h"
#include "HostAccess.h"
#include "HostFrame.h"
#include "Jq_TimeDate.h"
#include "PluginWizard.h"
#include "RtkLists.h"
#include "RtkUtils.h"
#include "KsValues.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <TarvDateHFT.h>
#include <TarvDialogRtk.h>
#include <TarvDocWindowHFT.h>
#include <TarvRizOreHFT.h>
#include <TarvUiAlert.h>
#include <TarvViewLanguageHFT.h>

#include <HxUtil/Base.h>

#include <algorithm>
#include <cstring>
#include <memory>

using namespace secpolicy;

namespace eEnvelope {
namespace {

constexpr const char* kShowIdentityKey = "wyEEnvelopeShowIdentityPanel";
constexpr const char* kLastEnvelope = "LastEnvelope";
constexpr int32_t kFilesResource = 20801, kTemplateResource = 20802, kPolicyResource = 20803,
                  kDeliveryResource = 20804, kIdentityResource = 20805, kFinishResource = 20806,
                  kFrameResource = 20800; // the finish step's 20806 holds its own resource
constexpr const char* kHelpTopic = "Dlg_CreateSecureEnvelope";
// The identity items of the host.
constexpr int32_t kIdName = 1, kIdMail = 3, kIdFirst = 6, kIdLast = 7;

constexpr int32_t Code(const char (&c)[5]) {
    return TarvFourCC(c);
}

std::string Utf8Item(CTarvRtkDialog& d, int32_t id) {
    TarvRtkItem item = d.ItemByID(id);
    if (!item) return {};
    const std::u16string units = GetRtkItemUnits(item);
    CHxText t(reinterpret_cast<const uint16_t*>(units.data()),
              static_cast<int32_t>(units.size() * 2), int16_t(1));
    return Utf8Of(t);
}
void SetItem(CTarvRtkDialog& d, int32_t id, const CHxText& text) {
    if (TarvRtkItem item = d.ItemByID(id)) SetRtkItemText(item, text.Text());
}
void SetItemFromId(CTarvRtkDialog& d, int32_t id, const char* ids) {
    SetRtkItemTextFromResource(d.ItemByID(id), Ids(ids));
}
TarvRtkList ListOf(CTarvRtkDialog& d, int32_t id) {
    TarvRtkItem item = d.ItemByID(id);
    return item ? RtkItemSuiteEntry<TarvRtkItemSuite::GetListProc>(TarvRtkItemSuite::kGetList)(item)
                : nullptr;
}
// The indexes of the selected entries, in list order.
std::vector<int32_t> SelectedIndexes(CTarvRtkDialog& d, int32_t id) {
    std::vector<int32_t> out;
    TarvRtkList list = ListOf(d, id);
    if (!list) return out;
    const int32_t n = RtkListSuiteEntry<TarvRtkListSuite::SelectedCountProc>(
        TarvRtkListSuite::kSelectedCount)(list);
    for (int32_t i = 0; i < n; ++i)
        if (TarvRtkEntry e = RtkListSuiteEntry<TarvRtkListSuite::GetSelectedProc>(
                TarvRtkListSuite::kGetSelected)(list, i))
            out.push_back(RtkEntrySuiteEntry<TarvRtkEntrySuite::GetIndexProc>(
                TarvRtkEntrySuite::kGetIndex)(e));
    std::sort(out.begin(), out.end());
    return out;
}

void Alert(int32_t stringID) {
    QuickOKAlertFromID(nullptr, stringID, nullptr, 0, 0);
}

// The host's identity item as UTF-8.
std::string IdentityItem(int32_t kind) {
    return Utf8Of(CUtil::GetIdentity(kind));
}
void SetIdentityItem(int32_t kind, const std::string& utf8) {
    CHxText t = TextOfUtf8(utf8);
    t.EnsureText();
    CUtil::SetIdentity(kind, t, false);
}

std::string LanguageCode() {
    char code[TarvViewLanguage::kLanguageCodeSize] = {};
    try {
        Call<TarvViewLanguage::GetLanguageCodeProc>(gTarvViewHFT, TarvViewLanguage::kGetLanguageCode,
                                                   static_cast<char*>(code));
    } catch (const HxUtil::CErr&) {
        // What could not be read keeps its default.
    }
    code[sizeof code - 1] = 0;
    return code;
}

// "name  title" of a document on disk, as the lists show it.
CHxText ListedName(const CHxPathName& path, bool* isProtected = nullptr) {
    CHxText shown = TextOfUtf8(path.GetName());
    CHxText title = GetDocumentTitle(path, isProtected);
    if (!title.IsEmpty()) {
        shown.Append(" - ");
        shown.Append(title.Text());
    }
    return shown;
}

} // namespace

bool IsCJKLanguage() {
    const std::string code = LanguageCode();
    return code == "JPN" || code == "KOR" || code == "CHS" || code == "CHT";
}

bool IsIdentityIncomplete() {
    const bool noMail = IdentityItem(kIdMail).empty();
    if (IsCJKLanguage())
        return (IdentityItem(kIdLast).empty() && IdentityItem(kIdFirst).empty()) || noMail;
    return IdentityItem(kIdName).empty() || noMail;
}

std::string SenderLine() {
    const std::string mail = IdentityItem(kIdMail);
    std::string line;
    if (IsCJKLanguage()) {
        const std::string last = IdentityItem(kIdLast), first = IdentityItem(kIdFirst);
        line = last;
        if (!last.empty() && !first.empty()) line += " ";
        line += first;
    } else {
        line = IdentityItem(kIdName);
    }
    if (line.empty()) return mail;
    if (!mail.empty()) line += " <" + mail + ">";
    return line;
}

extern "C" TarvBool32 CollectOpenDocumentProc(TarvWyDoc view, void* data) {
    try {
        TarvPDDoc doc = HostEntry<TarvViewDoc::PDDocProc>(gTarvViewHFT, TarvViewDoc::kPDDoc)(view);
        TarvFile file = doc ? HostEntry<TarvPDModel::GetFileProc>(gPDModelHFT, TarvPDModel::kGetFile)(doc)
                            : nullptr;
        if (!file) return 1;
        TarvPath path = HostEntry<TarvFiles::FilePathProc>(gTarvSupportHFT, TarvFiles::kFilePath)(file);
        TarvFileSys fs = HostEntry<TarvFiles::FileFileSysProc>(gTarvSupportHFT, TarvFiles::kFileFileSys)(file);
        CHxPathName p;
        p.Attach(path, fs);
        static_cast<std::vector<CHxPathName>*>(data)->push_back(p);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "collecting an open document");
    }
    return 1;
}

class Wizard;

// A step: its layout, its title and the wizard it belongs to.
class StepPanel : public IRtkPluginPanel {
public:
    StepPanel(int32_t resource, const char* title) : resource_(resource), title_(static_cast<uint16_t>(Ids(title))) {}
    void setContainer(IRtkPluginPanelContainer* c) override { container_ = c; }
    int32_t getResourceID() override { return resource_; }
    TarvText getTitle() override { return title_.Text(); }
    bool validate(CTarvRtkDialog&) override { return true; }
    void commit(CTarvRtkDialog&) override {}
    void destroyItems(CTarvRtkDialog&) override {}
    void Bind(Wizard* w, WizardData* data) {
        wizard_ = w;
        data_ = data;
    }

protected:
    Wizard* wizard_ = nullptr;
    WizardData* data_ = nullptr;
    IRtkPluginPanelContainer* container_ = nullptr;

private:
    int32_t resource_;
    CHxText title_;
};

class SelectFilesPanel : public StepPanel {
public:
    SelectFilesPanel() : StepPanel(kFilesResource, "IDS_EENV_SEL_FILES_STEP") {}
    void createItems(CTarvRtkDialog& d) override {
        SetItemFromId(d, Code("note"), "IDS_EENV_SEL_FILES_NOTE");
        if (!collected_) {
            collected_ = true;
            try {
                HX_HOST_CALL(kModule, HostEntry<TarvDocWindows::EnumDocumentsProc>(
                                          gTarvViewHFT, TarvDocWindows::kEnumDocuments)(
                                          &CollectOpenDocumentProc, &open_));
            } catch (...) {
                LogCaughtFailure(kModule, __LINE__, "listing the open documents");
            }
            chosen_.assign(open_.size(), true);
        }
        TarvRtkItem list = d.ItemByID(Code("list"));
        ClearRtkListItem(list);
        for (size_t i = 0; i < open_.size(); ++i)
            AppendRtkListEntry(list, ListedName(open_[i]).Text(), chosen_[i], static_cast<int32_t>(i));
    }
    bool validate(CTarvRtkDialog& d) override {
        if (SelectedIndexes(d, Code("list")).empty()) {
            Alert(Ids("IDS_ERR_EENV_NO_FILES"));
            return false;
        }
        return true;
    }
    void commit(CTarvRtkDialog& d) override {
        std::fill(chosen_.begin(), chosen_.end(), false);
        data_->documents.clear();
        for (int32_t i : SelectedIndexes(d, Code("list")))
            if (i >= 0 && static_cast<size_t>(i) < open_.size()) {
                chosen_[static_cast<size_t>(i)] = true;
                AppendPathNameCopy(data_->documents, open_[static_cast<size_t>(i)]);
            }
    }

private:
    bool collected_ = false;
    std::vector<CHxPathName> open_;
    std::vector<bool> chosen_;
};

class SelectEnvelopeTemplatePanel : public StepPanel {
public:
    SelectEnvelopeTemplatePanel() : StepPanel(kTemplateResource, "IDS_EENV_SEL_ENV_STEP") {}
    void createItems(CTarvRtkDialog& d) override;
    bool validate(CTarvRtkDialog& d) override;
    void commit(CTarvRtkDialog& d) override;

private:
    bool collected_ = false;
    std::vector<CHxPathName> templates_;
    int32_t chosen_ = -1;
};

class SelectPolicyPanel : public StepPanel {
public:
    SelectPolicyPanel() : StepPanel(kPolicyResource, "IDS_EENV_SEL_POLICY_STEP") {}
    void createItems(CTarvRtkDialog& d) override {
        SetItemFromId(d, Code("note"), "IDS_EENV_SEL_POLICY_NOTE");
        SetItemFromId(d, Code("tip1"), "IDS_EENV_SEL_POLICY_TIP1");
        SetItemFromId(d, Code("tip2"), "IDS_EENV_SEL_POLICY_TIP2");
        ids_.clear();
        versions_.clear();
        TarvRtkItem list = d.ItemByID(Code("plcy"));
        ClearRtkListItem(list);
        AppendRtkListEntry(list, TextOfUtf8("None").Text(), chosen_ == 0, 0);
        ids_.emplace_back();
        versions_.push_back(5);
        try {
            CHxCab filter;
            filter.EnsureCab();
            CHxCab policies = SecPolicy_GetPolicies(SecPolicy_GetPolicyStore(), filter);
            for (int32_t i = 0; policies.HasKey(std::to_string(i).c_str()); ++i) {
                CHxCab p = CHxCab::Borrow(SubCab(policies, std::to_string(i).c_str()));
                ids_.push_back(StringOf(p, "SP_Id"));
                versions_.push_back(p.GetInt("SP_MinTarvixVersion", 5));
                const int32_t at = static_cast<int32_t>(ids_.size()) - 1;
                AppendRtkListEntry(list, TextOf(p, "SP_Name").Text(), chosen_ == at, at);
            }
        } catch (...) {
            LogCaughtFailure(kModule, __LINE__, "listing the policies");
        }
        if (chosen_ < 0 || chosen_ >= static_cast<int32_t>(ids_.size())) SelectRtkListEntryByIndex(list, 0);
    }
    void commit(CTarvRtkDialog& d) override {
        chosen_ = GetSelectedRtkEntryIndex(d.ItemByID(Code("plcy")));
        if (chosen_ <= 0 || chosen_ >= static_cast<int32_t>(ids_.size())) {
            chosen_ = 0;
            data_->policyId.clear();
            return;
        }
        data_->policyId = ids_[static_cast<size_t>(chosen_)];
        data_->minViewerVersion = std::max(data_->minViewerVersion, versions_[static_cast<size_t>(chosen_)]);
    }

private:
    std::vector<std::string> ids_;
    std::vector<int32_t> versions_;
    int32_t chosen_ = -1;
};

class SelectDeliveryPanel : public StepPanel {
public:
    SelectDeliveryPanel() : StepPanel(kDeliveryResource, "IDS_EENV_SEL_DELIVERY_STEP") {}
    void createItems(CTarvRtkDialog& d) override {
        SetItemFromId(d, Code("note"), "IDS_EENV_SEL_DELIVERY_NOTE");
        const int32_t on = data_->delivery == 0 ? Code("mail") : Code("file");
        if (TarvRtkItem item = d.ItemByID(on))
            RtkItemSuiteEntry<TarvRtkItemSuite::SetBoolProc>(TarvRtkItemSuite::kSetBool)(item, 1);
    }
    void commit(CTarvRtkDialog& d) override {
        TarvRtkItem mail = d.ItemByID(Code("mail"));
        data_->delivery = mail && RtkItemSuiteEntry<TarvRtkItemSuite::GetBoolProc>(
                                      TarvRtkItemSuite::kGetBool)(mail)
                              ? 0
                              : 1;
    }
};

class IdentityPanel : public StepPanel {
public:
    IdentityPanel() : StepPanel(kIdentityResource, "IDS_EENV_IDENTITY_STEP") {}
    void createItems(CTarvRtkDialog& d) override {
        SetItemFromId(d, Code("note"), "IDS_EENV_IDENTITY_NOTE");
        SetItemFromId(d, Code("not2"), "IDS_EENV_IDENTITY_NOTE2");
        for (auto [id, kind] : kFields) SetItem(d, id, TextOfUtf8(IdentityItem(kind)));
    }
    bool validate(CTarvRtkDialog& d) override {
        const bool named = IsCJKLanguage()
                               ? !(Utf8Item(d, Code("frst")).empty() && Utf8Item(d, Code("last")).empty())
                               : !Utf8Item(d, Code("name")).empty();
        if (!named && Utf8Item(d, Code("mail")).empty()) {
            Alert(Ids("IDS_EENV_IDENTITY_WARN"));
            return false;
        }
        return true;
    }
    void commit(CTarvRtkDialog& d) override {
        for (auto [id, kind] : kFields) SetIdentityItem(kind, Utf8Item(d, id));
        TarvRtkItem show = d.ItemByID(Code("show"));
        const bool ticked = show && RtkItemSuiteEntry<TarvRtkItemSuite::GetBoolProc>(
                                        TarvRtkItemSuite::kGetBool)(show);
        StoreAlertAnswer(kShowIdentityKey, ticked ? kStoredYes : 0);
    }

private:
    static constexpr std::pair<int32_t, int32_t> kFields[] = {
        {Code("name"), kIdName}, {Code("frst"), kIdFirst}, {Code("last"), kIdLast}, {Code("mail"), kIdMail}};
};

class FinishPanel : public StepPanel {
public:
    FinishPanel() : StepPanel(kFinishResource, "IDS_EENV_FINISH_STEP") {}
    void createItems(CTarvRtkDialog& d) override {
        SetItemFromId(d, Code("note"), data_->delivery == 1 ? "IDS_EENV_FINISH_FILE" : "IDS_EENV_FINISH_EMAIL");
    }
};

// The step list's title, made before the wizard frame that shows it.
struct StepsTitle {
    CHxText stepsTitle_{static_cast<uint16_t>(Ids("IDS_WIZARD_TOC_TITLE"))};
};

class Wizard : private StepsTitle, public CRtkPluginWizard {
public:
    Wizard(TarvText title, WizardData* data)
        : CRtkPluginWizard(title,
                           Labels{Ids("IDS_WIZARD_CLOSE"), Ids("IDS_WIZARD_BACK"),
                                  Ids("IDS_WIZARD_NEXT"), Ids("IDS_WIZARD_FINISH")},
                           Steps{stepsTitle_.Text(), 200, 6}, 400, 375, kHelpTopic, false,
                           kFrameResource),
          data_(data) {
        for (StepPanel* p : std::initializer_list<StepPanel*>{&files_, &template_, &policy_, &delivery_, &identity_, &finish_})
            p->Bind(this, data);
        AppendPanel(*this, &files_);
        AppendPanel(*this, &template_);
        AppendPanel(*this, &policy_);
        if (IsIdentityIncomplete() && ReadStoredAlertAnswer(kShowIdentityKey) == 0)
            AppendPanel(*this, &identity_);
        AppendPanel(*this, &finish_);
    }
    ~Wizard() override { RemoveAllPanels(); }

    void ShowPolicyStep(bool remove) {
        CPanelIterator policy = Find(&policy_);
        if (remove) {
            if (!(policy == end())) erase(policy);
            return;
        }
        if (!(policy == end())) return;
        CPanelIterator after = Find(&template_);
        if (after == end()) return;
        ++after;
        insert(after, &policy_);
    }

private:
    CPanelIterator Find(IRtkPluginPanel* panel) {
        for (CPanelIterator it = begin(); !(it == end()); ++it)
            if (*it == panel) return it;
        return end();
    }

    SelectFilesPanel files_;
    SelectEnvelopeTemplatePanel template_;
    SelectPolicyPanel policy_;
    SelectDeliveryPanel delivery_;
    IdentityPanel identity_;
    FinishPanel finish_;
    WizardData* data_;
    friend class SelectEnvelopeTemplatePanel;
};

void SelectEnvelopeTemplatePanel::createItems(CTarvRtkDialog& d) {
    SetItemFromId(d, Code("note"), "IDS_EENV_SEL_ENV_NOTE");
    if (!collected_) {
        collected_ = true;
        CollectEnvelopeTemplates(0, templates_);
        CollectEnvelopeTemplates(1, templates_);
        CHxPathName last;
        try {
            SecPolicy_GetPrefs().GetPathName(kLastEnvelope, last, -1, -1);
        } catch (const HxUtil::CErr&) {
            // What could not be read keeps its default.
        }
        for (size_t i = 0; i < templates_.size(); ++i)
            if (!last.IsEmpty() && templates_[i] == last) chosen_ = static_cast<int32_t>(i);
        if (chosen_ < 0 && !templates_.empty()) chosen_ = 0;
    }
    TarvRtkItem list = d.ItemByID(Code("tmpl"));
    ClearRtkListItem(list);
    for (size_t i = 0; i < templates_.size(); ++i)
        AppendRtkListEntry(list, ListedName(templates_[i]).Text(), static_cast<int32_t>(i) == chosen_,
                           static_cast<int32_t>(i));
}

bool SelectEnvelopeTemplatePanel::validate(CTarvRtkDialog& d) {
    const int32_t i = GetSelectedRtkEntryIndex(d.ItemByID(Code("tmpl")));
    if (i < 0 || static_cast<size_t>(i) >= templates_.size() || !templates_[static_cast<size_t>(i)].IsFile()) {
        Alert(Ids("IDS_ERR_EENV_MUST_EXIST"));
        return false;
    }
    return true;
}

void SelectEnvelopeTemplatePanel::commit(CTarvRtkDialog& d) {
    chosen_ = GetSelectedRtkEntryIndex(d.ItemByID(Code("tmpl")));
    if (chosen_ < 0 || static_cast<size_t>(chosen_) >= templates_.size()) return;
    data_->templatePath = templates_[static_cast<size_t>(chosen_)];
    try {
        SecPolicy_GetPrefs().PutPathName(kLastEnvelope, data_->templatePath);
    } catch (...) {
        LogCaughtFailure(kModule, __LINE__, "remembering the envelope template");
    }
    bool isProtected = false;
    GetDocumentTitle(data_->templatePath, &isProtected);
    if (isProtected) Alert(Ids("IDS_EENV_SEL_ENV_ALERT"));
    wizard_->ShowPolicyStep(isProtected);
    // The policy step is gone: none applies.
    if (isProtected) data_->policyId.clear();
}

} // namespace eEnvelope

void RunSecureEnvelopeWizard(void* const* options) {
    TarvUiWindow parent = options ? static_cast<TarvUiWindow>(options[0]) : nullptr;
    const CHxText title(static_cast<uint16_t>(eEnvelope::Ids("IDS_EENV_TITLE")));
    eEnvelope::WizardData data;
    int32_t result = 0;
    {
        StRtkResourceContext resources;
        eEnvelope::Wizard wizard(title.Text(), &data);
        result = wizard.run(parent);
    }
    if (result != 1) return;
    eEnvelope::BuildEnvelope(data);
}

// The pages of digital-ID files: an existing file and its password, and the file and
// password of a new self-signed ID.  Both remember the path Browse chose and the text they
// showed for it, so a path typed by hand afterwards is the one used.
#include "WorkflowPageKit.h"

#include "CHxPathName.h"
#include "CSubPluginPrefs.h"
#include "CUIOpenDlg.h"
#include "ErrorsFile.h"
#include "QvkHandler/Utf8Texts.h"
#include "SafeFileName.h"
#include "StringTable.h"

#include <QvkHandler/FileAccessors.h>
#include <QvkHandler/Workflows.h>

#include <HxPKI/Discovery.h>
#include <HxPKI/Providers/FileAddWorkflow.h>
#include <HxUtil/Cab.h>

#include <TarvFileHFT.h>

#include <algorithm>

using namespace qvkui;
using namespace wizardpages;

namespace {

constexpr const char* kSource = "CDW_FileAndPasswordDlg";
constexpr const char* kProfilePath = "RizOre:ProfilePath";
constexpr int32_t kNote = TarvFourCC("note"), kPath = TarvFourCC("path"),
                  kBrowse = TarvFourCC("brws"), kPassword = TarvFourCC("pwd_"),
                  kConfirmLabel = TarvFourCC("cpst"), kConfirm = TarvFourCC("cpet");

CHxPathName PathOf(const std::string& platform) {
    return CHxPathName(platform.c_str(), false);
}

// Gives the text form in which these pages show, compare and store paths.
std::string PlatformOf(const CHxPathName& path) {
    return QvkHandler::CBinaryFileAccessor(path).platformPath();
}

// The folder Browse starts in: "RizOre:ProfilePath", the folder holding it when it names a
// file; the host's default folder when it is empty.
CHxPathName ProfileFolder() {
    CHxPathName folder;
    CQvkHandlerPrefs().GetPathName(kProfilePath, folder, 0, TarvStandardFolder::kSecurity);
    // The parent is taken before the test for emptiness, so a parent that turns out empty also
    // ends in the standard folder.
    if (!folder.IsEmpty() && folder.IsFile()) folder = folder.GetParent();
    if (folder.IsEmpty()) folder.SetToStandardFolder(0, TarvStandardFolder::kSecurity, true);
    return folder;
}

void StoreProfileFolder(const CHxPathName& file) {
    CQvkHandlerPrefs prefs;
    // Stores the folder and not the file: for /ids/new.p12 the preference becomes /ids.
    prefs.PutPathName(kProfilePath, file.GetParent());
    prefs.Commit(true);
}

// What both file pages share: the path shown, the path chosen, Browse's handler.
template <class Page, class Step> class FilePage : public UIWorkflowPage<Page, Step> {
public:
    using UIWorkflowPage<Page, Step>::UIWorkflowPage;
    int32_t getResourceID() override { return 20132; }
    void destroyItems(CTarvRtkDialog&) override { this->DropHandlers(); }

protected:
    void Shown(const char* note) {
        this->Fit(kNote, note);
        // Page is the derived class, so each page built on this one must have a Browse() that can
        // be reached from here.
        this->Bind(kBrowse, &Page::Browse);
        FocusItem(this->Item(kPath));
    }
    std::string Typed() const { return ItemUtf8(this->Item(kPath)); }
    // A text changed since it was shown names the path.
    void TakeTyped() {
        const std::string typed = Typed();
        // After Browse showed /ids/a.p12, an untouched field changes nothing; typing /ids/b.p12
        // makes that both the chosen and the shown path.
        if (typed != shown_) chosen_ = shown_ = typed;
    }
    void Show(const std::string& platform) {
        chosen_ = shown_ = platform;
        SetItemUtf8(this->Item(kPath), platform);
    }
    // Where Browse starts: the chosen path while its text is unchanged, else the typed path.
    std::string Start() const {
        const std::string typed = Typed();
        return typed == shown_ ? chosen_ : typed;
    }
    // The password field as a text for the step, read through wiped buffers.
    HxUtil::CText Password(int32_t id) const {
        osutil::SecretBytes typed;
        ReadSecret(this->Item(id), typed);
        return QvkHandler::SecretText(typed);
    }
    void EmptyPasswords() {
        EmptyField(this->Item(kPassword));
        EmptyField(this->Item(kConfirm));
        FocusItem(this->Item(kPassword));
    }

    // Platform paths, empty until Show or TakeTyped sets them; both functions give the two the
    // same value.
    std::string chosen_, shown_;
};

class UISelectAndOpenCredFileStep
    : public FilePage<UISelectAndOpenCredFileStep, HxCrypt::SelectAndOpenCredFileStep> {
public:
    using FilePage::FilePage;
    static constexpr const char* kPageSource = kSource;

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            Shown("IDS_CDW_BrowseForFileNote");
            // Both file pages use the same dialog resource, and an existing file's password needs
            // no confirmation.
            ShowRtkItem(Item(kConfirmLabel), false);
            ShowRtkItem(Item(kConfirm), false);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    void Browse() {
        try {
            // An emptied field counts as no path, even if one was chosen earlier, so the dialog
            // starts in the profile folder.
            std::string path = Typed().empty() ? std::string() : Start();
            if (path.empty()) {
                CHxPathName folder = ProfileFolder();
                if (!folder.IsEmpty()) path = PlatformOf(folder);
            }
            // The path goes in as the starting point and comes back as the file chosen. On a false
            // result the page is left as it was.
            if (!QvkHandler::QvkHandlerWorkflows_ChooseProfileFile(
                    QvkHandler::QvkHandlerWorkflows_UIContextNoView(), path))
                return;
            Show(path);
            // A password typed before was meant for the file named before.
            EmptyField(Item(kPassword));
            FocusItem(Item(kPassword));
            if (PathOf(path).IsFile()) StoreProfileFolder(PathOf(path));
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            if (Typed().empty()) return Refuse("IDS_ErrFileDoesNotExist");
            // Must run before chosen_ is used, or a path typed by hand would be missed.
            TakeTyped();
            if (!PathOf(chosen_).IsFile()) return Refuse("IDS_ErrFileDoesNotExist");
            TheStep().SetFile(new QvkHandler::CBinaryFileAccessor(chosen_.c_str()));
            osutil::SecretBytes typed;
            ReadSecret(Item(kPassword), typed);
            // The file is set on the step by now, but the step is not asked whether it is ready
            // until there is a password to try.
            if (typed.empty()) return Refuse("IDS_CDW_EnterFilePwd");
            TheStep().SetPassword(QvkHandler::SecretText(typed));
            if (StepReady()) return true;
            return Refuse("IDS_CDW_CredFileOpenTrouble");
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }

};

// The suggested name of a new file: the common name without spaces, ".", "/", "\" and ":"
// made "_"; the string IDS_Name when that leaves nothing.
std::string SuggestedName(HxUtil::Workflow& workflow) {
    std::string name;
    // Each level is tested before it is read: the entry may be absent or of another type, its spec
    // may be null, and either key may be missing. In all these cases name stays empty and the
    // fallback applies.
    if (auto* held = dynamic_cast<HxPKI::CertSpecHolder*>(workflow.find(HxPKI::kCertSpecKey)))
        if (HxUtil::CCab* spec = held->get(); spec && spec->KnownKey("oRDN")) {
            const HxUtil::CCab rdn = spec->GetCab("oRDN");
            if (rdn.KnownKey("cn")) name = HxUtil::ToString(rdn.GetText("cn")).c_str();
        }
    std::string out;
    if (!name.empty()) {
        CHxText safe = Utf8Text(name);
        MakeFileNameSafe(safe);
        out = Utf8Of(safe);
    }
    if (out.empty()) out = Utf8Of(BundleText("IDS_Name"));
    // The extension is added last, so its dot does not go through MakeFileNameSafe.
    return out + ".p12";
}

class UISaveNewCredFileStep : public FilePage<UISaveNewCredFileStep, HxCrypt::SaveNewCredFileStep> {
public:
    using FilePage::FilePage;
    static constexpr const char* kPageSource = kSource;

    void createItems(CTarvRtkDialog& dialog) override {
        try {
            Keep(dialog);
            Shown("IDS_CDW_SaveFileNote");
            // Both are kept in members because Browse needs them again if the user has emptied the
            // path field.
            name_ = SuggestedName(GetWorkflow());
            folder_ = ProfileFolder();
            // The suggestion fills an empty field only, so a path already there is kept.
            if (!folder_.IsEmpty() && Typed().empty())
                {
                // A copy, since folder_ has to remain the folder itself.
                CHxPathName file = folder_;
                file.AppendName(name_.c_str());
                Show(PlatformOf(file));
            }
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    void Browse() {
        try {
            CUISaveFileDlg save(1, 1);
            save.flags = 4;
            if (!Typed().empty()) {
                // An existing text is split into folder and name, so the dialog opens where the
                // typed path points with its name filled in.
                const CHxPathName start = PathOf(Start());
                save.SetStartingPath(start.GetParent(), Utf8Text(start.GetName()).Text());
            } else {
                save.SetStartingPath(folder_, Utf8Text(name_).Text());
            }
            save.SetTitle(static_cast<uint16_t>(StringTableNumber("IDS_CredFileSave_Title")));
            save.AddFilter(static_cast<uint16_t>(StringTableNumber("IDS_CredFileBrowse_Filter")),
                           "p12", static_cast<uint32_t>(TarvFourCC("P12 ")),
                           static_cast<uint32_t>(TarvFourCC("TRVX")));
            if (!save.Run() || save.PathCount() == 0) return;
            const CHxPathName chosen = save.GetPath(0);
            Show(PlatformOf(chosen));
            StoreProfileFolder(chosen);
            // The save dialog asked about replacing it.
            if (chosen.IsFile()) agreed_ = chosen_;
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    bool validate(CTarvRtkDialog&) override {
        try {
            if (Typed().empty()) return Refuse("IDS_CDW_ErrFileNameEmpty");
            TakeTyped();
            const CHxPathName path = PathOf(chosen_);
            // The file itself may be new, but its folder has to exist already.
            if (!path.GetParent().IsFolder()) return Refuse("IDS_ErrFileDoesNotExist");
            if (path.IsFile()) {
                // The consent belongs to one path. If the user agrees to replace a.p12 and is then
                // refused for a short password, the next attempt does not ask again; changing the
                // path to an existing b.p12 does.
                if (chosen_ != agreed_) {
                    if (!AskOverwrite()) return false;
                    agreed_ = chosen_;
                }
                TarvItemProps props{};
                // The structure's size has to be filled in before GetItemProperties is called.
                props.size = sizeof props;
                // Reported by the catch below as an error naming the file.
                if (path.GetItemProperties(props) && (props.flags & kTarvItemReadOnly))
                    throw file_error(path, StringTableNumber("IDS_CredFileSave_FailedReadOnly"),
                                     kSource, __LINE__);
            }
            TheStep().SetFile(new QvkHandler::CBinaryFileAccessor(chosen_.c_str()));
            osutil::SecretBytes password, confirmation;
            ReadSecret(Item(kPassword), password);
            ReadSecret(Item(kConfirm), confirmation);
            // Length is tested before equality, so "abc" with "abd" is reported as too short and
            // not as a mismatch. Either refusal empties both fields and puts the focus on the
            // first.
            const char* refusal = Utf16Length(password) < 6 ? "IDS_ErrPasswordInAdequate6"
                                  : !SameBytes(password, confirmation) ? "IDS_ErrPasswordNoMatch"
                                                                       : nullptr;
            if (refusal) {
                Alert(refusal);
                EmptyPasswords();
                return false;
            }
            TheStep().SetPassword(QvkHandler::SecretText(password));
            return StepReady();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
            return false;
        }
    }

    static bool SameBytes(const osutil::SecretBytes& a, const osutil::SecretBytes& b) {
        // The sizes are compared first because this form of std::equal reads as many bytes from b
        // as a has.
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    // The UTF-16 units of UTF-8 text.
    static size_t Utf16Length(const osutil::SecretBytes& utf8) {
        size_t n = 0;
        // Continuation bytes (10xxxxxx) add nothing. A lead byte of 0xF0 or more starts a
        // four-byte character, which takes two UTF-16 units; other lead bytes count one. So C3 A9
        // gives 1 and F0 9F 98 80 gives 2, and three such four-byte characters reach the minimum
        // of 6.
        for (uint8_t c : utf8)
            if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
        return n;
    }
    bool AskOverwrite();

    // agreed_ is the path whose replacement the user has accepted, empty until then.
    std::string name_, agreed_;
    CHxPathName folder_;
};

bool UISaveNewCredFileStep::AskOverwrite() {
    // Only the answer 1 permits replacing the file; with any other, validate returns false before
    // the step is given the file.
    return Ask(nullptr, {"IDS_CredFileSave_ExistsWarning"}, 2) == 1;
}

} // namespace

WorkflowPagePtr MakeOpenFilePage(HxUtil::Workflow& w,
                                 std::unique_ptr<HxCrypt::SelectAndOpenCredFileStep> s) {
    return std::make_unique<UISelectAndOpenCredFileStep>(w, std::move(s));
}
WorkflowPagePtr MakeSaveFilePage(HxUtil::Workflow& w, std::unique_ptr<HxCrypt::SaveNewCredFileStep> s) {
    return std::make_unique<UISaveNewCredFileStep>(w, std::move(s));
}

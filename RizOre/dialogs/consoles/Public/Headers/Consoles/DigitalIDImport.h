// The digital IDs a settings file carries - digital-ID files, roaming-ID accounts, soft-token
// IDs - shown in one dialog and installed on OK once the file's certifier is accepted.
#pragma once
#include "NukEventHandlers.h"
#include "NukIconItem.h"
#include "NukListViews.h"
#include "RtkDialog.h"

#include <CPDDoc.h>
#include <RizOre/Settings/SettingsSections.h>

#include <memory>
#include <string>

// What installing stands on: adding a written digital-ID file to the user's IDs and setting
// up a roaming account (friendly name empty for none), both the default handler's, which
// installs them at start-up, and installing a soft-token ID (default: the wallet store, saving
// the wallet file unless its remember flag is off); a missing one installs nothing of its kind.
struct DigitalIDInstallServices {
    bool (*addFile)(const std::string& path) = nullptr;
    bool (*setUpRoamingAccount)(const std::string& friendlyName, const std::string& url) = nullptr;
    bool (*installArcotID)(IArcotID& id) = nullptr;
};
DigitalIDInstallServices SetDigitalIDInstallServices(DigitalIDInstallServices services);
DigitalIDInstallServices GetDigitalIDInstallServices();

// The rename question for a file written under another name than the stored one: true at once
// for equal names, else true when the user chooses Rename over Skip.
bool AskRenameDigitalIDFile(const std::string& stored, const std::string& written);

class CRtkDigitalIDImport : public CTarvRtkDialogMem {
public:
    CRtkDigitalIDImport(CPDDoc doc, bool singleFormAllowed);
    ~CRtkDigitalIDImport() override;

    // Copies (or with move, takes away) the tree's digital-ID files, roaming accounts and
    // soft-token IDs.
    void takeIDs(ISecuritySettings& settings, bool move);
    // Reads the document's digital-ID and roaming-ID groups; false when it cannot be read.
    bool loadIDs();
    // 0 without an ID (nothing shown); else the dialog: OK installs (install's answer), any
    // other end answers -1.
    int32_t run();
    // The number installed; -1 when the certifier is refused.
    int32_t install();

    bool hasIDs() const { return hasIDs_; }
    size_t idCount() const;
    void setCheckTrust(bool check) { checkTrust_ = check; }

    void CreateItems() override;
    void DestroyItems() override;
    bool Validate() override { return true; }
    void Commit() override;

private:
    void showSingle();
    void showList();
    // The certification's icon and text; the properties button shows the certification and
    // then the status anew.
    void showCertificationStatus();
    void onCertificationProperties();

    CPDDoc doc_;
    std::unique_ptr<ISecuritySettings> ids_;
    bool checkTrust_ = true;
    bool singleFormAllowed_;
    bool hasIDs_ = false;
    CNukEventHandlers<CRtkDigitalIDImport> bindings_;
    std::unique_ptr<CNukMultiColumnListView> list_;
    CNukIconItem statusIcon_; // the certification's icon in "cStt"
};

// The scripting entry: the IDs of the settings file at path.  The number installed, -1 when
// trust is refused, 0 without IDs or when the file cannot be used; the document is closed in
// every case.
int32_t ImportDigitalIDsFromSettingsFile(const CHxPathName& path, bool singleFormAllowed);

#include "QvkHandler/FriendlyCredInfoDlg.h"

#include "CResContext.h"
#include "HostFrame.h"
#include "NukEventHandlers.h"
#include "RtkDialog.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "ImageDrawer.h"
#include "QvkHandler/CertViewer.h"

#include <RizOre/IdCards.h>

#include <memory>

using namespace qvkui;

namespace {

constexpr const char* kSource = "CRtkFriendlyCredInfo";
constexpr int32_t kOK = 1, kClick = 5;
constexpr int32_t kCard = TarvFourCC("card"), kNote = TarvFourCC("note"),
                  kName = TarvFourCC("name"), kReset = TarvFourCC("rset");

// The text card of the ID's certificate.
class CardImage : public IItemImage {
public:
    explicit CardImage(const HxCrypt::CCert& cert) : card_(IdCardTextOf(cert.getEncoded(), "")) {}
    void Draw(TarvRtkPort context, const int32_t bounds[4]) override {
        DrawDefaultIdCard(card_, context, bounds);
    }

private:
    IdCardText card_;
};

class CRtkFriendlyCredInfo : public CTarvRtkDialogMem {
public:
    CRtkFriendlyCredInfo(const CUIContext& context, const HxPKI::Credential& id,
                         const std::string& name)
        : CTarvRtkDialogMem("Dialog:friendlyCredInfo", context.parent), name(name),
          context_(context), cert_(id.GetCertificate()),
          default_(Utf8Of(CHxText(id.GetDisplayName().GetText()))), image_(cert_) {
        if (this->name.empty()) this->name = default_;
    }

    int32_t Run() {
        return HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), context_.parent,
                                              "rtkFriendlyCredInfo", kFriendlyCredInfoResource,
                                              0, 0));
    }

    void CreateItems() override {
        try {
            card_ = std::make_unique<CRtkImageDrawer>(ItemByID(kCard), this);
            card_->SetImage(&image_, true);
            SetItemTip(ItemByID(kCard), "IDS_GSP_IdDetails");
            SetRtkItemTextAndFit(ItemByID(kNote), BundleText("IDS_SC_PersonalizeNote").Text(), {},
                                 false, true);
            SetItemUtf8(ItemByID(kName), name);
            handlers_.Add(this, Dialog(), kReset, kClick, &CRtkFriendlyCredInfo::Reset);
            handlers_.Add(this, Dialog(), kCard, kClick, &CRtkFriendlyCredInfo::Details);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void DestroyItems() override {
        try {
            card_.reset();
            handlers_.Clear();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    bool Validate() override { return true; }
    void Commit() override {
        try {
            name = ItemUtf8(ItemByID(kName));
            if (name == default_) name.clear();
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    std::string name;

private:
    void Reset() {
        try {
            name = default_;
            SetItemUtf8(ItemByID(kName), name);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void Details() {
        try {
            CertViewer_ShowCertificate(context_, HxCrypt::CCert(cert_));
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }

    const CUIContext& context_;
    HxCrypt::CCert cert_;
    std::string default_;
    CardImage image_;
    std::unique_ptr<CRtkImageDrawer> card_;
    CNukEventHandlers<CRtkFriendlyCredInfo> handlers_;
};

} // namespace

bool EditDigitalIDFriendlyName(const CUIContext& context, const HxPKI::Credential& id,
                               std::string& name) {
    StRtkResourceContext resources;
    CRtkFriendlyCredInfo dialog(context, id, name);
    bool ok = false;
    try {
        ok = dialog.Run() == kOK;
    } catch (...) {
        ReportQuietly(__LINE__, kSource);
    }
    if (ok) name = dialog.name;
    return ok;
}

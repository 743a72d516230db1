#include "QvkHandler/FriendlyCredInfoDlg.h"

#include "CResContext.h"
#include "RtkDialog.h"
#include "RtkUtils.h"

#include "DialogTexts.h"
#include "EngineDialog.h"
#include "ImageDrawer.h"
#include "QvkHandler/CertViewer.h"

#include <RizOre/Appearances/RecordedIdCards.h>
#include <RizOreDialogs/DialogUtils.h>

#include <memory>

using namespace qvkui;

namespace {

constexpr const char* kSource = "CRtkFriendlyCredInfo";
constexpr int32_t kOK = 1;
constexpr int32_t kCard = TarvFourCC("card"), kNote = TarvFourCC("note"),
                  kName = TarvFourCC("name"), kReset = TarvFourCC("rset");

// The ID card of the certificate, as the signing dialog finds it: the first page of its card
// file, else the text card with the ID's usage.
class CardImage : public IItemImage {
public:
    explicit CardImage(const HxCrypt::CCert& cert)
        : file_(RecordedIdCardFile(cert)), card_(IdCardTextOf(cert.getEncoded(), UsageOf(cert))) {}
    void Draw(TarvRtkPort context, const int32_t bounds[4]) override {
        DrawIdCard(file_, card_, context, bounds);
    }

private:
    static std::string UsageOf(const HxCrypt::CCert& cert) {
        CHxText usage;
        BuildKeyUsageText(cert, usage);
        return Utf8Of(usage);
    }

    CHxPathName file_;
    IdCardText card_;
};

class CRtkFriendlyCredInfo : public EngineDialogOf<CRtkFriendlyCredInfo> {
public:
    CRtkFriendlyCredInfo(const CUIContext& context, const HxPKI::Credential& id,
                         const std::string& name)
        : EngineDialogOf("Dialog:friendlyCredInfo", kSource, context.parent), name(name),
          context_(context), cert_(id.GetCertificate()),
          default_(Utf8Of(CHxText(id.GetDisplayName().GetText()))), image_(cert_) {
        if (this->name.empty()) this->name = default_;
    }

    int32_t Run() {
        return RunResource("rtkFriendlyCredInfo", kFriendlyCredInfoResource);
    }

    void CreateItems() override {
        try {
            card_ = std::make_unique<CRtkImageDrawer>(ItemByID(kCard), this);
            card_->SetImage(&image_, true);
            SetItemTip(ItemByID(kCard), "IDS_GSP_IdDetails");
            FitText(kNote, BundleText("IDS_SC_PersonalizeNote"));
            SetItemUtf8(ItemByID(kName), name);
            OnClick(kReset, &CRtkFriendlyCredInfo::Reset);
            OnClick(kCard, &CRtkFriendlyCredInfo::Details);
        } catch (...) {
            ReportQuietly(__LINE__, kSource);
        }
    }
    void DropItems() override { card_.reset(); }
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

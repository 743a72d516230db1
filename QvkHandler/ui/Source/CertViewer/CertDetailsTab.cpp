// The viewer's Details tab: every field, extension or attribute of the selected certificate
// as a row of kind, name and value, and the selected row's full text below the list.
#include "CertDetailsTab.h"

#include "QvkHandler/EngineGlobal.h"

#include "DialogTexts.h"
#include "StringTable.h"
#include "ToolkitSuites.h"

#include <HxCrypt/Keys/AlgorithmID.h>
#include <HxCrypt/Algorithms/CryptHelpers.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxPKI/Context.h>
#include <HxPKI/Credential.h>
#include <HxUtil/DataSource.h>

namespace {

namespace L = TarvNukListViewSuite;

constexpr int32_t Code(const char (&id)[5]) {
    return TarvFourCC(id);
}

std::string S(const char* name) {
    return CertViewer_String(name);
}

// The list's cells carry 8-bit texts; a value is shown on one line.
std::string CellText(const std::string& text) {
    std::string out;
    for (char c : text)
        out += c == '\r' || c == '\n' ? ' ' : c;
    return out;
}

HxUtil::CMemBlob Digest(uint32_t row, const HxUtil::CMemBlob& bytes) {
    HxUtil::CDataSource source(bytes);
    return HxCrypt::digest(HxCrypt::CAlgorithmID(HxCrypt::COID(row)), source);
}

std::string Decimal(long n) {
    return std::to_string(n);
}

// The name's attributes, each as its type's name, "=" and the value, one per line.
std::string NameLines(const HxCrypt::CCertName& name) {
    return qvkui::Utf8Of(CHxText(name.toString("\r").GetText()));
}

std::string NameText(const HxCrypt::CCertName& name) {
    return qvkui::Utf8Of(CHxText(name.toString(", ").GetText()));
}

} // namespace

// --- the list -------------------------------------------------------------------------------

CDetailsMCLV::CDetailsMCLV(TarvRtkItem item) : CNukMultiColumnListView(item) {
    if (!list_) return;
    const TarvRtkRect r = getRect(true);
    const int16_t width = static_cast<int16_t>(r.right - r.left);
    const int32_t name = static_cast<int32_t>(static_cast<uint32_t>(width - 46) / 3);
    addColumn(0, u"", 2, 26, 26, 26, 0, &imageColumn_);
    addColumn(1, CertViewer_Units(S("IDS_CV_CERT_DETAILS_NAME")), 1, name, 400, 30, 1, &nameColumn_);
    addColumn(2, CertViewer_Units(S("IDS_CV_CERT_DETAILS_VALUE")), 1, width - name - 49, 400, 30, 1,
              &valueColumn_);
    static const std::pair<uint32_t, const char*> kIcons[] = {
        {100, "C_CertificateField_Sm_N.icns"},
        {101, "C_CertificateExt_Sm_N.icns"},
        {102, "C_CertificateExtCritic_Sm_N.icns"},
        {103, "C_CertificateCal_Sm_N.icns"},
    };
    for (const auto& [kind, icon] : kIcons) {
        TarvRtkIcon image = HostIconByName(icon);
        if (!image) continue;
        if (kind == 100)
            NukListViewSuiteEntry<L::SetImageSizeProc>(L::kSetImageSize)(list_, 16, 16);
        NukListViewSuiteEntry<L::AddImageProc>(L::kAddImage)(list_, static_cast<int32_t>(kind),
                                                             image);
    }
}

void CDetailsMCLV::clear() {
    for (const auto& [row, details] : rows_)
        removeRow(row);
    rows_.clear();
}

uint32_t CDetailsMCLV::AddRow(DetailsRow&& row) {
    uint32_t index = 0;
    if (!list_ || addRow(&index) != 0) return 0;
    NukListViewSuiteEntry<L::SetCellImageProc>(L::kSetCellImage)(list_, imageColumn_, index,
                                                                 static_cast<int32_t>(row.kind));
    setCellText(nameColumn_, index, CellText(row.name).c_str());
    setCellText(valueColumn_, index, CellText(row.value).c_str());
    rows_[index] = std::move(row.details); // the list keeps the cells' texts
    return index;
}

const std::string& CDetailsMCLV::details(uint32_t index) {
    return rows_[index];
}

// --- the tab --------------------------------------------------------------------------------

CCertDetailsTab::CCertDetailsTab(CCertViewerImpl& viewer)
    : CTabPanelHandler(StringTableNumber("IDS_CV_CERT_DETAILS_TAB"), 20110), viewer_(viewer) {}

CCertDetailsTab::~CCertDetailsTab() {
    list_.reset();
    handlers_.Clear();
}

void CCertDetailsTab::Ready() {
    list_ = std::make_unique<CDetailsMCLV>(RtkItemByID(Owner()->Dialog(), Code("m3Fl")));
    initialised_ = true;
    update();
    handlers_.Add(this, Owner()->Dialog(), Code("m3Fl"), kTarvNukEventRowsSelected,
                  &CCertDetailsTab::onFieldSelected);
}

void CCertDetailsTab::Destroyed() {
    try {
        handlers_.Clear();
        list_.reset();
    } catch (...) {
        qvkui::ReportQuietly(3593, "CCertViewer");
    }
}

void CCertDetailsTab::collectItemIds(std::vector<int32_t>& list) {
    for (int32_t id : {Code("m3Fl"), Code("e3Dt"), Code("s3P1")})
        list.push_back(id);
}

void CCertDetailsTab::update() {
    if (!initialised_ || !list_ || !viewer_.selectedLink() || !viewer_.selectedChain()) return;
    list_->clear();
    try {
        FillFields(*list_, *viewer_.selectedLink());
    } catch (...) {
        qvkui::ReportQuietly(2864, "CCertViewer");
    }
    onFieldSelected();
}

void CCertDetailsTab::onFieldSelected() {
    static const std::string kNone;
    const std::string* text = &kNone;
    int32_t n = 0;
    if (list_ && list_->listView() &&
        NukListViewSuiteEntry<L::SelectedCountProc>(L::kSelectedCount)(list_->listView(), &n) ==
            0 &&
        n == 1) {
        uint32_t row = 0;
        if (NukListViewSuiteEntry<L::SelectedRowAtProc>(L::kSelectedRowAt)(list_->listView(), 0,
                                                                           &row) == 0)
            text = &list_->details(row);
    }
    qvkui::SetItemUtf8(RtkItemByID(Owner()->Dialog(), Code("e3Dt")), *text);
}

// The rows made before a failure stay in the list.
void CCertDetailsTab::FillFields(CDetailsMCLV& list, HxPKI::IChainLink& link) {
    std::vector<DetailsRow> rows;
    try {
        CertViewer_DetailRows(link, rows);
    } catch (...) {
        for (DetailsRow& row : rows)
            list.AddRow(std::move(row));
        throw;
    }
    for (DetailsRow& row : rows)
        list.AddRow(std::move(row));
}

// --- the rows -------------------------------------------------------------------------------

void CertViewer_DetailRows(HxPKI::IChainLink& link, std::vector<DetailsRow>& rows) {
    const ExtensionDisplayMap extensions = CertViewer_ExtensionMap();
    const CertHolder holder(link);
    const HxCrypt::IBaseCert& cert = holder.Cert();
    const bool ac = holder.IsAttributeCert();
    const std::string error = S("IDS_CV_CERT_DETAILS_ERROR");
    const auto field = [&](const char* name, auto&& value, auto&& details) {
        DetailsRow row{100, S(name), "", ""};
        try {
            row.value = value();
        } catch (...) {
            row.value = error;
        }
        try {
            row.details = details();
        } catch (...) {
            row.details = error;
        }
        rows.push_back(std::move(row));
    };
    const auto same = [&](const char* name, auto&& text) { field(name, text, text); };

    try {
        const std::string version =
            ac ? Decimal(holder.AttributeCert()->getVersion()) : Decimal(holder.PublicKeyCert()->getVersion());
        rows.push_back({100, S("IDS_CV_CERT_DETAILS_VERSION"), version, version});
    } catch (...) {
        const std::string bad = ac ? error : "<INVALID VALUE>";
        rows.push_back({100, S("IDS_CV_CERT_DETAILS_VERSION"), bad, bad});
    }
    const auto algorithm = [&] { return GetAlgorithmDisplayName(cert.getSignatureAlgorithm().getType()); };
    field("IDS_CV_CERT_DETAILS_ALG", algorithm, [&] {
        return algorithm() + " (" + cert.getSignatureAlgorithm().getType().toDotted() + ")";
    });
    if (!ac)
        field("IDS_CV_CERT_DETAILS_SUBJECT", [&] { return NameText(cert.getSubject()); },
              [&] { return NameLines(cert.getSubject()); });
    field("IDS_CV_CERT_DETAILS_ISSUER", [&] { return NameText(cert.getIssuer()); },
          [&] { return NameLines(cert.getIssuer()); });
    same("IDS_CV_CERT_DETAILS_SERIAL", [&] { return CertViewer_SpacedHex(cert.getSerialNumber()); });
    same("IDS_CV_CERT_DETAILS_VALIDFROM", [&] {
        const HxUtil::CTime t = cert.getNotBefore();
        return CertViewer_DateText(&t);
    });
    same("IDS_CV_CERT_DETAILS_VALIDTO", [&] {
        const HxUtil::CTime t = cert.getNotAfter();
        return CertViewer_DateText(&t);
    });

    const auto shown = [&](const ExtensionDisplayMap& map, const HxCrypt::COID& type,
                           const HxUtil::CMemBlob& der, uint32_t kind) {
        const auto fn = map.find(type);
        if (fn == map.end()) {
            rows.push_back({kind, type.toDotted(), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
                            CertViewer_SpacedHex(der)});
            return;
        }
        std::vector<ExtensionRow> made;
        fn->second(holder, der, made);
        for (const ExtensionRow& r : made)
            rows.push_back({kind, r.name, r.value, r.details});
    };
    if (!ac) {
        const HxCrypt::IExtensions& list = cert.getExtensions();
        for (auto it = list.begin(); !(it == list.end()); ++it)
            shown(extensions, it->getType(),
                  it->getValue() ? HxCrypt::EncodeToBlob(*it->getValue()) : HxUtil::CMemBlob(),
                  it->isCritical() ? 102 : 101);
    } else {
        const ExtensionDisplayMap attributes = CertViewer_AttributeMap();
        const HxCrypt::CAttrCert& attr = *holder.AttributeCert();
        for (size_t i = 0; i < attr.attributeCount(); ++i)
            shown(attributes, attr.getAttributeType(i), attr.getAttributeValues(i), 101);
    }

    if (!ac) {
        try {
            const HxCrypt::CPublicKey key = cert.getPublicKey();
            const std::string text = CertViewer_Replace(
                CertViewer_Replace(S("IDS_CV_CERT_DETAILS_PUBKEYFMT"), "%ALG%",
                                   GetAlgorithmDisplayName(key.getKeyAlgorithmOID())),
                "%KEYLENGTH%", Decimal(key.getKeySizeInBits()));
            rows.push_back({100, S("IDS_CV_CERT_DETAILS_PUBKEY"), text,
                            CertViewer_SpacedHex(key.getEncoded())});
        } catch (...) {
            rows.push_back({100, S("IDS_CV_CERT_DETAILS_PUBKEY"), error, error});
        }
        const HxCrypt::CPublicKey key = cert.getPublicKey();
        rows.push_back({100,
                        CertViewer_Replace(S("IDS_CV_CERT_DETAILS_PUBLIC_KEY_DIGEST"), "%ALG%",
                                           S("IDS_CV_CERT_DETAILS_ALG_SHA1")),
                        S("IDS_CV_CERT_DETAILS_SEEBELOW"),
                        CertViewer_PlainHex(key.computeKeyIdentifier(
                            HxCrypt::CAlgorithmID(HxCrypt::COID(HxCrypt::OIDRow::kSha1))))});
    }
    const HxUtil::CMemBlob der = link.GetCertificate();
    std::string x509 = CertViewer_SpacedHex(der);
    rows.push_back({103, S("IDS_CV_CERT_DETAILS_X509"), x509, std::move(x509)});
    const std::string sha1 = CertViewer_SpacedHex(Digest(HxCrypt::OIDRow::kSha1, der));
    rows.push_back({103, S("IDS_CV_CERT_DETAILS_SHA1DIGEST"), sha1, sha1});
    const std::string md5 = CertViewer_SpacedHex(Digest(HxCrypt::OIDRow::kMd5, der));
    rows.push_back({103, S("IDS_CV_CERT_DETAILS_MD5DIGEST"), md5, md5});

    if (!ac) {
        QvkHandler::InitProviders();
        HxPKI::Context context(QvkHandler::SPIConfiguration());
        for (auto it = HxPKI::EnumCredentials(context), end = HxPKI::CredentialsEnd(context);
             !(it == end); ++it) {
            if (!HxCrypt::encodingEquals(it->GetCertificate(), der)) continue;
            rows.push_back({103, S("IDS_CV_CERT_DETAILS_PRIVKEY"), S("IDS_CV_CERT_DETAILS_SEEBELOW"),
                            S("IDS_CV_CERT_DETAILS_PRIVKEYLOC") + "\r\r" +
                                qvkui::Utf8Of(CHxText(it->GetStoreName().GetText()))});
        }
    }
}

std::unique_ptr<CTabPanelHandler> NewCertDetailsTab(CCertViewerImpl& viewer, CCertTabIFace*& face) {
    auto tab = std::make_unique<CCertDetailsTab>(viewer);
    face = tab.get();
    return tab;
}

#include "RizOre/Appearances/IdCards.h"

#include "RizOre/Appearances/APData.h"
#include "RizOre/Appearances/APPageGraphic.h"
#include "CaughtFailure.h"
#include "FixedGeometry.h"

#include "HostAccess.h"
#include "HostFrame.h"
#include "RtkUtils.h"
#include "ToolkitSuites.h"
#include "RizOre/SigDict/SigVerSessionQueries.h"
#include "SigText.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxCrypt/Certificates/CertName.h>
#include <Jq_TimeDate.h>

#include <TarvFileHFT.h>
#include <TarvFormsHFT.h>
#include <TarvSigHostHFT.h>
#include <TarvUiViewer.h>

#include <algorithm>
#include <cstdint>

namespace {

const char* const kSource = "IdCards";
// The text card is measured in the port's font 1 and drawn in its font 15.
constexpr int32_t kMeasureFont = 1;
constexpr int32_t kDrawFont = 15;
// The host colour a card page's port is erased with before the page is drawn.
constexpr int32_t kCardBackground = 12;

bool Accept(const std::string& path, CHxPathName& out) {
    out.Release();
    if (path.empty()) return false;
    CHxPathName p(path.c_str(), false);
    if (p.IsEmpty() || !p.IsFile()) return false;
    out = p;
    return true;
}

int32_t AddPdf(TarvFileSys fs, TarvPath item, const TarvItemProps* props, void* data) {
    auto* list = static_cast<std::vector<CHxPathName>*>(data);
    CHxPathName p;
    p.Set(item, fs);
    if (props && props->type == 0 && p.IsPDFOrFDF(false, 0)) list->push_back(p);
    return 0;
}

} // namespace

std::string IdCardCertCabinet(const IdCardCert& cert) {
    return "RizOre:ExtendedCertInfo:" + cert.key;
}

std::string IdCardIssuerCabinet(const IdCardCert& cert) {
    return "RizOre:CertIssuerInfo:" + cert.issuerKey;
}

bool FindIdCardByCert(IIdCardSource& source, const IdCardCert& cert, CHxPathName& out) {
    return Accept(source.CardPath(IdCardCertCabinet(cert)), out);
}

bool FindIdCardByIssuer(IIdCardSource& source, const IdCardCert& cert, CHxPathName& out) {
    return Accept(source.CardPath(IdCardIssuerCabinet(cert)), out);
}

CHxPathName IdCardTemplatesFolder() {
    CHxPathName resources;
    if (resources.SetToStandardFolder(1, TarvStandardFolder::kSecurityResources, false) != 0 ||
        resources.IsEmpty())
        return CHxPathName();
    CHxPathName folder = resources.GetParent();
    folder.AppendName("IDTemplates");
    return folder.IsFolder() ? folder : CHxPathName();
}

void FindIdCardFile(IIdCardSource& source, CHxPathName& out, const IdCardCert& cert,
                    bool skipCert) {
    out.Release();
    if (!skipCert && (FindIdCardByCert(source, cert, out) || FindIdCardByIssuer(source, cert, out)))
        return;
    // The chain begins with the certificate itself, which was tried or is skipped.
    for (const IdCardCert& c : source.Chain(cert))
        if (c.key != cert.key &&
            (FindIdCardByCert(source, c, out) || FindIdCardByIssuer(source, c, out)))
            return;
    CHxPathName folder = IdCardTemplatesFolder();
    if (folder.IsEmpty()) return;
    folder.AppendName("DefaultID.pdf");
    if (folder.IsFile()) out = folder;
}

std::vector<CHxPathName> ListIdCardTemplates() {
    std::vector<CHxPathName> list;
    CHxPathName folder = IdCardTemplatesFolder();
    if (folder.IsEmpty()) return list;
    HX_HOST_CALL(kSource, [&] {
        CHxFolderIterator it;
        it.Enumerate(folder.FileSys(), folder.Path(), &AddPdf, &list, false);
        return 0;
    }());
    return list;
}

IdCardDrawerKind MakeIdCardDrawer(const CHxPathName& path) {
    return !path.IsEmpty() && path.IsFile() ? IdCardDrawerKind::kPage : IdCardDrawerKind::kText;
}

int32_t GetLastAppearanceIndex(ISigLayerPrefs* prefs) {
    int32_t v = -1;
    if (prefs && prefs->GetInt("RizOre:APIndex", &v)) return v;
    return -1;
}

bool IsFormsDocument(TarvPDDoc doc) {
    if (!gCoreToolHFT.hft) return false;
    int32_t xfa = HX_HOST_CALL(kSource, HostEntry<TarvSigHost::HasXFAFormProc>(
                                            gCoreToolHFT, TarvSigHost::kHasXFAForm)(doc));
    if (!xfa) return false;
    if (!gXFAHFT.hft) return true;
    return HX_HOST_CALL(kSource, HostEntry<TarvSigHost::XFAPresentProc>(
                                     gXFAHFT, TarvSigHost::kXFAPresent)()) != 0;
}

namespace {

// A page box, its corners in either order; false when the page has none.
bool Box(const CQelObj& page, const char* key, TarvFixedRect* out) {
    CQelObj b = page.DictGet(QelAtom(key));
    if (b.GetType() != 7 || b.ArrayLength() != 4) return false;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        CQelObj e = b.ArrayGet(i);
        v[i] = e.GetType() == 1 ? e.GetInt() : e.GetFixed() / 65536.0;
    }
    FixedRectSet(out, APClampToFixed(std::min(v[0], v[2])), APClampToFixed(std::min(v[1], v[3])),
                 APClampToFixed(std::max(v[0], v[2])), APClampToFixed(std::max(v[1], v[3])));
    return true;
}

TarvFixed Middle(TarvFixed a, TarvFixed b) {
    return static_cast<TarvFixed>((int64_t{a} + b) / 2);
}

TarvFixed Negated(TarvFixed v) {
    return v == INT32_MIN ? INT32_MAX : -v;
}

} // namespace

TarvFixedMatrix IdCardPageMatrix(CPDDoc doc, int32_t page, const int32_t item[4]) {
    CQelObj dict = APPageDict(doc, page);
    TarvFixedRect box, crop;
    FixedRectSet(&box, 0, 0, 612 * kFixedOne, 792 * kFixedOne);
    Box(dict, "MediaBox", &box);
    if (Box(dict, "CropBox", &crop)) FixedRectIntersect(&box, box, crop);
    TarvFixedRect target;
    FixedRectSet(&target, APClampToFixed(item[0]), APClampToFixed(item[1]),
                 APClampToFixed(item[2]), APClampToFixed(item[3]));
    FixedRectInset(&target, 10 * kFixedOne, 10 * kFixedOne);
    auto span = [](TarvFixed low, TarvFixed high) { return static_cast<double>(high) - low; };
    const double bw = span(box.left, box.right), bh = span(box.bottom, box.top);
    const double tw = span(target.left, target.right), th = span(target.bottom, target.top);
    const TarvFixed s =
        bw > 0 && bh > 0 ? APClampToFixed(std::max(0.0, std::min(tw / bw, th / bh))) : 0;
    // The box's centre to the origin, scaled upright, then to the target's centre less 2.
    TarvFixedMatrix m;
    FixedMatrixSet(&m, kFixedOne, 0, 0, kFixedOne, Negated(Middle(box.left, box.right)),
                   Negated(Middle(box.bottom, box.top)));
    FixedMatrixScale(&m, s, Negated(s));
    FixedMatrixTranslate(&m, Middle(target.left, target.right) - 2 * kFixedOne,
                         Middle(target.bottom, target.top) - 2 * kFixedOne);
    return m;
}

IdCardText IdCardTextOf(const HxUtil::CMemBlob& der, const std::string& usage) {
    HxCrypt::CCert cert(der);
    const HxCrypt::COID cn(HxCrypt::OIDRow::kCommonName);
    auto name = [&](const HxCrypt::CCertName& n) {
        HxUtil::CText t = n.getAttributeText(cn);
        CHxText borrowed = CHxText::Borrow(t.GetText());
        std::string utf8 = sig::Utf8Of(borrowed);
        return utf8;
    };
    IdCardText card;
    card.subject = name(cert.getSubject());
    card.issuer = name(cert.getIssuer());
    auto date = [](const HxUtil::CTime& t) {
        if (!t.Date()) return CSign_FormatDate(nullptr);
        TarvDateRec rec = t.Date()->GetRecord();
        return CSign_FormatDate(&rec);
    };
    card.from = date(cert.getNotBefore());
    card.to = date(cert.getNotAfter());
    card.usage = usage;
    return card;
}

namespace {

int16_t Narrow(int32_t v) {
    return static_cast<int16_t>(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

// A drawer made on a port for an item (left, top, right, bottom), disposed of at the end.
struct ItemDrawer {
    ItemDrawer(TarvRtkPort port, const int32_t item[4], int32_t font)
        : bounds{Narrow(item[1]), Narrow(item[0]), Narrow(item[3]), Narrow(item[2])} {
        namespace D = TarvRtkDrawerSuite;
        drawer = HX_HOST_CALL(kSource, SuiteEntry<D::CreateProc>(GetRtkDrawerSuite(), D::kCreate)(
                                           port, &bounds, font));
    }
    ~ItemDrawer() {
        namespace D = TarvRtkDrawerSuite;
        try {
            HX_HOST_CALL(kSource,
                         SuiteEntry<D::DisposeProc>(GetRtkDrawerSuite(), D::kDispose)(drawer));
        } catch (...) {
            LogCaughtFailure(kSource, __LINE__, "disposing of an item's drawer");
        }
    }
    ItemDrawer(const ItemDrawer&) = delete;
    ItemDrawer& operator=(const ItemDrawer&) = delete;
    TarvRtkRect bounds;
    TarvRtkDrawer drawer = nullptr;
};

} // namespace

void DrawDefaultIdCard(const IdCardText& card, TarvRtkPort port, const int32_t item[4]) {
    namespace D = TarvRtkDrawerSuite;
    const TarvSuite suite = GetRtkDrawerSuite();
    const ItemDrawer made(port, item, kMeasureFont);
    const TarvRtkRect bounds = made.bounds;
    TarvRtkDrawer drawer = made.drawer;
    struct Line {
        std::u16string label, value;
        int32_t labelWidth = 0, height = 0;
    };
    const std::pair<const char*, const std::string*> rows[] = {
        {nullptr, &card.subject},
        {"IDS_GSP_DefaultIdCard_Issuer", &card.issuer},
        {"IDS_GSP_DefaultIdCard_From", &card.from},
        {"IDS_GSP_DefaultIdCard_To", &card.to},
        {"IDS_GSP_DefaultIdCard_Usage", &card.usage}};
    auto width = SuiteEntry<D::TextWidthProc>(suite, D::kTextWidth);
    auto height = SuiteEntry<D::TextHeightProc>(suite, D::kTextHeight);
    auto units = [](const std::u16string& u) {
        return reinterpret_cast<const uint16_t*>(u.c_str());
    };
    HX_HOST_CALL(kSource, SuiteEntry<D::SetFontProc>(suite, D::kSetFont)(drawer, kMeasureFont));
    std::vector<Line> lines(std::size(rows));
    int32_t widest = 0, total = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        Line& l = lines[i];
        if (rows[i].first)
            l.label = UnitsOfText(sig::TextOfUtf8(sig::ResourceUtf8(rows[i].first)).Text());
        l.value = UnitsOfText(sig::TextOfUtf8(*rows[i].second).Text());
        // Heights of one line each: measured at a width no text reaches.
        l.height = HX_HOST_CALL(kSource, height(drawer, units(l.value), INT16_MAX));
        if (!l.label.empty()) {
            l.labelWidth = HX_HOST_CALL(kSource, width(drawer, units(l.label)));
            l.height = std::max(l.height,
                                HX_HOST_CALL(kSource, height(drawer, units(l.label), INT16_MAX)));
        }
        widest = std::max(widest, l.labelWidth);
        total += l.height;
    }
    HX_HOST_CALL(kSource, SuiteEntry<D::SetFontProc>(suite, D::kSetFont)(drawer, kDrawFont));
    const int32_t column = item[0] + widest + 20;
    int32_t y = item[1] + (item[3] - item[1] - 4 - total - 25) / 2 - 1;
    for (const Line& l : lines) {
        if (l.labelWidth > 0) {
            const TarvRtkRect box{Narrow(y), Narrow(column - l.labelWidth), Narrow(y + l.height),
                                  Narrow(column)};
            HX_HOST_CALL(kSource, RtkDrawerCall48(&drawer, &box, units(l.label)));
        }
        const TarvRtkRect box{Narrow(y), Narrow(column + 5), Narrow(y + l.height), bounds.right};
        HX_HOST_CALL(kSource, RtkDrawerCall48(&drawer, &box, units(l.value)));
        y += l.height + 5;
    }
}

TarvRtkPort DrawerPort(TarvRtkDrawer drawer) {
    return HX_HOST_CALL(kSource, SuiteEntry<TarvRtkDrawerSuite::GetPortProc>(
                                     GetRtkDrawerSuite(), TarvRtkDrawerSuite::kGetPort)(drawer));
}

namespace {
// The card page drawn through the drawer, else the text card into port; true for the page.
bool DrawIdCardInto(const CHxPathName& path, const IdCardText& card, TarvRtkDrawer drawer,
                    TarvRtkPort port, const int32_t item[4]) {
    if (MakeIdCardDrawer(path) == IdCardDrawerKind::kPage) {
        CPDDoc doc;
        bool opened = false;
        try {
            doc.Open(path, 0, nullptr);
            opened = true;
        } catch (const HxUtil::CErr&) {
        }
        if (opened) {
            try {
                if (drawer) {
                    DrawIdCardPage(doc, 0, drawer, item);
                } else {
                    const ItemDrawer made(port, item, kMeasureFont);
                    DrawIdCardPage(doc, 0, made.drawer, item);
                }
            } catch (...) {
                doc.Close();
                throw;
            }
            doc.Close();
            return true;
        }
    }
    DrawDefaultIdCard(card, port, item);
    return false;
}
} // namespace

bool DrawIdCard(const CHxPathName& path, const IdCardText& card, TarvRtkDrawer drawer,
                const int32_t item[4]) {
    return DrawIdCardInto(path, card, drawer, DrawerPort(drawer), item);
}

bool DrawIdCard(const CHxPathName& path, const IdCardText& card, TarvRtkPort port,
                const int32_t item[4]) {
    return DrawIdCardInto(path, card, nullptr, port, item);
}

void DrawIdCardPage(CPDDoc doc, int32_t page, TarvRtkDrawer drawer, const int32_t item[4]) {
    namespace U = TarvUiUserInterface;
    const TarvFixedMatrix m = IdCardPageMatrix(doc, page, item);
    const int32_t inset[4] = {item[0] + 4, item[1] + 4, item[2] - 4, item[3] - 4};
    void* context = HX_HOST_CALL(kSource, HostEntry<U::BeginDrawingProc>(
                                              gTarvViewUserInterfaceHFT, U::kBeginDrawing)(drawer, inset));
    if (!context) return; // the drawer has no port to draw into
    struct Release {
        void* context;
        ~Release() {
            try {
                HX_HOST_CALL(kSource, HostEntry<U::EndDrawingProc>(gTarvViewUserInterfaceHFT,
                                                                   U::kEndDrawing)(context));
            } catch (...) {
                LogCaughtFailure(kSource, __LINE__, "releasing the card's drawing port");
            }
        }
    } release{context};
    HX_HOST_CALL(kSource, HostEntry<U::SetDrawingColourProc>(gTarvViewUserInterfaceHFT,
                                                             U::kSetDrawingColour)(context, kCardBackground));
    HX_HOST_CALL(kSource, HostEntry<U::EraseDrawingRectProc>(gTarvViewUserInterfaceHFT,
                                                             U::kEraseDrawingRect)(context, inset));
    CQelObj form(HX_HOST_CALL(kSource, HostEntry<TarvForms::PageToFormProc>(
                                           gFormsHFT, TarvForms::kPageToForm)(doc.Doc(), page)));
    HX_HOST_CALL(kSource, HostEntry<TarvForms::DrawFormProc>(gFormsHFT, TarvForms::kDrawForm)(
                              form.Value(), context, &m));
}

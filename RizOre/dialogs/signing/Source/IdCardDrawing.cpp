// The identity card of the chosen digital ID in "idH1": the first page of its template (the
// one recorded for the certificate or its issuers, else "DefaultID.pdf"), else the text card.
#include "GetSigningParamsDlg.h"

#include "CaughtFailure.h"
#include "ErrorReport.h"
#include "HostFrame.h"
#include "ToolkitSuites.h"

#include "KsValues.h"

#include <RizOre/Appearances/RecordedIdCards.h>

#include <HxCrypt/Certificates/CertParty.h>
#include <HxCrypt/Algorithms/DERValue.h>
#include <HxCrypt/Algorithms/OIDRows.h>
#include <HxCrypt/Keys/PublicKey.h>
#include <RizOreDialogs/DialogSuiteCalls.h>
#include <RizOreDialogs/DialogUtils.h>

#include <array>

namespace {

// Builds and draws the card for the digital ID chosen in the dialog. MakeDrawer gathers the
// certificate's texts and picks one of two drawers: one fills the form fields of a PDF template
// and draws its first page, the other draws the texts directly. The host's draw callback reaches
// the dialog through the item's user data, and DrawCard hands over to the selected card's drawer.
// A card draws nothing until MakeDrawer has run for it.
constexpr const char* kSource = "CGetSigningParams";

// A null text gives an empty string. The bytes belong to the host's allocator, so they are copied
// and then given back through the host's own free entry.
std::string Utf8Of(const CHxText& text) {
    int32_t n = 0;
    char* bytes = text.Text() ? text.GetBytes(&n, TextEncoding::Utf8) : nullptr;
    std::string out = bytes ? std::string(bytes, static_cast<size_t>(n)) : std::string();
    if (bytes) HostEntry<TarvSupport::FreeProc>(gTarvSupportHFT, TarvSupport::kFree)(bytes);
    return out;
}

// The texts of the template's fields, in the order they are set.
std::vector<std::pair<const char*, std::string>> FieldTexts(const IdCard& card) {
    const HxCrypt::CCert& cert = card.id.certificate;
    auto u8 = [](const HxUtil::CText& t) {
        const HxUtil::STLBasicString s = HxUtil::ToString(t);
        return std::string(s.data(), s.size());
    };
    std::vector<std::pair<const char*, std::string>> rows;
    // The subject's six rows come before the issuer's six; with the five rows after the loop that
    // makes 17.
    for (bool subject : {true, false}) {
        const char* const names[] = {subject ? "idcard.subject.short" : "idcard.issuer.short",
                                     subject ? "idcard.subject.long" : "idcard.issuer.long",
                                     subject ? "idcard.subject.cn" : "idcard.issuer.cn",
                                     subject ? "idcard.subject.o" : "idcard.issuer.o",
                                     subject ? "idcard.subject.ou" : "idcard.issuer.ou",
                                     subject ? "idcard.subject" : "idcard.issuer"};
        const HxCrypt::CCertName party = subject ? cert.getSubject() : cert.getIssuer();
        // The short and long forms come from helpers that look at the whole certificate, while the
        // cn row reads the common-name attribute of the name itself, so the two can differ.
        rows.emplace_back(names[0], u8(HxCrypt::getPartyCommonName(cert, subject)));
        rows.emplace_back(names[1], u8(HxCrypt::getPartyDisplayName(cert, subject)));
        rows.emplace_back(names[2],
                          u8(party.getAttributeText(HxCrypt::COID(HxCrypt::OIDRow::kCommonName))));
        rows.emplace_back(names[3], u8(party.getOrganizationName()));
        rows.emplace_back(names[4], u8(party.getOrgUnitName()));
        // The name as it stands, without the forms its alternative names carry.
        rows.emplace_back(names[5], u8(party.toString()));
    }
    rows.emplace_back("idcard.email", u8(HxCrypt::getEmailAddress(cert, true)));
    // The dates and the key usage are read from card.text, which therefore has to be filled before
    // the template is.
    rows.emplace_back("idcard.begins", card.text.from);
    rows.emplace_back("idcard.ends", card.text.to);
    rows.emplace_back("idcard.keybits",
                      std::to_string(cert.getPublicKey().getKeySizeInBits()));
    rows.emplace_back("idcard.keyusage", card.text.usage);
    return rows;
}

// Sets each "idcard." field that has a text through the document's script object; a field
// that fails is left as the template has it.
void FillTemplateFields(CPDDoc doc, const IdCard& card) {
    // Without the script table or a script object the template is still drawn, with its fields as
    // they are.
    if (!gKsHFT.hft) return;
    TarvKsObject object = HX_HOST_CALL(
        kSource, HostEntry<TarvKs::DocObjectProc>(gKsHFT, TarvKs::kDocObject)(doc.Doc()));
    if (!object) return;
    CKs::ObjectRef docObject(object);
    CKs::Context ctx = CKs::Context::OfObject(object);
    for (const auto& [name, text] : FieldTexts(card)) {
        // An empty text is skipped, so the template's own content stays in that field.
        if (text.empty()) continue;
        try {
            CKs::Val field = CKs::Property(docObject, "getField").Call(CKs::Val(ctx, name));
            CKs::Val value(ctx);
            CKs::Property(field, "value") = value.assignString(text.c_str());
        } catch (...) {
            // The pending script exception is cleared so that it does not carry over to the next
            // field.
            ctx.ClearPending();
        }
    }
}

// A card drawn from a template: the template opened once, its fields filled from the
// certificate, and its first page drawn into the item.
class CIdCardDrawer : public IRtkCustomDrawer {
public:
    // The deleter closes the document if it was opened and then deletes it. It catches everything
    // because it can run inside a destructor, where an escaping exception would end the program.
    // As doc_ is complete before Open is called, it also cleans up when opening or filling throws.
    CIdCardDrawer(const CHxPathName& path, const IdCard& card)
        : doc_(new CPDDoc(), [](CPDDoc* d) {
              try {
                  if (d->IsValid()) d->Close();
              } catch (...) {
                  LogCaughtFailure(kSource, __LINE__, "closing the ID card document");
              }
              delete d;
          }) {
        doc_->Open(path, 0, nullptr);
        FillTemplateFields(*doc_, card);
    }
    // The copy shares the open document, so cloning neither opens the template again nor refills
    // its fields. The last copy to go closes it.
    std::unique_ptr<IRtkCustomDrawer> clone() const override {
        return std::make_unique<CIdCardDrawer>(*this);
    }
    void draw(TarvRtkItem item, TarvRtkDrawer drawer) const override {
        // An invalid document leaves the item's area undrawn.
        if (!doc_->IsValid()) return;
        const std::array<int32_t, 4> bounds = Bounds(item);
        HX_HOST_CALL(kSource, DrawIdCardPage(*doc_, 0, drawer, bounds.data()));
    }
    const CPDDoc* Document() const { return doc_.get(); }

    // Gives the rectangle as left, top, right, bottom, the order both drawing calls receive it in.
    static std::array<int32_t, 4> Bounds(TarvRtkItem item) {
        TarvRtkRect r{0, 0, 0, 0};
        RtkItemSuite_Entry44(&item, &r);
        return {r.left, r.top, r.right, r.bottom};
    }

private:
    std::shared_ptr<CPDDoc> doc_; // shared by the copies
};

// The text card of a certificate.
class CDefaultIdCardDrawer : public IRtkCustomDrawer {
public:
    // The texts are copied, so the drawer does not depend on the IdCard it was made from, which
    // may move when the vector grows.
    explicit CDefaultIdCardDrawer(const IdCard& card)
        : certificate_(card.id.certificate), text_(card.text) {}
    std::unique_ptr<IRtkCustomDrawer> clone() const override {
        return std::make_unique<CDefaultIdCardDrawer>(*this);
    }
    void draw(TarvRtkItem item, TarvRtkDrawer drawer) const override {
        const std::array<int32_t, 4> bounds = CIdCardDrawer::Bounds(item);
        HX_HOST_CALL(kSource, DrawDefaultIdCard(text_, DrawerPort(drawer), bounds.data()));
    }

private:
    HxCrypt::CCert certificate_;
    IdCardText text_;
};

} // namespace

// A unique_ptr cannot be copied, so the drawer is cloned; a card without one gives a copy without
// one.
IdCard::IdCard(const IdCard& other)
    : id(other.id), drawer(other.drawer ? other.drawer->clone() : nullptr),
      cardFile(other.cardFile), text(other.text) {}

// The copy is made in full first and then moved in, so a failure while copying leaves this card
// unchanged.
IdCard& IdCard::operator=(const IdCard& other) {
    if (this != &other) *this = IdCard(other);
    return *this;
}

// Null both for a card without a drawer and for the text card, as dynamic_cast of a null pointer
// gives null. ShowIDCard therefore tests the drawer too before it hides the issuer line.
const CPDDoc* IdCard::Filled() const {
    auto* page = dynamic_cast<const CIdCardDrawer*>(drawer.get());
    return page ? page->Document() : nullptr;
}

// The old drawer goes first, so a failure further down cannot leave the card showing outdated
// contents.
void IdCard::MakeDrawer() {
    drawer.reset();
    cardFile = RecordedIdCardFile(id.certificate);
    CHxText usage;
    BuildKeyUsageText(id.certificate, usage);
    // The texts must be in place before either drawer is made: the template drawer fills its
    // fields from them and the text drawer copies them.
    text = IdCardTextOf(id.certificate.getEncoded(), Utf8Of(usage));
    if (MakeIdCardDrawer(cardFile) == IdCardDrawerKind::kPage)
        drawer = std::make_unique<CIdCardDrawer>(cardFile, *this);
    else
        drawer = std::make_unique<CDefaultIdCardDrawer>(*this);
}

// Draws nothing while the item has no user data; CreateItems stores the dialog there.
void CGetSigningParamsDlg::CardDrawProc(TarvRtkItem item, TarvRtkDrawer drawer) {
    auto* dialog = static_cast<CGetSigningParamsDlg*>(SuiteEntry<TarvRtkItemSuite::GetUserDataProc>(
        GetRtkItemSuite(), TarvRtkItemSuite::kGetUserData)(item));
    if (dialog) dialog->DrawCard(item, drawer);
}

// Looks up the selection at each draw, so a redraw after a change shows the new card. Exceptions
// are reported here because the caller is a host callback.
void CGetSigningParamsDlg::DrawCard(TarvRtkItem item, TarvRtkDrawer drawer) {
    try {
        const IdCard* card = SelectedCard();
        if (card && card->drawer) card->drawer->draw(item, drawer);
    } catch (...) {
        CQvkError::Report(__LINE__, kSource);
    }
}

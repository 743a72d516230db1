// ID cards: the card the signing dialog shows beside a digital ID (the first page of a PDF
// file associated with the certificate or its issuer, the templates folder's "DefaultID.pdf",
// else a card drawn as text), the list of card templates, and small accessors of the signing
// dialog's data.
#pragma once
#include "RizOre/State/SigLayerState.h"

#include "CHxPathName.h"
#include "CPDDoc.h"

#include <HxUtil/MemBlob.h>

#include <TarvDialogSuites.h>
#include <TarvPDModelHFT.h>
#include <TarvSigAppearance.h>

#include <string>
#include <vector>

// A certificate as the card lookup sees it: the keys of its own preference cabinet and of
// its issuer's (kept by the signature layer's global state).
struct IdCardCert {
    std::string key;
    std::string issuerKey;
};

// What the lookup reads through the signature layer.
class IIdCardSource {
public:
    virtual ~IIdCardSource() = default;
    // The "IdCard" entry of the preference cabinet of that name; empty when none.
    virtual std::string CardPath(const std::string& cabinet) = 0;
    // The certificate's chain built with an empty certificate source, the certificate first.
    virtual std::vector<IdCardCert> Chain(const IdCardCert& cert) = 0;
};

// "RizOre:ExtendedCertInfo:" + key and "RizOre:CertIssuerInfo:" + issuer key.
std::string IdCardCertCabinet(const IdCardCert& cert);
std::string IdCardIssuerCabinet(const IdCardCert& cert);

// True when the cabinet's path names an existing file (out), else out is cleared.
bool FindIdCardByCert(IIdCardSource& source, const IdCardCert& cert, CHxPathName& out);
bool FindIdCardByIssuer(IIdCardSource& source, const IdCardCert& cert, CHxPathName& out);
// The card for the certificate: its own, its issuer's (unless skipCert), then those of the
// certificates above it in its chain, each its own and its issuer's, then "DefaultID.pdf" of
// the templates folder; empty when there is none.
void FindIdCardFile(IIdCardSource& source, CHxPathName& out, const IdCardCert& cert, bool skipCert);
// The templates folder "IDTemplates" beside "Resources/Security" of the application's
// folders; empty when it does not resolve.
CHxPathName IdCardTemplatesFolder();
// The ".pdf" files of the templates folder, in the host's order.
std::vector<CHxPathName> ListIdCardTemplates();

// The drawer for a card: the page of an existing file, else the text card.
enum class IdCardDrawerKind { kPage, kText };
IdCardDrawerKind MakeIdCardDrawer(const CHxPathName& path);

// "RizOre:APIndex": the saved appearance chosen last, -1 when none.
int32_t GetLastAppearanceIndex(ISigLayerPrefs* prefs);
// True when the host's tool table (entry 415) and then, when it exists, the XFA table
// (entry 1) both answer non-zero for the document.
bool IsFormsDocument(TarvPDDoc doc);

// The matrix that draws a card page (the intersection of its media and crop boxes) into a
// dialog item (left, top, right, bottom; y grows downwards): the item less 10 units on every
// side, the page in proportion, upright, centred 2 units up and left of the item's centre.
TarvFixedMatrix IdCardPageMatrix(CPDDoc doc, int32_t page, const int32_t item[4]);
// Draws the card page into the item: a drawing port over the drawer for the item less 4 units,
// erased with host colour 12, the page drawn into it through the forms layer, released.
void DrawIdCardPage(CPDDoc doc, int32_t page, TarvRtkDrawer drawer, const int32_t item[4]);

// What the text card shows (UTF-8): the subject's name, the issuer's, the start and end of the
// validity period as the host formats dates, and the digital ID's usage text.
struct IdCardText {
    std::string subject, issuer, from, to, usage;
};
// The card's texts for a certificate (DER) and the usage text its drawer holds.
IdCardText IdCardTextOf(const HxUtil::CMemBlob& certificate, const std::string& usage);
// Draws the text card into the item (left, top, right, bottom; y grows downwards): the
// subject's name, then the issuer, the validity period and the usage beside their labels,
// right-aligned to a column 20 units right of the widest label; values 5 units right of it,
// cut at the item's right edge; lines 5 units apart, the block centred in the item.  Drawn
// through a drawer made on the port for the item: texts measured in font 1, drawn in font 15.
void DrawDefaultIdCard(const IdCardText& card, TarvRtkPort port, const int32_t item[4]);
// The port a drawer draws into.
TarvRtkPort DrawerPort(TarvRtkDrawer drawer);

// Draws the card the drawer for the path shows: the first page of the card file, else (no
// file, or one that does not open as a PDF document) the text card.  True for the page.
bool DrawIdCard(const CHxPathName& path, const IdCardText& card, TarvRtkDrawer drawer,
                const int32_t item[4]);
// The same into a port (a picture item's drawing context).
bool DrawIdCard(const CHxPathName& path, const IdCardText& card, TarvRtkPort port,
                const int32_t item[4]);

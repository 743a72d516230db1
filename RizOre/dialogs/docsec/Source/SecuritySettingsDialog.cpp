// The read-only summary of a certificate-encrypted document's protection.
#include "RizOreDialogs/DocSecurityDialogs.h"

#include "DocSecStrings.h"

#include "CHxText.h"
#include "CResContext.h"
#include "HostFrame.h"
#include "RtkDialog.h"
#include "RtkTextFit.h"
#include "RtkUtils.h"
#include "StringTable.h"

#include <RizOreDialogs/DialogSuiteCalls.h>

namespace {

constexpr const char* kSource = "CRtkSecuritySettings";
constexpr int32_t kResource = 20209;
constexpr int32_t kAccessibility = TarvFourCC("Acce"), kExtraction = TarvFourCC("Exct"),
                  kChanges = TarvFourCC("Chgd"), kPrinting = TarvFourCC("Prtd"),
                  kAlgorithmLabel = TarvFourCC("Algl"), kAlgorithm = TarvFourCC("Algv"),
                  kNote = TarvFourCC("Note");

// The cast to uint16_t picks the constructor that loads a string by its ID; an int32_t argument
// would become a decimal number, as with the key length below.
CHxText Str(const char* name) {
    return CHxText(static_cast<uint16_t>(StringTableNumber(name)));
}

// A level without a string of its own shows IDS_UNKNOWN.
int32_t OrUnknown(int32_t id) {
    // Masked levels can lack a string, for example 20 or 28 for changes and 96 for printing; these
    // arrive here as 0.
    return id ? id : StringTableNumber("IDS_UNKNOWN");
}

// Holds the four values from construction until the modal run calls CreateItems, which turns them
// into item texts. Nothing is read back from the items, so Validate accepts and DestroyItems has
// no work.
class CRtkSecuritySettings : public CTarvRtkDialogMem {
public:
    // The cast drops everything above the low 8 bits, so 0x100 | 211 is kept as 211.
    CRtkSecuritySettings(uint32_t permissions, int32_t cipher, int32_t keyLength,
                         int32_t comparisonKeyLength)
        : CTarvRtkDialogMem("Dialog:securitySettings"),
          permissions_(static_cast<uint8_t>(permissions)), cipher_(cipher), keyLength_(keyLength),
          comparisonKeyLength_(comparisonKeyLength) {}

    // The resource context is a local so that it stays in force for the whole modal run.
    void Run() {
        StRtkResourceContext context;
        HX_HOST_CALL(kSource, RunModal(false, DialogPluginRef(), nullptr, "rtkSecuritySettings",
                                       kResource, 0, 0));
    }

    void CreateItems() override {
        const char* yesNo[2] = {"IDS_No", "IDS_Yes"};
        SetRtkItemTextFromResource(ItemByID(kAccessibility),
                                   StringTableNumber(yesNo[permissions_ & 1]));
        SetRtkItemTextFromResource(ItemByID(kExtraction),
                                   StringTableNumber(yesNo[(permissions_ >> 1) & 1]));
        // The masks leave the levels in place: 57 (32 + 16 + 8 + 1) gives change level 24 and
        // print level 32.
        SetRtkItemTextFromResource(ItemByID(kChanges), OrUnknown(ChangeLevelString(permissions_ & 28)));
        SetRtkItemTextFromResource(ItemByID(kPrinting), OrUnknown(PrintLevelString(permissions_ & 96)));
        if (keyLength_ != 0) {
            // The string is a template with a token for the number and one for the cipher. Lengths
            // are held in bytes and shown in bits, so 16 becomes 128.
            CHxText line = Str("IDS_KEYALG_GEN");
            line.ReplaceToken("%dNUM%", CHxText(keyLength_ * 8));
            if (cipher_ == 0)
                line.ReplaceToken("%dALG%", CHxText("RC4", TextEncoding::PDFText));
            else if (cipher_ == 1 || cipher_ == 2)
                line.ReplaceToken("%dALG%", CHxText("AES", TextEncoding::PDFText));
            else
                line.ReplaceToken("%dALG%", Str("IDS_UNKNOWN"));
            SetRtkItemText(ItemByID(kAlgorithm), line.Text());
        } else {
            // Label and value are hidden together, since a label without its value would be left
            // standing alone.
            TarvRtkItem label = ItemByID(kAlgorithmLabel), value = ItemByID(kAlgorithm);
            RtkItemSuite_Entry33(&label);
            RtkItemSuite_Entry33(&value);
        }
        CHxText note;
        // Strictly longer: 16 bytes against 5 adds the note with 40 bits, 16 against 16 adds none.
        // The number shown is the compared length, not the key's own.
        if (keyLength_ > comparisonKeyLength_) {
            CHxText part = Str("IDS_DOC_SECURITY_ENCRYPT_NOTE");
            part.ReplaceToken("%dNUM%", CHxText(comparisonKeyLength_ * 8));
            note.Append(part.Text());
        }
        // Set in either case, so without a note the item gets an empty text.
        SetRtkItemTextAndFit(ItemByID(kNote), note.Text(), {}, true, true);
    }
    bool Validate() override { return true; }
    void DestroyItems() override {}

private:
    uint8_t permissions_;
    int32_t cipher_, keyLength_, comparisonKeyLength_;
};

} // namespace

void RunRtkSecuritySettingsDialog(uint32_t permissions, int32_t cipher, int32_t keyLength,
                                  int32_t comparisonKeyLength) {
    CRtkSecuritySettings dialog(permissions, cipher, keyLength, comparisonKeyLength);
    dialog.Run();
}

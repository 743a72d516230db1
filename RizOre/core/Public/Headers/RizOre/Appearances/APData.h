// Signature appearances: the appearance data a visible signature shows (CAPData), the saved
// appearance the user edits (CAPIconData), the composition of its text items, the layout of
// graphic, logo and text in the widget, and the drawing of its layer through the signature
// plug-in's appearance builders.
#pragma once
#include "CHxText.h"
#include "CQelDoc.h"
#include "CQelObj.h"

#include <TarvPDModelHFT.h>
#include <TarvSigAppearance.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CAPIconFile;
struct HostPtrList;

// 16.16 fixed values.
constexpr int32_t kAPFixedOne = 0x10000;
int32_t APFixedDiv(int32_t a, int32_t b);
int32_t APFixedMul(int32_t a, int32_t b);
// A width clamped to -32768..32767 and made fixed.
int32_t APClampToFixed(double v);

// The text items in their fixed order.
enum APItem : int { kAPName = 0, kAPDN = 1, kAPReason = 2, kAPLocation = 3, kAPDate = 4 };
constexpr int kAPItems = 5;

// A field's appearance constraints: per item and for the labels a request (0 show, 1 hide,
// other values none) and a lock; a pair applies only while its lock is 0.
struct APConstraintPair {
    int32_t request = 2;
    int16_t lock = 0;
};
struct APConstraints {
    APConstraintPair items[kAPItems]; // in the item order
    APConstraintPair labels;
};

// What drawing reads and writes of the signature field and its widget (the field and widget
// wrappers of the signature layer stand behind it).
class IAPFieldAccess {
public:
    virtual ~IAPFieldAccess() = default;
    virtual TarvFixedRect GetRect() = 0;
    virtual int32_t GetRotation() = 0; // 0, 90, 180 or 270
    virtual TarvAPBorder GetBorder() = 0;
    virtual CQelObj GetMK() = 0; // the appearance characteristics, or null
    // Fills the field's text parameters into a block whose font atoms are 0xFFFF.
    virtual void GetTextParams(TarvSigTextParams& params) = 0;
    virtual void SetTextParams(const TarvSigTextParams& params) = 0;
    virtual APConstraints GetConstraints() = 0;
};

// The widget itself as the field access: /Rect, /MK (and its /R), /BS /W (else /Border's
// third number, else 1); the text parameters are kept in memory, there are no constraints.
class CAPWidgetAccess : public IAPFieldAccess {
public:
    explicit CAPWidgetAccess(CQelObj widget) : widget_(widget) {}
    TarvFixedRect GetRect() override;
    int32_t GetRotation() override;
    TarvAPBorder GetBorder() override;
    CQelObj GetMK() override;
    void GetTextParams(TarvSigTextParams& params) override;
    void SetTextParams(const TarvSigTextParams& params) override;
    APConstraints GetConstraints() override { return constraints; }

    APConstraints constraints;
    TarvSigTextParams params{0, {0, 0, 0}, 0, 0, {}, 0, kTarvNullAtom, kTarvNullAtom, 0, 0};
    int paramWrites = 0;

private:
    CQelObj widget_;
};

struct APTextItems {
    std::array<int32_t, kAPItems> show{1, 1, 1, 1, 1};
    std::array<int32_t, kAPItems> label{1, 1, 1, 1, 1};
    int32_t authorLabel = 0;
    std::array<CHxText, kAPItems> value;
    CHxText composite;
};

// The abstract appearance: target document, field and widget, extra texts, the logo stream
// and the text items.
class CAPData {
public:
    virtual ~CAPData() = default;
    virtual TarvAtom GetKind() = 0;
    virtual bool IsAttached() = 0;
    virtual void PrepareLayers(const TarvFixedRect& rect, int32_t mode) = 0;
    virtual CQelObj GetLayer(int32_t index, TarvFixedMatrix* matrix) = 0;
    virtual void GetLayerFlags(uint16_t flags[4]) = 0;

    // The widget's appearance form XObject for the mode.
    CQelObj BuildAppearance(int32_t mode);
    // Formats the date into the date item's value (the host's date format 2).
    void SetDate(TarvDate date);
    // Appends the strings up to the terminating null, at most 31 of them.
    void AddTexts(const char* const* list);
    void ApplyFieldConstraints(const APConstraints& constraints);
    // Builds items.composite; the number of lines (1 when forced and nothing was shown).
    int32_t BuildText(bool force);

    void SetShow(int item, bool on) { items.show.at(item) = on ? 1 : 0; }
    bool GetShow(int item) const { return items.show.at(item) != 0; }
    void SetLabel(int item, bool on) { items.label.at(item) = on ? 1 : 0; }
    bool GetLabel(int item) const { return items.label.at(item) != 0; }

    TarvPDDoc doc = nullptr;
    CQelObj field, widget;
    IAPFieldAccess* access = nullptr; // the field and widget wrappers; CAPWidgetAccess when null
    std::vector<std::string> extraTexts;
    const char* logoStream = nullptr;
    TarvFixedRect logoBBox{0, 0, 0, 0};
    APTextItems items;

protected:
    IAPFieldAccess& Access();

private:
    std::shared_ptr<IAPFieldAccess> ownAccess_;
};

// The layout of a saved appearance in its inner rectangle.
struct APLayout {
    int index = 0;
    TarvFixedRect graphic{}, logo{}, text{};
};
// Layout index: 0 wide split, 1 wide single, 2 wide split right to left, 3 wide single right
// to left, 4 tall split, 5 tall single.
APLayout ComputeAPLayout(const TarvFixedRect& inner, bool split, bool rightToLeft);

// One saved appearance (kind "APIcon").
class CAPIconData : public CAPData {
public:
    CAPIconData();
    CAPIconData(const CAPIconData& other) = default;
    CAPIconData& operator=(const CAPIconData& other) = default;

    TarvAtom GetKind() override;
    bool IsAttached() override { return file != nullptr; }
    void PrepareLayers(const TarvFixedRect& rect, int32_t mode) override;
    CQelObj GetLayer(int32_t index, TarvFixedMatrix* matrix) override;
    void GetLayerFlags(uint16_t flags[4]) override;

    CHxText GetDisplayName() const;

    CAPIconFile* file = nullptr;
    CQelObj graphic;
    CHxText name, displayTitle;
    int32_t logo = 1;
    int32_t direction = 0; // 0 automatic, 1 right to left, 2 left to right
    int32_t zeroDigit = 0;
    TarvAtom kind; // "None", "Name", "Icon" or a name read from the file
    int32_t reserved = 0;
    std::array<TarvFixedMatrix, 5> layerMatrix;
    std::array<CQelObj, 5> layer;

    // What the last drawing used, for callers that show or check it.
    APLayout lastLayout;
    bool lastRightToLeft = false;
    TarvSigTextParams lastParams{};
};

// Whether the text reads right to left by the host's text services (false when empty).
bool APTextIsRightToLeft(const CHxText& text);

// The texts as the null-terminated list CAPData::AddTexts takes (valid while texts lives).
inline std::vector<const char*> APTextList(const std::vector<std::string>& texts) {
    std::vector<const char*> list;
    list.reserve(texts.size() + 1);
    for (const std::string& t : texts)
        list.push_back(t.c_str());
    list.push_back(nullptr);
    return list;
}

// The form fonts: the full name of a resource name ("Helv" -> "Helvetica"), the atom itself
// when the table has no such row.
TarvAtom GetFontFullName(TarvAtom resourceName);
struct APFormFont {
    TarvAtom fullName;
    TarvAtom resourceName;
    uint16_t script;
    uint16_t displayNameId;
    char language[4];
};
// The table: a process-wide list of records in host memory, built on first use;
// FreeAPFormFonts frees the records and the list (the next use builds it again).
const HostPtrList* APFormFonts();
const APFormFont& APFormFontAt(const HostPtrList* fonts, int16_t index);
void FreeAPFormFonts();

// A copy of an object of another document (or the same) in target, with the objects it
// refers to, each indirect one once (CopyObjectToDocument).
CQelObj APCopyObject(const CQelObj& source, const CQelDoc& target);

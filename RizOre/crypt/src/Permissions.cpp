#include "RizOre/Permissions.h"

#include "CHxText.h"

namespace {

struct Level {
    uint32_t code;
    uint32_t bits;
    const char* setting;
};
constexpr uint32_t kChangeBits = 0x528;
constexpr uint32_t kPrintBits = 0x804;
constexpr Level kChanges[] = {{0, 0, "none"},
                              {4, 0x400, "documentAssembly"},
                              {8, 0x100, "fillAndSign"},
                              {12, 0x120, "editNotesFillAndSign"},
                              {24, 0x128, "editNotesFillAndSign"},
                              {16, 0x528, "all"}};
constexpr Level kPrinting[] = {{0, 0, "none"}, {32, 0x4, "lowQuality"}, {64, 0x804, "highQuality"}};

template <size_t N> uint32_t BitsOf(const Level (&table)[N], uint32_t code) {
    for (const Level& l : table)
        if (l.code == code) return l.bits;
    return 0;
}

// The level of the bits (0x128 is level 24, which a settings map never gives back).
template <size_t N> const Level* LevelOf(const Level (&table)[N], uint32_t bits) {
    for (const Level& l : table)
        if (l.bits == bits) return &l;
    return &table[0];
}

void SetBit(uint32_t& mask, uint32_t bit, bool on) {
    mask = on ? (mask | bit) : (mask & ~bit);
}

bool Same(const CHxText& text, const char* s) {
    return text.Compare(CHxText(s, TextEncoding::Viewer8Bit)) == 0;
}

constexpr uint32_t kApplies[9] = {0,          0x00780FF2, 0x0067603E, 0x0070001E, 0x0060009E,
                                  0x0060008E, 0x007080BE, 0x0370109E, 0x0040109E};

} // namespace

void Permissions::PermissionsSetAccessible(bool flag) {
    SetBit(mask_, 0x200, flag);
}
void Permissions::PermissionsSetCopy(bool flag) {
    SetBit(mask_, 0x10, flag);
}
void Permissions::PermissionsSetChangesLevel(uint32_t code) {
    mask_ = (mask_ & ~kChangeBits) | BitsOf(kChanges, code);
}
void Permissions::PermissionsSetPrintingLevel(uint32_t code) {
    mask_ = (mask_ & ~kPrintBits) | BitsOf(kPrinting, code);
}
uint32_t Permissions::PermissionsGetChangesLevel() const {
    return LevelOf(kChanges, mask_ & kChangeBits)->code;
}
uint32_t Permissions::PermissionsGetPrintingLevel() const {
    return LevelOf(kPrinting, mask_ & kPrintBits)->code;
}
void Permissions::PermissionsSetAllowAll(int n) {
    mask_ = n > 0 ? PermissionsAll : PermissionsNone;
}

uint8_t Permissions::PermissionsToCode() const {
    uint32_t code = 0;
    if (mask_ & 0x2) code |= 0x80;
    if (PermissionsGetAccessible()) code |= 0x01;
    if (PermissionsGetCopy()) code |= 0x02;
    code += PermissionsGetChangesLevel() + PermissionsGetPrintingLevel();
    return static_cast<uint8_t>(code);
}

void Permissions::PermissionsFromCode(uint8_t code) {
    if (code == kPermissionCodeAll) {
        PermissionsSetAllowAll(1);
        return;
    }
    mask_ = 0x1;
    if (code & 0x80) mask_ |= 0x2;
    PermissionsSetAccessible((code & 0x01) != 0);
    PermissionsSetCopy((code & 0x02) != 0);
    PermissionsSetChangesLevel(code & 0x1C);
    PermissionsSetPrintingLevel(code & 0x60);
}

HxUtil::CMemBlob Permissions::PermissionsToBytes() const {
    uint8_t b[4] = {static_cast<uint8_t>(mask_ >> 24), static_cast<uint8_t>(mask_ >> 16),
                    static_cast<uint8_t>(mask_ >> 8), static_cast<uint8_t>(mask_)};
    return HxUtil::CMemBlob(b, 4);
}

void Permissions::PermissionsFromBytes(const HxUtil::IConstMem& bytes) {
    mask_ = 0;
    if (bytes.Size() != 4) return;
    const uint8_t* p = bytes.Data();
    mask_ = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

StructureBuilder::Map*
Permissions::PermissionsWriteSetting(StructureBuilder::Builder& builder) const {
    StructureBuilder::Map* map = builder.NewMap();
    try {
        if (mask_ == PermissionsAll || (mask_ & 0x2)) {
            map->PutBool("allowAll", true);
            return map;
        }
        map->PutBool("allowSecuritySettings", false);
        map->PutBool("allowAccessibility", PermissionsGetAccessible() != 0);
        map->PutBool("allowContentExtraction", PermissionsGetCopy() != 0);
        map->PutText("allowChanges", CHxText(LevelOf(kChanges, mask_ & kChangeBits)->setting,
                                         TextEncoding::Viewer8Bit));
        uint32_t print = mask_ & kPrintBits;
        map->PutText("allowPrinting", CHxText(print == 0x4     ? "lowQuality"
                                          : print == 0x804 ? "highQuality"
                                                           : "none",
                                          TextEncoding::Viewer8Bit));
    } catch (...) {
        delete map;
        throw;
    }
    return map;
}

void Permissions::PermissionsReadSetting(StructureParser::CMap& s) {
    mask_ = 0x1;
    bool b = false;
    if (s.Has("allowAll") && s.GetBool("allowAll", b) && b) {
        PermissionsSetAllowAll(1);
        return;
    }
    auto flag = [&](const char* key) {
        bool v = false;
        if (s.Has(key)) s.GetBool(key, v);
        return v;
    };
    SetBit(mask_, 0x2, flag("allowSecuritySettings"));
    PermissionsSetAccessible(flag("allowAccessibility"));
    PermissionsSetCopy(flag("allowContentExtraction"));
    if (s.Has("allowChanges")) {
        CHxText t;
        s.GetText("allowChanges", t);
        for (const Level& l : kChanges)
            if (l.code != 24 && l.bits && Same(t, l.setting)) mask_ |= l.bits;
    }
    if (s.Has("allowPrinting")) {
        CHxText t;
        s.GetText("allowPrinting", t);
        if (Same(t, "lowQuality")) mask_ |= 0x4;
        if (Same(t, "highQuality")) mask_ |= 0x804;
    }
}

void Permissions::PermissionsFillRequestTable(int16_t* table) const {
    for (int32_t object = 0; object < 10; ++object)
        for (int32_t op = 0; op < 29; ++op)
            table[object * 29 + op] =
                static_cast<int16_t>(PermissionsAllowRequest(object, op, mask_));
}

int Permissions::PermissionsAllowRequest(int32_t object, int32_t op, uint32_t m) {
    if (op == 7) return 1;
    auto any = [m](uint32_t bits) { return (m & bits) != 0; };
    auto all = [m](uint32_t bits) { return (m & bits) == bits; };
    auto in = [op](std::initializer_list<int32_t> ops) {
        for (int32_t o : ops)
            if (o == op) return true;
        return false;
    };
    bool ok = false;
    switch (object) {
    case 1:
        ok = (in({1, 9}) && any(0x2)) || (in({4, 20}) && any(0x8)) || (in({5, 21}) && any(0x10)) ||
             (op == 6 && any(0x210)) || (op == 8 && any(0x1)) || (op == 10 && all(0x804)) ||
             (op == 11 && any(0x4)) || (op == 19 && any(0x2 | 0x8 | 0x20 | 0x100 | 0x400)) ||
             (op == 22 && any(0x8 | 0x10 | 0x4));
        break;
    case 2:
        ok = (in({1, 21}) && any(0x2)) || (in({2, 4, 5, 14, 17, 18}) && any(0x8)) ||
             (in({3, 13, 16}) && any(0x408)) || (op == 22 && any(0x2 | 0x8 | 0x400));
        break;
    case 3:
        ok = (in({1, 2, 3, 4, 20}) && any(0x8)) || (in({21, 22}) && any(0x18));
        break;
    case 4:
        ok = in({1, 2, 3, 4, 21, 22}) && any(0x408);
        break;
    case 5:
        ok = in({1, 2, 3, 21, 22}) && any(0x408);
        break;
    case 6:
        ok = (in({1, 2, 3, 4, 5, 15, 20}) && any(0x20)) || (in({21, 22}) && any(0x30));
        break;
    case 7:
        ok = (in({1, 2, 3, 4}) && all(0x28)) || (in({12, 20}) && any(0x128)) ||
             (op == 21 && (any(0x10) || all(0x28))) || in({22, 24}) || (op == 25 && any(0x108));
        break;
    case 8:
        ok = (in({1, 2, 3, 4}) && all(0x28)) || (in({12, 22}) && any(0x128));
        break;
    default:
        break;
    }
    return ok ? 1 : 0;
}

bool PermissionTableAllows(int32_t object, int32_t operation) {
    if (object < 1 || object > 8 || operation < 0 || operation > 25) return false;
    return (kApplies[object] >> operation) & 1;
}

int PermissionAllowed(int32_t object, int32_t operation, uint32_t mask) {
    return Permissions(mask).PermissionsCheckRequest(object, operation);
}

// The permissions model: codes, levels, the 4-byte form, the settings map both ways, and the
// answers to the host's permission requests.
#include "RizOre/Permissions.h"

#include "CryptTestSupport.h"
#include "StructBuilderCab.h"

namespace {

using crypttest::Blob;
using crypttest::CryptTest;

class PermissionsTest : public CryptTest {};

TEST_F(PermissionsTest, CodesAndMasks) {
    // As the rows show, the code packs two levels and three flags: 0x80 for mask bit 0x2, 32 or 64
    // for printing, 12, 24 or 16 for changes, 0x02 for 0x10 and 0x01 for 0x200. The full mask
    // therefore gives 128 + 64 + 16 + 2 + 1 = 211. Bit 0x800 without 0x4 is no printing level and
    // gives 0.
    struct Row {
        uint32_t mask;
        uint8_t code;
    } toCode[] = {
        {0xFFFFFFFF, 211}, {0x201, 0x01}, {0x209, 0x01}, // 0x8 alone is change level 0
        {0x211, 0x03},     {0x804, 64},   {0x800, 0},    {0x4, 32},
        {0x528, 16},       {0x128, 24},   {0x120, 12},   {0x2, 0x80},
    };
    for (const Row& r : toCode)
        EXPECT_EQ(Permissions(r.mask).PermissionsToCode(), r.code) << std::hex << r.mask;
    // The way back sets bit 0x1 even for code 0. Code 211 restores the full mask, not just the
    // 0xF3F its parts add up to. 20 and 28 are no change levels and 96 is no printing level, so
    // they add nothing.
    struct Back {
        uint8_t code;
        uint32_t mask;
    } fromCode[] = {{211, 0xFFFFFFFF}, {0, 0x1},    {0x03, 0x211}, {20, 0x1},  {28, 0x1},
                    {96, 0x1},         {64, 0x805}, {24, 0x129},   {0x80, 0x3}};
    for (const Back& b : fromCode) {
        // Starting from 0 rather than the default 0x201 shows that the resulting bits, 0x1
        // included, come from the code.
        Permissions p(0);
        p.PermissionsFromCode(b.code);
        EXPECT_EQ(p.Mask(), b.mask) << int(b.code);
    }
    EXPECT_EQ(Permissions().Mask(), 0x201u);
}

TEST_F(PermissionsTest, LevelsAndBytes) {
    Permissions p(0xFFFFFFFF);
    p.PermissionsSetChangesLevel(20); // not a level: every change bit cleared
    EXPECT_EQ(p.Mask() & 0x528, 0u);
    // Level 32 keeps 0x4 and must also clear 0x800, which the full mask had set.
    p.PermissionsSetPrintingLevel(32);
    EXPECT_EQ(p.Mask() & 0x804, 0x4u);
    EXPECT_EQ(p.PermissionsGetPrintingLevel(), 32u);
    EXPECT_EQ(Permissions(0x8).PermissionsGetChangesLevel(), 0u);
    EXPECT_EQ(Permissions(0x128).PermissionsGetChangesLevel(), 24u);
    Permissions q(0x12345678);
    HxUtil::CMemBlob b = q.PermissionsToBytes();
    // The most significant byte comes first, whatever the machine's byte order.
    EXPECT_EQ(crypttest::Str(b), std::string("\x12\x34\x56\x78", 4));
    Permissions r;
    r.PermissionsFromBytes(b);
    EXPECT_EQ(r.Mask(), 0x12345678u);
    // Three and five bytes: a wrong length gives mask 0, neither a partial value nor the
    // 0x12345678 held before.
    for (const char* wrong : {"\x12\x34\x56", "\x12\x34\x56\x78\x9a"}) {
        r.PermissionsFromBytes(Blob(wrong));
        EXPECT_EQ(r.Mask(), 0u);
    }
}

// Whether a request is allowed and whether the table covers it are separate answers. Operation 10
// on object 1 needs both bits of 0x804, while 11 needs only 0x4. Operation 7 is allowed on objects
// 0 and 9 though the table does not cover it, and other uncovered pairs are refused even with the
// full mask.
TEST_F(PermissionsTest, RequestsAndTheTableOfWhatApplies) {
    struct Row {
        int32_t object, operation;
        uint32_t mask;
        int allowed;
        bool applies;
    } rows[] = {
        {1, 10, 0x4, 0, true},         {1, 10, 0x804, 1, true},      {1, 11, 0x4, 1, true},
        {1, 5, 0x10, 1, true},         {1, 6, 0x200, 1, true},       {1, 8, 0x1, 1, true},
        {1, 8, 0x0, 0, true},          {1, 9, 0x2, 1, true},         {1, 19, 0x100, 1, true},
        {2, 3, 0x400, 1, true},        {7, 21, 0x28, 1, true},       {7, 21, 0x8, 0, true},
        {7, 22, 0, 1, true},           {8, 4, 0x8, 0, true},         {0, 7, 0, 1, false},
        {9, 7, 0, 1, false},           {0, 1, 0xFFFFFFFF, 0, false}, {9, 1, 0xFFFFFFFF, 0, false},
        {1, 26, 0xFFFFFFFF, 0, false}, {1, 2, 0xFFFFFFFF, 0, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(Permissions::PermissionsAllowRequest(r.object, r.operation, r.mask), r.allowed)
            << r.object << "/" << r.operation;
        EXPECT_EQ(PermissionTableAllows(r.object, r.operation), r.applies)
            << r.object << "/" << r.operation;
    }
    // Ten objects by 29 operations, stored object by object: object 9, operation 7 is at 9 * 29 +
    // 7 = 268.
    int16_t table[290];
    Permissions(0).PermissionsFillRequestTable(table);
    for (int object = 0; object < 10; ++object)
        for (int op = 0; op < 29; ++op)
            if (object == 0 || object == 9 || op > 25) {
                EXPECT_EQ(table[object * 29 + op], op == 7 ? 1 : 0) << object << "/" << op;
            }
}

class PermissionSettings : public CryptTest {};

TEST_F(PermissionSettings, WrittenAndReadBack) {
    // Bit 0x2 alone is written as "allowAll" and reads back as the full mask. Bit 0x8 does not
    // survive the settings: 0x129 returns as 0x121.
    struct Row {
        uint32_t mask;
        uint32_t back;
        bool allowAll;
    } rows[] = {{0x2, 0xFFFFFFFF, true},       {0xFFFFFFFF, 0xFFFFFFFF, true},
                {0x128 | 0x1, 0x121, false},   {0x8 | 0x1, 0x1, false},
                {0x805 | 0x210, 0xA15, false}, {0x5, 0x5, false}};
    for (const Row& r : rows) {
        HxCabStructure::Builder builder;
        StructureBuilder::Map* m = Permissions(r.mask).PermissionsWriteSetting(builder);
        CHxCab cab = CHxCab::Adopt(HxCabStructure::TakeCabinet(m));
        EXPECT_EQ(cab.HasKey("allowAll"), r.allowAll) << std::hex << r.mask;
        if (!r.allowAll) {
            // Refused permissions get their keys too: mask 0x9 grants next to nothing and still
            // writes five.
            EXPECT_EQ(cab.NumKeys(), 5) << std::hex << r.mask;
        }
        HxCabStructure::Parser parser(&cab);
        StructureParser::CMap map;
        parser.ParseMap(map);
        // The default mask holds 0x200, so rows expecting 0x121 or 0x5 also show that reading
        // replaces the mask.
        Permissions p;
        p.PermissionsReadSetting(map);
        EXPECT_EQ(p.Mask(), r.back) << std::hex << r.mask;
        cab.Release();
    }
    // "allowAll" present but false: the other keys count.
    CHxCab cab;
    cab.PutBool("allowAll", false);
    cab.PutBool("allowContentExtraction", true);
    HxCabStructure::Parser parser(&cab);
    StructureParser::CMap map;
    parser.ParseMap(map);
    Permissions p;
    p.PermissionsReadSetting(map);
    // 0x10 comes from the extraction key and 0x1 from reading itself; absent keys grant nothing.
    EXPECT_EQ(p.Mask(), 0x11u);
    cab.Release();
}

} // namespace

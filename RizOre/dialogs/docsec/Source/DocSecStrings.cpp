/*
 * Each switch takes the level still at its bit position in the permission byte, so callers mask
 * without shifting: 211 & 28 is 16, 211 & 96 is 64.
 */
#include "DocSecStrings.h"

#include "StringTable.h"

int32_t ChangeLevelString(uint32_t level) {
    switch (level) {
    case 0: return StringTableNumber("IDS_USER_PERMS_CHANGE_NONE");
    case 4: return StringTableNumber("IDS_USER_PERMS_CHANGE_DOC_ASSEMBLY");
    case 8: return StringTableNumber("IDS_USER_PERMS_CHANGE_FORM_FILL");
    case 12: return StringTableNumber("IDS_USER_PERMS_CHANGE_ANNOT_FILL");
    case 16: return StringTableNumber("IDS_USER_PERMS_CHANGE_ALL");
    case 24: return StringTableNumber("IDS_USER_PERMS_CHANGE_FILL_ANNOT_MODIFY");
    default: return 0;
    }
}

// A byte with both print bits set gives 96, which falls to the default and answers 0.
int32_t PrintLevelString(uint32_t level) {
    switch (level) {
    case 0: return StringTableNumber("IDS_USER_PERMS_PRINT_NONE");
    case 32: return StringTableNumber("IDS_USER_PERMS_PRINT_BASIC");
    case 64: return StringTableNumber("IDS_USER_PERMS_PRINT_PS");
    default: return 0;
    }
}

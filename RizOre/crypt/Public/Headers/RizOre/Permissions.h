// The permissions of a recipient group: a 32-bit mask of the user-access bits of public-key
// security (bit n is the value 2^(n-1)), its 4-byte form (most significant byte first), its
// one-byte permission code, and its settings map ("allowAll", "allowSecuritySettings",
// "allowAccessibility", "allowContentExtraction", "allowChanges", "allowPrinting").  It also
// answers the host's permission requests (object, operation).
#pragma once
#include "StructBuilder.h"

#include "HxUtil/MemBlob.h"

#include <cstdint>

class Permissions {
public:
    Permissions() = default; // 0x201: bit 1 and accessibility
    explicit Permissions(uint32_t mask) : mask_(mask) {}

    uint32_t Mask() const { return mask_; }
    void SetMask(uint32_t mask) { mask_ = mask; }
    bool operator==(const Permissions& o) const { return mask_ == o.mask_; }

    void PermissionsSetAccessible(bool flag);
    void PermissionsSetCopy(bool flag);
    int PermissionsGetAccessible() const { return (mask_ & 0x200) ? 1 : 0; }
    int PermissionsGetCopy() const { return (mask_ & 0x10) ? 1 : 0; }
    // Level codes: changes 0, 4, 8, 12, 16 (24 writes 0x128); printing 0, 32, 64.
    void PermissionsSetChangesLevel(uint32_t code);
    void PermissionsSetPrintingLevel(uint32_t code);
    uint32_t PermissionsGetChangesLevel() const;
    uint32_t PermissionsGetPrintingLevel() const;
    void PermissionsSetAllowAll(int n);

    uint8_t PermissionsToCode() const;
    void PermissionsFromCode(uint8_t code);
    HxUtil::CMemBlob PermissionsToBytes() const;
    // Exactly 4 bytes; any other length leaves the mask 0.
    void PermissionsFromBytes(const HxUtil::IConstMem& bytes);

    // A new settings map, owned by the caller.
    StructureBuilder::Map* PermissionsWriteSetting(StructureBuilder::Builder& builder) const;
    void PermissionsReadSetting(StructureParser::CMap& settings);

    int PermissionsCheckRequest(int32_t object, int32_t operation) const {
        return PermissionsAllowRequest(object, operation, mask_);
    }
    // 10 rows (objects 0 to 9) of 29 cells (operations 0 to 28), row after row.
    void PermissionsFillRequestTable(int16_t* table) const;

    static int PermissionsAllowRequest(int32_t object, int32_t operation, uint32_t mask);

private:
    uint32_t mask_ = 0x201;
};

constexpr uint32_t PermissionsNone = 0;
constexpr uint32_t PermissionsAll = 0xFFFFFFFFu;
constexpr uint8_t kPermissionCodeAll = 211; // 0xD3

// Whether the operation applies to the object at all (objects 1 to 8, operations 0 to 25).
bool PermissionTableAllows(int32_t object, int32_t operation);
// The crypt handler's answer for a pair that applies (`PermissionTableAllows`): whether the mask
// allows the operation on the object, as `PermissionsCheckRequest` answers it.
int PermissionAllowed(int32_t object, int32_t operation, uint32_t mask);

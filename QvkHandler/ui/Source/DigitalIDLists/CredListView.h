// The multi-column list of digital IDs: name, issuer, storage and expiry, a row icon for the
// ID's state (last used for signing, encryption or both, or not usable now), and the rows the
// user selected.  Each row remembers the position of its ID in the IDs the list was filled
// from.
#pragma once
#include "NukListViews.h"

#include <HxPKI/Credential.h>

#include <cstdint>
#include <map>
#include <vector>

namespace QvkHandler {
class HxPKIDigitalIDs;
}

class CRtkCredMCLV : public CNukMultiColumnListView {
public:
    // Image numbers of the rows' states.
    static constexpr int32_t kLastUsedForSigning = 100, kLastUsedForEncryption = 101,
                             kLastUsedForBoth = 102, kNotUsable = 103;
    static constexpr int32_t kMinimumRowHeight = 17;

    CRtkCredMCLV(TarvRtkItem item, QvkHandler::HxPKIDigitalIDs& collection, bool severalRows);

    void Clear();
    // A row for the ID at position of ids (kept by the caller while the list shows them).
    uint32_t AddRow(const HxPKI::Credential& id, size_t position);
    // The position of a row's ID, or -1.
    int64_t PositionOf(uint32_t row) const;
    // The row of a position, or 0 for none.
    uint32_t RowOf(size_t position) const;
    // The selected rows in the order they were selected.
    std::vector<uint32_t> SelectedRows() const;
    // Whether the certificate is inside its validity period now.
    static bool UsableNow(const HxCrypt::CCert& cert);
    // The column widths for a list of that width: W / 4, W / 4, W * 30 / 100, W / 5 with W
    // the width less 21, or 60 when that is negative.
    static std::vector<int32_t> ColumnWidths(int32_t listWidth);

private:
    void LoadImages();

    QvkHandler::HxPKIDigitalIDs& collection_;
    std::map<uint32_t, size_t> rows_;
    uint32_t name_ = 0, issuer_ = 0, storage_ = 0, expires_ = 0;
};

// The recipient search's result list (two columns, name and e-mail, a row per entry cabinet)
// and the test of an entry against the "encryption" requirement.
#pragma once
#include "CHxCab.h"
#include "NukListViews.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The results list: two columns of equal width, name and e-mail; each row's entry cabinet,
// which belongs to the list until TakeSelected hands it out.
class CSearchResultsMCLV : public CmiAlloc, public CNukMultiColumnListView {
public:
    explicit CSearchResultsMCLV(TarvRtkItem item);
    // The rows go before the list view's base lets the list go.
    ~CSearchResultsMCLV() override;
    CSearchResultsMCLV(const CSearchResultsMCLV&) = delete;
    CSearchResultsMCLV& operator=(const CSearchResultsMCLV&) = delete;
    void Add(const CHxCab& entry);
    // The entry of a row; null for a row the list does not hold.
    const CHxCab* EntryOf(uint32_t row) const;
    void Clear();
    size_t SelectedCount() const;
    // The entries of the selected rows, in list order, taken out of the list.
    std::vector<CHxCab> TakeSelected();

private:
    uint32_t name_ = 0, email_ = 0;
    std::vector<std::pair<uint32_t, CHxCab>> rows_;
};

// Whether one of the entry's certificates is fit for encryption; one that does not decode is
// not, and the others are still tried.
bool HasEncryptionCertificate(const CHxCab& entry);

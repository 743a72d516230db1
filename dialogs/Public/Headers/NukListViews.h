// Multi-column list items of the second toolkit, and the toolkit's certificate list: three
// columns (name, issuer, expiry) filled from a range of certificates, each row remembering the
// certificate it shows.
#pragma once
#include "CWyViews.h" // CmiAlloc
#include "NukItems.h"

#include <HxCrypt/Certificates/Cert.h>
#include <HxUtil/Iterator.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CNukMultiColumnListView : public CNukItem {
public:
    explicit CNukMultiColumnListView(TarvRtkItem item);
    ~CNukMultiColumnListView() override;

    // Each answers the host's status (0 when it worked).
    int32_t addColumn(int32_t index, const std::u16string& title, int32_t flags, int32_t width,
                      int32_t maximum, int32_t minimum, int32_t resizable, uint32_t* column);
    int32_t addRow(uint32_t* row);
    int32_t removeRow(uint32_t row);
    int32_t setCellText(uint32_t column, uint32_t row, const char* text); // 8-bit, UI encoding
    int32_t selectRow(uint32_t row);                                      // 0: none
    int32_t removeColumn(uint32_t column);
    int32_t setColumnWidth(uint32_t column, int32_t width);
    int32_t setMultiple(bool multiple);
    // The selected rows in the order the user selected them.
    std::vector<uint32_t> selectedRows() const;
    // Prepares the rows' image set (width x height) and binds an icon to an image number.
    int32_t setImageSize(int32_t width, int32_t height);
    int32_t addImage(int32_t number, TarvRtkIcon icon);
    int32_t setCellImage(uint32_t column, uint32_t row, int32_t number); // 0: none
    int32_t rowHeight() const;                                           // 0 when unknown
    int32_t setRowHeight(int32_t height);

    TarvNukListView listView() const { return list_; }

protected:
    TarvNukListView list_ = nullptr;
};

class CRtkCertMCLV : public CNukMultiColumnListView, public CmiAlloc {
public:
    using CertIterator = HxUtil::IIterator<HxCrypt::CCert>;

    // The list on the item, filled with the certificates of [begin, end); the last row added
    // is selected (row 0, none, for an empty range).
    CRtkCertMCLV(TarvRtkItem item, const CertIterator& begin, const CertIterator& end);
    ~CRtkCertMCLV() override;
    CRtkCertMCLV(const CRtkCertMCLV&) = delete;
    CRtkCertMCLV& operator=(const CRtkCertMCLV&) = delete;

    virtual void hook() {}
    // A row for the certificate the iterator designates (a clone of it is kept); its id.
    virtual uint32_t addCertificate(const CertIterator& at);

    // The certificate shown in a row, or null.
    const HxCrypt::CCert* certificateOf(uint32_t row) const;
    size_t rowCount() const { return rows_.size(); }

private:
    std::map<uint32_t, std::unique_ptr<CertIterator>> rows_;
    uint32_t nameColumn_ = 0, issuerColumn_ = 0, expiryColumn_ = 0;
};

// Multi-column list items and the certificate list.
#include "NukListViews.h"

#include "ToolkitSuites.h"

#include <CHxText.h>
#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/Text.h>
#include <HxUtil/Time.h>
#include <Jq_MemImpl.h>
#include <Jq_TimeDate.h>

namespace {

namespace L = TarvNukListViewSuite;

// Resource ids of the three column headings, turned into strings by ResourceText when the
// certificate list is built.
constexpr uint16_t kNameTitle = 930, kIssuerTitle = 931, kExpiresTitle = 932;
// Width limits given to each certificate column. addColumn takes the maximum before the minimum,
// so keep that order when passing them.
constexpr int32_t kColumnMaximum = 400, kColumnMinimum = 30;
constexpr int32_t kDateStyle = 2;

// The byte count n is halved to get UTF-16 units, so 12 bytes give 6 characters. The units are
// copied into the returned string, which therefore does not depend on the local CHxText. A null
// result from GetBytesRef gives an empty string.
std::u16string ResourceText(uint16_t id) {
    CHxText text(id);
    int32_t n = 0;
    const char* units = text.GetBytesRef(&n, TextEncoding::Utf16);
    return units ? std::u16string(reinterpret_cast<const char16_t*>(units),
                                  static_cast<size_t>(n) / 2)
                 : std::u16string();
}

// Copies by pointer and length, so the size of the converted text decides how much is taken, not a
// terminator.
std::string Utf8(const HxUtil::IConstText& text) {
    HxUtil::STLBasicString s = HxUtil::ToString(text);
    return std::string(s.data(), s.size());
}

// Gives an empty string both when the certificate has no expiry date and when formatting returns
// null, so the cell stays blank.
std::string ExpiryText(const HxCrypt::CCert& cert) {
    HxUtil::CTime end = cert.getNotAfter();
    char* text = end.Date() ? end.Date()->Format(kDateStyle) : nullptr;
    std::string out = text ? text : "";
    // The formatted text is a heap block that must go back through Jq_MemFree. It has already been
    // copied into out by now.
    if (text) Jq_MemFree(text);
    return out;
}

} // namespace

// The list handle is looked up from the item the base class has stored. A null item skips the
// lookup, and list_ keeps its initial value.
CNukMultiColumnListView::CNukMultiColumnListView(TarvRtkItem item) : CNukItem(item) {
    if (item_) NukListViewSuiteEntry<L::ListViewOfProc>(L::kListViewOf)(item_, &list_);
}
CNukMultiColumnListView::~CNukMultiColumnListView() = default;

// The title goes to the host as null-terminated UTF-16. The identifier of the new column comes
// back through column and is what the cell and width calls expect later.
int32_t CNukMultiColumnListView::addColumn(int32_t index, const std::u16string& title,
                                           int32_t flags, int32_t width, int32_t maximum,
                                           int32_t minimum, int32_t resizable, uint32_t* column) {
    return NukListViewSuiteEntry<L::AddColumnProc>(L::kAddColumn)(
        list_, index, reinterpret_cast<const uint16_t*>(title.c_str()), flags, width, maximum,
        minimum, resizable, column);
}
int32_t CNukMultiColumnListView::addRow(uint32_t* row) {
    return NukListViewSuiteEntry<L::AddRowProc>(L::kAddRow)(list_, row);
}
int32_t CNukMultiColumnListView::removeRow(uint32_t row) {
    return NukListViewSuiteEntry<L::RemoveRowProc>(L::kRemoveRow)(list_, row);
}
int32_t CNukMultiColumnListView::setCellText(uint32_t column, uint32_t row, const char* text) {
    return NukListViewSuiteEntry<L::SetCellTextProc>(L::kSetCellText)(list_, column, row, text);
}
int32_t CNukMultiColumnListView::selectRow(uint32_t row) {
    return NukListViewSuiteEntry<L::SelectRowProc>(L::kSelectRow)(list_, row);
}
int32_t CNukMultiColumnListView::removeColumn(uint32_t column) {
    return NukListViewSuiteEntry<L::RemoveColumnProc>(L::kRemoveColumn)(list_, column);
}
int32_t CNukMultiColumnListView::setColumnWidth(uint32_t column, int32_t width) {
    return NukListViewSuiteEntry<L::SetColumnWidthProc>(L::kSetColumnWidth)(list_, column, width);
}
int32_t CNukMultiColumnListView::setMultiple(bool multiple) {
    return NukListViewSuiteEntry<L::SetMultipleProc>(L::kSetMultiple)(list_, multiple ? 1 : 0);
}
// Asks for the number of selected rows, then fetches each one by position. A missing list or a
// failing count gives an empty vector. A position whose lookup fails is left out, so the result
// can be shorter than the count.
std::vector<uint32_t> CNukMultiColumnListView::selectedRows() const {
    std::vector<uint32_t> out;
    int32_t n = 0;
    if (!list_ || NukListViewSuiteEntry<L::SelectedCountProc>(L::kSelectedCount)(list_, &n) != 0)
        return out;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t row = 0;
        if (NukListViewSuiteEntry<L::SelectedRowAtProc>(L::kSelectedRowAt)(list_, i, &row) == 0)
            out.push_back(row);
    }
    return out;
}
int32_t CNukMultiColumnListView::setImageSize(int32_t width, int32_t height) {
    return NukListViewSuiteEntry<L::SetImageSizeProc>(L::kSetImageSize)(list_, width, height);
}
int32_t CNukMultiColumnListView::addImage(int32_t number, TarvRtkIcon icon) {
    return NukListViewSuiteEntry<L::AddImageProc>(L::kAddImage)(list_, number, icon);
}
int32_t CNukMultiColumnListView::setCellImage(uint32_t column, uint32_t row, int32_t number) {
    return NukListViewSuiteEntry<L::SetCellImageProc>(L::kSetCellImage)(list_, column, row, number);
}
// Returns 0 both for a missing list and for a failing host call.
int32_t CNukMultiColumnListView::rowHeight() const {
    int32_t h = 0;
    return list_ && NukListViewSuiteEntry<L::GetRowHeightProc>(L::kGetRowHeight)(list_, &h) == 0
               ? h
               : 0;
}
int32_t CNukMultiColumnListView::setRowHeight(int32_t height) {
    return NukListViewSuiteEntry<L::SetRowHeightProc>(L::kSetRowHeight)(list_, height);
}

CRtkCertMCLV::CRtkCertMCLV(TarvRtkItem item, const CertIterator& begin, const CertIterator& end)
    : CNukMultiColumnListView(item) {
    const TarvRtkRect r = getRect(true);
    // Keeps 20 units of the item's width out of the columns and splits the rest in three: an item
    // 320 wide gives 300, so 100 per column. Division drops the remainder, so 310 gives 290 and
    // then 96.
    int32_t w = r.right - r.left - 20;
    if (w < 0) w = 60;
    const int32_t width = w / 3;
    // The columns have to be added before any certificate, because addCertificate writes its cells
    // through the three column identifiers stored here.
    addColumn(0, ResourceText(kNameTitle), 0, width, kColumnMaximum, kColumnMinimum, 1,
              &nameColumn_);
    addColumn(1, ResourceText(kIssuerTitle), 0, width, kColumnMaximum, kColumnMinimum, 1,
              &issuerColumn_);
    addColumn(2, ResourceText(kExpiresTitle), 0, width, kColumnMaximum, kColumnMinimum, 1,
              &expiryColumn_);
    uint32_t last = 0;
    // The walk needs an iterator it can advance, and begin is const, so it works on an owned
    // clone.
    std::unique_ptr<CertIterator> at(begin.Clone());
    for (; !at->Equals(&end); at->Next())
        last = addCertificate(*at);
    // After the walk, last holds the row of the final certificate, which becomes the selected one.
    selectRow(last);
}

CRtkCertMCLV::~CRtkCertMCLV() = default; // the rows stay: the host item goes with its dialog

// Adds one row and files a clone of the iterator under the row number the host gave out. The clone
// is needed because the caller advances its own iterator right after this call.
uint32_t CRtkCertMCLV::addCertificate(const CertIterator& at) {
    uint32_t row = 0;
    addRow(&row);
    rows_[row].reset(at.Clone());
    const HxCrypt::CCert& cert = at.Get();
    // The flag picks the party: true fills the name column, false the issuer column.
    setCellText(nameColumn_, row, Utf8(HxCrypt::getPartyCommonName(cert, true)).c_str());
    setCellText(issuerColumn_, row, Utf8(HxCrypt::getPartyCommonName(cert, false)).c_str());
    setCellText(expiryColumn_, row, ExpiryText(cert).c_str());
    return row;
}

// Maps a row number, such as one from selectedRows, back to its certificate through the stored
// iterator clone. A row without an entry gives null, so callers must check. The pointer is
// borrowed.
const HxCrypt::CCert* CRtkCertMCLV::certificateOf(uint32_t row) const {
    auto it = rows_.find(row);
    return it == rows_.end() ? nullptr : &it->second->Get();
}

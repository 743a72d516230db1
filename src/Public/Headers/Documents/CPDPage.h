// CPDPage: a counted handle of one page of the host's page layer ("PDModel").  Copies take a
// further use of the page (entry 517); the destructor and assignment give one back (138).  An
// empty handle makes no host call and answers null objects.  Host raises become asraise_error
// ("CPDPage"); a raise while the destructor releases the page is ignored.
#pragma once
#include "CQelObj.h"

#include <TarvPDModelHFT.h>

class CPDPage {
public:
    CPDPage() = default;
    // Adopts the page and the use it carries.
    explicit CPDPage(TarvPDPage page) : page_(page) {}
    CPDPage(const CPDPage& other);
    CPDPage& operator=(const CPDPage& other);
    ~CPDPage();

    TarvPDPage Page() const { return page_; }
    bool IsEmpty() const { return page_ == nullptr; }

    // The page's dictionary (entry 140).
    CQelObj hostPDModel_140() const;
    // The page's resources (entry 158).
    CQelObj hostPDModel_158() const;
    // The page's content stream of that index (entry 152).
    CQelObj hostPDModel_152(int32_t value) const;
    // Appends a content stream to the page (entry 160).
    void hostPDModel_160(const CQelObj& object) const;
    // The media box (145) and the crop box (147).
    void hostPDModel_145(const TarvFixedRect& rect) const;
    void hostPDModel_147(const TarvFixedRect& rect) const;

private:
    TarvPDPage page_ = nullptr;
};

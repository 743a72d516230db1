#include "CPDPage.h"

#include "HostFrame.h"

namespace P = TarvPDModel;

namespace {

const char* const kSource = "CPDPage";

template <class F> F PD(unsigned n) {
    return HostEntry<F>(gPDModelHFT, n);
}

TarvQelObj NullObject() {
    return HostEntry<TarvQel::NewNullProc>(gQelHFT, TarvQel::kNewNull)();
}

} // namespace

CPDPage::CPDPage(const CPDPage& other) {
    if (!other.page_) return;
    TarvPDPage page = other.page_;
    HX_HOST_CALL(kSource, PD<P::AddRefPageProc>(P::kAddRefPage)(page));
    page_ = page;
}

CPDPage& CPDPage::operator=(const CPDPage& other) {
    if (this == &other) return *this;
    if (page_) {
        TarvPDPage held = page_;
        page_ = nullptr;
        HX_HOST_CALL(kSource, PD<P::ReleasePageProc>(P::kReleasePage)(held));
    }
    if (other.page_) {
        TarvPDPage page = other.page_;
        HX_HOST_CALL(kSource, PD<P::AddRefPageProc>(P::kAddRefPage)(page));
        page_ = page;
    }
    return *this;
}

CPDPage::~CPDPage() {
    if (!page_) return;
    TarvPDPage page = page_;
    WithHostFrame([page] { PD<P::ReleasePageProc>(P::kReleasePage)(page); }, [](uint32_t) {});
}

CQelObj CPDPage::hostPDModel_140() const {
    if (!page_) return CQelObj(NullObject());
    return CQelObj(HX_HOST_CALL(kSource, PD<P::PageObjProc>(P::kPageObj)(page_)));
}

CQelObj CPDPage::hostPDModel_158() const {
    if (!page_) return CQelObj(NullObject());
    return CQelObj(HX_HOST_CALL(kSource, PD<P::PageResourcesProc>(P::kPageResources)(page_)));
}

CQelObj CPDPage::hostPDModel_152(int32_t value) const {
    if (!page_) return CQelObj(NullObject());
    return CQelObj(HX_HOST_CALL(kSource, PD<P::PageContentProc>(P::kPageContent)(page_, value)));
}

void CPDPage::hostPDModel_160(const CQelObj& object) const {
    if (!page_) return;
    HX_HOST_CALL(kSource, PD<P::AddContentProc>(P::kAddContent)(page_, object.Value()));
}

void CPDPage::hostPDModel_145(const TarvFixedRect& rect) const {
    if (!page_) return;
    HX_HOST_CALL(kSource, PD<P::SetPageBoxProc>(P::kSetMediaBox)(page_, &rect));
}

void CPDPage::hostPDModel_147(const TarvFixedRect& rect) const {
    if (!page_) return;
    HX_HOST_CALL(kSource, PD<P::SetPageBoxProc>(P::kSetCropBox)(page_, &rect));
}

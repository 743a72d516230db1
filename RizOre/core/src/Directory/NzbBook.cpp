#include "NzbBook.h"

#include <HxCrypt/Certificates/CertParty.h>
#include <HxUtil/Base.h>

CNzbBorrowedBook::CNzbBorrowedBook() {
    global_ = GetRizOreGlobal();
    if (!global_) return;
    held_ = global_->GetAddressBook();
    book_ = dynamic_cast<CQvkAddressBook*>(held_);
}

CNzbBorrowedBook::~CNzbBorrowedBook() {
    if (held_) global_->ReleaseAddressBook();
}

std::string NzbUtf8(const CHxText& text) {
    if (text.IsEmpty()) return {};
    int32_t n = 0;
    char* bytes = text.GetBytes(&n, TextEncoding::Utf8);
    std::string out(bytes ? bytes : "", bytes && n > 0 ? static_cast<size_t>(n) : 0);
    HxUtil::HostFree(bytes);
    return out;
}

std::string NzbUtf8(const HxUtil::IConstText& text) {
    return text.GetText() ? NzbUtf8(CHxText(text.GetText())) : std::string();
}

CHxText NzbText(const std::string& utf8) {
    return CHxText(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
}

std::string NzbCertDisplayName(const HxCrypt::CCert& cert) {
    std::string name = NzbUtf8(HxCrypt::getPartyCN(cert, true));
    return name.empty() ? NzbUtf8(HxCrypt::getPartyDN(cert, true)) : name;
}

std::string NzbCertEmail(const HxCrypt::CCert& cert) {
    return NzbUtf8(HxCrypt::getEmailAddress(cert, true));
}

/*
 * Turns a chain of exceptions into a cab that can be stored or formatted as text.
 * DescribeException sends UberExceptionVisitor along the chain; each Visit builds one link, a cab
 * of entries with a name and an optional value, and appends it to the error cab. Links and entries
 * are numbered from 0 without gaps, and FormatErrorCab depends on that when it walks them. Message
 * texts come from string resources, mostly through the code tables. Finished cabs and texts are
 * handed over, so the receiver owns them.
 */
#include "ErrorCab.h"

#include "ErrorCabTables.h"
#include "ErrorsSecPolicy.h"
#include "StringTable.h"

#include <TarvCoreHFT.h>
#include <TarvResourceHFT.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

namespace {

constexpr const char* kSource = "ErrorCab";

// The cast selects the constructor that takes a text handle. AddErrorEntry leaves out the value
// when it gets this empty text.
CHxText NoText() {
    return CHxText(static_cast<TarvText>(nullptr));
}

// The text of a string resource by name, or of a message id.
CHxText TextOf(const char* name) {
    int32_t n = StringTableNumber(name);
    // A name that is not in the string table gives an empty text, not an error.
    return n < 0 ? CHxText() : CHxText(static_cast<uint16_t>(n));
}
CHxText MessageOf(uint32_t id) {
    // String numbers have 16 bits. A larger id gives an empty text, because cutting 0x10001 down
    // to 1 would fetch an unrelated message.
    return id <= 0xFFFF ? CHxText(static_cast<uint16_t>(id)) : CHxText();
}
CHxText Literal(const char* s) {
    return CHxText(s, TextEncoding::PDFText);
}

// Entries are only appended, so the first unused index is also the count. Taking the first gap
// keeps the numbering dense, as the loops of FormatErrorCab need.
int32_t FreeIndex(const CHxCab& cab) {
    int32_t i = 0;
    while (cab.HasKey(i))
        ++i;
    return i;
}

// A link of one entry, the name alone.
void OneEntry(CHxCab& link, const CHxText& name) {
    AddErrorEntry(link, name, NoText());
}

// "0x" and the code in upper-case hexadecimal.
CHxText Hex(uint32_t code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X", code);
    return Literal(buffer);
}

// An entry of name and a portable text, left out when the text is empty.
void AddTextEntryIfAny(CHxCab& link, const char* name, const HxUtil::CText& value) {
    CHxText text(value.GetText());
    if (value.GetText() && !text.IsEmpty()) AddErrorEntry(link, TextOf(name), text);
}

} // namespace

// Hands the new entry to link, which owns it from then on. An empty value leaves the key out
// altogether, and FormatErrorCab then prints no colon after the name.
void AddErrorEntry(CHxCab& link, const CHxText& name, const CHxText& value) {
    CHxCab entry;
    entry.PutText("name", name.Text());
    if (!value.IsEmpty()) entry.PutText("value", value.Text());
    link.PutCab(FreeIndex(link), entry.Handover());
}

void AddErrorCodeEntry(CHxCab& link, uint32_t code) {
    // The argument's type picks the CHxText constructor: a uint32_t is shown as a number, while a
    // uint16_t would be taken as the number of a string resource.
    AddErrorEntry(link, TextOf("IDS_ErrorCode"), CHxText(code));
}

void AddSignedErrorCodeEntry(CHxCab& link, int32_t code) {
    AddErrorEntry(link, TextOf("IDS_ErrorCode"), CHxText(code));
}

// Adds the host's description of the code, if it has one, and then the code itself. A failure to
// get the description is swallowed, so the code is reported in either case.
void AddRaiseCodeEntries(CHxCab& link, uint32_t hostCode) {
    char buffer[512];
    std::memset(buffer, 0, sizeof buffer);
    // The host's own text is optional.
    WithHostFrame(
        [&] {
            HostEntry<TarvSupportErrors::GetErrorStringProc>(
                gTarvSupportHFT, TarvSupportErrors::kGetErrorString)(hostCode, buffer,
                                                                     sizeof buffer);
        },
        [](uint32_t) {});
    // Ends the text inside the buffer even if the host filled all 512 bytes.
    buffer[sizeof buffer - 1] = '\0';
    if (buffer[0]) OneEntry(link, Literal(buffer));
    AddErrorEntry(link, TextOf("IDS_RaiseCode"), CHxText(hostCode));
}

// Strips the folder and the last extension, accepting both kinds of slash and a drive colon:
// "C:\src\Foo.cpp" gives "Foo". A null file gives an empty string.
std::string SourceBaseName(const char* file) {
    std::string f = file ? file : "";
    size_t start = f.find_last_of("\\/:");
    start = start == std::string::npos ? 0 : start + 1;
    size_t dot = f.rfind('.');
    // A dot before start belongs to a folder name, as in "lib.d/Makefile", and must not cut the
    // file name.
    if (dot == std::string::npos || dot < start) return f.substr(start);
    return f.substr(start, dot - start);
}

void AddSupportInfoEntry(CHxCab& link, const HxUtil::CErr& e) {
    if (!e.File()) return;
    CHxText name = Literal("\n");
    name.Append(TextOf("IDS_ErrSupportInformation").Text());
    CHxText value = Literal((SourceBaseName(e.File()) + "-").c_str());
    value.Append(CHxText(static_cast<uint32_t>(e.Line())).Text());
    AddErrorEntry(link, name, value);
}

// Each Visit calls this once, as its last use of link, since Handover gives the contents away. The
// order of the calls is the order of the links in the report.
void UberExceptionVisitor::AppendErrorLink(CHxCab& link) {
    errorCab_->PutCab(FreeIndex(*errorCab_), link.Handover());
}

void UberExceptionVisitor::Visit(const HxUtil::ChainedException&) {
    CHxCab link;
    OneEntry(link, TextOf("IDS_ErrUnknown"));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const HxUtil::CErr& e) {
    CHxCab link;
    OneEntry(link, TextOf("IDS_ErrUnknown"));
    AddSupportInfoEntry(link, e);
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const HxUtil::SimpleException& e) {
    CHxCab link;
    // This one code has a fixed English text instead of a string resource. It is tested first, so
    // a table row for the same code would not be used.
    if (e.Code() == 0x22000060)
        OneEntry(link, Literal("Cannot use a non-FIPS compliant encryption algorithm"));
    else if (const char* name = SimpleExceptionMessageName(e.Code()))
        OneEntry(link, TextOf(name));
    else
        OneEntry(link, TextOf("IDS_ErrUnknown"));
    // Added in all three cases, so the number is there even when the message is specific. Codes
    // from 0x80000000 up appear as negative numbers.
    AddSignedErrorCodeEntry(link, static_cast<int32_t>(e.Code()));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const HxCrypt::BSafeException& e) {
    CHxCab link;
    OneEntry(link, TextOf("IDS_ErrCryptBSafe"));
    AddErrorEntry(link, TextOf("IDS_ErrorCode"), Hex(e.GetStatus()));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const HxCrypt::CRLException& e) {
    // Indexed by the exception's code, so the order is fixed: code 0 is NotTimeValid and code 5 is
    // DeltaCRLUnsupported.
    static const char* const kKinds[] = {"IDS_HXPKIERR_CRL_NotTimeValid",
                                         "IDS_HXPKIERR_CRL_IssuerMismatch",
                                         "IDS_HXPKIERR_CRL_ScopeVerification",
                                         "IDS_HXPKIERR_CRL_SignatureValidation",
                                         "IDS_HXPKIERR_CRL_UnrecognizedCriticalExtension",
                                         "IDS_HXPKIERR_CRL_DeltaCRLUnsupported"};
    CHxCab link;
    OneEntry(link, TextOf("IDS_HXPKIERR_CRL_Exception"));
    AddTextEntryIfAny(link, "IDS_HXPKIERR_CRL_Issuer", e.GetIssuer());
    AddTextEntryIfAny(link, "IDS_HXPKIERR_CRL_ThisUpdate", e.GetThisUpdate());
    AddTextEntryIfAny(link, "IDS_HXPKIERR_CRL_NextUpdate", e.GetNextUpdate());
    int32_t kind = e.GetCode();
    // A code outside the table adds no reason, and the link keeps the general heading and whatever
    // issuer and dates were known.
    if (kind >= 0 && kind < static_cast<int32_t>(std::size(kKinds)))
        OneEntry(link, TextOf(kKinds[kind]));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const HxCrypt::CRLDownloadException& e) {
    CHxCab link;
    OneEntry(link, TextOf("IDS_HXPKIERR_CRL_DownloadError"));
    AddErrorEntry(link, TextOf("IDS_HXPKIERR_CRL_Location"), CHxText(e.GetLocation().GetText()));
    // Only codes 0 and 1 have an explanation; for others the link ends with the location.
    if (e.GetCode() == 0)
        OneEntry(link, TextOf("IDS_HXPKIERR_CRL_NoTransportAvailable"));
    else if (e.GetCode() == 1)
        OneEntry(link, TextOf("IDS_HXPKIERR_CRL_NoLDAPServerSpecified"));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const PKCS11::Exception& e) {
    constexpr uint32_t kTokenNotPresent = 0xE0;
    CHxCab link;
    OneEntry(link, TextOf("IDS_ErrPKCS11"));
    CHxText value = Hex(e.Code());
    // The code most useful to a user gets words as well, so the value reads "0xE0 - " followed by
    // the message. Other codes show the hexadecimal number alone.
    if (e.Code() == kTokenNotPresent) {
        value.Append(" - ");
        value.Append(TextOf("IDS_ErrPKCS11_TokenNotPresent").Text());
    }
    AddErrorEntry(link, TextOf("IDS_ErrorCode"), value);
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const general_error& e) {
    CHxCab link;
    OneEntry(link, e.Message());
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const sec_policy_error& e) {
    CHxCab link;
    OneEntry(link, e.Message());
    // The kind of policy failure serves as the error code of this entry.
    AddErrorCodeEntry(link, static_cast<uint32_t>(e.Kind()));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const asraise_error& e) {
    CHxCab link;
    OneEntry(link, TextOf("IDS_ErrHxRaise"));
    AddRaiseCodeEntries(link, e.Code());
    AppendErrorLink(link);
}

namespace {
// The entry that names the file an error is about.
void AddFileEntry(CHxCab& link, const CHxPathName& path) {
    // GetText returns a text that the caller owns, and Adopt takes it over so that it is released
    // with the temporary.
    AddErrorEntry(link, TextOf("IDS_ErrFileAttr"), CHxText::Adopt(path.GetText(0)));
}
} // namespace

void UberExceptionVisitor::Visit(const file_error& e) {
    CHxCab link;
    OneEntry(link, e.Message());
    AddFileEntry(link, e.Path());
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const asfileraise_error& e) {
    CHxCab link;
    // There is no heading here, unlike for asraise_error: the link opens with the host's own text,
    // or with the raise code when the host has none.
    AddRaiseCodeEntries(link, e.Code());
    AddFileEntry(link, e.Path());
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const rizore_error& e) {
    CHxCab link;
    OneEntry(link, TextOf("IDS_ErrRizOreHandler"));
    AddErrorEntry(link, TextOf("IDS_ErrMessage"), e.Message());
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const validation_error& e) {
    CHxCab link;
    // An id of 0 means the exception has no such text. If all three parts are absent, the link is
    // still appended without entries, and the one-line format shows it as "[  ]".
    if (e.MessageId() != 0) OneEntry(link, MessageOf(e.MessageId()));
    if (e.DetailsId() != 0) AddErrorEntry(link, TextOf("IDS_ErrDetails"), MessageOf(e.DetailsId()));
    if (e.SupportText()) {
        CHxText name = Literal("\n");
        name.Append(TextOf("IDS_ErrSupportInformation").Text());
        AddErrorEntry(link, name, Literal(e.SupportText()));
    }
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const revision_error& e) {
    CHxCab link;
    OneEntry(link, MessageOf(e.MessageId()));
    OneEntry(link, e.Message());
    // The plug-in is named only when the exception carries a component atom.
    if (e.Component() != kTarvNullAtom) {
        const char* name = HostCall(kSource, __LINE__, [&] {
            return HostEntry<TarvCore::AtomGetStringProc>(gCoreHFT,
                                                          TarvCore::kAtomGetString)(e.Component());
        });
        AddErrorEntry(link, Literal("Plugin"), Literal(name ? name : ""));
    }
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const Rmx::RmxException& e) {
    CHxCab link;
    // Code 770 can bring its own UTF-8 message, which is preferred when it is not empty. Other
    // codes, and 770 without text, get the message that belongs to the code.
    TarvText made = e.GetCode() == 770 && !e.GetText().empty()
                        ? Rmx::HxTextFromUTF8String(e.GetText())
                        : Rmx::GetRmxErrorMessage(e.GetCode());
    CHxText message = CHxText::Adopt(made); // ours
    OneEntry(link, message);
    // When the lookup ended in the general message, the text does not say which error it was, so
    // the code is added. A specific message stands alone.
    if (message.Compare(TextOf("IDS_Err_Rmx_ERR")) == 0)
        AddErrorCodeEntry(link, static_cast<uint32_t>(e.GetCode()));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const HxPKI::CancelException&) {
    CHxCab link;
    OneEntry(link, TextOf("IDS_QVKLINEERR_CANCELLED"));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const Qvkline::EFSErrorException& e) {
    CHxCab link;
    // EfsFailureMessageName has an answer for every kind and status, so its result needs no null
    // test, unlike the tables that go through TableEntry.
    OneEntry(link, TextOf(EfsFailureMessageName(e.ServiceCode(), e.HTTPStatus())));
    AppendErrorLink(link);
}

namespace {
// The row of a roaming exception's table, or the unknown error with its code.
void TableEntry(CHxCab& link, const char* name, int32_t code) {
    if (name) {
        OneEntry(link, TextOf(name));
    } else {
        OneEntry(link, TextOf("IDS_ErrUnknown"));
        AddErrorCodeEntry(link, static_cast<uint32_t>(code));
    }
}
} // namespace

void UberExceptionVisitor::Visit(const RC::SoapException& e) {
    CHxCab link;
    TableEntry(link, SoapMessageName(e.GetKind()), e.GetKind());
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const RC::RCClientException& e) {
    CHxCab link;
    TableEntry(link, RCClientMessageName(e.GetCode()), e.GetCode());
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const RC::RCServerException& e) {
    CHxCab link;
    const char* name = RCServerMessageName(e.GetCode());
    bool hasReason = e.GetReason().GetText() && !CHxText(e.GetReason().GetText()).IsEmpty();
    // With neither a reason nor a row, only the unknown error and its code are reported, and a URL
    // is not shown. Past this point name is non-null whenever hasReason is false, which the choice
    // of text below relies on.
    if (!hasReason && !name) {
        TableEntry(link, name, e.GetCode());
        AppendErrorLink(link);
        return;
    }
    // The server's own text (else the table's), and where the user learns more.
    CHxText text = hasReason ? CHxText(e.GetReason().GetText()) : TextOf(name);
    if (!e.GetURL().empty()) {
        CHxText more = TextOf("IDS_RC_ERROR_FOR_ADDITIONAL_INFO");
        // The resource string must contain exactly this token, since it marks where the address
        // goes. The sentence starts on a new line below the message.
        more.ReplaceToken("%sURL%", Literal(e.GetURL().c_str()));
        text.Append("\r");
        text.Append(more.Text());
    }
    OneEntry(link, text);
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const RC::HTMLFormEnrollException& e) {
    CHxCab link;
    TableEntry(link, HTMLFormEnrollMessageName(e.GetReason()), e.GetReason());
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const RC::CapabilityMismatchException& e) {
    CHxCab link;
    // A kind outside the table still says what went wrong, without a code.
    const char* name = CapabilityMismatchMessageName(e.GetKind());
    OneEntry(link, name ? TextOf(name) : Literal("CapabilityMismatch Error: "));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const HxAuth::AuthException& e) {
    CHxCab link;
    // For a code of the table: the exception's text (its message, else the server's reason)
    // when it has one, else the table's. Other codes get the general text.
    const char* name = AuthMessageName(e.GetCode());
    // Kept in a local so that the pointers from GetText stay valid through the test and the entry.
    const HxUtil::CText text = e.Text();
    if (name && text.GetText() && !CHxText(text.GetText()).IsEmpty())
        OneEntry(link, CHxText(text.GetText()));
    else
        TableEntry(link, name, static_cast<int32_t>(e.GetCode()));
    AppendErrorLink(link);
}

void UberExceptionVisitor::Visit(const ArcotCrypto::ArcotCryptoException& e) {
    CHxCab link;
    TableEntry(link, ArcotCryptoMessageName(e.GetCode()), static_cast<int32_t>(e.GetCode()));
    AppendErrorLink(link);
}

// Follows the chain in its own order, one link for each exception, so index 0 describes the first
// one visited. The caller owns the returned cab and must adopt or destroy it.
TarvCab DescribeException(const HxUtil::ChainedException& e) {
    CHxCab errorCab;
    UberExceptionVisitor visitor(errorCab);
    for (const HxUtil::ChainedException& link : e)
        link.Accept(visitor);
    TarvCab cab = errorCab.Handover();
    return cab;
}

void PutErrorCab(CHxCab& errors, int32_t index, const HxUtil::ChainedException& e) {
    // Adopt takes the cab that DescribeException gives away, and Handover passes it on to errors,
    // so it has one owner at each step.
    CHxCab one = CHxCab::Adopt(DescribeException(e));
    errors.PutCab(index, one.Handover());
}

// For a link with the entries "Failed" and "Code" with value 5, caused by a link "Denied", one
// line gives "[ Failed; Code: 5 ] -> [ Denied ]". The long form puts entries on lines of their own
// and a blank line between links. The caller owns the returned text.
TarvText FormatErrorCab(const CHxCab& errorCab, bool oneLine) {
    CHxText out;
    // Stops at the first missing index, so links after a gap would not appear. The entry loop
    // inside works the same way.
    for (int32_t i = 0; errorCab.HasKey(i); ++i) {
        CHxCab link = errorCab.GetCab(i);
        if (oneLine)
            out.Append(i == 0 ? "[ " : " -> [ ");
        else if (i > 0)
            out.Append("  \r\r");
        for (int32_t j = 0; link.HasKey(j); ++j) {
            CHxCab entry = link.GetCab(j);
            if (j > 0) out.Append(oneLine ? "; " : "\r");
            if (entry.HasKey("name")) {
                CHxText name(entry.GetTextRef("name"));
                name.Trim(false);
                out.Append(name.Text());
            }
            if (entry.HasKey("value")) {
                CHxText value(entry.GetTextRef("value"));
                value.Trim(false);
                out.Append(": ");
                out.Append(value.Text());
            }
        }
        if (oneLine) out.Append(" ]");
    }
    TarvText text = out.Handover();
    return text;
}

// Meant for use while an error is already being handled: a failure to describe it gives null
// instead of a second exception, so callers must expect null. Otherwise the text is theirs to
// release.
TarvText FormatExceptionText(const HxUtil::ChainedException& e, bool oneLine) {
    try {
        CHxCab errorCab = CHxCab::Adopt(DescribeException(e)); // ours
        return FormatErrorCab(errorCab, oneLine);
    } catch (...) {
        return nullptr;
    }
}

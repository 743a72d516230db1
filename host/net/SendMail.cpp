// "SendMail" entry 5: no mail leaves the machine.  With a mail folder each mail becomes a
// numbered JSON record ("mail-N.json") and a copy of its attachment ("mail-N-NAME") there; a
// mail error set by the run is put under "error" in the mail cabinet before the entry raises.
#include "MailService.h"

#include "cab/Cabinets.h"
#include "core/Host.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvSendMailHFT.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tarv::host::net {
namespace {

struct MailState {
    std::string folder, error;
    std::vector<MailSent> sent;
};
MailState& M() {
    static MailState s;
    return s;
}

// A cabinet text is converted to UTF-8, while a string's block is taken byte for byte. A missing
// key, another type or a null value gives an empty string, so the mail goes on without the field.
std::string Field(cab::Cab& c, const char* key) {
    cab::Entry* e = cab::Find(c, key);
    if (!e) return {};
    const cab::Value& v = e->value;
    if (v.type == kTarvCabText && v.text) return text::ToUTF8(text::Units(v.text));
    if (v.type == kTarvCabString && v.block) return v.block;
    return {};
}

bool Flag(cab::Cab& c, const char* key) {
    cab::Entry* e = cab::Find(c, key);
    return e && e->value.type == kTarvCabBool && e->value.i;
}

std::string Json(const std::string& s) {
    std::string out = "\"";
    // The bytes are taken as unsigned: with a signed char those from 0x80 up would be negative and
    // pass for control characters. As it is they go through unchanged, so UTF-8 stays UTF-8.
    for (unsigned char ch : s) {
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += static_cast<char>(ch);
        } else if (ch < 0x20) {
            // Room for the six characters of an escape and the ending zero; a newline (10) gives
            // the digits 000a.
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", ch);
            out += esc;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out + "\"";
}

// The record and the attachment's copy in the mail folder.
void Keep(MailSent& mail) {
    namespace fs = std::filesystem;
    // SendMail adds the mail to the list after Keep, so the first mail gets 1. If Keep raises, the
    // mail is not added and the next one takes the same number, which is why the copy may
    // overwrite.
    const std::string n = std::to_string(M().sent.size() + 1);
    if (!mail.attachment.empty()) {
        // Only the last part of the path is used: "a/b.txt" in the second mail becomes
        // "mail-2-b.txt".
        mail.kept = M().folder + "/mail-" + n + "-" + fs::path(mail.attachment).filename().string();
        std::error_code ec;
        // Copied before the record is written, so a failed copy leaves no record that names it.
        if (!fs::copy_file(mail.attachment, mail.kept, fs::copy_options::overwrite_existing, ec))
            Host::Get().Raise(kTarvSendMailErrFailed);
    }
    std::ofstream out(M().folder + "/mail-" + n + ".json", std::ios::binary);
    out << "{\"to\": " << Json(mail.to) << ", \"subject\": " << Json(mail.subject)
        << ", \"message\": " << Json(mail.message) << ", \"silent\": "
        << (mail.silent ? "true" : "false") << ", \"attachment\": " << Json(mail.kept) << "}\n";
    if (!out) Host::Get().Raise(kTarvSendMailErrFailed);
}

TarvBool32 SendMail(TarvCab mail) {
    if (!mail || !cab::IsLive(mail)) Host::Get().Raise(kTarvCabErrParameter);
    cab::Cab& c = cab::Resolve(mail);
    if (!M().error.empty()) {
        cab::Value v;
        v.type = kTarvCabText;
        v.text = text::NewText(text::FromUTF8(M().error));
        cab::Put(c, "error", v);
        Host::Get().Raise(kTarvSendMailErrFailed);
    }
    MailSent sent{Field(c, "to"), Field(c, "subject"), Field(c, "message"), Flag(c, "silent"),
                  Field(c, "attachment"), {}};
    // Keep fills in sent.kept, so it has to run before the mail is copied into the list.
    if (!M().folder.empty()) Keep(sent);
    M().sent.push_back(sent);
    return 1;
}

void Install(Host& h) {
    M() = MailState{};
    h.Define<&SendMail>("SendMail", TarvSendMail::kSendMail);
}

const HostModule module("SendMail", &Install);

} // namespace

void SetMailFolder(std::string folder) {
    M().folder = std::move(folder);
}
void SetMailError(std::string error) {
    M().error = std::move(error);
}
const std::vector<MailSent>& MailsSent() {
    return M().sent;
}

} // namespace tarv::host::net

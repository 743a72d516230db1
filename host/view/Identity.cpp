// The user's identity items: "TarvView" entries 343 and 344, kept in the profile.  The file
// holds one line per item, "number<TAB>hex of the UTF-8 value"; it is rewritten through a
// temporary file and a rename (osutil::ReplaceFile), mode 0600.
#include "Identity.h"

#include "core/HexDigits.h"
#include "core/Host.h"
#include "fs/FileSystem.h"
#include "text/Charsets.h"
#include "text/HostTexts.h"

#include <TarvViewNotifyHFT.h>

#include <osutil/AtomicFile.h>
#include <osutil/FileError.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <optional>

namespace tarv::host::view {
namespace {

constexpr unsigned kGetIdentity = 343; // (item, text): the item's value into the text
constexpr unsigned kSetIdentity = 344; // (item, text): the text becomes the item's value

std::optional<std::map<int32_t, std::string>>& Items() {
    static std::optional<std::map<int32_t, std::string>> items; // read on first use
    return items;
}

std::string Hex(const std::string& s) {
    static const char d[] = "0123456789abcdef";
    std::string h;
    for (unsigned char c : s)
        h += {d[c >> 4], d[c & 15]};
    return h;
}

std::map<int32_t, std::string>& Loaded() {
    auto& items = Items();
    if (items) return *items;
    items.emplace();
    std::ifstream in(IdentityFile());
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue; // a damaged line is skipped
        try {
            int32_t item = std::stoi(line.substr(0, tab));
            std::string value;
            if (Unhex(std::string_view(line).substr(tab + 1), value)) (*items)[item] = value;
        } catch (...) {
        }
    }
    return *items;
}

// Writes the file; a failure is written to stderr and raised as the host's file error.
void Save(const std::map<int32_t, std::string>& items) {
    const std::string path = IdentityFile();
    fs::MakeFolder(fs::ProfileRoot(), true); // a folder that cannot be made fails the write
    std::string bytes;
    for (auto& [item, value] : items)
        bytes += std::to_string(item) + "\t" + Hex(value) + "\n";
    const char* step = nullptr;
    if (int err = osutil::ReplaceFile(path, bytes, 0600, &step))
        Host::Get().Raise(static_cast<uint32_t>(
            osutil::FileErrorOf(fs::ReportFailure("write", path, step, err))));
}

void GetEntry(int32_t item, TarvText out) {
    if (!out || !text::IsText(out)) Host::Get().Raise(kTarvViewErrParameter);
    text::SetUnits(out, text::FromUTF8(IdentityItem(item)));
}

void SetEntry(int32_t item, TarvText value) {
    if (!value || !text::IsText(value)) Host::Get().Raise(kTarvViewErrParameter);
    SetIdentityItem(item, text::ToUTF8(text::Units(value)));
}

void Install(Host& h) {
    Items().reset(); // a new host reads the profile it starts on
    h.Define<&GetEntry>("TarvView", kGetIdentity);
    h.Define<&SetEntry>("TarvView", kSetIdentity);
}

const HostModule module("TarvView identity items", &Install);

} // namespace

std::string IdentityFile() {
    return fs::ProfileRoot() + "/identity";
}

std::string IdentityItem(int32_t item) {
    auto& items = Loaded();
    auto it = items.find(item);
    return it == items.end() ? std::string() : it->second;
}

void SetIdentityItem(int32_t item, const std::string& utf8) {
    auto items = Loaded(); // changed only once the file holds the change
    if (utf8.empty())
        items.erase(item);
    else
        items[item] = utf8;
    Save(items);
    Loaded() = std::move(items);
}

} // namespace tarv::host::view

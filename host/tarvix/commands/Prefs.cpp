#include "Prefs.h"

#include "KnownPrefs.h"
#include "tarvix/Report.h"
#include "cab/CabTexts.h"
#include "cab/Cabinets.h"
#include "core/Host.h"
#include "prefs/PrefsStore.h"
#include "text/Charsets.h"
#include "ui/script/Script.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tarv::host;

const char kUsage[] =
    "usage: tarvix prefs get SECTION CABINET [KEY]\n"
    "       tarvix prefs set [--bool | --int] SECTION CABINET KEY VALUE\n"
    "       tarvix prefs import FILE.pdf [--script S] [--identities]\n"
    "\n"
    "Reads a value of the preference store in the profile, or writes a value: a string, or with\n"
    "--bool a Boolean (true or false, 1 or 0), with --int a 32-bit integer\n"
    "($TARVIX_HOME, else $XDG_CONFIG_HOME/tarvix, else $HOME/.config/tarvix).\n"
    "\n"
    "KEY of get is a path into sub-cabinets, its keys separated by \"/\" (\"0/Attr/URL\");\n"
    "within a key, \\/ stands for \"/\" and \\\\ for \"\\\".  A value prints as it is (texts\n"
    "as UTF-8, bool as true or false, binary as hex).  A cabinet, and the whole cabinet\n"
    "without KEY, prints one line per entry, \"key (kind) value\", keys in order (numbers\n"
    "first, by value), the entries of a sub-cabinet indented below it; there keys and values\n"
    "write \\ as \\\\ and control bytes as \\xNN, and keys \"/\" as \\/.\n"
    "\n"
    "set writes into a section and cabinet the product knows, or one the profile already holds;\n"
    "another is refused, naming the known ones.  get of an unset key that the product reads\n"
    "with a default of its own prints that default and says so.\n"
    "\n"
    "import hands the settings file attached to FILE.pdf to the plug-in's settings import\n"
    "(tarvix prefs import --help).\n";

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// The keys of a path; nullopt when an escape is not \/ or \\.
std::optional<std::vector<std::string>> SplitPath(std::string_view path) {
    std::vector<std::string> keys(1);
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/') {
            keys.emplace_back();
        } else if (path[i] != '\\') {
            keys.back() += path[i];
        } else if (i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
            keys.back() += path[++i];
        } else {
            return std::nullopt;
        }
    }
    return keys;
}

// s with \ (and each byte of also) behind a \, control bytes as \xNN: one line that reads back.
std::string Escaped(std::string_view s, std::string_view also = {}) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || also.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return ui::VisibleText(out);
}

// The kinds by their host numbers, in the words of the preference file.
const char* KindName(int32_t type) {
    static_assert(kTarvCabBool == 0 && kTarvCabCab == 8 && kTarvCabUns == 10);
    static const char* const kinds[] = {"bool",   "int",     "atom", "double", "string", "text",
                                        "binary", "pointer", "cab",  "null",   "uns"};
    return type >= 0 && type <= kTarvCabUns ? kinds[type] : "null";
}

// A value other than a cabinet, as it prints alone.
std::string Shown(const cab::Value& v) {
    char num[64];
    switch (v.type) {
    case kTarvCabBool:
        return v.i ? "true" : "false";
    case kTarvCabInt:
        return std::to_string(v.i);
    case kTarvCabUns:
        return std::to_string(v.u);
    case kTarvCabDouble:
        return std::string(num, std::to_chars(num, num + sizeof num, v.d).ptr);
    case kTarvCabAtom: {
        const char* name = Host::Get().AtomName(v.atom);
        return name ? name : "";
    }
    case kTarvCabString: {
        std::string_view bytes = v.block ? cab::StringBytes(v.block) : std::string_view();
        if (bytes.size() < 2 || bytes.substr(0, 2) != "\xFE\xFF") return std::string(bytes);
        return text::ToUTF8(text::FromUTF16BE(bytes.substr(2)));
    }
    case kTarvCabText:
        return cab::texts::UTF8(v.text);
    case kTarvCabBinary: {
        static const char hex[] = "0123456789ABCDEF";
        std::string out;
        for (int32_t k = 0; v.block && k < v.size; ++k) {
            const auto b = static_cast<unsigned char>(v.block[k]);
            out += hex[b >> 4];
            out += hex[b & 15];
        }
        return out;
    }
    case kTarvCabPointer:
        return std::string(v.typeName);
    case kTarvCabNull:
        return "null";
    default:
        return "";
    }
}

// Numbers ("0", "17", no leading zero) first and by value, then the other keys by their bytes.
bool KeyBefore(const std::string& a, const std::string& b) {
    auto number = [](const std::string& k) {
        return !k.empty() && (k == "0" || k[0] != '0') &&
               std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const bool na = number(a), nb = number(b);
    if (na != nb) return na;
    if (na && a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

void List(std::string& out, const cab::Cab& c, size_t depth) {
    std::vector<const cab::Entry*> sorted;
    for (auto& e : c.entries)
        sorted.push_back(&e);
    std::sort(sorted.begin(), sorted.end(),
              [](const cab::Entry* a, const cab::Entry* b) { return KeyBefore(a->key, b->key); });
    for (const cab::Entry* e : sorted) {
        const std::string value = e->value.type == kTarvCabCab ? "" : Escaped(Shown(e->value));
        out += std::string(2 * depth, ' ') + Escaped(e->key, "/") + " (" + KindName(e->value.type) +
               ")" + (value.empty() ? "" : " " + value) + "\n";
        if (e->value.type == kTarvCabCab && e->value.cab) List(out, *e->value.cab, depth + 1);
    }
}

// Prints the entry at path (every entry of c without one); answers the exit code.
int Print(cab::Cab& c, const std::optional<std::vector<std::string>>& path,
          const std::string& where) {
    cab::Cab* at = &c;
    const cab::Value* value = nullptr;
    std::string walked;
    for (size_t i = 0; path && i < path->size(); ++i) {
        const std::string& key = (*path)[i];
        if (value && (value->type != kTarvCabCab || !value->cab)) {
            tarvix::Complain(Quoted(walked) + " in " + where + " is of kind " +
                             KindName(value->type) + ", not a cabinet: no key " + Quoted(key) +
                             " under it");
            return tarvix::kExitFailed;
        }
        if (value) at = value->cab;
        const cab::Entry* e = cab::Find(*at, key);
        if (!e) {
            tarvix::Complain("no key " + Quoted(key) +
                             (walked.empty() ? "" : " under " + Quoted(walked)) + " in " + where);
            return tarvix::kExitFailed;
        }
        walked += (walked.empty() ? "" : "/") + Escaped(key, "/");
        value = &e->value;
    }
    std::string out;
    if (!value)
        List(out, *at, 0);
    else if (value->type == kTarvCabCab && value->cab)
        List(out, *value->cab, 0);
    else
        out = Shown(*value) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}

int Get(const char* section, const char* name, const char* key) {
    std::optional<std::vector<std::string>> path;
    if (key) {
        path = SplitPath(key);
        if (!path) {
            tarvix::Complain("the key path " + Quoted(key) +
                             " has a \\ that is not \\/ or \\\\ (tarvix prefs --help)");
            return tarvix::kExitUsage;
        }
    }
    prefs::Store& store = prefs::Store::Get();
    TarvCab handle = store.Read(section, name);
    if (!handle && !store.LastFailure().empty()) {
        tarvix::Complain(store.LastFailure());
        return tarvix::kExitHost;
    }
    // A key the product reads with a default of its own, and that the profile does not set.
    if (path && path->size() == 1) {
        const auto fallback = tarvix::prefs::DefaultOf(section, name, path->front());
        if (fallback && (!handle || !cab::Find(cab::Resolve(handle), path->front()))) {
            if (handle) cab::DestroyCab(&cab::Resolve(handle));
            std::printf("%s (the product's default: not set in the profile)\n", fallback->c_str());
            return 0;
        }
    }
    if (!handle) {
        tarvix::Complain("no cabinet " + Quoted(name) + " in section " + Quoted(section) + " (" +
                         store.FileOf(section) + ")");
        return tarvix::kExitFailed;
    }
    cab::Cab& c = cab::Resolve(handle);
    const int rc = Print(c, path, "cabinet " + Quoted(name) + " of section " + Quoted(section));
    cab::DestroyCab(&c);
    return rc;
}

// The kinds a value of set may take.
enum class SetKind { String, Bool, Int };

// The value of set as its kind; false when the text is not one.
bool ValueOf(SetKind kind, const std::string& text, cab::Value& v) {
    switch (kind) {
    case SetKind::Bool:
        v.type = kTarvCabBool;
        if (text != "true" && text != "false" && text != "1" && text != "0") return false;
        v.i = text == "true" || text == "1" ? 1 : 0;
        return true;
    case SetKind::Int: {
        v.type = kTarvCabInt;
        int32_t n = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        v.i = n;
        return ec == std::errc() && end == text.data() + text.size() && !text.empty();
    }
    case SetKind::String:
        v.type = kTarvCabString;
        v.block = cab::HostString(text.c_str());
        return true;
    }
    return false;
}

// The names as a list: "a", "b", "c".
std::string Listed(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& n : names)
        out += (out.empty() ? "" : ", ") + Quoted(n);
    return out;
}

// A section and cabinet that set may write: one the product knows, or one the profile already
// holds; else the refusal was told.
bool Writable(const char* section, const char* name) {
    prefs::Store& store = prefs::Store::Get();
    const auto sections = tarvix::prefs::KnownSections();
    const bool known = std::find(sections.begin(), sections.end(), section) != sections.end();
    std::error_code ec;
    if (!known && !std::filesystem::exists(store.FileOf(section), ec)) {
        tarvix::Complain("unknown section " + Quoted(section) + ": the product's sections are " +
                         Listed(sections));
        return false;
    }
    const auto cabinets = tarvix::prefs::KnownCabinets(section);
    if (!known || std::find(cabinets.begin(), cabinets.end(), name) != cabinets.end()) return true;
    if (TarvCab held = store.Read(section, name)) {
        cab::DestroyCab(&cab::Resolve(held));
        return true;
    }
    tarvix::Complain("unknown cabinet " + Quoted(name) + " in section " + Quoted(section) +
                     ": its cabinets are " + Listed(cabinets));
    return false;
}

int Set(SetKind kind, const char* section, const char* name, const char* key,
        const char* value) {
    if (!Writable(section, name)) return tarvix::kExitUsage;
    cab::Value v;
    if (!ValueOf(kind, value, v)) {
        tarvix::Complain("bad value " + Quoted(value) + " for " +
                         (kind == SetKind::Bool ? "--bool (true or false)"
                                                : "--int (a 32-bit integer)"));
        return tarvix::kExitUsage;
    }
    TarvCab handle = prefs::Store::Get().Read(section, name);
    cab::Cab* c = handle ? &cab::Resolve(handle) : cab::NewCab();
    cab::Put(*c, key, v);
    prefs::Store::Get().Write(section, name, cab::Handle(c));
    prefs::Store::Get().Commit(section);
    return 0;
}

// A raise of the store is told with its reason: the file and the cause.
std::string Describe(uint32_t code) {
    const std::string& why = prefs::Store::Get().LastFailure();
    if (why.empty()) return {};
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", code);
    return why + " (error " + hex + ")";
}

} // namespace

int PrefsCommand(int argc, char** argv) {
    std::string verb = argc > 2 ? argv[2] : "";
    if (verb == "--help" || verb == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (verb == "import") return PrefsImportCommand(argc, argv);
    SetKind kind = SetKind::String;
    const std::string option = argc > 3 ? argv[3] : "";
    if (verb == "set" && (option == "--bool" || option == "--int")) {
        kind = option == "--bool" ? SetKind::Bool : SetKind::Int;
        // The option goes: the arguments read as they do without it.
        for (int i = 3; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        --argc;
    }
    bool get = verb == "get" && (argc == 5 || argc == 6), set = verb == "set" && argc == 7;
    if (!get && !set) {
        std::fputs(kUsage, stderr);
        return tarvix::kExitUsage;
    }
    if (!tarvix::ProfileUsable()) return tarvix::kExitUsage;
    Host::Reset();
    return tarvix::WithHostFrame(
        [&] {
            return get ? Get(argv[3], argv[4], argc == 6 ? argv[5] : nullptr)
                       : Set(kind, argv[3], argv[4], argv[5], argv[6]);
        },
        &Describe);
}

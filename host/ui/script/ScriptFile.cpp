// The file form of the scripted user's scripts (GRAMMAR.md, "Scripts"): parsing and loading.
#include "Script.h"

#include "ui/suites/Model.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::host::ui {
namespace {

struct Word {
    enum class Type { Bare, String, Code, Number, Index };
    Type type;
    std::string text;
    int64_t number = 0;
};

[[noreturn]] void Error(int line, const std::string& what) {
    throw ScriptError("script line " + std::to_string(line) + ": " + VisibleText(what));
}

std::vector<Word> Split(const std::string& s, int line) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '#' &&
                   (i + 1 >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            break; // a comment
        } else if (c == '"') {
            std::string text;
            ++i;
            for (;; ++i) {
                if (i >= s.size()) Error(line, "text without its closing quote");
                if (s[i] == '"') break;
                if (s[i] == '\\' && i + 1 < s.size()) {
                    char e = s[++i];
                    text.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e);
                } else {
                    text.push_back(s[i]);
                }
            }
            ++i;
            out.push_back({Word::Type::String, text});
        } else if (c == '\'') {
            size_t end = s.find('\'', i + 1);
            if (end == std::string::npos || end - i - 1 != 4)
                Error(line, "an item code is four characters in single quotes");
            out.push_back({Word::Type::Code, s.substr(i + 1, 4)});
            i = end + 1;
        } else {
            size_t start = i;
            while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])))
                ++i;
            std::string w = s.substr(start, i - start);
            bool index = w[0] == '#';
            std::string digits = index ? w.substr(1) : w;
            bool numeric =
                !digits.empty() &&
                (std::isdigit(static_cast<unsigned char>(digits[0])) || digits[0] == '-');
            for (size_t k = 1; k < digits.size(); ++k)
                numeric = numeric && std::isdigit(static_cast<unsigned char>(digits[k]));
            if (numeric && digits.size() < 11) {
                out.push_back(
                    {index ? Word::Type::Index : Word::Type::Number, w, std::stoll(digits)});
            } else {
                if (index) Error(line, "\"" + w + "\" is not an index");
                out.push_back({Word::Type::Bare, w});
            }
        }
    }
    return out;
}

ItemRef RefOf(const Word& w, int line) {
    switch (w.type) {
    case Word::Type::Code:
        return ItemRef::Code(w.text);
    case Word::Type::Number:
        return ItemRef::Id(static_cast<int32_t>(w.number));
    case Word::Type::String:
        return ItemRef::Label(w.text);
    case Word::Type::Bare:
        if (w.text == "default") return ItemRef::Default();
        if (w.text == "cancel") return ItemRef::Cancel();
        break;
    case Word::Type::Index:
        break;
    }
    Error(line, "\"" + w.text + "\" does not name an item");
}

// A line of a window's answer (GRAMMAR.md, "Windows").
WindowAction WindowActionOf(const std::vector<Word>& w, int line) {
    const std::string& k = w[0].text;
    WindowAction a;
    a.line = line;
    auto text = [&](size_t i) -> const std::string& {
        if (w[i].type != Word::Type::String)
            Error(line, "\"" + k + "\" needs a text in double quotes");
        return w[i].text;
    };
    const bool node = k == "select" || k == "expand" || k == "collapse";
    if (!node && k != "press" && k != "tool" && k != "close" && k != "snapshot")
        Error(line, "a window is answered with \"select\", \"expand\", \"collapse\", "
                    "\"press\", \"tool\", \"close\" and \"snapshot\", not \"" + k + "\"");
    const size_t n = k == "tool" ? 3 : node || k == "press" ? 2 : 1;
    if (w.size() != n)
        Error(line, "\"" + k + "\" takes " + std::to_string(n - 1) + " value(s) in a window");
    if (node) {
        a.kind = k == "select"   ? WindowAction::Kind::Select
                 : k == "expand" ? WindowAction::Kind::Expand
                                 : WindowAction::Kind::Collapse;
        if (w[1].type == Word::Type::Index)
            a.index = static_cast<int>(w[1].number);
        else
            a.text = text(1);
    } else if (k == "press") {
        a.kind = WindowAction::Kind::Press;
        if (w[1].type == Word::Type::Code) {
            const std::string& c = w[1].text;
            for (unsigned char ch : c)
                a.code = static_cast<int32_t>((static_cast<uint32_t>(a.code) << 8) | ch);
            a.text = c;
        } else {
            a.text = text(1);
        }
    } else if (k == "tool") {
        a.kind = WindowAction::Kind::Tool;
        a.text = text(1);
        a.button = text(2);
    } else {
        a.kind = k == "close" ? WindowAction::Kind::Close : WindowAction::Kind::Snapshot;
    }
    return a;
}

} // namespace

Script ParseScript(std::string_view text) {
    Script s;
    enum class In { Nothing, Dialog, Alert, File, Window } in = In::Nothing;
    std::istringstream lines{std::string(text)};
    std::string raw;
    int line = 0;
    while (std::getline(lines, raw)) {
        ++line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::vector<Word> w = Split(raw, line);
        if (w.empty()) continue;
        if (w[0].type != Word::Type::Bare) Error(line, "a line begins with a keyword");
        const std::string& k = w[0].text;
        auto need = [&](size_t n) {
            if (w.size() != n)
                Error(line, "\"" + k + "\" takes " + std::to_string(n - 1) + " value(s)");
        };
        auto string = [&](size_t i) -> const std::string& {
            if (w[i].type != Word::Type::String)
                Error(line, "\"" + k + "\" needs a text in double quotes");
            return w[i].text;
        };
        if (in == In::Window && k != "window" && k != "dialog" && k != "alert" && k != "file" &&
            k != "menu" && k != "properties" && k != "validate" && k != "document-security" &&
            k != "show-menu" && k != "save" && k != "task-init" && k != "console" &&
            k != "signature-details" && k != "signer-chain") {
            s.InWindow(WindowActionOf(w, line));
            continue;
        }
        if (k == "dialog" || k == "alert" || k == "file" || k == "window") {
            if (w.size() < 2 || w.size() > 3)
                Error(line, "\"" + k + "\" takes a name and maybe \"always\"");
            bool always = w.size() == 3 && w[2].type == Word::Type::Bare && w[2].text == "always";
            if (w.size() == 3 && !always)
                Error(line,
                      "\"" + w[2].text + "\" after \"" + k + "\"; only \"always\" may stand there");
            if (k == "dialog") {
                s.Dialog(string(1), always);
                s.dialogs.back().line = line;
                in = In::Dialog;
            } else if (k == "window") {
                s.Window(string(1), always);
                s.windows.back().line = line;
                in = In::Window;
            } else if (k == "file") {
                s.File(string(1), always);
                s.files.back().line = line;
                in = In::File;
            } else {
                s.Alert(string(1), always);
                s.alerts.back().line = line;
                in = In::Alert;
            }
            continue;
        }
        if (k == "menu" || k == "tool") {
            need(k == "menu" ? 2 : 3);
            if (k == "menu")
                s.Menu(string(1));
            else
                s.Tool(string(1), string(2));
            s.steps.back().line = line;
            in = In::Nothing;
            continue;
        }
        if (k == "show-menu" || k == "save" || k == "task-init" || k == "console") {
            need(k == "task-init" ? 1 : 2);
            const ViewerStep::Kind kind = k == "show-menu" ? ViewerStep::Kind::ShowMenu
                                          : k == "save"    ? ViewerStep::Kind::Save
                                          : k == "console" ? ViewerStep::Kind::Console
                                                           : ViewerStep::Kind::TaskInit;
            s.steps.push_back({kind, k == "task-init" ? std::string() : string(1), {}, line});
            in = In::Nothing;
            continue;
        }
        if (k == "signature-details" || k == "signer-chain") {
            need(2);
            s.steps.push_back({k == "signer-chain" ? ViewerStep::Kind::SignerChain
                                                   : ViewerStep::Kind::Details,
                               string(1), {}, line});
            in = In::Nothing;
            continue;
        }
        if (in == In::Nothing && k == "press" && !s.steps.empty()) {
            // After a viewer step: an item of the drop-down menu it opened.
            need(2);
            s.steps.push_back({ViewerStep::Kind::Item, string(1), {}, line});
            continue;
        }
        if (k == "document-security") {
            if (w.size() == 2)
                s.DocumentSecurity(string(1));
            else {
                need(1);
                s.DocumentSecurity();
            }
            s.steps.back().line = line;
            in = In::Nothing;
            continue;
        }
        if (k == "properties" || k == "validate") {
            bool legal = k == "properties" && w.size() == 3 && w[2].type == Word::Type::Bare &&
                         w[2].text == "legal";
            if (!legal) need(2);
            if (k == "properties")
                s.Properties(string(1), legal);
            else
                s.Validate(string(1));
            s.steps.back().line = line;
            in = In::Nothing;
            continue;
        }
        if (in == In::Nothing) Error(line, "\"" + k + "\" stands before any dialog or alert");
        if (in == In::File) {
            if (k == "choose") {
                need(2);
                s.Choose(string(1));
            } else if (k == "cancel") {
                need(1);
                s.CancelFile();
            } else {
                Error(line, "a file dialog is answered with \"choose\" and \"cancel\", not \"" + k +
                                "\"");
            }
            continue;
        }
        if (in == In::Alert) {
            if (k == "tick") {
                need(1);
                s.TickBox();
            } else if (k == "untick") {
                need(1);
                s.UntickBox();
            } else if (k == "press") {
                need(2);
                if (w[1].type == Word::Type::Number)
                    s.Button(static_cast<int>(w[1].number));
                else
                    s.Button(string(1));
            } else {
                Error(line, "an alert is answered with \"press\", \"tick\" and \"untick\", not \"" + k + "\"");
            }
            continue;
        }
        UserAction::Kind kind;
        bool value = false;
        if (k == "type") {
            kind = UserAction::Kind::Type;
            value = true;
        } else if (k == "select") {
            kind = UserAction::Kind::Select;
            value = true;
        } else if (k == "also-select") {
            kind = UserAction::Kind::SelectMore;
            value = true;
        } else if (k == "deselect") {
            kind = UserAction::Kind::Deselect;
            value = true;
        } else if (k == "double-click") {
            kind = UserAction::Kind::DoubleClick;
            value = true;
        } else if (k == "tab") {
            kind = UserAction::Kind::Tab;
            value = true;
        } else if (k == "tick") {
            kind = UserAction::Kind::Tick;
        } else if (k == "untick") {
            kind = UserAction::Kind::Untick;
        } else if (k == "mix") {
            kind = UserAction::Kind::Mix;
        } else if (k == "press") {
            kind = UserAction::Kind::Press;
        } else if (k == "dump" && w.size() == 3) {
            kind = UserAction::Kind::Dump;
            value = true;
        } else if (k == "dump" && w.size() == 2) {
            s.Dump(string(1)).dialogs.back().actions.back().line = line;
            continue;
        } else if (k == "url-command") {
            if (w.size() < 2) Error(line, "\"url-command\" needs the command's name");
            std::vector<std::pair<std::string, std::string>> params;
            for (size_t i = 2; i < w.size(); ++i) {
                const std::string& p = string(i);
                const size_t eq = p.find('=');
                if (eq == std::string::npos || eq == 0)
                    Error(line, "a URL command's parameter is written \"key=value\", not \"" + VisibleText(p) + "\"");
                params.emplace_back(p.substr(0, eq), p.substr(eq + 1));
            }
            s.URLCommand(string(1), std::move(params)).dialogs.back().actions.back().line = line;
            continue;
        } else if (k == "help" || k == "snapshot") {
            need(1);
            (k == "help" ? s.Help() : s.Snapshot()).dialogs.back().actions.back().line = line;
            continue;
        } else {
            Error(line, "no action \"" + k + "\"");
        }
        need(value ? 3 : 2);
        UserAction& a = s.dialogs.back().actions.emplace_back();
        a.kind = kind;
        a.item = RefOf(w[1], line);
        a.line = line;
        if (value) {
            if (w[2].type == Word::Type::Index && kind != UserAction::Kind::Type) {
                a.index = static_cast<int>(w[2].number);
            } else {
                a.text = string(2);
            }
        }
    }
    return s;
}

namespace {

// The file's bytes; "" or the cause (a folder is refused with EISDIR's text; a FIFO or a device,
// which is opened without waiting for a writer, as not a regular file).
std::string ReadScriptFile(const std::string& path, std::string& text) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode)) {
        close(fd);
        return "not a regular file";
    }
    char buf[65536];
    while (!err) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
        else if (errno != EINTR)
            err = errno;
    }
    close(fd);
    return err ? std::strerror(err) : "";
}

} // namespace

Script LoadScript(const std::string& path) {
    std::string text;
    if (std::string why = ReadScriptFile(path, text); !why.empty())
        throw ScriptError("cannot read the script " + path + ": " + why);
    try {
        return ParseScript(text);
    } catch (const ScriptError& e) {
        throw ScriptError(path + ": " + e.what());
    }
}

} // namespace tarv::host::ui

// Scripts of the scripted user: the builder (GRAMMAR.md, "Scripts"); the file form is in ScriptFile.cpp.
#include "Script.h"

#include "ui/suites/Model.h"

namespace tarv::host::ui {

std::string VisibleText(std::string_view text) {
    std::string out;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

ItemRef ItemRef::Id(int32_t id) {
    ItemRef r;
    r.id = id;
    return r;
}

ItemRef ItemRef::Code(std::string_view s) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i)
        v = (v << 8) | (i < s.size() ? static_cast<unsigned char>(s[i]) : ' ');
    return Id(static_cast<int32_t>(v));
}

ItemRef ItemRef::Label(std::string text) {
    ItemRef r;
    r.by = By::Label;
    r.label = std::move(text);
    return r;
}

ItemRef ItemRef::Default() {
    ItemRef r;
    r.by = By::Default;
    return r;
}

ItemRef ItemRef::Cancel() {
    ItemRef r;
    r.by = By::Cancel;
    return r;
}

std::string ItemRef::Text() const {
    switch (by) {
    case By::Label:
        return "\"" + label + "\"";
    case By::Default:
        return "default";
    case By::Cancel:
        return "cancel";
    case By::Id:
        break;
    }
    return ItemIdText(id);
}

Script& Script::Dialog(std::string name, bool always) {
    dialogs.push_back({std::move(name), always, {}, 0});
    return *this;
}

UserAction& Script::Add(UserAction::Kind kind, ItemRef item) {
    if (dialogs.empty()) throw ScriptError("an action stands before any dialog");
    UserAction a;
    a.kind = kind;
    a.item = std::move(item);
    dialogs.back().actions.push_back(std::move(a));
    return dialogs.back().actions.back();
}

Script& Script::Type(ItemRef item, std::string text) {
    Add(UserAction::Kind::Type, std::move(item)).text = std::move(text);
    return *this;
}
Script& Script::Select(ItemRef item, std::string text) {
    Add(UserAction::Kind::Select, std::move(item)).text = std::move(text);
    return *this;
}
Script& Script::SelectIndex(ItemRef item, int index) {
    Add(UserAction::Kind::Select, std::move(item)).index = index;
    return *this;
}
Script& Script::DoubleClick(ItemRef item, std::string text) {
    Add(UserAction::Kind::DoubleClick, std::move(item)).text = std::move(text);
    return *this;
}

Script& Script::AlsoSelect(ItemRef item, std::string text) {
    Add(UserAction::Kind::SelectMore, std::move(item)).text = std::move(text);
    return *this;
}
Script& Script::Deselect(ItemRef item, std::string text) {
    Add(UserAction::Kind::Deselect, std::move(item)).text = std::move(text);
    return *this;
}
Script& Script::Tab(ItemRef group, std::string title) {
    Add(UserAction::Kind::Tab, std::move(group)).text = std::move(title);
    return *this;
}
Script& Script::TabIndex(ItemRef group, int index) {
    Add(UserAction::Kind::Tab, std::move(group)).index = index;
    return *this;
}
Script& Script::Tick(ItemRef item) {
    Add(UserAction::Kind::Tick, std::move(item));
    return *this;
}
Script& Script::Untick(ItemRef item) {
    Add(UserAction::Kind::Untick, std::move(item));
    return *this;
}
Script& Script::Mix(ItemRef item) {
    Add(UserAction::Kind::Mix, std::move(item));
    return *this;
}
Script& Script::Press(ItemRef item) {
    Add(UserAction::Kind::Press, std::move(item));
    return *this;
}
Script& Script::Help() {
    Add(UserAction::Kind::Help, {});
    return *this;
}
Script& Script::Dump(std::string file) {
    Add(UserAction::Kind::DumpDialog, {}).text = std::move(file);
    return *this;
}

Script& Script::URLCommand(std::string name, std::vector<std::pair<std::string, std::string>> params) {
    UserAction& a = Add(UserAction::Kind::URLCommand, {});
    a.text = std::move(name);
    a.params = std::move(params);
    return *this;
}

Script& Script::Snapshot() {
    Add(UserAction::Kind::Snapshot, {});
    return *this;
}

Script& Script::Alert(std::string match, bool always) {
    AlertAnswer a;
    a.match = std::move(match);
    a.always = always;
    alerts.push_back(std::move(a));
    return *this;
}

AlertAnswer& Script::LastAlert() {
    if (alerts.empty()) throw ScriptError("an alert's answer stands before any alert");
    return alerts.back();
}

Script& Script::Button(int n) {
    LastAlert().button = n;
    LastAlert().label.clear();
    return *this;
}
Script& Script::Button(std::string label) {
    LastAlert().label = std::move(label);
    return *this;
}
Script& Script::TickBox() {
    LastAlert().tick = true;
    LastAlert().untick = false;
    return *this;
}
Script& Script::UntickBox() {
    LastAlert().untick = true;
    LastAlert().tick = false;
    return *this;
}

Script& Script::File(std::string match, bool always) {
    FileAnswer f;
    f.match = std::move(match);
    f.always = always;
    files.push_back(std::move(f));
    return *this;
}

FileAnswer& Script::LastFile() {
    if (files.empty()) throw ScriptError("a file dialog's answer stands before any file dialog");
    return files.back();
}

Script& Script::Choose(std::string path) {
    LastFile().paths.push_back(std::move(path));
    LastFile().cancel = false;
    return *this;
}
Script& Script::CancelFile() {
    LastFile().paths.clear();
    LastFile().cancel = true;
    return *this;
}

Script& Script::Dump(ItemRef item, std::string file) {
    Add(UserAction::Kind::Dump, std::move(item)).text = std::move(file);
    return *this;
}

Script& Script::Window(std::string name, bool always) {
    WindowAnswer a;
    a.window = std::move(name);
    a.always = always;
    windows.push_back(std::move(a));
    return *this;
}

Script& Script::InWindow(WindowAction action) {
    if (windows.empty()) throw ScriptError("a window's action stands before any window");
    windows.back().actions.push_back(std::move(action));
    return *this;
}

Script& Script::Menu(std::string item) {
    steps.push_back({ViewerStep::Kind::Menu, std::move(item), {}, 0});
    return *this;
}
Script& Script::Tool(std::string bar, std::string button) {
    steps.push_back({ViewerStep::Kind::Tool, std::move(bar), std::move(button), 0});
    return *this;
}

Script& Script::Properties(std::string field, bool legal) {
    steps.push_back({ViewerStep::Kind::Properties, std::move(field), {}, 0, legal});
    return *this;
}
Script& Script::Validate(std::string field) {
    steps.push_back({ViewerStep::Kind::Validate, std::move(field), {}, 0});
    return *this;
}
Script& Script::DocumentSecurity(std::string method) {
    steps.push_back({ViewerStep::Kind::DocumentSecurity, std::move(method), {}, 0});
    return *this;
}

Script& Script::DocumentSecurity() {
    steps.push_back({ViewerStep::Kind::DocumentSecurity, {}, {}, 0});
    return *this;
}

std::string ViewerStep::Text() const {
    if (kind == Kind::Menu) return "menu \"" + name + "\"";
    if (kind == Kind::Item) return "press \"" + name + "\"";
    if (kind == Kind::Properties) return "properties \"" + name + "\"" + (legal ? " legal" : "");
    if (kind == Kind::Validate) return "validate \"" + name + "\"";
    if (kind == Kind::Details) return "signature-details \"" + name + "\"";
    if (kind == Kind::SignerChain) return "signer-chain \"" + name + "\"";
    if (kind == Kind::DocumentSecurity)
        return name.empty() ? "document-security" : "document-security \"" + name + "\"";
    if (kind == Kind::ShowMenu) return "show-menu \"" + name + "\"";
    if (kind == Kind::Save) return "save \"" + name + "\"";
    if (kind == Kind::TaskInit) return "task-init";
    if (kind == Kind::Console) return "console \"" + name + "\"";
    return "tool \"" + name + "\" \"" + button + "\"";
}

} // namespace tarv::host::ui

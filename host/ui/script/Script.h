// What the scripted user does: for each dialog it expects, by name, the texts to type, the
// entries and tabs to select, the boxes to tick and the buttons to press, in order; for each
// alert it expects, the button to press and whether to tick the check box; and the viewer
// steps (menu items and tool buttons to choose) that tarvix open runs in order.  The file form
// is described in GRAMMAR.md ("Scripts").
#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarv::host::ui {

// An item as a script names it: by ID ('abcd' or a number), by the text it shows, or the
// dialog's default or cancel item.
struct ItemRef {
    enum class By { Id, Label, Default, Cancel };
    By by = By::Id;
    int32_t id = 0;
    std::string label;

    static ItemRef Id(int32_t id);
    static ItemRef Code(std::string_view fourChars); // 'wzNX'
    static ItemRef Label(std::string text);
    static ItemRef Default();
    static ItemRef Cancel();
    std::string Text() const;
};

struct UserAction {
    enum class Kind {
        Type, Select, SelectMore, Tab, Tick, Untick, Press, Help, Snapshot, DoubleClick, Dump,
        DumpDialog, Mix,
        Deselect, // a row of a multi-column list taken out of the selection
        URLCommand
    };
    Kind kind = Kind::Press;
    ItemRef item;
    std::string text; // typed text, entry text, tab title (UTF-8), the file of a dump
    int index = -1;   // entry or tab by index instead of by text
    int line = 0;     // line in a script file
    // A URL command's parameters (text holds its name), as a web page hands them over.
    std::vector<std::pair<std::string, std::string>> params;
};

struct DialogAnswer {
    std::string dialog;  // its title, its name, or "#" and its resource ID
    bool always = false; // answers every appearance, in place of one
    std::vector<UserAction> actions;
    int line = 0;
};

struct AlertAnswer {
    std::string match; // a part of the alert's message, or its whole title
    bool always = false;
    int button = 1;    // 1 to 3, when no label is given
    std::string label; // the button's label
    bool tick = false; // tick the check box before pressing
    bool untick = false; // clear the check box before pressing
    int line = 0;
};

// The answer to a file dialog: the paths chosen (several for an open dialog), or cancel.
struct FileAnswer {
    std::string match; // the dialog's title, or "open", "save" or "folder"
    bool always = false;
    bool cancel = true; // until a path is chosen
    std::vector<std::string> paths;
    int line = 0;
};

// What the user does in a window of views (a console): choose, expand or collapse a tree node
// by its label or its place in depth-first order, press a push button by its command code or
// title, press a button of a tool bar shown in the window, press the close box, or keep a
// picture.
struct WindowAction {
    enum class Kind { Select, Expand, Collapse, Press, Tool, Close, Snapshot };
    Kind kind = Kind::Select;
    std::string text;   // the node's label, the button's title or the tool bar's name
    std::string button; // the tool button
    int index = -1;     // the node by its place instead of its label
    int32_t code = 0;   // the push button by its command code instead of its title
    int line = 0;
};

struct WindowAnswer {
    std::string window;  // its name or its title
    bool always = false; // answers every appearance, in place of one
    std::vector<WindowAction> actions;
    int line = 0;
};

// A viewer step: the menu item of that name, the button of a named tool bar, an item of the
// drop-down menu that the step before opened, or a signature field's properties (on the legal
// notice with legal) or validation.
struct ViewerStep {
    enum class Kind {
        Menu, Tool, Item, Properties, Validate, DocumentSecurity, ShowMenu, Save, TaskInit,
        Console, Details, SignerChain
    };
    Kind kind = Kind::Menu;
    std::string name;   // the menu item, the tool bar, the drop-down's item or the field
    std::string button; // the tool button
    int line = 0;
    bool legal = false;
    // menu "NAME", tool "BAR" "BUTTON", press "ITEM", properties "FIELD" [legal], validate
    // "FIELD", document-security ["METHOD"], show-menu "NAME", save "PATH", task-init,
    // signature-details "FIELD", signer-chain "FIELD"
    std::string Text() const;
};

class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Script {
public:
    Script& Dialog(std::string name, bool always = false);
    Script& Type(ItemRef item, std::string text);
    Script& Select(ItemRef item, std::string text);
    Script& SelectIndex(ItemRef item, int index);
    Script& AlsoSelect(ItemRef item, std::string text); // keeps the other selected entries
    Script& Deselect(ItemRef item, std::string text);   // a row of a multi-column list
    Script& DoubleClick(ItemRef item, std::string text); // a row of a multi-column list
    Script& Tab(ItemRef group, std::string title);
    Script& TabIndex(ItemRef group, int index);
    Script& Tick(ItemRef item);
    Script& Untick(ItemRef item);
    Script& Mix(ItemRef item); // a three-state check box set mixed
    Script& Press(ItemRef item);
    Script& Help();
    Script& Snapshot();
    Script& Dump(ItemRef item, std::string file); // the item's text or rows into the file
    // Appends the dialog's records to the file.
    Script& Dump(std::string file);
    // While the dialog is up, a web page asks for the URL command of that name (the viewer's
    // global command of the type) with these parameters.
    Script& URLCommand(std::string name, std::vector<std::pair<std::string, std::string>> params);

    Script& Alert(std::string match, bool always = false);
    Script& Button(int n);
    Script& Button(std::string label);
    Script& TickBox();
    Script& UntickBox();

    // File dialogs: choose adds a path to the last file answer, cancel takes them away.
    Script& File(std::string match, bool always = false);
    Script& Choose(std::string path);
    Script& CancelFile();

    // Windows of views: the next appearance of the window of that name or title, then what
    // the user does in it.
    Script& Window(std::string name, bool always = false);
    Script& InWindow(WindowAction action);

    // Viewer steps, run in order.
    Script& Menu(std::string item);
    Script& Tool(std::string bar, std::string button);
    Script& Properties(std::string field, bool legal = false);
    Script& Validate(std::string field);
    Script& DocumentSecurity(); // the front document's security panel
    // The panel's security method: a crypt handler's name, or "none".
    Script& DocumentSecurity(std::string method);

    std::vector<DialogAnswer> dialogs;
    std::vector<AlertAnswer> alerts;
    std::vector<FileAnswer> files;
    std::vector<ViewerStep> steps;
    std::vector<WindowAnswer> windows;

private:
    UserAction& Add(UserAction::Kind kind, ItemRef item);
    AlertAnswer& LastAlert();
    FileAnswer& LastFile();
};

// Text for a message: control bytes (NUL among them) written as \xNN, so nothing of the text is
// cut or hidden when it is printed.
std::string VisibleText(std::string_view text);

// The file form (GRAMMAR.md).  ParseScript raises ScriptError naming the line, LoadScript
// also the file, or why it cannot be read; texts of the script in the messages are written
// with VisibleText.
Script ParseScript(std::string_view text);
Script LoadScript(const std::string& path);

} // namespace tarv::host::ui

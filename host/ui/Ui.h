// The state of the headless user interface in the current host: offered suites, registered
// layout texts, live dialogs and the objects the suites hand out, notifications, alerts,
// do-not-show answers, and the log of what the scripted user saw and did.  A new host starts
// with a new state.
#pragma once
#include "core/Table.h"
#include "suites/Model.h"

#include <TarvUiViewer.h>
#include <TarvUiWindowsHFT.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tarv::host::ui {

struct HostWindow : Obj {
    HostWindow() : Obj(ObjKind::HostWindow) {}
    Dialog* dialog = nullptr; // the dialog it wraps (null for the viewer's windows)
    std::string name;
    int32_t layer = 0;
    uint32_t flags = 0;
    HostWindow* attachedTo = nullptr;

    // A window of views (Windows.cpp): its kind, title, frame (screen coordinates), root
    // view and event procedures, whether it is shown and how many modal loops run for it.
    bool ofViews = false;
    int32_t kind = 0;
    std::string title;
    TarvViewRect frame{0, 0, 0, 0};
    TarvView root = nullptr;
    bool shown = false;
    int modalLoops = 0;
    bool endRequested = false;
    struct EventProc {
        int32_t event;
        TarvWindowEventProc proc;
        void* client;
    };
    std::vector<EventProc> procs;
};

// An event procedure attached to a view (TarvUiWindows entry 940).
struct ViewEventProc {
    TarvView view;
    int32_t kind;
    TarvViewEventProc proc;
    void* client;
};

struct Cursor : Obj {
    explicit Cursor(int32_t n) : Obj(ObjKind::Cursor), number(n) {}
    int32_t number;
};

// One image of an icon made from images, and the state it shows.
struct IconImage {
    int16_t state = 0; // 0 normal, 1 disabled, 2 hover
    std::string bytes;
};

struct Icon : Obj {
    explicit Icon(std::string n) : Obj(ObjKind::Icon), name(std::move(n)) {}
    std::string name;
    // Icons made from images ("TarvViewUserInterface" 520, IconImages.cpp); empty for icons
    // by name.
    int32_t imageKind = 0;
    std::vector<IconImage> images;
    Icon* buttonIcon = nullptr;    // the picture-button icon made from this one (767)
    const Icon* imageOf = nullptr; // for a picture-button icon: the icon it was made from
};

// The SHA-256 of an icon's normal image, in lower-case hex; empty for an icon by name.
std::string NormalImageDigest(const Icon& icon);

// An icon drawn into a port, as a picture records it.
struct DrawnIcon {
    std::string name;
    Rect rect;          // window coordinates
    std::string digest; // SHA-256 of an icon made from images (hex), else empty
    bool text = false;  // name is a line of text drawn at the rectangle's top left
    int32_t erased = -1; // for a rectangle erased: the host colour code it was filled with
};

// Where what is drawn through a drawing context goes: the picture being kept of a dialog, with
// the rectangle of the item drawn; null outside a picture.  context is a port or a drawer.
std::vector<DrawnIcon>* PictureSink(void* context, Rect* clip);

struct Port : Obj {
    Port() : Obj(ObjKind::Port) {}
    Dialog* dialog = nullptr;               // a window's port
    std::vector<DrawnIcon>* sink = nullptr; // while a picture of a dialog is drawn
    // A drawing context over a drawer ("TarvViewUserInterface" 400): forms drawn into it are
    // recorded into the sink's picture inside clip.
    bool drawing = false;
    Rect clip;
    int32_t colour = 0; // what erasing fills with ("TarvViewUserInterface" 402)
};

struct Drawer : Obj {
    Drawer() : Obj(ObjKind::Drawer) {}
    Port* port = nullptr;
    Rect rect;
    int32_t font = 0;
    int32_t fillMode = 0;
    int fills = 0; // rectangles filled (drawer entry 26)
};

struct Image : Obj {
    Image() : Obj(ObjKind::Image) {}
    int32_t width = 0, height = 0;
    Port port;
    Drawer drawer;
};

struct Notifier : Obj {
    Notifier(std::string t, Item* i) : Obj(ObjKind::Notifier), type(std::move(t)), item(i) {}
    std::string type;
    Item* item;
};

struct Tracker : Obj {
    Tracker(int32_t a, int32_t k) : Obj(ObjKind::Tracker), action(a), key(k) {}
    int32_t action, key;
};

struct Event : Obj {
    Event(int32_t k, Item* i, void* d) : Obj(ObjKind::Event), kind(k), item(i), data(d) {}
    int32_t kind;
    Item* item;
    void* data;
    int32_t answer = -1; // -1: the handler did not answer
    Port* context = nullptr;
};

struct Resource : Obj {
    Resource() : Obj(ObjKind::Resource) {}
    std::string text;
};

struct Converter : Obj {
    Converter() : Obj(ObjKind::Converter) {}
};

struct Stream : Obj {
    Stream() : Obj(ObjKind::Stream) {}
    std::string bytes;
    size_t pos = 0;
};

struct SuiteState {
    uint32_t version = 0;
    std::unique_ptr<Table> table;
    int acquired = 0;
    uint64_t firstAcquired = 0; // order of the first acquisition (0: never)
};

// One alert as the user saw it.
struct AlertShown {
    std::string title;
    std::string message;
    int32_t icon = 0;
    std::vector<std::string> buttons; // labels, in order; empty labels are absent buttons
    bool hasCheckBox = false;
    std::string checkLabel;
    bool checked = false; // the value the alert closed with
    int32_t pressed = 0;  // 1 to 3; 0 when nobody answered
};

// A file dialog of "TarvView" entries 489 to 491 as the user saw it, and how it ended.
struct FileDialogShown {
    int mode = 0; // 0 open, 1 save, 2 choose a folder
    std::string title, second;
    std::string folder;   // the starting folder, empty for none
    std::string fileName; // the file name proposed
    uint32_t flags = 0;
    // Each filter's label and extensions (UTF-8), in order.
    std::vector<std::pair<std::string, std::vector<std::string>>> filters;
    int32_t filterShown = 0;         // the filter the caller asked to show first
    std::vector<std::string> chosen; // empty when cancelled
};

// An FDF that "TarvView" entry 485 was asked to import.
struct FDFImportShown {
    std::string path, title;
    int32_t result = 0;   // the last callback's record result, or the unhandled value
    bool removed = false; // result 3: the file was removed once the document was closed
};

// A line of text drawn through a drawer ("Rtk Drawer Suite" entry 48).  Every font has the
// fixed metrics of TextMetrics.h.
struct TextDrawing {
    const Port* port; // the port of the drawer it was drawn with
    int32_t font;
    std::string text; // UTF-8, as far as the box let it show
    int32_t x, y;     // the top left corner, y downwards
};

// A rectangle erased through a drawing context ("TarvViewUserInterface" 403).
struct Erasure {
    const Port* context;
    int32_t colour;
    Rect rect; // within the context's rectangle
};

struct Snapshot {
    std::string dialog; // the dialog's label
    std::string svg;
};

class Ui {
public:
    static Ui& Get();
    static void Reset();

    // Suites.
    std::map<std::string, SuiteState, std::less<>> suites;
    std::set<std::string> refusedSuites;
    uint64_t acquisitionCount = 0;

    // Layout texts registered through the custom resource suite: (type, ref, ID) -> text.
    std::map<std::tuple<std::string, TarvPluginRef, int32_t>, std::string> registered;
    // The plug-in's shipped dialog resources by ID (added by tests, or read from the folder).
    std::map<int32_t, std::string> shipped;

    std::vector<std::unique_ptr<Dialog>> dialogs;
    // A modal window of the viewer (outside the plug-in's dialogs) is open: a test says so.
    bool viewerModal = false;
    std::vector<std::unique_ptr<HostWindow>> windows;
    std::vector<ViewEventProc> viewProcs;
    HostWindow* mainWindow = nullptr;
    std::map<int32_t, std::unique_ptr<Cursor>> cursors;
    Cursor* cursor = nullptr;
    std::map<std::string, std::unique_ptr<Icon>> icons;
    std::vector<std::unique_ptr<Icon>> imageIcons; // made from images, in order
    std::vector<std::unique_ptr<Port>> ports;
    std::vector<std::unique_ptr<Drawer>> drawers;
    std::vector<std::unique_ptr<Image>> images;
    std::vector<std::unique_ptr<Resource>> resources;
    std::vector<std::unique_ptr<Stream>> streams;
    Converter converter;

    std::map<std::string, int32_t> answers; // do-not-show-again answers by key
    std::vector<AlertShown> alerts;
    // Callbacks to run once the alert being shown (or the next one) has closed ("TarvView" 549).
    std::vector<std::pair<TarvCallback, void*>> afterAlert;
    std::vector<FileDialogShown> fileDialogs;
    std::vector<FDFImportShown> fdfImports;
    std::vector<TarvCallback> fdfCallbacks; // "Forms" entry 21, in order of registration
    std::vector<std::string> events;        // what the user saw and did, in order
    std::vector<std::string> failures;      // what made the run fail
    std::vector<Snapshot> snapshots;
    std::vector<TextDrawing> texts; // drawn through drawers, in order
    std::vector<Erasure> erasures;  // through drawing contexts, in order
    std::vector<std::string> helpTopics;

    bool rightToLeft = false;
    bool stopRequested = false; // the answer of the viewer's check procedure
    TarvNukRegistration nextRegistration = 1;
    int snapshotCount = 0;

    // Identifiers of the second toolkit's properties.
    static constexpr TarvNukProperty kTitleProperty = 0x7469746C;  // 'titl'
    static constexpr TarvNukProperty kFrameProperty = 0x66726D65;  // 'frme'
    static constexpr TarvNukProperty kBoundsProperty = 0x626E6473; // 'bnds'

    ~Ui();

private:
    Ui();
};

// The live dialog of a handle (raises kTarvUiErrHandle).
Dialog& DialogOf(TarvRtkDialog handle);
Item& ItemOf(TarvRtkItem handle);
Item& NukItemOf(TarvNukItem handle);
// A handle for a model object.
TarvRtkDialog HandleOf(Dialog* d);
TarvRtkItem HandleOf(Item* i);
TarvNukItem NukHandleOf(Item* i);

// Removes a dialog from the live dialogs (its handles die).
void FreeDialog(Dialog& d);

// Records a line of the user interface's log.
void LogEvent(std::string line);
// Records a failure of the run: the failure handler is told, the line is logged.
void ReportFailure(const std::string& what);

} // namespace tarv::host::ui

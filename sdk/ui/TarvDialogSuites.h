// The host's user-interface suites: the basic suite that hands out every other suite by name and
// version, and the handle, rectangle and procedure types shared by the dialog manager ("Rtk"
// suites, TarvDialogRtk.h) and the second toolkit ("Nuk" suites, TarvDialogNuk.h).
//
// A suite is an array of procedures: element N is entry N (entry 0 is used).  Callers cast an
// entry to the signature its header gives.  Texts cross as zero-terminated UTF-16 in the
// machine's byte order.  Rectangles are four signed 16-bit values: top, left, bottom, right.
//
// A handle that the host does not know (already destroyed, or of another kind) makes the entry
// raise kTarvUiErrHandle; a bad argument raises kTarvUiErrParameter.
#pragma once
#include "TarvBase.h"

extern "C" {

typedef TarvProc* TarvSuite;

typedef struct TarvRtkDialogRec* TarvRtkDialog;
typedef struct TarvRtkItemRec* TarvRtkItem;
typedef struct TarvRtkListRec* TarvRtkList;
typedef struct TarvRtkEntryRec* TarvRtkEntry;
typedef struct TarvRtkHierListRec* TarvRtkHierList;   // one level of a hierarchical list
typedef struct TarvRtkListEntryRec* TarvRtkListEntry; // an entry of a hierarchical list
typedef struct TarvRtkNotifierRec* TarvRtkNotifier;
typedef struct TarvRtkTrackerRec* TarvRtkTracker;
typedef struct TarvRtkDrawerRec* TarvRtkDrawer;
typedef struct TarvRtkPortRec* TarvRtkPort; // a drawing port; also the drawing context of events
typedef struct TarvRtkImageRec* TarvRtkImage;
typedef struct TarvRtkIconRec* TarvRtkIcon;
typedef struct TarvRtkWindowRec* TarvRtkWindow;
typedef void* TarvPluginRef; // the plug-in's reference ("TarvViewQuenbry" entry 2)

struct TarvRtkRect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Procedures of the plug-in that the dialog manager calls.
typedef int32_t (*TarvRtkDialogInitProc)(TarvRtkDialog dialog); // 0: success
typedef void (*TarvRtkDialogDrawProc)(TarvRtkDialog dialog, TarvRtkDrawer drawer);
typedef TarvBool32 (*TarvRtkDialogTrackProc)(TarvRtkDialog dialog, TarvRtkTracker tracker);
typedef void (*TarvRtkDialogNotifyProc)(TarvRtkDialog dialog, TarvRtkNotifier notifier);
typedef void (*TarvRtkDialogDestroyProc)(TarvRtkDialog dialog);
typedef int32_t (*TarvRtkItemInitProc)(TarvRtkItem item); // 0: success
typedef void (*TarvRtkItemDrawProc)(TarvRtkItem item, TarvRtkDrawer drawer);
typedef TarvBool32 (*TarvRtkItemTrackProc)(TarvRtkItem item, TarvRtkTracker tracker);
typedef void (*TarvRtkItemNotifyProc)(TarvRtkItem item, TarvRtkNotifier notifier);
typedef void (*TarvRtkItemDestroyProc)(TarvRtkItem item);

} // extern "C"

constexpr uint32_t kTarvUiErrHandle = 0x00800001;    // unknown or wrong kind of handle
constexpr uint32_t kTarvUiErrParameter = 0x00800002; // bad argument
constexpr uint32_t kTarvUiErrNoSuite = 0x00800003;   // basic suite: suite refused
constexpr uint32_t kTarvUiErrResource = 0x00800004;  // resource missing or not readable

// The four-character code of an item ID written 'abcd'.
constexpr int32_t TarvFourCC(const char (&s)[5]) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(s[3])));
}

// The basic suite, from "TarvViewQuenbry" entry 1.
namespace TarvBasicSuite {
enum Entry : unsigned {
    kAcquire = 0, // (name, version, out suite) -> 0, or kTarvUiErrNoSuite with *out null
    kRelease = 1, // (name, version) -> 0, or kTarvUiErrNoSuite when nothing was acquired
};
using AcquireProc = int32_t (*)(const char* name, uint32_t version, TarvSuite* out);
using ReleaseProc = int32_t (*)(const char* name, uint32_t version);
} // namespace TarvBasicSuite

// Names of the suites the host offers, with the highest version of each.  A suite is granted
// for every version up to that one.
namespace TarvSuiteName {
inline constexpr const char* kRtkBasic = "Rtk Basic Suite";                    // 8
inline constexpr const char* kRtkHost = "Rtk Host Suite";                      // 6
inline constexpr const char* kRtkDialog = "Rtk Dialog Suite";                  // 9
inline constexpr const char* kRtkItem = "Rtk Item Suite";                      // 9
inline constexpr const char* kRtkList = "Rtk List Suite";                      // 4
inline constexpr const char* kRtkEntry = "Rtk Entry Suite";                    // 6
inline constexpr const char* kRtkImage = "Rtk Image Suite";                    // 2
inline constexpr const char* kRtkDrawer = "Rtk Drawer Suite";                  // 5
inline constexpr const char* kRtkNotifier = "Rtk Notifier Suite";              // 2
inline constexpr const char* kRtkTracker = "Rtk Tracker Suite";                // 1
inline constexpr const char* kRtkHierarchyList = "Rtk Hierarchy List Suite";   // 5
inline constexpr const char* kRtkListEntry = "Rtk List Entry Suite";           // 4
inline constexpr const char* kRtkNukConversion = "Rtk Nuk Conversion Suite";   // 2
inline constexpr const char* kRtkIcon = "Rtk Icon Suite";                      // 2
inline constexpr const char* kRtkCustomResource = "Rtk Custom Resource Suite"; // 3
inline constexpr const char* kHxDataFilter = "Hx Data Filter Suite";           // 2
} // namespace TarvSuiteName

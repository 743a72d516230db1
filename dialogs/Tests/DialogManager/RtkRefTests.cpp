// The dialog manager's handle classes: each method reaches its own suite entry once, with the
// held handle, and hands the entry's answer back unchanged.
#include "DialogTestSupport.h"
#include "IconDrawer.h"
#include "RtkRefs.h"


#include <functional>
#include <string>
#include <vector>

using namespace dlgtest;
using tarv::host::Host;

namespace {

constexpr const char* kText = "dialog(name: 'Refs') {"
                              " static_text(item_id: 'text', name: 'Label');"
                              " check_box(item_id: 'chk ', name: 'Tick');"
                              " list_box(item_id: 'list', multiple: true);"
                              " hier_list_box(item_id: 'hier');"
                              " progress_bar(item_id: 'prog');"
                              " picture(item_id: 'pict', image: 'A_Secure_Lg_N.png');"
                              " ok(); }";

const uint16_t* Units(const std::u16string& s) {
    return reinterpret_cast<const uint16_t*>(s.c_str());
}

// The calls the host logged since `from`.
std::vector<tarv::host::CallRecord> CallsSince(size_t from) {
    auto& all = Host::Get().Calls();
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
}

struct RtkRefs : CreatedDialogTest {
    RtkRefs() : CreatedDialogTest(kText) {}
    CRtkItemRef Ref(const char (&code)[5]) { return CRtkItemRef(Item(code)); }
};

TEST_F(RtkRefs, EveryMethodCallsItsOwnEntryOnceAndNothingElse) {
    CRtkDialogRef dialog(d);
    CRtkItemRef text = Ref("text"), chk = Ref("chk "), prog = Ref("prog"), pict = Ref("pict"),
                hierItem = Ref("hier");
    CRtkListRef list = Ref("list").GetList();
    CRtkEntryRef entry = list.Insert(-1);
    CRtkHierarchyListRef hier = hierItem.GetHierList();
    CRtkListEntryRef node = hier.Append(-1);
    CRtkImageRef image = CRtkImageRef::Create(16, 16, 0);
    CRtkIconRef icon(HostIconByName("A_Secure_Lg_N.png"));
    uint16_t buffer[8];
    TarvRtkRect rect{0, 0, 20, 40}, bounds = text.GetBounds();
    struct Case {
        const char* suite;
        unsigned entry;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"Rtk Dialog Suite", 3, [&] { dialog.LastOperation(); }},
        {"Rtk Dialog Suite", 23, [&] { dialog.SetUserData(this); }},
        {"Rtk Dialog Suite", 24, [&] { dialog.GetUserData(); }},
        {"Rtk Dialog Suite", 28, [&] { dialog.GetWindow(); }},
        {"Rtk Dialog Suite", 30, [&] { dialog.GetStyle(); }},
        {"Rtk Dialog Suite", 39, [&] { dialog.SetBounds({0, 0, 200, 300}); }},
        {"Rtk Dialog Suite", 40, [&] { dialog.GetBounds(); }},
        {"Rtk Dialog Suite", 41, [&] { dialog.MoveTo(10, 20); }},
        {"Rtk Dialog Suite", 47, [&] { dialog.PanelChanged(); }},
        {"Rtk Dialog Suite", 48, [&] { dialog.Invalidate(rect); }},
        {"Rtk Dialog Suite", 55, [&] { dialog.SetTitle(Units(u"Refs")); }},
        {"Rtk Dialog Suite", 72, [&] { dialog.GetItem(-1); }},
        {"Rtk Dialog Suite", 75, [&] { dialog.NextItem(text); }},
        {"Rtk Dialog Suite", 77, [&] { dialog.SetDefaultItem(1); }},
        {"Rtk Dialog Suite", 79, [&] { dialog.SetCancelItem(1); }},
        {"Rtk Dialog Suite", 93, [&] { dialog.SetUpdating(1); }},
        {"Rtk Dialog Suite", 94, [&] { dialog.GetUpdating(); }},
        {"Rtk Item Suite", 20, [&] { text.SetUserData(this); }},
        {"Rtk Item Suite", 21, [&] { text.GetUserData(); }},
        {"Rtk Item Suite", 22, [&] { text.GetID(); }},
        {"Rtk Item Suite", 23, [&] { text.GetDialog(); }},
        {"Rtk Item Suite", 25, [&] { text.GetList(); }},
        {"Rtk Item Suite", 30, [&] { text.GetTypeName(); }},
        {"Rtk Item Suite", 31, [&] { text.SetStyle(0); }},
        {"Rtk Item Suite", 32, [&] { text.GetStyle(); }},
        {"Rtk Item Suite", 33, [&] { text.Show(1); }},
        {"Rtk Item Suite", 35, [&] { text.Enable(1); }},
        {"Rtk Item Suite", 37, [&] { chk.SetActive(1); }},
        {"Rtk Item Suite", 42, [&] { text.GetLocalBounds(); }},
        {"Rtk Item Suite", 43, [&] { text.SetBounds(bounds); }},
        {"Rtk Item Suite", 52, [&] { prog.SetValue(5); }},
        {"Rtk Item Suite", 54, [&] { text.Redraw(); }},
        {"Rtk Item Suite", 57, [&] { pict.SetPictureName("A_Secure_Lg_N.png"); }},
        {"Rtk Item Suite", 74, [&] { text.GetFont(); }},
        {"Rtk Item Suite", 76, [&] { text.SetText(Units(u"Label")); }},
        {"Rtk Item Suite", 78, [&] { text.GetText(buffer, 8); }},
        {"Rtk Item Suite", 80, [&] { text.GetTextLength(); }},
        {"Rtk Item Suite", 92, [&] { chk.SetBool(1); }},
        {"Rtk Item Suite", 93, [&] { chk.GetBool(); }},
        {"Rtk Item Suite", 100, [&] { prog.SetMinimum(0); }},
        {"Rtk Item Suite", 104, [&] { prog.SetMaximum(100); }},
        {"Rtk Item Suite", 131, [&] { hierItem.GetHierList(); }},
        {"Rtk List Suite", 2, [&] { list.GetItem(); }},
        {"Rtk List Suite", 24, [&] { list.GetEntry(0); }},
        {"Rtk List Suite", 27, [&] { list.GetActive(); }},
        {"Rtk List Suite", 28, [&] { list.GetSelected(0); }},
        {"Rtk List Suite", 29, [&] { list.Count(); }},
        {"Rtk List Suite", 30, [&] { list.SelectedCount(); }},
        {"Rtk Entry Suite", 6, [&] { entry.GetIndex(); }},
        {"Rtk Entry Suite", 7, [&] { entry.GetList(); }},
        {"Rtk Entry Suite", 10, [&] { entry.SetUserData(this); }},
        {"Rtk Entry Suite", 11, [&] { entry.GetUserData(); }},
        {"Rtk Entry Suite", 12, [&] { entry.Select(1); }},
        {"Rtk Entry Suite", 16, [&] { entry.SetID(7); }},
        {"Rtk Entry Suite", 18, [&] { entry.SetActive(1); }},
        {"Rtk Entry Suite", 46, [&] { entry.SetText(Units(u"Red")); }},
        {"Rtk Entry Suite", 48, [&] { entry.GetText(buffer, 8); }},
        {"Rtk Entry Suite", 50, [&] { entry.GetTextLength(); }},
        {"Rtk Hierarchy List Suite", 26, [&] { hier.SetFlags(0); }},
        {"Rtk Hierarchy List Suite", 50, [&] { hier.Count(); }},
        {"Rtk List Entry Suite", 6, [&] { node.ChildLevel(); }},
        {"Rtk List Entry Suite", 8, [&] { node.SetExpanded(1); }},
        {"Rtk List Entry Suite", 24, [&] { node.SetSelected(1); }},
        {"Rtk List Entry Suite", 51, [&] { node.SetText(Units(u"Node")); }},
        {"Rtk Image Suite", 8, [&] { image.GetDrawer(); }},
        {"Rtk Icon Suite", 0, [&] { icon.GetWidth(); }},
        {"Rtk Icon Suite", 2, [&] { icon.GetHeight(); }},
        {"Rtk Icon Suite", 4, [&] { icon.Retain(); }},
        {"Rtk Icon Suite", 5, [&] { icon.Release(); }},
    };
    for (auto& c : cases) {
        size_t from = Host::Get().Calls().size();
        c.call();
        std::vector<std::string> suiteCalls;
        for (auto& r : CallsSince(from))
            if (r.table.rfind("Rtk ", 0) == 0) suiteCalls.push_back(r.table + " " +
                                                                     std::to_string(r.entry));
        EXPECT_EQ(suiteCalls, (std::vector<std::string>{std::string(c.suite) + " " +
                                                        std::to_string(c.entry)}));
    }
    image.Destroy();
    EXPECT_EQ(Failures(), "");
}

TEST_F(RtkRefs, ItemsAndDialogsAnswerWhatTheirEntriesAnswer) {
    CRtkDialogRef dialog(d);
    CRtkItemRef text = Ref("text");
    EXPECT_EQ(text.GetDialog(), dialog);
    EXPECT_EQ(text.GetID(), TarvFourCC("text"));
    EXPECT_STREQ(text.GetTypeName(), TarvItemType::kStaticText);
    EXPECT_EQ(dialog.GetItem(TarvFourCC("text")), text);
    EXPECT_FALSE(dialog.GetItem(TarvFourCC("none")));
    // The items in dialog order, from the first.
    std::vector<int32_t> ids;
    for (CRtkItemRef i = dialog.GetItem(-1); i; i = dialog.NextItem(i))
        ids.push_back(i.GetID());
    ASSERT_GE(ids.size(), 6u);
    EXPECT_EQ(ids[0], TarvFourCC("text"));
    EXPECT_EQ(ids[1], TarvFourCC("chk "));

    text.SetText(Units(u"Z\u00fcrich"));
    EXPECT_EQ(text.GetTextLength(), 6);
    uint16_t buffer[4] = {};
    EXPECT_EQ(text.GetText(buffer, 4), 3); // cut to the buffer, with its terminator
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer)), u"Z\u00fcr");

    text.SetUserData(&ids);
    EXPECT_EQ(text.GetUserData(), &ids);
    dialog.SetUserData(&buffer);
    EXPECT_EQ(dialog.GetUserData(), &buffer);

    CRtkItemRef chk = Ref("chk ");
    chk.SetBool(1);
    EXPECT_EQ(chk.GetBool(), 1);
    chk.SetBool(0);
    EXPECT_EQ(chk.GetBool(), 0);

    TarvRtkRect moved{40, 12, 56, 112};
    text.SetBounds(moved);
    TarvRtkRect got = text.GetBounds();
    EXPECT_EQ(got.top, 40);
    EXPECT_EQ(got.left, 12);
    EXPECT_EQ(got.bottom, 56);
    EXPECT_EQ(got.right, 112);
    TarvRtkRect local = text.GetLocalBounds();
    EXPECT_EQ(local.bottom, 16);
    EXPECT_EQ(local.right, 100);

    dialog.MoveTo(30, 50);
    TarvRtkRect b = dialog.GetBounds();
    EXPECT_EQ(b.left, 30);
    EXPECT_EQ(b.top, 50);
    EXPECT_EQ(Failures(), "");
}

TEST_F(RtkRefs, ListsAndTheirEntries) {
    CRtkItemRef item = Ref("list");
    CRtkListRef list = item.GetList();
    ASSERT_TRUE(list);
    EXPECT_EQ(list.GetItem(), item);
    EXPECT_FALSE(Ref("text").GetList()); // a static text has no list
    for (const char16_t* s : {u"Red", u"Green", u"Blue"})
        list.Insert(-1).SetText(Units(s));
    CRtkEntryRef first = list.Insert(0); // inserted in front
    first.SetText(Units(u"White"));
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(first.GetIndex(), 0);
    EXPECT_EQ(list.GetEntry(0), first);
    EXPECT_EQ(first.GetList(), list);
    EXPECT_FALSE(list.GetEntry(4));

    CRtkEntryRef green = list.GetEntry(2);
    EXPECT_EQ(green.GetTextLength(), 5);
    uint16_t buffer[8] = {};
    EXPECT_EQ(green.GetText(buffer, 8), 5);
    EXPECT_EQ(std::u16string(reinterpret_cast<char16_t*>(buffer)), u"Green");
    green.SetUserData(&buffer);
    EXPECT_EQ(green.GetUserData(), &buffer);

    // A multiple list keeps every selected entry; the selection is read in list order.
    list.GetEntry(3).Select(1);
    green.Select(1);
    EXPECT_EQ(list.SelectedCount(), 2);
    EXPECT_EQ(list.GetSelected(0), green);
    EXPECT_EQ(list.GetSelected(1), list.GetEntry(3));
    EXPECT_FALSE(list.GetSelected(2));
    green.Select(0);
    EXPECT_EQ(list.SelectedCount(), 1);

    list.Remove(0);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(green.GetIndex(), 1);
    EXPECT_EQ(Failures(), "");
}

TEST_F(RtkRefs, HierarchicalListsGrowLevelByLevel) {
    CRtkHierarchyListRef top = Ref("hier").GetHierList();
    ASSERT_TRUE(top);
    EXPECT_FALSE(Ref("list").GetHierList());
    CRtkListEntryRef a = top.Append(-1), b = top.Append(-1);
    a.SetText(Units(u"A"));
    b.SetText(Units(u"B"));
    EXPECT_EQ(top.Count(), 2);
    CRtkHierarchyListRef below = a.ChildLevel();
    ASSERT_TRUE(below);
    EXPECT_EQ(a.ChildLevel(), below); // made once
    below.Append(-1).SetText(Units(u"A1"));
    EXPECT_EQ(below.Count(), 1);
    EXPECT_EQ(top.Count(), 2); // a level counts its own entries
    top.Remove(1);
    EXPECT_EQ(top.Count(), 1);
    EXPECT_EQ(Failures(), "");
}

TEST_F(RtkRefs, ImagesAndIcons) {
    CRtkImageRef image = CRtkImageRef::Create(1280, 1024, 0);
    ASSERT_TRUE(image);
    TarvRtkDrawer drawer = image.GetDrawer();
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(image.GetDrawer(), drawer); // the image's own drawer
    image.Destroy();
    EXPECT_EQ(RaisedBy([&] { image.GetDrawer(); }), kTarvUiErrHandle);

    CRtkIconRef icon(HostIconByName("A_Secure_Lg_N.png"));
    EXPECT_EQ(icon.GetWidth(), 32);
    EXPECT_EQ(icon.GetHeight(), 32);
    icon.Retain();
    icon.Release();
    EXPECT_EQ(icon.GetWidth(), 32); // the host keeps its icons
    CRtkIconRef stale(reinterpret_cast<TarvRtkIcon>(&icon));
    EXPECT_EQ(RaisedBy([&] { stale.Retain(); }), kTarvUiErrHandle);
}

// A dialog run modally with its procedures set through the handles: the tracker and notifier
// handles read what the scripted user did, and the dialog ends and is destroyed through them.
struct Heard {
    int32_t action = 0, key = 0, fromItem = 0, userChanged = -1, boundsChanged = -1;
    int dialogNotified = 0, destroyed = 0;
};

Heard* gHeard = nullptr;

TarvBool32 TrackDialog(TarvRtkDialog dialog, TarvRtkTracker tracker) {
    CRtkTrackerRef t(tracker);
    gHeard->action = t.GetAction();
    gHeard->key = t.GetVirtualKey();
    return CRtkDialogRef(dialog).DefaultTrack(tracker);
}

void NotifyItem(TarvRtkItem item, TarvRtkNotifier notifier) {
    CRtkNotifierRef n(notifier);
    gHeard->fromItem = n.GetItem().GetID();
    gHeard->userChanged = n.IsType(TarvNotifierType::kUserChanged);
    gHeard->boundsChanged = n.IsType(TarvNotifierType::kBoundsChanged);
    CRtkItemRef(item).DefaultNotify(notifier); // on to the dialog's procedure
}

void NotifyDialog(TarvRtkDialog dialog, TarvRtkNotifier) {
    ++gHeard->dialogNotified;
    CRtkDialogRef(dialog).EndModalEx(42, 0);
}

void DestroyDialog(TarvRtkDialog) {
    ++gHeard->destroyed;
}

int32_t InitDialog(TarvRtkDialog dialog) {
    CRtkDialogRef d(dialog);
    d.SetTrackProc(&TrackDialog);
    d.SetNotifyProc(&NotifyDialog);
    d.SetDestroyProc(&DestroyDialog);
    d.GetItem(TarvFourCC("go  ")).SetNotifyProc(&NotifyItem);
    return 0;
}

TEST_F(RtkRefs, ProceduresSetThroughTheHandlesHearTheUserAndEndTheDialog) {
    auto res = CRtkTempResource::Create(
        "dialog(name: 'Procs') { button(item_id: 'go  ', name: 'Go'); ok(); }", nullptr);
    Script(ui::Script().Dialog("Procs").Help().Press(ui::ItemRef::Label("Go")));
    Heard heard;
    gHeard = &heard;
    int32_t result = SuiteEntry<TarvRtkDialogSuite::RunModalProc>(
        GetRtkDialogSuite(), TarvRtkDialogSuite::kRunModal)(DialogPluginRef(),
                                                           CRtkTempResource::TypeName(),
                                                           res->ID(), 0, &InitDialog, &heard, 0);
    gHeard = nullptr;
    EXPECT_EQ(Failures(), "");
    EXPECT_EQ(result, 42);
    EXPECT_EQ(heard.action, kTarvTrackKeyDown);
    EXPECT_EQ(heard.key, kTarvVirtualKeyHelp);
    EXPECT_EQ(heard.fromItem, TarvFourCC("go  "));
    EXPECT_NE(heard.userChanged, 0);
    EXPECT_EQ(heard.boundsChanged, 0);
    EXPECT_EQ(heard.dialogNotified, 1);
    EXPECT_EQ(heard.destroyed, 1);
}

TEST_F(RtkRefs, ItemsMadeAndDisposedOfThroughTheHandles) {
    CRtkDialogRef dialog(d);
    TarvRtkRect rect{100, 10, 116, 90};
    CRtkItemRef made = CRtkItemRef::Create(d, TarvFourCC("new "), rect, TarvItemType::kStaticText,
                                           nullptr, &rect);
    ASSERT_TRUE(made);
    EXPECT_EQ(dialog.GetItem(TarvFourCC("new ")), made);
    EXPECT_EQ(made.GetUserData(), &rect);
    EXPECT_EQ(made.GetBounds().top, 100);
    made.Dispose();
    EXPECT_FALSE(dialog.GetItem(TarvFourCC("new ")));

    TarvRtkRect inner{0, 0, 16, 60};
    CRtkItemRef inside =
        dialog.CreateItemIn(nullptr, TarvItemType::kCheckBox, inner, TarvFourCC("in  "));
    ASSERT_TRUE(inside);
    EXPECT_STREQ(inside.GetTypeName(), TarvItemType::kCheckBox);
    EXPECT_EQ(Failures(), "");
}

} // namespace

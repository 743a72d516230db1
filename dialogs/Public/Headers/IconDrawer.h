// Paints an icon into one picture item of a converted dialog whenever the host asks the item
// to draw.  The icon is the host's, looked up by name, or one of the bundle's images by name;
// it is not owned.
#pragma once
#include <TarvDialogNuk.h>
#include <TarvDialogRtk.h>

#include <memory>

class CRtkIconDrawer {
public:
    explicit CRtkIconDrawer(TarvRtkItem item);
    ~CRtkIconDrawer();
    CRtkIconDrawer(const CRtkIconDrawer&) = delete;
    CRtkIconDrawer& operator=(const CRtkIconDrawer&) = delete;

    // A null icon, or the one already set, changes nothing.
    void SetIcon(TarvRtkIcon icon, bool redraw);
    void SetHostIcon(const char* name, bool redraw);
    // The bundle's image of that name with its variants (LoadIconImage); a name without an
    // image leaves the icon as it was.
    void SetBundleImage(const char* name, bool redraw);
    TarvRtkIcon Icon() const;

    // A draw procedure for classic items: draws the icon held as the item's user data.
    static void ItemDrawProc(TarvRtkItem item, TarvRtkDrawer drawer);

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The host's icon of a name ("TarvViewUserInterface" entry 340), or null.
TarvRtkIcon HostIconByName(const char* name);

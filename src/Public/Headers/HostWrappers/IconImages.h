// Icon images by name: a picture of the plug-in's dialogs, tool buttons and commands is asked
// for by an image file name such as "A_Secure_Lg_N.png".  The name's normal, disabled and
// hover variants (the letter N, D or H before the extension) are looked up in the table of
// the bundle's "PNGI" images, and the viewer makes one icon of those it finds.  Icons are kept
// per name for the life of the process and belong to the host.
#pragma once
#include <TarvDialogSuites.h>
#include <TarvFileHFT.h>
#include <TarvUiIcons.h>

#include <cstdint>

// The icon of an image name, or null: for a null name, a name longer than 255 bytes, or one
// none of whose variants is in the table.  A name asked again answers what it answered the
// first time (a name without an icon included) without a host call.
TarvRtkIcon LoadIconImage(const char* name);

// Fills the three 256-byte buffers with the variant names of an image name: when the letter
// before the last "." (not the first character) is N, D or H, the name with N, D and H in its
// place, each cut to 254 bytes; otherwise the name itself as the normal one and empty others.
void SplitIconVariants(const char* name, char* normal, char* disabled, char* hover);

// The "PNGI" resource number of an image name (exact, case-sensitive), 0 when the name is not
// in the table.
int16_t IconTable_Find(const char* name);
// The name of resource number (1 to the table's size), or null.
const char* IconTable_Name(int16_t number);
// The number of names in the table.
int16_t IconTable_Size();

// A host read stream over the image of a table name, or null for a name not in the table.
TarvStream OpenImageResource(const char* name);

// The viewer's icon of the three variant names (empty names are skipped), or null when no
// image of them was found.
TarvRtkIcon BuildIcon(const char* normal, const char* disabled, const char* hover);

// Appends src to dst; a dst that begins FE FF takes src as UTF-16BE with its own marker and
// copies its units after the marker, up to and including the zero unit.
void AppendUTF16Aware(char* dst, const char* src);
// Appends src to dst when both together fit into size - 1 bytes (AppendUTF16Aware) and
// answers true; otherwise copies the bytes of src that fit, terminates dst at size - 1 and
// answers false.
bool BoundedAppend(char* dst, const char* src, uint32_t size);

// Forgets the icons kept, as for a plug-in inside a new host.
void ForgetIconImages();

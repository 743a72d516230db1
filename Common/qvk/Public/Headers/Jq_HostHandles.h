// The host's handles that the libraries' own interfaces name: opaque pointers, declared as the
// host's door declares them, so that a library above the portable layer names a host text or
// cabinet without seeing the door.  The portable layer's sources see both declarations, so a
// change on either side fails its build.
#pragma once

typedef struct TarvTextRec* TarvText;
typedef struct TarvCabRec* TarvCab;

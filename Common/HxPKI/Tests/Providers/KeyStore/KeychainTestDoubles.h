// Until chain building's query and trust records (HxPKI/CertQuery.h) are part of the library,
// the Keychain tests give the parts of them they use: the records' trust bits and source ids,
// the query's subject and issuer name, and a matcher by issuer name.  With the library's own
// classes these tests run unchanged against them.
#pragma once
#if __has_include(<HxPKI/CertQuery.h>)
#include <HxPKI/CertQuery.h>
#else
// The same stand-ins as the file provider tests use.
#include "CertSourceDecl.h"
#endif

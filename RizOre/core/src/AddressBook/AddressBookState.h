// What a loaded book holds beside its file: the book's root, its "Entries" array and the two
// indexes over them, rebuilt at every load.
#pragma once
#include "RizOre/AddressBook/CQvkAddressBook.h"

#include "CQelObj.h"

#include <cstdint>
#include <map>
#include <string>

struct CQvkAddressBook::State {
    CQelObj root;
    CQelObj entries;
    std::map<int32_t, int32_t> ids;         // entry ID -> position in "Entries"
    std::map<std::string, int32_t> digests; // SHA-1 of a certificate (hex, fixed length) -> ID
};

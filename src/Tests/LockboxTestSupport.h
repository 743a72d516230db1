// What the lockbox tests read back: texts made from UTF-8, secrets as bytes, the identifiers
// of a user name, and whole files.
#pragma once
#include "Lockbox.h"

#include <HxCrypt/Algorithms/SecData.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace lockboxtest {

inline CHxText Text(const std::string& utf8) {
    CHxText t;
    t.SetBytes(utf8.data(), static_cast<int32_t>(utf8.size()), TextEncoding::Utf8);
    return t;
}

inline std::string Bytes(const HxCrypt::CSecData& s) {
    HxUtil::CMemBlob b = s.getData();
    return std::string(reinterpret_cast<const char*>(b.Data()), b.Size());
}

inline std::vector<std::string> Ids(CPasswordLockbox& box, const CHxText& user) {
    std::unique_ptr<LockboxIdIterator> it(box.BeginIds(user)), end(box.EndIds(user));
    std::vector<std::string> ids;
    for (; !it->Equals(end.get()); it->Next())
        ids.push_back(it->Get());
    return ids;
}

inline std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace lockboxtest

#include "DumpItem.h"

#include "TextMetrics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tarv::host::ui {
namespace {

void HierRows(const HierLevel& level, int depth, std::string& out) {
    for (const auto& e : level.entries) {
        out += std::to_string(depth) + "\t" + ToUtf8(e->text) + "\n";
        if (e->child) HierRows(*e->child, depth + 1, out);
    }
}

} // namespace

std::string DumpText(const Item& item) {
    std::string out;
    if (item.hier) {
        HierRows(*item.hier, 0, out);
    } else if (item.list) {
        for (const auto& e : item.list->entries)
            out += "0\t" + ToUtf8(e->text) + "\n";
    } else if (item.rows) {
        for (const ListRow& r : item.rows->rows) {
            out += "0";
            for (const auto& [column, cell] : r.cells)
                out += "\t" + cell;
            out += "\n";
        }
    } else {
        out = ToUtf8(item.text);
    }
    return out;
}

std::string DumpItem(const Item& item, const std::string& path) {
    const std::string text = DumpText(item);
    const std::string temp = path + ".tmp";
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return "cannot write " + temp + ": " + std::strerror(errno);
    size_t done = 0;
    int err = 0;
    while (done < text.size() && !err) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (errno != EINTR)
            err = errno;
    }
    if (!err && fsync(fd) != 0) err = errno;
    close(fd);
    if (!err && std::rename(temp.c_str(), path.c_str()) != 0) err = errno;
    if (err) {
        unlink(temp.c_str());
        return "cannot write " + path + ": " + std::strerror(err);
    }
    return {};
}

} // namespace tarv::host::ui

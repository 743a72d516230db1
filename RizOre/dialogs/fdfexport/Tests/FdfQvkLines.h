// An exported FDF's Qvk dictionary as testdata/fdf_qvk.py reads it: one JSON line per Import
// item, then the rest.  Its tests define FDFEXPORT_TESTDATA.
#pragma once
#include "SigTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> FdfQvkLines(const std::string& path) {
    const sigtest::RunResult r = sigtest::Shell(
        "/usr/bin/python3 " + sigtest::Quote(std::string(FDFEXPORT_TESTDATA) + "/fdf_qvk.py") +
        " " + sigtest::Quote(path));
    EXPECT_EQ(r.status, 0) << r.out;
    std::vector<std::string> lines;
    std::stringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

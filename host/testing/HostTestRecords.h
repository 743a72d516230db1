// The stand-in host's records that plug-in tests make, read and count: texts, cabinets, files,
// paths, streams, folder iterations and dates, and the clock and the time zone behind the
// dates (date/HostDates.h).
#pragma once
#include "../date/HostDates.h"

#include <TarvFileHFT.h>
#include <TarvTextHFT.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tarv::host::text {

TarvText NewText(std::u16string units);
void DestroyText(TarvText text);
bool IsText(TarvText text);
// The characters of a live text; raises kTarvTextErrParameter for anything else.
const std::u16string& Units(TarvText text);
void SetUnits(TarvText text, std::u16string units);
std::string ToUTF8(std::u16string_view units);
size_t LiveTexts();

} // namespace tarv::host::text

namespace tarv::host::cab {

size_t LiveCabs();

} // namespace tarv::host::cab

namespace tarv::host::fs {

TarvFileSys DiskFileSys();
// A file system named "EWHFileSys": the plug-in treats it as not on disk.
TarvFileSys EmbeddedFileSys();
// Opens path in the host's mode bits; answers a file error code.
int32_t OpenFile(TarvFileSys fs, const std::string& path, int32_t mode, TarvFile* out);
int32_t CloseFile(TarvFile file);
// Type and creator codes set through TarvSupport entry 77.
std::optional<std::pair<uint32_t, uint32_t>> TypeAndCreator(const std::string& path);
size_t LivePaths();
size_t LiveFiles();
size_t LiveStreams();
size_t LiveIterations();

} // namespace tarv::host::fs

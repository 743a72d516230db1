// Files only their owner reaches: a new folder of mode 0700, and a file created there
// exclusively with mode 0600, so that nobody can have put a file or a link in its place.
#pragma once
#include <string>

namespace osutil {

// A new folder under parent named prefix followed by six random characters; "" when it cannot
// be made (errno says why).
std::string MakePrivateFolder(const std::string& parent, const std::string& prefix);
// Creates path, which must not exist (a file or a link there fails with EEXIST), with mode
// 0600; 0 or the errno.
int CreateExclusive(const std::string& path);

// A private folder (as MakePrivateFolder) that the process holds locked for as long as it
// keeps the descriptor answered (-1 with errno when it cannot be made); path receives it.
// RemoveAbandonedFolders removes it once the process is gone, however it ended.
int MakeLockedPrivateFolder(const std::string& parent, const std::string& prefix,
                            std::string& path);
// Removes, with everything in them, the folders under parent named prefix and six characters,
// owned by this user, that no living process holds locked: what killed processes left.
void RemoveAbandonedFolders(const std::string& parent, const std::string& prefix);

// Notes path, a folder MakeLockedPrivateFolder made, in registry (a private folder of the
// caller's), so that the sweep below finds it without reading the folder's parent, which may
// hold thousands of entries; false (errno) when it cannot be noted.  ForgetFolder drops the
// note once the folder is removed.
bool NoteFolder(const std::string& registry, const std::string& path);
void ForgetFolder(const std::string& registry, const std::string& path);
// Removes the folders noted in registry under names of prefix and six characters that no
// living process holds locked (as RemoveAbandonedFolders), and their notes; a note whose folder
// is gone goes too.
void RemoveAbandonedNotedFolders(const std::string& registry, const std::string& prefix);
// A locked private folder under parent (as MakeLockedPrivateFolder) that is noted in registry
// before it is made, so that a run killed at any moment leaves nothing the sweep above misses;
// -1 with errno when the note or the folder cannot be made.
int MakeLockedNotedFolder(const std::string& parent, const std::string& prefix,
                          const std::string& registry, std::string& path);

} // namespace osutil

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The temporary beside a target: an output is made under a hidden name in the target's own
// folder (so that a rename puts it in place in one step, on the same file system) and renamed
// over the target only once whole. A link at the target keeps pointing where it did: the file
// it names is the one replaced. The hidden name is "." + the target's name + ".XXXXXX", the
// target's name cut, not within a UTF-8 character, so that the whole fits the folder's longest
// name: a target whose name is near that limit still gets its temporary. A staging folder,
// which holds the output under its own name, takes a shorter part of it.

#include <climits>
#include <cstddef>
#include <string>

#include <sys/stat.h>

namespace filesafety {

// The file that path stands for, its links followed; the path itself where nothing is there.
// False, with the reason in error, for a link that leads nowhere.
bool FollowLinks(const std::string& path, std::string& target, std::string& error);

// The folder of target ("." for a bare name).
std::string FolderOf(const std::string& target);

// The hidden name beside target, as mkstemp and mkdtemp take it (ending in "XXXXXX"), with at
// most longest bytes of the target's name.
std::string HiddenPattern(const std::string& target, std::size_t longest = NAME_MAX);

// A temporary file beside target (a path with its links followed), open for writing at fd and
// removed by an ending signal until it is renamed or removed (see EndingSignals.h); -1 with the
// reason in error.
int MakeTemporaryFile(const std::string& target, std::string& made, std::string& error);
// The file made by MakeTemporaryFile, renamed over target: 0, or the errno of the rename.
int RenameIntoPlace(const std::string& made, const std::string& target);
// The file made by MakeTemporaryFile, removed.
void RemoveTemporaryFile(const std::string& made);

// A temporary folder beside target, removed with all it holds by an ending signal until
// RemoveStagingFolder; false with the reason in error.
bool MakeStagingFolder(const std::string& target, std::string& made, std::string& error);
// The folder made by MakeStagingFolder, removed with all it holds.
void RemoveStagingFolder(const std::string& made);

// The permissions a file created now gets: rw for all, less the umask.
mode_t NewFileMode();

// Gives the file open at fd the owner (where the process may) and the permissions of the file
// it replaces, replaced (as stat gave it), or when nothing is replaced (null) those a new file
// gets: 0, or the errno of the change of permissions.
int KeepOwnerAndMode(int fd, const struct stat* replaced);

} // namespace filesafety

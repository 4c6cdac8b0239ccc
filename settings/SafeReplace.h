#pragma once
// One file replaced whole or not at all: the new bytes are written beside it, synced, and
// renamed over it, so that a reader, a crash or a kill sees either the old file or the new one.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The bytes of the file at `path`: empty when there is none (a dangling link counts as none),
// nothing when there is one that cannot be read: a folder, a device, a pipe (opened without
// waiting for a writer), no permission, or more than `maxBytes`, which is never read at all.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t maxBytes);

// Calls into a replace at its two moments; none may throw.
struct TReplaceHooks {
  // Once the new file is written in full and synced, before it takes the old one's place: tests
  // change the disk here, at the worst moment.
  std::function<void()> BeforeReplace;
  // Once the new file has taken the old one's place, before the folder is synced: from then on
  // the replace survives the program's end by kill -9 (the folder's sync makes it survive the
  // machine's end too).
  std::function<void()> Replaced;
};

struct TReplaceOptions {
  // Neither the file that is there nor the one that replaces it may be larger: what a replace
  // writes, the next read takes back.
  std::size_t MaxBytes = 0;
  TReplaceHooks Hooks;
  // How many parts at the path's end are the program's own (the file, and the folders of its
  // own above it), each of which is held to the rule for links (see ReplaceFile); the folders
  // above them are the user's choice and are taken as they stand.
  std::size_t OwnParts = 1;
};

// What the new file holds, made from the old one's bytes (empty when there is none); nothing
// refuses the replace.
using TNewBytes = std::function<std::optional<std::string>(std::string_view old)>;

// Replaces the file at `path` with `newBytes` of what it holds now, read right before, so that a
// change another program made meanwhile can be kept. A symbolic link among the path's own parts
// (TReplaceOptions::OwnParts: the file, or a folder of the program's own above it) is gone
// through, and kept, only when it, every link after it, what it leads to and that one's folder
// all belong to the program's effective user (a dotfile manager's link); missing folders are
// made for a path that is no link. False, with the file as it was and no new file left behind, when
// the replace is refused: a link that may not be followed or leads nowhere (no folder is made
// for it), the folder cannot be made, the file cannot be read or is too large, `newBytes`
// refuses, the new file would be too large or cannot be written in full, synced and put in
// place. Once it is in place, only an error of the disk in syncing the
// folder still makes the replace count as refused. Never throws.
//
// The new file keeps the old one's permissions and, when the program runs as root, its owner
// and group. It has no name while it is written where the system allows (O_TMPFILE); elsewhere
// it is named after the file, "<name>.XXXXXX.new". Either way it is locked from before it has a
// name until it is in place: a new file that a killed replace left beside the file is removed
// by the next replace, one that a replace still going on holds, in this run or another, stays.
bool ReplaceFile(const std::string& path, const TNewBytes& newBytes, const TReplaceOptions& options);

// Removes the new files that replaces of the file at `path` (its links followed as a replace
// with `ownParts` follows them) left when they were cut short, by a kill or by the end of a
// program that could not wait for them: only regular files of the program's effective user with
// no other name, that no one holds a lock on. Those of a replace still going on, in this run or
// another, stay. A replace does this itself; a program calls it as it starts, so that none
// lingers until its next save.
void RemoveStaleNewFiles(const std::string& path, std::size_t ownParts);

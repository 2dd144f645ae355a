// The file services the file dialog stands on: drives (file-system roots that remember their
// own current directory), directory changes, directory listings filtered by masks, name display.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Where the drive list comes from. The defaults read the running system; tests point them at
// scratch files and directories.
struct DriveSources {
    std::string mountTable = "/proc/self/mounts";
    std::string home;  // empty: $HOME, else the password entry
    std::vector<std::string> mediaRoots = {"/media", "/run/media", "/mnt"};
};

void SetDriveSources(const DriveSources& sources);
void ResetDriveSources();

// One drive: the root a user picks and the directory last used on it (its root at first).
struct Drive {
    std::string root;
    std::string current;
};

// Rebuilds the drive list: "/", the home directory, then the mount points at or under the
// media roots that the mount table lists, in its order, each once. Drives already known keep
// their current directory. Returns the number of drives.
int ReadDrives();
int DriveCount();
const Drive* GetDrive(int index);  // null when out of range
// Whether `path` (absolute) lies at or under the drive's root; false for no such drive.
bool DriveHolds(int index, std::string_view path);
// The drive with the longest root that contains `path` (an absolute path), or -1.
int DriveOfDirectory(std::string_view path);

// Enters the drive's current directory, or its root when that one has gone (the current
// directory then becomes the root). 0 when neither can be entered.
int SelectDrive(int index);
// The process's current directory, however long; 0 when it cannot be read (removed, say).
int ReadCurrentDir(std::string* path);
// Changes the process's current directory (relative names from the current one) and records
// the new directory as the current one of `drive` when it lies under that drive's root, else of
// the drive that holds it (a DOS drive keeps its directory while another drive is browsed into
// the same tree). 1 or 0.
int ChangeDir(const char* path, int drive = -1);

// A directory entry as the lists show it, with the bytes the file system knows it by.
struct ShownName {
    std::string shown;  // ISO-8859-1, one character per displayed cell
    std::string real;
};

struct DirListing {
    std::vector<ShownName> directories;  // every entry but ".", ".." included
    std::vector<ShownName> files;        // per pattern of the masks, in pattern order
};

// Lists a directory: entries that are directories after following links go to `directories`,
// the rest (broken links included) to `files` when they match a pattern of `masks` (patterns
// split at '|'; null lists no files). Entries come in the order the system returns them.
// 0 when the directory cannot be read; the listing is then empty.
int ReadDirectory(const char* directory, const char* masks, DirListing* listing);

// Byte-wise order of the shown names (then of the real ones, so equal-looking names keep a
// fixed order), ascending or descending.
void SortNames(std::vector<ShownName>* names, bool ascending);

// One pattern against a name: `*` any run, `?` one byte, ASCII letters in either case. A
// pattern ending in ".*" also matches the name without an extension, so "*.*" is every file.
bool MatchMask(std::string_view pattern, std::string_view name);

// UTF-8 to the font's ISO-8859-1: characters outside it, control characters and bytes that are
// not UTF-8 become '?'.
std::string ShownFromReal(std::string_view real);
// A name typed in ISO-8859-1 in UTF-8.
std::string RealFromTyped(std::string_view typed);

// The directory, a "/" unless it already ends with one, then the name.
std::string FullFileName(std::string_view directory, std::string_view name);

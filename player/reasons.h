// The reasons behind the player's one-line messages, for standard error: what the system says
// about a file, what the sources made of a video file, and which copy of a data file failed.
#pragma once

#include <string>

// Empty for a regular file this process may read; else why it cannot be read, in the system's
// words where it has them ("No such file or directory", "Permission denied", "Is a directory")
// and "a FIFO, not a regular file" and the like. Never opens anything that could block.
std::string FileProblem(const char* path);

// Why the last OpenVideo(path) refused the file: FileProblem, else what the sources answered
// (OpenVideoCodes): the kind it was taken for and what was wrong, or "not a video file" with
// the kinds tried.
std::string VideoOpenReason(const char* path);

// Why the data file `name`, looked up as `path` (what FindDataFile gave for it), could not be
// loaded as `what` ("font", "key map", "GIF image", "BMP image"): the copy that was tried
// (current directory or data directory) and what is wrong with it, or where it was looked for.
std::string DataFileReason(const char* name, const std::string& path, const char* what);

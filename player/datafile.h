// Where the player's data files are found: the current directory first, then the program's own
// data directory beside its executable (a build tree) or under ../share/vornplay/ (an install).
#pragma once

#include <string>

// The path to open for the data file `name` ("gfx/play.bmp", "hello.chr"). A name found in the
// current directory is returned as given; absolute names and names with ".." are only ever
// tried there. When the file is nowhere, the name comes back unchanged so that opening it fails
// just as it would have.
std::string FindDataFile(const char* name);

// The same lookup with the executable's path given, so the search can be tried on any tree.
std::string FindDataFileFrom(const char* name, const std::string& exePath);

// The program's data directory, ending in "/", for an executable at exePath (empty: this
// process's own); empty when neither candidate exists.
std::string DataDirectory(const std::string& exePath = std::string());

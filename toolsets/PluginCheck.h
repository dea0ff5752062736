#pragma once
// The plug-in checker behind "porumera --check-plugins [folder]", for plug-in authors: what the
// start-up scan would do with each description of a folder, and why.
#include <ostream>
#include <string>
#include <vector>

// Prints, for each description in scan order (starting from the two built-in sets), whether it
// would be added and, if not, why; then for the page and each tool the file, the sheet size,
// the pattern size and count against what the tool's flags need.
// Returns 0 when every description would be added (or there is none), 1 when one would be
// skipped, 2 when the folder cannot be read.
int RunPluginCheck(const std::string& folder, std::ostream& out);

// Several folders in scan order, each under its own heading, the set count running on from
// one folder to the next as the scan's does. A folder that does not exist is reported as
// absent and is no failure when optional (the user's own folder, say); any other folder that
// cannot be read makes the status 2.
struct PluginFolder {
    std::string Path;
    bool Optional = false;
};
int RunPluginCheck(const std::vector<PluginFolder>& folders, std::ostream& out);

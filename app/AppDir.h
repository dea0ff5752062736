#pragma once
#include <QString>

// The executable's folder with a trailing '/', resolved from /proc/self/exe so that a symlink
// to the executable still finds the data beside the real one. Needs no application object.
QString ExecutableDir();

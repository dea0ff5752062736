#pragma once
#include <string>

namespace art {

// Writes the sample source folder of a plug-in set (title.txt, size.txt, tool1 … tool6).
void WriteSamplePluginSource(const std::string& folder);

}  // namespace art

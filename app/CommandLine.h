#pragma once
// The command line, read before any window (and so any display) exists:
//   porumera [picture]                 the picture as a path or a file:// URL
//   porumera --check-plugins [folder]  the plug-in checker
//   porumera --make-plugin SOURCE [OUTPUT] [--force]   the plug-in maker (the rest is its own)
//   porumera --help | -h | --version
// Qt's own options (-platform name, -style name, …) are left to Qt; any other option is an
// error that prints the usage on standard error.

#include <optional>
#include <string>
#include <vector>

struct CommandLine {
    enum class Action { Run, Help, Version, CheckPlugins, MakePlugin, BadOption };
    Action What = Action::Run;
    std::string Picture;                      // Run: the first picture named (its bytes), or empty
    std::optional<std::string> PluginFolder;  // CheckPlugins: the folder named, if any
    std::string BadOption;                    // BadOption: the option as given
    std::vector<std::string> MakerArgs;       // MakePlugin: every argument after it
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// A file:// URL as the local path it names (its bytes); anything else as it is.
std::string PicturePath(const std::string& argument);

// The texts printed for --help (and, on standard error, for a bad option) and --version.
std::string UsageText();
std::string VersionText();
std::string BadOptionText(const std::string& option);

#pragma once
// Metadata as an independent reader sees it: exiftool (Debian's libimage-exiftool-perl), each
// field by its group (IFD0, ExifIFD, GPS, IFD1, ICC-header, ...) and its name, numbers as
// numbers.
#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace testsupport {

// Everything exiftool reads from a file's own metadata, keyed "Group:Name", and its warnings;
// its own groups (the file system's, the file type's, the values it composes) left out.
inline std::map<std::string, std::string> ExifToolFields(const std::string& path) {
    const std::string command = "exiftool -a -G1 -s -n '" + path + "' 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::map<std::string, std::string> fields;
    if (!pipe) return fields;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        const std::size_t close = l.find(']');
        const std::size_t colon = l.find(" : ");
        if (l.empty() || l[0] != '[' || close == std::string::npos || colon == std::string::npos) {
            fields["?:" + l] = "";  // a warning or an error: shows in a failing comparison
            continue;
        }
        const std::string group = l.substr(1, close - 1);
        std::string name = l.substr(close + 1, colon - close - 1);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        // Its warnings stay in.
        if ((group == "ExifTool" && name == "ExifToolVersion") || group == "System" ||
            group == "File" || group == "Composite") {
            continue;
        }
        fields[group + ":" + name] = l.substr(colon + 3);
    }
    return fields;
}

// One field's bytes as exiftool extracts them (-b), e.g. "ICC_Profile".
inline std::string ExifToolBinary(const std::string& path, const std::string& tag) {
    const std::string command = "exiftool -b -" + tag + " '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string bytes;
    if (!pipe) return bytes;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) bytes.append(buffer, n);
    return bytes;
}

// The fields a camera file's save as JPEG of its upright w × h picture must show: the same,
// but the orientation 1, the Exif pixel size the picture's, no thumbnail (IFD1), and no JFIF
// segment before the Exif one.
inline std::map<std::string, std::string> SavedFromCamera(std::map<std::string, std::string> source,
                                                          int w, int h) {
    std::erase_if(source, [](const auto& f) {
        return f.first.starts_with("IFD1:") || f.first.starts_with("JFIF:");
    });
    source["IFD0:Orientation"] = "1";
    source["ExifIFD:ExifImageWidth"] = std::to_string(w);
    source["ExifIFD:ExifImageHeight"] = std::to_string(h);
    return source;
}

}  // namespace testsupport

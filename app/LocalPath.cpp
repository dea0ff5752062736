/*
 * Converts paths between the bytes the file system holds and the text the user sees. Since that
 * text may not lead back to the bytes, DialogPath works in reverse: it runs each entry of the
 * folder through ShownPath and compares the results.
 */
#include "app/LocalPath.h"

#include <QByteArray>
#include <QFile>

#include <filesystem>
#include <optional>
#include <system_error>

#include "toolsets/PluginScan.h"

std::string LocalPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString ShownPath(const std::string& path) {
    // Shift-JIS never uses '/' as a trailing byte, so the components split as they do in UTF-8.
    QString out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find('/', start);
        // "/a/b" is cut into "", "a" and "b", and a slash is put back after each part but the
        // last.
        const std::string part = path.substr(start, end == std::string::npos ? end : end - start);
        const std::optional<std::string> text = DecodeBaseName(part);
        out += text ? QString::fromStdString(*text) : QFile::decodeName(part.c_str());
        if (end == std::string::npos) return out;
        out += QLatin1Char('/');
        start = end + 1;
    }
}

std::string UrlPath(const QUrl& url) {
    // The fully encoded form is ASCII, so toLatin1 loses nothing, and "%83" becomes the byte 0x83
    // without passing through UTF-8.
    const QByteArray encoded = url.path(QUrl::FullyEncoded).toLatin1();
    return QByteArray::fromPercentEncoding(encoded).toStdString();
}

std::string DialogPath(const QString& chosen) {
    namespace fs = std::filesystem;
    const std::string bytes = LocalPath(chosen);
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as
    // existing.
    if (fs::exists(fs::symlink_status(bytes, ec))) return bytes;
    const fs::path asked(bytes);
    const QString name = QFile::decodeName(asked.filename().c_str());
    std::optional<std::string> found;
    for (fs::directory_iterator it(asked.parent_path(), ec), end; !ec && it != end;
         it.increment(ec)) {
        if (ShownPath(it->path().filename().native()) != name) continue;
        if (found) return bytes;  // two entries look alike: neither is taken
        found = it->path().native();
    }
    return found.value_or(bytes);
}

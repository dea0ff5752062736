#pragma once
// Paths as the file system holds them: bytes, which need not be UTF-8 (a name copied from a
// Windows archive keeps its Shift-JIS bytes). Qt's QString form of such a name is lossy, so a
// picture's path is carried as its bytes and turned into text only to be shown.
#include <QString>
#include <QUrl>

#include <string>

// The bytes of a path the user typed or Qt gave.
std::string LocalPath(const QString& path);

// The path as the user reads it, component by component: as it is when valid UTF-8, else
// decoded as Shift-JIS, else as Qt decodes it.
QString ShownPath(const std::string& path);

// The path of a local file URL, percent-encoded bytes taken as they are (a file manager
// encodes a name's bytes, whatever they are).
std::string UrlPath(const QUrl& url);

// A name chosen in Qt's file dialog. Qt lists no file whose name is not UTF-8 (it skips
// names it cannot decode), but such a file can be typed as ShownPath shows it: a chosen name
// that does not exist is looked up among its folder's entries as ShownPath shows them, and the
// one that matches is taken. Otherwise the name as it is.
std::string DialogPath(const QString& chosen);

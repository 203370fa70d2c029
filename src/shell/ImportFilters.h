#pragma once
// The import filters a window offers: the XML files of a kind (by the
// pattern of their names) in the program's "Filters" folder and in the
// user's own. A file is listed under the `name` of its root element
// `filter`, unless that element says it is a template; a user file replaces
// the program's file of the same name, whatever the name inside.

#include <QList>
#include <QString>

#include <functional>

namespace vesk {

struct ImportFilterEntry {
    QString name;            // the root element's `name`
    QString filename;        // full path
    QString type;            // its `type`, when given
    QString canonicalname;   // the bare file name, unique in the list
    bool overloaded = false; // from the user's folder
};

// The filters of both folders (an empty or missing user folder adds none),
// sorted by name without regard to case. A file that cannot be read or is
// not well-formed XML is passed to `onError` with its full path and the
// reason, and left out.
QList<ImportFilterEntry> ListImportFilters(const QString& programFolder, const QString& userFolder,
                                           const QString& pattern,
                                           const std::function<void(const QString& path, const QString& why)>& onError);

} // namespace vesk

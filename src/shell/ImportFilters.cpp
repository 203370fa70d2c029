/*
 * Builds the list of import filters by scanning two folders with the same lambda, the program's
 * first and the user's second. The order matters: the second pass finds entries of the first by
 * bare file name and overwrites them in place. A file that fails or does not qualify is skipped
 * before that lookup, so a bad user file leaves the program's entry as it was.
 */
#include "ImportFilters.h"

#include "Ravav32.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

namespace vesk {

QList<ImportFilterEntry> ListImportFilters(const QString& programFolder, const QString& userFolder,
                                           const QString& pattern,
                                           const std::function<void(const QString&, const QString&)>& onError)
{
    QList<ImportFilterEntry> entries;
    auto scan = [&](const QString& folder, bool overloaded) {
        if (folder.isEmpty())
            return;
        const QDir dir(folder);
        for (const QFileInfo& fi : dir.entryInfoList({pattern}, QDir::Files, QDir::Name)) {
            QFile f(fi.filePath());
            if (!f.open(QIODevice::ReadOnly)) {
                if (onError)
                    onError(fi.filePath(), f.errorString());
                continue;
            }
            QXmlStreamReader xml(&f);
            bool rootSeen = false;
            QXmlStreamAttributes root;
            QString rootName;
            // Reading goes on to the end although the root element is enough, because an error
            // further down also disqualifies the file.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isStartElement() && !rootSeen) {
                    rootSeen = true;
                    rootName = xml.name().toString();
                    root = xml.attributes();
                }
            }
            if (xml.hasError()) {
                if (onError)
                    onError(fi.filePath(), xml.errorString());
                continue;
            }
            if (rootName != u"filter" || !root.hasAttribute(QStringLiteral("name"))
                || StrToIntOrZero(root.value(QStringLiteral("istemplate")).toString()) != 0)
                continue;
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const ImportFilterEntry& x) { return x.canonicalname == fi.fileName(); });
            if (it == entries.end()) {
                entries.append(ImportFilterEntry{});
                // append may move the list's storage, so the iterator is taken anew.
                it = entries.end() - 1;
                it->canonicalname = fi.fileName();
            }
            it->filename = fi.filePath();
            it->name = root.value(QStringLiteral("name")).toString();
            it->overloaded = overloaded;
            // Without a type in the user's file, the one from the program's file stays.
            if (root.hasAttribute(QStringLiteral("type")))
                it->type = root.value(QStringLiteral("type")).toString();
        }
    };
    scan(programFolder, false);
    if (!userFolder.isEmpty() && QDir(userFolder).exists())
        scan(userFolder, true);
    // Names equal but for case keep the order in which they were found.
    std::stable_sort(entries.begin(), entries.end(), [](const ImportFilterEntry& a, const ImportFilterEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

} // namespace vesk

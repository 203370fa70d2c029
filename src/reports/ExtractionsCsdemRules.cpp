/*
 * Writes works to Excel 97 workbooks, either all in one list or one workbook per rights holder.
 * Both exports run a sorted query and pass its rows to a Sheet, which is saved once its last row
 * is in. The folder is created when a file name is made, so an export without rows leaves the disk
 * untouched.
 */
#include "ExtractionsCsdemRules.h"

#include "shell/Ravav32.h"

#include "platform/core/Failure.h"
#include "platform/db/Query.h"
#include "platform/spreadsheet/WorkbookWriter.h"

#include <QDir>
#include <QSet>

namespace vesk {

namespace {

// Holds one workbook in progress, with m_row as the next free line below the headers. clear()
// starts a new workbook, so one object serves for many files.
class Sheet {
public:
    Sheet() { clear(); }
    void clear()
    {
        m_w = spreadsheet::WorkbookWriter::create(spreadsheet::WorkbookWriter::Kind::Xls);
        m_sheet = m_w->addSheet();
        const QStringList headers{QStringLiteral("Titre"), QStringLiteral("Cotage"), QStringLiteral("Auteurs")};
        for (int c = 0; c < headers.size(); ++c)
            m_w->writeText(m_sheet, 0, c, headers[c]);
        m_row = 1;
    }
    void add(const QStringList& cells)
    {
        for (int c = 0; c < cells.size(); ++c)
            // an empty text leaves its cell blank (older readers refuse empty texts)
            if (!cells[c].isEmpty())
                m_w->writeText(m_sheet, m_row, c, cells[c]);
        ++m_row;
    }
    void save(const QString& file) { m_w->save(file); }

private:
    std::unique_ptr<spreadsheet::WorkbookWriter> m_w;
    int m_sheet = 0;
    int m_row = 1;
};

QString folderOf(const QString& folder)
{
    QDir().mkpath(folder);
    // The trailing slash lets callers append a file name directly.
    return QDir(folder).absolutePath() + QLatin1Char('/');
}

} // namespace

QString CsdemHolderFileName(const QString& folder, const QString& nom)
{
    return folderOf(folder) + SanitizeFileName(nom) + QStringLiteral(".xls");
}

QString ExportCsdemCompleteList(db::Connection& c, const QString& folder)
{
    // The placeholder text marks missing values in this list; the export per holder leaves such
    // cells blank.
    db::Query q(c, QStringLiteral("SELECT cocv, coalesce(titrelong, '<VIDE>'), coalesce(cotage, '<VIDE>'), "
                                  "coalesce(nomauteurs, '<VIDE>') FROM oeu ORDER BY titrelong, idoeu"));
    q.open();
    if (q.rowCount() == 0)
        return {};
    Sheet sheet;
    for (q.first(); !q.eof(); q.next())
        sheet.add({q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    const QString file = folderOf(folder) + QStringLiteral("ListeComplete.xls");
    sheet.save(file);
    return file;
}

CsdemHolderExport ExportCsdemPerHolder(db::Connection& c, const QString& folder)
{
    db::Query q(c, QStringLiteral("SELECT a.codecle, a.nom, o.titrelong, o.nomauteurs, o.cotage "
                                  "FROM ad a JOIN oad ON oad.codecle = a.codecle JOIN oeu o ON o.cocv = oad.cocv "
                                  "ORDER BY a.codecle, o.titrelong, o.idoeu"));
    q.open();
    CsdemHolderExport out;
    if (q.rowCount() == 0)
        return out;
    QSet<QString> written;
    Sheet sheet;
    QString name, code;
    bool any = false;
    // Saves the holder gathered so far, and does nothing before the first row or for an empty
    // name. A name already used gets the code added: a second "ABC" with code 9 goes to "ABC
    // (9).xls". A failed save is noted and the next holder still gets a workbook.
    auto flush = [&] {
        if (!any || name.isEmpty())
            return;
        QString file = CsdemHolderFileName(folder, name);
        if (written.contains(file))
            file = CsdemHolderFileName(folder, name + QStringLiteral(" (") + code + QLatin1Char(')'));
        try {
            sheet.save(file);
            written.insert(file);
            out.files << file;
        } catch (const std::exception&) {
            out.errors << QStringLiteral("Erreur sur ") + name + QStringLiteral(" (") + SanitizeFileName(name)
                              + QLatin1Char(')');
        }
    };
    for (q.first(); !q.eof(); q.next()) {
        const QString rowName = q.value(1).toString();
        const QString rowCode = q.value(0).toString();
        // The query sorts by code, so a holder's rows follow each other and a change marks the
        // next one. flush() must run before name and code are replaced.
        if (!any || rowName != name || rowCode != code) {
            flush();
            sheet.clear();
            name = rowName;
            code = rowCode;
            any = true;
        }
        sheet.add({q.value(2).toString(), q.value(4).toString(), q.value(3).toString()});
    }
    // No change of holder follows the last row, so the last workbook is saved here.
    flush();
    return out;
}

} // namespace vesk

#pragma once
// A saved query: its SQL text with what the query editor needs to run and
// show it (names, descriptions and categories in French and English, the
// typed parameters the user is asked for, the declarations of the result
// columns), read from and written to one XML file of the queries folder.
// Widget-free.
//
// The file is written line by line (UTF-8 with its byte-order mark, CR LF
// line ends) so that the editor's files keep one shape; it is read with an
// XML reader, so hand-written files read as well. Two things the older
// files could not hold are written safely: a parameter's default value
// (read back by the same rules as ever), and SQL holding "]]>", whose
// CDATA section is split around it. Line breaks inside attribute values are
// written as character references, so that they read back as written.

#include "platform/db/Result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QXmlStreamAttributes>

namespace vesk {

struct TSQLParam {
    QString name;          // as written after the colon in the SQL; lower case when read
    QString typ;           // "int", "str", "dat", "dbl", "boo" or a lookup's type code
    QString libelle;       // the prompt's label
    QVariant defaultValue; // null when none; the last value entered after a prompt
};

struct TSQLColumn {
    QString name; // matched against the lower-cased result field names
    QString typ;  // "int", "dbl", "dat" or "str"
    QString libelle;
    QString format;
    bool total = false;
    bool count = false;
    bool group = false;
    bool iskey = false;
    bool allowModification = false;
    bool isInvisible = false;
};

// A look-up list usable as a parameter type; registered by the editor's
// caller, never stored in a file. `sql` returns the columns id and name.
struct TLookup {
    QString name;
    QString typ;
    QString sql;
};

class TLookupList : public QList<TLookup> {
public:
    // The first look-up whose type code equals `typ` lower-cased, exactly
    // (a code registered with capitals is never found); nullptr when none.
    const TLookup* findByName(const QString& typ) const;
};

class TzelRequete {
public:
    QString FFileName;
    QString FName;
    QString FDescription;
    QString FCategory;
    QString FName_EN;
    QString FDescription_EN;
    QString FCategory_EN;
    QList<TSQLColumn> FColumns;
    QList<TSQLParam> FParams;
    QString FQuery;

    void Clear();
    // Reads the file. The model then holds the file's content alone: a text
    // the file does not carry is empty. On failure (a file that cannot be
    // opened or is not well-formed) a Failure is raised, the two lists are
    // empty and the file name and texts are left as they were.
    void LoadFromFile(const QString& AFilename);
    // Writes the whole file (to FFileName when the name is empty), replacing
    // any existing one; FFileName is not changed. Raises a Failure when the
    // file cannot be written.
    void SaveToFile(const QString& AFilename = QString()) const;
    // The file's text as SaveToFile writes it (without the byte-order mark).
    QString ToXml() const;
};

// The same files as the SQL query window reads them: its own records, with
// names, types, labels and formats cut to the lengths it keeps and held as
// ANSI text, field types cut to three characters, and no key, edit or
// visibility declarations.
struct WindowQueryFile {
    QString title;       // the query's name
    QString description; // its desc
    QString category;
    QString sql;
    QList<TSQLParam> params;
    QList<TSQLColumn> columns;
};
// Raises a Failure when the file cannot be opened or is not well-formed.
WindowQueryFile LoadQueryFile(const QString& path);

// Dates, times and both together; whole and decimal numbers: the kinds of
// field a declared format ("dat", "int", "dbl") applies to.
inline bool isDateType(db::FieldType t)
{
    return t == db::FieldType::Date || t == db::FieldType::DateTime || t == db::FieldType::Time;
}
inline bool isNumberType(db::FieldType t)
{
    return t == db::FieldType::Integer || t == db::FieldType::LargeInt || t == db::FieldType::Float
           || t == db::FieldType::Numeric;
}

// ------------------------------------------------------------ the editor

// One query a saved-query file declares: a direct child `query` of the
// file's root that has a name, with the file's name and its attributes.
struct TSavedQueryEntry {
    QString fileName; // without its folder
    QXmlStreamAttributes attributes;
};

// The queries of the folder's "*.<extension>" files, file by file in the
// order of their names. A file that cannot be read, or that has no root,
// gives none and adds "<file name> (<reason>)" to `problems`.
QList<TSavedQueryEntry> ReadSavedQueryEntries(const QString& folder, const QString& extension, QStringList* problems);

// One row of the editor's query chooser: one `query` element with a name.
struct TSavedQuery {
    QString name; // cut to 80 characters
    QString desc;
    QString category; // cut to 30 characters, French in English too
    bool IsOfficial = false;
    QString filename; // the file's path
};

// The queries of the folder's "*.<extension>" files, sorted by name. In
// English a query shows its English name when it has one that is not blank.
// An empty prefix makes every file official. A file that cannot be read
// adds "<file name> (<reason>)" to `problems` and the others are listed.
QList<TSavedQuery> BuildQueryList(const QString& folder, const QString& extension, const QString& officialPrefix,
                                  bool inEnglish, QStringList* problems);

// The SQL text without its leading lines that are blank and its trailing
// lines that are empty.
QString TrimQueryText(const QString& text);

// A parameter as the editor's grid holds it: the default as typed.
struct ParamRow {
    QString name;
    QString typ;
    QString libelle;
    QString defaultText;
};
// The parameter list rebuilt from the grid's rows, in their order. A
// parameter keeps the value last entered in the prompt for the parameter of
// the same name; else its default is the grid's text when not empty.
QList<TSQLParam> RebuildParams(const QList<TSQLParam>& current, const QList<ParamRow>& rows);

// The status text at the end of a run: the count of affected rows for a
// statement that returns none, else the number of rows, else the error.
QString RunStatusText(bool returnsRows, qint64 affected, int rows, const QString& error);

// The table and key field that an edited result row is written to. The key
// declaration may name its table ("table.column" or "schema.table.column");
// otherwise the table chosen by the user is taken. Never guessed from the
// statement: with neither, `refusal` says why nothing can be written.
struct EditTarget {
    QString table;
    QString keyField; // the result field of the key, lower case
    QString refusal;  // empty when the target is known
};
EditTarget EditModeTarget(const QList<TSQLColumn>& columns, const QString& chosenTable);
// The result field a declaration applies to: its name after the table part
// for the key, the whole name otherwise.
QString DeclaredField(const TSQLColumn& c);

} // namespace vesk

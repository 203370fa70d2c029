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

#include <QList>
#include <QString>
#include <QVariant>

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

} // namespace vesk

#pragma once
// Which work an unmatched royalty line is. The identification answers from
// what it knows, the work codes of the import's code types and the title and
// authors learnt for the payer ("T+A"), and only when that fails asks the
// user (through the asker, the dialog in the program); every answer is
// learnt at once as work codes, so that the same code, or the same title and
// authors, is recognised for the rest of the pass and in later imports.
//
// One instance serves one pass: made with the payer and the import's code
// types, then identify() once per line.

#include "platform/db/Connection.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <vector>

namespace vesk::royalty {

// The longest title and authors a title-and-authors code holds.
constexpr int kTitleWidth = 100;
constexpr int kAuthorsWidth = 50;

// What identify() needs of a line.
struct LineToIdentify {
    int idThirdParty = -1;
    int idImport = -1;
    int idGroupe = -1; // candidate works only from this group when 1 or more
    QString title, authors;
    QString code[3], codeType[3];
    double amount = 0;
    QString shares;
};

// Results of identify() that are not a work key.
enum IdentifyResult { IdCancelled = -1, IdNotFound = -2, IdSkipped = -3 };

// The user's answer to one line.
struct AskAnswer {
    enum Kind { Chosen, Skip, Cancel } kind = Cancel;
    int idoeu = -1; // Chosen: the work picked or created
};

class WorkIdentification;

// Asks the user which work a line is; may create the work from the line
// through the identification (createWorkFromLine).
class WorkAsker {
public:
    virtual ~WorkAsker();
    virtual AskAnswer ask(WorkIdentification& identification, const LineToIdentify& line) = 0;
};

class WorkIdentification {
public:
    // Loads the code set of the code types (the comma-separated list, at
    // most its first ten, up to the first empty one; none: no code is ever
    // found or learnt as a code) and the title-and-authors set of the payer.
    WorkIdentification(db::Connection& c, int idThirdParty, const QString& codeTypes);

    // The values of the current line by lower-case field name (title,
    // authors, code, codetype, code2 ..., sacem_creator1_role ...,
    // filmtitle, recordref, recordtitle, amount, shares).
    QMap<QString, QString> FieldList;
    WorkAsker* asker = nullptr;

    bool codeSetLoaded() const { return !m_codeTypes.isEmpty(); }
    const QStringList& codeTypes() const { return m_codeTypes; }

    // A work key (> 0), or IdCancelled, IdNotFound, IdSkipped. idCodeOeuvre:
    // the code row found or learnt (-1 when none); codeSlot: 1, 2 or 3 when
    // found by that code slot, else -1.
    int identify(const LineToIdentify& line, int& idCodeOeuvre, int& codeSlot, bool ask, bool create, bool learn);

    // Inserts a work from the current line (FieldList) and returns its key.
    int createWorkFromLine(const QString& title, int idImport);
    // Stores one correspondence and returns its key: a code row when the
    // code is not empty and the code set is loaded, else a title-and-authors
    // row. idImport below 0 leaves the row without import.
    int learnWorkCode(int idoeu, int idThirdParty, int idImport, const QString& title, const QString& authors,
                      const QString& code, const QString& codeType);

private:
    struct CodeRow {
        int idcodeoeuvre;
        int idoeu;
        int idthirdparty; // -1 when none
        QString codetype;
    };
    db::Connection& m_c;
    int m_idThirdParty;
    QStringList m_codeTypes;
    QMultiHash<QString, CodeRow> m_codes; // by code
    QHash<QString, CodeRow> m_tanda;      // by title + '\x1f' + authors
};

} // namespace vesk::royalty

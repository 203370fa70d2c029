/*
 * Edits one row of `rights` in a vertical grid whose rows are built from the columns the query
 * returns, not from a full fixed list. The constructor opens the row and its lookup lists first,
 * because the row builder reads the field names of the opened query; captions are then laid over
 * the rows and renewed at each language change. Ok posts and closes, while any other way of
 * closing with an edit pending goes through the close handler, which asks first. A failed post
 * keeps the window open with the row still loaded.
 */
#include "FicheDroits.h"

#include "SheetWidgets.h"
#include "WorkDetails.h"

#include "lists/dbRights.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"

#include "platform/grid/VerticalGrid.h"
#include "platform/i18n/ResourceString.h"
#include "platform/i18n/Translations.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

namespace FicheDroits {
VESK_RESOURCESTRING(FicheDroits, Cap_SaisieDroits, "Saisie de droits");
// The catalogue gives this field a fixed caption; the sheet names it itself.
VESK_RESOURCESTRING(FicheDroits, Cap_FamilyOfRightsText, "Famille de droits (texte)");
} // namespace FicheDroits

// `&name` in the families query is a macro, not a bound parameter, because a column name cannot be
// bound. It stands both in the select list and in ORDER BY, so the list is sorted by the text it
// shows.
TFFicheDroit::TFFicheDroit(db::Connection& connection, int idright, QWidget* parent)
    : QWidget(parent), qRights(connection, QStringLiteral("SELECT * FROM rights WHERE idright=:idright")),
      qWorks(connection, QStringLiteral("SELECT idoeu,titrelong,cocv,na.aggname FROM oeu o LEFT JOIN nomsad na "
                                        "USING(idoeu) ORDER BY titrelong")),
      qFamilies(connection,
                QStringLiteral("SELECT idfamilyofrights,&name AS name FROM familiesofrights ORDER BY &name")),
      qSongbooks(connection, QStringLiteral("SELECT idgroupe,nom FROM groupes WHERE idtypegroupe=15 ORDER BY nom"))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(FicheDroits::Cap_SaisieDroits);
    // Gives the table and key column that a post writes to; the query text alone does not state
    // them here.
    qRights.setUpdateTable(QStringLiteral("rights"), {QStringLiteral("idright")});
    qRights.setParam(u"idright", idright);
    // French takes `name`; any other language takes `name_en`.
    const QString name =
        i18n::Translations::instance().language() == u"fr" ? QStringLiteral("name") : QStringLiteral("name_en");
    qFamilies.setMacro(u"name", name);
    // The first query that fails skips the ones after it. The failure is shown and the window is
    // still built, with whatever did open.
    try {
        qRights.open();
        qWorks.open();
        qFamilies.open();
        qSongbooks.open();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    auto* v = new QVBoxLayout(this);
    vgRights = new grid::VerticalGrid(this);
    v->addWidget(vgRights, 1);
    auto* bottom = new QHBoxLayout;
    lId = new QLabel(this);
    bottom->addWidget(lId);
    bottom->addStretch();
    bOk = new QPushButton(QStringLiteral("Ok"), this);
    bOk->setDefault(true);
    bottom->addWidget(bOk);
    v->addLayout(bottom);
    buildRows();
    vgRights->setDataSet(&qRights);
    // A negative record number means there is no current row, as after opening with id -1. The
    // label then stays empty until the caller inserts a row, which is why `rowInserted` is
    // followed as well as `rowsReset`.
    auto showId = [this] { lId->setText(qRights.recNo() >= 0 ? qRights.value(u"idright").toString() : QString()); };
    connect(&qRights, &db::DataSet::rowsReset, this, showId);
    connect(&qRights, &db::DataSet::rowInserted, this, showId);
    showId();
    connect(bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(&i18n::Translations::instance(), &i18n::Translations::languageChanged, this, [this] { applyCaptions(); });
    resize(520, 640);
}

// Places the known fields first with their proper editors and notes them in `placed`. Every other
// column of the query then falls to a text row or to one of the two categories, so a column added
// to the table appears without a change here.
void TFFicheDroit::buildRows()
{
    using grid::RowEditor;
    auto add = [this](const QString& field, RowEditor editor, QTreeWidgetItem* category = nullptr,
                      bool readOnly = false, const grid::LookupSpec& lookup = {}) {
        grid::VerticalRow r;
        r.name = field;
        r.field = field;
        r.editor = editor;
        r.readOnly = readOnly;
        r.lookup = lookup;
        // The test is on the prefix, so `amountpaid` and `sharecollected` both get the format, as
        // would a new `amount...` column that reaches the generic loop below.
        if (field.startsWith(u"amount") || field.startsWith(u"share"))
            r.format = grid::DisplayFormat::currency(4);
        vgRights->addRow(r, category);
    };
    // The key starts out as placed, which keeps it from getting an editable row; it is shown in
    // the bottom label instead.
    QStringList placed{QStringLiteral("idright")};
    auto lookup = [&](const char* field, db::DataSet* list, const char* key, const QStringList& shown) {
        add(QString::fromLatin1(field), RowEditor::Lookup, nullptr, false,
            grid::LookupSpec{list, QString::fromLatin1(key), shown});
        placed << QString::fromLatin1(field);
    };
    // a work is told by its title, its code and its holders' names
    lookup("idoeu", &qWorks, "idoeu", {QStringLiteral("titrelong"), QStringLiteral("cocv"), QStringLiteral("aggname")});
    // Without the data module the row is still added, with a null list behind its lookup.
    lookup("idthirdparty", DM ? &DM->qThirdParty : nullptr, "idthirdparty", {QStringLiteral("nom")});
    lookup("idtypeofright", DM ? &DM->qTypesOfRights : nullptr, "idtypeofright", {QStringLiteral("name")});
    lookup("idfamilyofrights", &qFamilies, "idfamilyofrights", {QStringLiteral("name")});
    lookup("idgroupe", &qSongbooks, "idgroupe", {QStringLiteral("nom")});
    lookup("idterritoire", DM ? &DM->qLuTerritoires : nullptr, "idterritoire", {QStringLiteral("nom")});
    for (const char* f : {"date_paid", "date_origin"}) {
        add(QString::fromLatin1(f), RowEditor::Date);
        placed << QString::fromLatin1(f);
    }
    for (const char* f :
         {"amountpaid", "amountpaidincurrency", "amountcollected", "amountgenerated", "sharecollected", "sharepaid"}) {
        add(QString::fromLatin1(f), RowEditor::Number);
        placed << QString::fromLatin1(f);
    }
    // Held back from the generic loop so that these land in their own category, in this order.
    const QStringList importInfo{"idimport", "created", "creator", "tabname", "linenumber", "debuginfo", "tmpzoneid"};
    QStringList sacem;
    // A field not yet placed goes one of two ways: a name starting with `sacem_` waits for its
    // category, and the rest become text rows at the top level.
    for (const QString& f : qRights.fieldNames()) {
        if (placed.contains(f) || importInfo.contains(f))
            continue;
        if (f.startsWith(u"sacem_")) {
            sacem << f;
            continue;
        }
        add(f, RowEditor::Text);
    }
    QTreeWidgetItem* s = vgRights->addCategory(QStringLiteral("SACEM"), false);
    for (const QString& f : std::as_const(sacem))
        add(f, RowEditor::Text, s);
    QTreeWidgetItem* info = vgRights->addCategory(QStringLiteral("Import information"), false);
    // The list is fixed, so each name is checked against the query before a row is made. These
    // rows are read-only.
    for (const QString& f : importInfo)
        if (qRights.fieldIndex(f) >= 0)
            add(f, RowEditor::Text, info, true);
    applyCaptions();
}

// The catalogue is created afresh at each call, and captions are set by row name, so the rows
// themselves and their values stay as they are.
void TFFicheDroit::applyCaptions()
{
    const TSLTable catalogue = CreateSLTable_Rights();
    for (QTreeWidgetItem* item : vgRights->allRows()) {
        // An item without a row behind it, such as a category heading, keeps its caption.
        const grid::VerticalRow* row = vgRights->rowOf(item);
        if (!row)
            continue;
        const auto entry = catalogue.constFind(row->field);
        // A field missing from the catalogue, or with an empty long description there, shows its
        // column name.
        if (row->field == u"familyofrights_text")
            vgRights->setRowCaption(row->name, FicheDroits::Cap_FamilyOfRightsText);
        else
            vgRights->setRowCaption(row->name, entry != catalogue.constEnd() && !entry->descr_long.isEmpty()
                                                   ? entry->descr_long
                                                   : row->field);
    }
}

// Posting first means the close handler finds no edit pending and asks nothing. On failure the
// method returns before `close()`.
void TFFicheDroit::bOkClick()
{
    try {
        if (qRights.isEditing())
            qRights.post();
    } catch (const std::exception& e) {
        ShowFailure(e);
        return;
    }
    close();
}

// Yes posts, No drops the changes, and Cancel refuses the close. An exception from either the post
// or the cancel also refuses it, so that the user does not lose the entry.
void TFFicheDroit::closeEvent(QCloseEvent* event)
{
    if (qRights.isEditing()) {
        const Answer a = Ask(FicheDroits::Msg_SaveRightsChanges, {Answer::Yes, Answer::No, Answer::Cancel});
        if (a == Answer::Cancel) {
            event->ignore();
            return;
        }
        try {
            if (a == Answer::Yes)
                qRights.post();
            else
                qRights.cancel();
        } catch (const std::exception& e) {
            ShowFailure(e);
            event->ignore();
            return;
        }
    }
    event->accept();
}

} // namespace vesk

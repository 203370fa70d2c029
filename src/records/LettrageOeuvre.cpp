/*
 * Shows the share chain of one work and lets each row be given a letter or have it cleared. A
 * click goes through pressAction or clearAll, which write to the database and then refresh
 * qCopyrightAD; its rowsReset signal leads to rebuildActions, which works out the captions again
 * and replaces the buttons. Captions and buttons must therefore be rebuilt together, as a button
 * knows only its row and its position in m_captions. The closing button sets the result that run()
 * hands to the caller.
 */
#include "LettrageOeuvre.h"

#include "ChainLettering.h"
#include "SheetWidgets.h"

#include "shell/Utils_Registry.h"

#include "platform/grid/DataGrid.h"
#include "platform/ui/ImageList.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace vesk {

namespace LettrageOeuvre {
VESK_RESOURCESTRING(LettrageOeuvre, Cap_Clear, "Effacer");
VESK_RESOURCESTRING(LettrageOeuvre, Cap_ClearAll, "Effacer les lettrages");
VESK_RESOURCESTRING(LettrageOeuvre, Cap_Stop, "Arrêter");
VESK_RESOURCESTRING(LettrageOeuvre, Cap_Done, "Terminé");
} // namespace LettrageOeuvre
using namespace LettrageOeuvre;

namespace {
QString placementKey()
{
    return RegistryPrefix + QStringLiteral("\\LettrageOeuvre");
}
// Position, from 0, of "Actions" in the column list of the constructor. Adding or moving a column
// there means changing this too, or the buttons cover another column.
constexpr int ActionsColumn = 5;
} // namespace

TFLettrageOeuvre::TFLettrageOeuvre(db::Connection& connection, const QString& filter, QWidget* parent)
    : QDialog(parent), qOeuvre(connection), qCopyrightAD(connection), m_conn(connection)
{
    setWindowTitle(Cap_LettrageOeuvre);
    // the filter names the work: "idoeu=" and its id, nothing else reaches the statement
    const int idoeu = filter.section(u'=', 1).trimmed().toInt();
    // The id is what follows the first "=": "idoeu=12" gives 12, and text that is not a number
    // gives 0. It is bound as a parameter, so the filter text never becomes part of the SQL.
    qOeuvre.setSql(QStringLiteral("SELECT idoeu,titrelong, cocv FROM oeu WHERE idoeu=:idoeu"));
    qOeuvre.setParam(u"idoeu", idoeu);
    // The LEFT JOIN keeps chain rows whose holder is not found in ad, with an empty name. The
    // fixed order by key keeps rows in place when a letter changes.
    qCopyrightAD.setSql(QStringLiteral("SELECT ca.idcopyright,ca.idad,a.nom,ca.role,ca.iscontrolled,ca.lettrage "
                                       "FROM copyrightad ca LEFT JOIN ad a ON a.idad=ca.idad WHERE ca.idoeu=:idoeu "
                                       "ORDER BY ca.idcopyright"));
    qCopyrightAD.setParam(u"idoeu", idoeu);

    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ETitre = new QLineEdit(this);
    ECode = new QLineEdit(this);
    ETitre->setReadOnly(true);
    ECode->setReadOnly(true);
    form->addRow(QStringLiteral("Titre"), ETitre);
    form->addRow(QStringLiteral("Code"), ECode);
    v->addLayout(form);
    vCopyright = new grid::DataGrid(this);
    vCopyright->setReadOnly(true);
    v->addWidget(vCopyright, 1);
    auto* buttons = new QHBoxLayout;
    bClear = new QPushButton(Cap_ClearAll, this);
    bStop = new QPushButton(Cap_Stop, this);
    bDone = new QPushButton(Cap_Done, this);
    // Enter then closes the dialog as done instead of pressing the button that clears the letters.
    bDone->setDefault(true);
    buttons->addWidget(bClear);
    buttons->addStretch();
    buttons->addWidget(bStop);
    buttons->addWidget(bDone);
    v->addLayout(buttons);
    connect(bClear, &QPushButton::clicked, this, [this] { clearAll(); });
    // done() closes the dialog and makes its argument the return value of exec(), which run()
    // reads.
    connect(bStop, &QPushButton::clicked, this, [this] { done(LetteringStopped); });
    connect(bDone, &QPushButton::clicked, this, [this] { done(LetteringDone); });

    // A failed read is shown and the constructor carries on, so the dialog still opens, with
    // whatever was loaded. If the first query fails the second is not tried.
    try {
        qOeuvre.open();
        qCopyrightAD.open();
        ETitre->setText(qOeuvre.text(u"titrelong"));
        ECode->setText(qOeuvre.text(u"cocv"));
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
    vCopyright->setDataSet(&qCopyrightAD);
    std::vector<grid::GridColumn> cols;
    // The last column is bound to idcopyright merely to have a field; its cells are covered by the
    // button boxes.
    for (const auto& [f, c, w] :
         std::initializer_list<std::tuple<const char*, const char*, int>>{{"idad", "idAd", 60},
                                                                          {"nom", "Nom", 180},
                                                                          {"role", "Role", 50},
                                                                          {"iscontrolled", "Ctrl ?", 50},
                                                                          {"lettrage", "Lettrage", 60},
                                                                          {"idcopyright", "Actions", 260}}) {
        grid::GridColumn col;
        col.field = QString::fromLatin1(f);
        col.caption = QString::fromUtf8(c);
        col.width = w;
        col.readOnly = true;
        cols.push_back(col);
    }
    vCopyright->setColumns(std::move(cols));
    // Connected after the first open(), so that load has already gone by; the direct call below
    // makes the first set of buttons.
    connect(&qCopyrightAD, &db::DataSet::rowsReset, this, [this] { rebuildActions(); });
    rebuildActions();
    // With no stored geometry the byte array is empty, and restoreGeometry leaves the default size
    // and position.
    if (const auto s = OpenRegistryKey(placementKey()))
        restoreGeometry(s->value(QStringLiteral("Geometry")).toByteArray());
}

TFLettrageOeuvre::~TFLettrageOeuvre()
{
    // Done in the destructor so that the placement is kept however the dialog was closed.
    if (const auto s = OpenRegistryKey(placementKey()))
        s->setValue(QStringLiteral("Geometry"), saveGeometry());
}

void TFLettrageOeuvre::rebuildActions()
{
    // The letters of all rows are gathered before any button is made, because every row offers the
    // same captions: a letter used on one row must be on offer on the others.
    QStringList used;
    for (int r = 0; r < qCopyrightAD.rowCount(); ++r)
        used << qCopyrightAD.valueAt(r, qCopyrightAD.fieldIndex(u"lettrage")).toString();
    m_captions = LetteringButtonCaptions(used);
    QTreeView* view = vCopyright->view();
    for (int r = 0; r < qCopyrightAD.rowCount(); ++r) {
        // Made without a parent: setIndexWidget below hands it to the view, which also disposes of
        // the box it replaces.
        auto* box = new QWidget;
        auto* h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(1);
        for (int b = 0; b < m_captions.size(); ++b) {
            auto* button = new QToolButton(box);
            // Position 0 is the clearing button and shows an icon in place of its caption; its
            // caption still goes to SetRowLetter when pressed.
            if (b == 0) {
                button->setIcon(ui::ImageList::general().icon(ui::ImageList::Delete));
                button->setToolTip(Cap_Clear);
            } else {
                button->setText(m_captions.at(b));
            }
            // Row and position are captured by value, as the loop variables are gone by the time
            // of the click.
            connect(button, &QToolButton::clicked, this, [this, r, b] { pressAction(r, b); });
            h->addWidget(button);
        }
        h->addStretch();
        // r is a row of the data set; the grid's model turns it into the index at which the view
        // shows that row.
        view->setIndexWidget(vCopyright->gridModel()->indexOfSourceRow(r, ActionsColumn), box);
    }
}

void TFLettrageOeuvre::pressAction(int row, int button)
{
    // The method is public and can be called with any numbers, so both are checked against the
    // current rows and captions.
    if (row < 0 || row >= qCopyrightAD.rowCount() || button < 0 || button >= m_captions.size())
        return;
    try {
        // The chain row is found by its key idcopyright, since one holder may appear several times
        // in the chain of a work.
        SetRowLetter(m_conn, qCopyrightAD.valueAt(row, qCopyrightAD.fieldIndex(u"idcopyright")).toInt(),
                     m_captions.at(button));
        // Reads the saved letter back and, through rowsReset, renews the buttons. If the write
        // throws, this is skipped and the grid stays as it was.
        qCopyrightAD.refresh();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

void TFLettrageOeuvre::clearAll()
{
    try {
        ClearWorkLetters(m_conn, qOeuvre.value(u"idoeu").toInt());
        qCopyrightAD.refresh();
    } catch (const std::exception& e) {
        ShowFailure(e);
    }
}

int TFLettrageOeuvre::run()
{
    const int r = exec();
    // Closing by Escape or the window's own button makes exec() return 0, which is neither result
    // and becomes LetteringClosed.
    return r == LetteringDone || r == LetteringStopped ? r : LetteringClosed;
}

int RunLettrageOeuvre(db::Connection& connection, int idoeu)
{
    TFLettrageOeuvre dialog(connection, QStringLiteral("idoeu=") + QString::number(idoeu));
    return dialog.run();
}

} // namespace vesk

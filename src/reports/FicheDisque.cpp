/*
 * Builds and drives the window that edits one row of disques and the doeu rows linked to it. The
 * constructor opens the disc query at once, while the links wait until their tab is chosen;
 * OuvrirLiens then reads them and refills the list of proposed codes. The save and cancel buttons
 * follow the editing state of qDisque and both end in close(), so closeEvent is where edits still
 * pending are settled. Database work started from the window runs inside ShowFailures, and for the
 * disc itself a false result keeps the window open with its edits.
 */
#include "FicheDisque.h"

#include "DiscRules.h"
#include "VerifSupport.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(FicheDisque, Ask_SaveBeforeClosing,
                    "Cette fiche n'est pas enregistrée. \r\nEnregistrer avant de fermer ?");
} // namespace

// Both queries are built from the parameter, not from m_conn: members are initialised in the order
// of the class, and m_conn comes after them. The LEFT JOIN keeps a link whose work is not found in
// oeu, with a null code and title. The link key iddoeu is selected because updates and the grid
// need it; it also settles the order of links with the same code.
TFFicheSupport::TFFicheSupport(db::Connection& connection, int idDisque, QWidget* parent)
    : QWidget(parent), qDisque(connection, QStringLiteral("SELECT * FROM disques WHERE id_disque = :id")),
      qLiens(connection,
             QStringLiteral("SELECT o.cocv AS cocvoeuvre, o.titrelong, l.idoeu, l.nboccurences, l.iddoeu FROM doeu l "
                            "LEFT JOIN oeu o ON o.idoeu = l.idoeu WHERE l.id_disque = :id "
                            "ORDER BY o.cocv, l.iddoeu")),
      m_conn(connection), m_id(idDisque)
{
    setObjectName(QStringLiteral("FFicheSupport"));
    setWindowTitle(QStringLiteral("Fiche support"));
    resize(720, 600);
    // An accepted close deletes the window, so no pointer to it may be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    qDisque.setUpdateTable(QStringLiteral("disques"), {QStringLiteral("id_disque")});
    qDisque.setParam(u"id", idDisque);
    // The query joins two tables but only doeu is named for updates. The columns read from oeu are
    // for display and are locked in the grid below.
    qLiens.setUpdateTable(QStringLiteral("doeu"), {QStringLiteral("iddoeu")});
    qLiens.setParam(u"id", idDisque);
    // A failed open is shown and the constructor goes on, so the form is still laid out, with no
    // record behind it.
    ShowFailures([this] { qDisque.open(); });

    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    root->addWidget(PageControl);

    auto* general = new QWidget(PageControl);
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto* gl = new QVBoxLayout(general);
    kit::Form identity(this, general, QStringLiteral("Identité du support"), &qDisque);
    identity.box->setObjectName(QStringLiteral("gbIdentite"));
    auto* prefix = identity.text("Référence", "refprefixe");
    auto* suffix = kit::edit(this, general, &qDisque, "refsuffixe");
    // The reference is held in two columns, so the suffix is attached to the prefix's row of the
    // form. fillCodes compares both parts.
    identity.attach(prefix, suffix);
    identity.text("Nom", "nom");
    identity.text("Artiste", "artiste");
    identity.text("Type de support", "typedesupport");
    auto* id = identity.integer("id_disque", "id_disque");
    // The key finds the row to update and is the :id of both queries, so it is shown but cannot be
    // typed over.
    id->setReadOnly(true);
    auto* saveRow = new QHBoxLayout;
    BEnregistrer = new QPushButton(QStringLiteral("Enregistrer les modifications"), general);
    BEnregistrer->setObjectName(QStringLiteral("BEnregistrer"));
    BAnnuler = new QPushButton(QStringLiteral("Annuler"), general);
    BAnnuler->setObjectName(QStringLiteral("BAnnuler"));
    saveRow->addWidget(BEnregistrer);
    saveRow->addWidget(BAnnuler);
    identity.form->addRow(saveRow);
    gl->addWidget(identity.box);

    auto* check = new QGroupBox(QStringLiteral("Vérifier le support"), general);
    check->setObjectName(QStringLiteral("gbVerifier"));
    auto* cl = new QHBoxLayout(check);
    ERepartDe = new QLineEdit(check);
    ERepartDe->setObjectName(QStringLiteral("ERepartDe"));
    ERepartA = new QLineEdit(check);
    ERepartA->setObjectName(QStringLiteral("ERepartA"));
    BVerifier = new QPushButton(QStringLiteral("&Vérifier"), check);
    BVerifier->setObjectName(QStringLiteral("BVerifier"));
    auto* from = new QLabel(QStringLiteral("Répartitions"), check);
    from->setObjectName(QStringLiteral("lRepartitions"));
    auto* to = new QLabel(QStringLiteral("à"), check);
    to->setObjectName(QStringLiteral("lRepartA"));
    cl->addWidget(from);
    cl->addWidget(ERepartDe);
    cl->addWidget(to);
    cl->addWidget(ERepartA);
    cl->addWidget(BVerifier);
    gl->addWidget(check);

    kit::Form infos(this, general, QStringLiteral("Infos répartitions"), &qDisque);
    infos.box->setObjectName(QStringLiteral("gbInfos"));
    infos.text("Code ISRC", "isrc");
    infos.text("Code disque SACEM", "codedisquesacem");
    infos.text("Code barre (EAN13)", "ean");
    infos.text("Producteur", "nomprod");
    infos.text("Marque", "marque");
    gl->addWidget(infos.box);
    gl->addStretch();
    PageControl->addTab(general, QStringLiteral("Généralités"));

    auto* works = new QWidget(PageControl);
    works->setObjectName(QStringLiteral("tsOeuvres"));
    auto* wl = new QVBoxLayout(works);
    gLiens = new grid::DataGrid(works);
    gLiens->setObjectName(QStringLiteral("gLiens"));
    gLiens->setDataSet(&qLiens);
    gLiens->setKeyField(QStringLiteral("iddoeu"));
    std::vector<grid::GridColumn> cols{kit::column(QStringLiteral("idoeu"), QStringLiteral("idOeu"), 70),
                                       kit::column(QStringLiteral("cocvoeuvre"), QStringLiteral("CoCv"), 110),
                                       kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 300),
                                       kit::column(QStringLiteral("nboccurences"), QStringLiteral("NbOcc."), 70)};
    // Locks columns 0 to 2 (idoeu, cocvoeuvre, titrelong) and leaves index 3, nboccurences,
    // editable. The bound depends on the order above: a column put in front of the count needs it
    // changed.
    for (int i = 0; i < 3; ++i)
        cols[size_t(i)].readOnly = true;
    gLiens->setColumns(std::move(cols));
    gLiens->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    gLiens->setIncrementalSearch(true);
    connect(gLiens, &grid::DataGrid::editFailed, this, &kit::showEditError);
    connect(gLiens, &grid::DataGrid::cellDoubleClicked, this, [this](int row) {
        // A link may carry no work id; there is then no record to open and the double click does
        // nothing.
        const QVariant work = qLiens.valueAt(row, "idoeu");
        if (!work.isNull())
            ShowFailures([work] { OpenRecordByKey(QStringLiteral("idoeu"), work); });
    });
    wl->addWidget(gLiens);
    auto* add = new QGroupBox(QStringLiteral("Ajouter une oeuvre"), works);
    add->setObjectName(QStringLiteral("gbAjouter"));
    auto* al = new QHBoxLayout(add);
    ELCBcocv = new QComboBox(add);
    ELCBcocv->setObjectName(QStringLiteral("ELCBcocv"));
    ELCBcocv->setEditable(true);
    ELCBcocv->setMinimumWidth(200);
    BAjouter = new QPushButton(QStringLiteral("Ajouter"), add);
    BAjouter->setObjectName(QStringLiteral("BAjouter"));
    al->addWidget(ELCBcocv);
    al->addWidget(BAjouter);
    al->addStretch();
    wl->addWidget(add);
    PageControl->addTab(works, QStringLiteral("Oeuvres rattachées"));
    PageControl->setCurrentIndex(0);

    // Index 1 is the works tab, the second one added. Once qLiens is open, coming back to the tab
    // does not read it again, so a code being typed in ELCBcocv survives a change of tab.
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && !qLiens.isActive())
            ShowFailures([this] { OuvrirLiens(); });
    });
    connect(BEnregistrer, &QPushButton::clicked, this, [this] { BEnregistrerClick(); });
    connect(BAnnuler, &QPushButton::clicked, this, [this] { BAnnulerClick(); });
    // These two handlers let exceptions out and are wrapped here; code that calls them directly
    // has to catch failures itself. BEnregistrerClick wraps its own post because it needs the
    // result.
    connect(BVerifier, &QPushButton::clicked, this, [this] { ShowFailures([this] { BVerifierClick(); }); });
    connect(BAjouter, &QPushButton::clicked, this, [this] { ShowFailures([this] { BAjouterClick(); }); });
    connect(&qDisque, &db::DataSet::stateChanged, this, [this] { updateButtons(); });
    // The open above came before the connection to stateChanged, so the first state of the buttons
    // is set by hand.
    updateButtons();
}

void TFFicheSupport::updateButtons()
{
    BEnregistrer->setVisible(qDisque.isEditing());
    BAnnuler->setVisible(qDisque.isEditing());
}

// After a successful post the disc is no longer being edited, so the close that follows asks
// nothing.
void TFFicheSupport::BEnregistrerClick()
{
    if (!ShowFailures([this] {
            if (qDisque.isEditing())
                qDisque.post();
        }))
        return; // the edits stay
    close();
}

// The edits are cancelled before close(), otherwise closeEvent would ask whether to save them.
void TFFicheSupport::BAnnulerClick()
{
    if (qDisque.isEditing())
        qDisque.cancel();
    close();
}

void TFFicheSupport::BVerifierClick()
{
    auto* w = new TFVerifSupport(m_conn);
    FormHost::current().addForm(w);
    // toInt gives 0 for an empty or non-numeric text, so "12" and an empty second field reach
    // Demarre as 12 and 0.
    w->Demarre(ERepartDe->text().trimmed().toInt(), ERepartA->text().trimmed().toInt(), m_id, qDisque.text(u"nom"));
}

// Closing first forces a fresh read, which is how a work just added comes into the grid. The :id
// set in the constructor still applies. Exceptions pass to the caller, and the wait cursor lasts
// until fillCodes is done.
void TFFicheSupport::OuvrirLiens()
{
    WaitCursor wait;
    qLiens.close();
    qLiens.open();
    fillCodes();
}

void TFFicheSupport::fillCodes()
{
    // The works met on the disc's lines that are not linked yet; any other
    // code may be typed.
    db::Query codes(m_conn, QStringLiteral("SELECT DISTINCT o.cocv FROM rights r JOIN oeu o ON o.idoeu = r.idoeu "
                                           "JOIN disques d ON d.refprefixe = r.sacem_refprefixe "
                                           "AND d.refsuffixe = r.sacem_refsuffixe "
                                           "WHERE d.id_disque = :id AND o.cocv IS NOT NULL AND NOT EXISTS "
                                           "(SELECT 1 FROM doeu l WHERE l.id_disque = d.id_disque "
                                           "AND l.idoeu = o.idoeu) ORDER BY 1"));
    // Both halves of the reference must be equal, and in SQL a null equals nothing: a disc without
    // a prefix or suffix gets an empty list of proposals.
    codes.setParam(u"id", m_id);
    codes.open();
    ELCBcocv->clear();
    for (codes.first(); !codes.eof(); codes.next())
        ELCBcocv->addItem(codes.text(u"cocv"));
    // Qt selects the first item added to an empty combo box. Resetting to -1 leaves the field
    // blank, so that Ajouter does not link a work nobody chose.
    ELCBcocv->setCurrentIndex(-1);
}

// If the add throws, the two lines after it are skipped and the typed code stays in the box to be
// corrected. On success the links and the proposals are read again, and the linked work drops out
// of the proposals.
void TFFicheSupport::BAjouterClick()
{
    discs::AddWorkToDisc(m_conn, m_id, ELCBcocv->currentText());
    ELCBcocv->setEditText(QString());
    OuvrirLiens();
}

void TFFicheSupport::closeEvent(QCloseEvent* event)
{
    // Unsaved edits are not dropped without asking.
    if (qDisque.isEditing()) {
        const Answer a = Ask(Ask_SaveBeforeClosing.text(), {Answer::Yes, Answer::No, Answer::Cancel});
        if (a == Answer::Cancel) {
            event->ignore();
            return;
        }
        // Yes posts and No cancels. If the post fails, done is false and the close is refused, so
        // the edits stay on screen.
        const bool done = ShowFailures([&] {
            if (a == Answer::Yes)
                qDisque.post();
            else
                qDisque.cancel();
        });
        if (!done) {
            event->ignore();
            return;
        }
    }
    // A count still being edited in the grid is posted without a question, once the disc's own
    // edits are settled. The outcome of this post does not hold the window open.
    if (qLiens.isEditing())
        ShowFailures([this] { qLiens.post(); });
    event->accept();
}

} // namespace vesk

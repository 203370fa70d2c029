/*
 * Edits one disc group in a window of four tabs: its own fields, the discs linked to it, a memo on
 * its works and its follow-up notes. The group's record sits in tGroupe, while qDisques and tSuivi
 * hold the rows that belong to it and are opened from its id by openDetails. A new group has no id
 * until it is posted, so saveGroup opens them a second time once the id exists. Buttons and
 * toolbar actions change the datasets inside ShowFailures, and closeEvent settles what is still
 * being edited before the window goes.
 */
#include "GroupesDisques.h"

#include "DiscRules.h"
#include "DropTarget.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QAction>
#include <QCloseEvent>
#include <QDate>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(GroupesDisques, Ask_CreateFirst,
                    "Vous devez créer le groupe avant d'accéder aux autres onglets.\n"
                    "Souhaitez-vous créer le groupe maintenant ?");
VESK_RESOURCESTRING(GroupesDisques, Msg_CheckUnavailable,
                    "La vérification des groupes de disques n'est pas disponible.");
VESK_RESOURCESTRING(GroupesDisques, Ask_DetachDisc, "Détacher ce disque du groupe ?");
VESK_RESOURCESTRING(GroupesDisques, Ask_DeleteFollowUp, "Supprimer ce message de suivi ?");
VESK_RESOURCESTRING(GroupesDisques, Ask_SaveBeforeClosing,
                    "Cette fiche n'est pas enregistrée. \r\nEnregistrer avant de fermer ?");
// Appended to RegistryPrefix. The constructor restores the grid's layout from this key and
// closeEvent saves it there, so both must build the same path.
const QString LayoutKey = QStringLiteral("\\GroupesDisques\\gDisquesRattachesView");
} // namespace

// The queries are members declared before m_conn, so they are built before it is set; they must
// take the connection parameter, not m_conn.
TFGroupesDisques::TFGroupesDisques(db::Connection& connection, int idGroupe, QWidget* parent)
    : QWidget(parent),
      tGroupe(connection, QStringLiteral("SELECT * FROM groupesdisques WHERE id_groupesdisques = :id")),
      qDisques(connection, discgroups::GroupDiscsSql()),
      tSuivi(connection, QStringLiteral("SELECT * FROM groupesdisquessuivi WHERE id_groupesdisques = :id "
                                        "ORDER BY datesuivi, id_groupesdisquessuivi")),
      m_conn(connection)
{
    setObjectName(QStringLiteral("FGroupesDisques"));
    setWindowTitle(QStringLiteral("Groupes de disques"));
    resize(820, 620);
    // The window deletes itself once a close is accepted, so it has to be created on the heap and
    // nobody may keep using a pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    // Names the table and key that posts write to. qDisques gets no such call: its links are
    // changed by separate statements and the list is then read again.
    tGroupe.setUpdateTable(QStringLiteral("groupesdisques"), {QStringLiteral("id_groupesdisques")});
    tGroupe.setParam(u"id", idGroupe);
    tSuivi.setUpdateTable(QStringLiteral("groupesdisquessuivi"), {QStringLiteral("id_groupesdisquessuivi")});
    // The follow-up kinds exist only in memory. The number stored in a note's type field is the
    // position in this list, so a note of type 2 shows as "Note"; reordering the texts would
    // change the meaning of saved rows, and a fifth kind needs the loop's bound raised too.
    tTypesSuivi.addField(QStringLiteral("type"), db::FieldType::Integer);
    tTypesSuivi.addField(QStringLiteral("description"), db::FieldType::String, 30);
    tTypesSuivi.open();
    const char* kinds[] = {"RV SACEM", "Email SACEM", "Note", "Info affillié"};
    for (int k = 0; k < 4; ++k)
        tTypesSuivi.appendRow({k, QString::fromUtf8(kinds[k])});
    // A failure here is reported and the window is still built; groupId then answers -1 because
    // there is no current row. A negative id puts the record straight into insertion, which is the
    // state the rest of the form takes for a new group.
    ShowFailures([&] {
        tGroupe.open();
        if (idGroupe < 0)
            tGroupe.append();
    });

    auto* root = new QVBoxLayout(this);
    PC = new QTabWidget(this);
    root->addWidget(PC, 1);

    // Généralités
    auto* general = new QWidget(PC);
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto* gl = new QVBoxLayout(general);
    kit::Form f(this, general, QString(), &tGroupe);
    // The key is shown but cannot be typed over, since the discs and the notes refer to the group
    // by it.
    f.integer("N°", "id_groupesdisques")->setReadOnly(true);
    f.text("Nom", "nom");
    f.text("Interprète", "interprete");
    f.text("Label", "label");
    f.text("Référence", "reference");
    f.text("Date de sortie", "datesortie");
    f.integer("Année", "annee");
    f.text("Type support", "typesupport");
    f.text("Catégorie", "categorie");
    f.memo("Notes", "notes");
    gl->addWidget(f.box);
    BEnregistrerSansFermer = new QPushButton(QStringLiteral("Enregistrer sans fermer"), general);
    BEnregistrerSansFermer->setObjectName(QStringLiteral("BEnregistrerSansFermer"));
    gl->addWidget(BEnregistrerSansFermer, 0, Qt::AlignLeft);
    auto* check = new QGroupBox(QStringLiteral("Vérifier le groupe"), general);
    check->setObjectName(QStringLiteral("gbVerifier"));
    auto* cl = new QHBoxLayout(check);
    ERepartDe = new QLineEdit(check);
    ERepartDe->setObjectName(QStringLiteral("ERepartDe"));
    ERepartA = new QLineEdit(check);
    ERepartA->setObjectName(QStringLiteral("ERepartA"));
    BAnalyse = new QPushButton(QStringLiteral("Analyse"), check);
    BAnalyse->setObjectName(QStringLiteral("BAnalyse"));
    auto* from = new QLabel(QStringLiteral("Répartitions"), check);
    from->setObjectName(QStringLiteral("lRepartitions"));
    auto* to = new QLabel(QStringLiteral("à"), check);
    to->setObjectName(QStringLiteral("lRepartA"));
    cl->addWidget(from);
    cl->addWidget(ERepartDe);
    cl->addWidget(to);
    cl->addWidget(ERepartA);
    cl->addWidget(BAnalyse);
    gl->addWidget(check);
    gl->addStretch();
    PC->addTab(general, QStringLiteral("Généralités"));

    // Disques rattachés
    auto* discs = new QWidget(PC);
    discs->setObjectName(QStringLiteral("tsDisques"));
    auto* dl = new QVBoxLayout(discs);
    // The pages' toolbars are never floated nor listed: they need no title.
    auto* dbar = new QToolBar(discs);
    dbar->setObjectName(QStringLiteral("tbDisques"));
    aDisqueDetacher = dbar->addAction(QStringLiteral("Détacher"));
    aDisqueDetacher->setObjectName(QStringLiteral("aDisqueDetacher"));
    aDisquesColonnes = dbar->addAction(QStringLiteral("Colonnes"));
    aDisquesColonnes->setObjectName(QStringLiteral("aDisquesColonnes"));
    dl->addWidget(dbar);
    gDisquesRattaches = new grid::DataGrid(discs);
    gDisquesRattaches->setObjectName(QStringLiteral("gDisquesRattaches"));
    gDisquesRattaches->setReadOnly(true);
    gDisquesRattaches->setDataSet(&qDisques);
    // The row's key is that of the link, not of the disc: detaching must remove the link and leave
    // the disc itself in place.
    gDisquesRattaches->setKeyField(QStringLiteral("id_groupesdisqueslink"));
    gDisquesRattaches->setColumns({kit::column(QStringLiteral("nom"), QStringLiteral("Nom"), 220),
                                   kit::column(QStringLiteral("artiste"), QStringLiteral("Artiste"), 150),
                                   kit::column(QStringLiteral("typedesupport"), QStringLiteral("Type"), 80),
                                   kit::column(QStringLiteral("reference"), QStringLiteral("Réf"), 110),
                                   kit::column(QStringLiteral("nomprod"), QStringLiteral("Producteur"), 130),
                                   kit::column(QStringLiteral("marque"), QStringLiteral("Marque"), 110)});
    // Drag events reach the viewport inside the view rather than the grid around it, so both the
    // drop flag and the event filter go there; eventFilter compares against this same widget.
    gDisquesRattaches->view()->viewport()->setAcceptDrops(true);
    gDisquesRattaches->view()->viewport()->installEventFilter(this);
    dl->addWidget(gDisquesRattaches, 1);
    auto* dropHint = new QLabel(
        QStringLiteral("Pour ajouter des disques à ce groupe, faites-les glisser depuis la liste des disques"), discs);
    dropHint->setObjectName(QStringLiteral("lGlisser"));
    dl->addWidget(dropHint);
    PC->addTab(discs, QStringLiteral("Disques rattachés"));

    // Oeuvres rattachées
    auto* works = new QWidget(PC);
    works->setObjectName(QStringLiteral("tsOeuvres"));
    auto* wl = new QVBoxLayout(works);
    auto* memo = new grid::DbMemo(works);
    memo->setObjectName(QStringLiteral("mOeuvres"));
    // The memo is a field of the group's own record, so its text is saved or cancelled together
    // with the first tab.
    memo->bindField(&tGroupe, QStringLiteral("oeuvres"));
    connect(memo, &grid::DbMemo::editFailed, this, &kit::showEditError);
    wl->addWidget(memo);
    PC->addTab(works, QStringLiteral("Oeuvres rattachées"));

    // Suivi
    auto* follow = new QWidget(PC);
    follow->setObjectName(QStringLiteral("tsSuivi"));
    auto* sl = new QVBoxLayout(follow);
    auto* sbar = new QToolBar(follow);
    sbar->setObjectName(QStringLiteral("tbSuivi"));
    aSuiviAjouter = sbar->addAction(QStringLiteral("Ajouter"));
    aSuiviAjouter->setObjectName(QStringLiteral("aSuiviAjouter"));
    aSuiviSupprimer = sbar->addAction(QStringLiteral("Supprimer"));
    aSuiviSupprimer->setObjectName(QStringLiteral("aSuiviSupprimer"));
    aAfficherCmt = sbar->addAction(QStringLiteral("Cmt"));
    aAfficherCmt->setToolTip(QStringLiteral("Afficher/cacher les commentaires"));
    aAfficherCmt->setObjectName(QStringLiteral("aAfficherCmt"));
    aAfficherCmt->setCheckable(true);
    aSuiviOk = sbar->addAction(QStringLiteral("&Valider"));
    aSuiviOk->setObjectName(QStringLiteral("aSuiviOk"));
    aSuiviAnnuler = sbar->addAction(QStringLiteral("&Annuler"));
    aSuiviAnnuler->setObjectName(QStringLiteral("aSuiviAnnuler"));
    sl->addWidget(sbar);
    // The type column displays the description found in tTypesSuivi but keeps the number in the
    // note.
    gSuivi = kit::editableGrid(follow, &tSuivi,
                               {kit::column(QStringLiteral("datesuivi"), QStringLiteral("Date"), 90),
                                kit::lookupColumn(QStringLiteral("type"), QStringLiteral("Type"), &tTypesSuivi,
                                                  QStringLiteral("type"), {QStringLiteral("description")}, 120),
                                kit::column(QStringLiteral("issecret"), QStringLiteral("Confidentiel"), 80),
                                kit::column(QStringLiteral("titre"), QStringLiteral("Titre"), 300)});
    gSuivi->setObjectName(QStringLiteral("gSuivi"));
    sl->addWidget(gSuivi, 1);
    mSuiviNotes = new grid::DbMemo(follow);
    mSuiviNotes->setObjectName(QStringLiteral("mSuiviNotes"));
    // Bound to the same dataset as the grid above, so it shows the notes of the row selected there
    // and shares its post and cancel.
    mSuiviNotes->bindField(&tSuivi, QStringLiteral("notes"));
    connect(mSuiviNotes, &grid::DbMemo::editFailed, this, &kit::showEditError);
    sl->addWidget(mSuiviNotes);
    PC->addTab(follow, QStringLiteral("Suivi"));
    PC->setCurrentIndex(0);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    BEnregistrer = new QPushButton(QStringLiteral("Enregistrer le fiche"), this);
    BAnnuler = new QPushButton(QStringLiteral("Annuler les modifications"), this);
    BEnregistrer->setObjectName(QStringLiteral("BEnregistrer"));
    BAnnuler->setObjectName(QStringLiteral("BAnnuler"));
    bottom->addWidget(BEnregistrer);
    bottom->addWidget(BAnnuler);
    root->addLayout(bottom);

    connect(BEnregistrer, &QPushButton::clicked, this, [this] { BEnregistrerClick(); });
    connect(BEnregistrerSansFermer, &QPushButton::clicked, this, [this] { BEnregistrerSansFermerClick(); });
    connect(BAnnuler, &QPushButton::clicked, this, [this] { BAnnulerClick(); });
    connect(BAnalyse, &QPushButton::clicked, this, [this] { ShowFailures([this] { BAnalyseClick(); }); });
    connect(aDisqueDetacher, &QAction::triggered, this, [this] { ShowFailures([this] { aDisqueDetacherExecute(); }); });
    connect(aDisquesColonnes, &QAction::triggered, this, [this] { gDisquesRattaches->showColumnChooser(); });
    connect(aSuiviAjouter, &QAction::triggered, this, [this] { ShowFailures([this] { aSuiviAjouterExecute(); }); });
    connect(aSuiviSupprimer, &QAction::triggered, this, [this] { ShowFailures([this] { aSuiviSupprimerExecute(); }); });
    connect(aAfficherCmt, &QAction::toggled, this, [this](bool on) { mSuiviNotes->setVisible(on); });
    // Checked after the connection is made, so that the toggle reaches the slot and the button and
    // the memo start in the same state.
    aAfficherCmt->setChecked(true);
    // Posting is only valid while a row is being edited, hence the test here and in the cancel
    // action below.
    connect(aSuiviOk, &QAction::triggered, this, [this] {
        ShowFailures([this] {
            if (tSuivi.isEditing())
                tSuivi.post();
        });
    });
    connect(aSuiviAnnuler, &QAction::triggered, this, [this] {
        if (tSuivi.isEditing())
            tSuivi.cancel();
    });
    // A new group is saved before its discs are shown.
    connect(PC, &QTabWidget::currentChanged, this, [this](int index) {
        // Index 1 is the discs tab: a link needs the id of a saved group. Declining the question,
        // or a save that fails, sends the user back to the tab they came from.
        if (index == 1 && groupId() < 0) {
            const Answer a = Ask(Ask_CreateFirst.text(), {Answer::Yes, Answer::Cancel});
            if (a != Answer::Yes || !ShowFailures([this] { saveGroup(); })) {
                // Without the blocker, going back would emit currentChanged and run this handler
                // again from inside itself. The page still switches, because the tab bar's own
                // signals are not blocked.
                const QSignalBlocker block(PC);
                PC->setCurrentIndex(m_lastTab);
                return;
            }
        }
        // Reached only when the change of tab stands. Going from tab 0 to 1 and declining returns
        // above, so m_lastTab remains 0.
        m_lastTab = index;
    });
    // Runs for a new group as well, with id -1, so that both detail queries are open before
    // anything is saved.
    ShowFailures([this] { openDetails(); });
    if (!RegistryPrefix.isEmpty()) {
        if (auto key = OpenRegistryKey(RegistryPrefix + LayoutKey))
            gDisquesRattaches->restoreLayout(*key);
    }
}

// Gives -1 in three cases: the query is not open, it has no current row, or the id is still null
// because the insertion has not been posted. Callers treat any negative value as "nothing to
// attach to yet".
int TFGroupesDisques::groupId() const
{
    if (!tGroupe.isActive() || tGroupe.recNo() < 0)
        return -1;
    const QVariant id = tGroupe.value(u"id_groupesdisques");
    return id.isNull() ? -1 : id.toInt();
}

// Each query is closed before its parameter changes and then opened again, because the rows
// already fetched belong to the former id. The current row of both lists is lost, so call it only
// when the group's id has changed or at the start.
void TFGroupesDisques::openDetails()
{
    const int id = groupId();
    qDisques.close();
    qDisques.setParam(u"id_groupesdisques", id);
    qDisques.open();
    tSuivi.close();
    tSuivi.setParam(u"id", id);
    tSuivi.open();
}

// The id is looked at before and after the post: going from -1 to a real id means the details were
// opened for no group and must be opened again. For a group that already had an id they are left
// alone, which keeps an unfinished note intact. Failures are left to the caller's ShowFailures.
void TFGroupesDisques::saveGroup()
{
    const bool wasNew = groupId() < 0;
    if (tGroupe.isEditing())
        tGroupe.post();
    if (wasNew && groupId() >= 0)
        openDetails();
}

// The group goes first because a note needs its id. If either post fails the window stays open
// with the edits; otherwise closeEvent finds nothing pending and asks no question.
void TFGroupesDisques::BEnregistrerClick()
{
    const bool done = ShowFailures([this] {
        saveGroup();
        if (tSuivi.isEditing())
            tSuivi.post();
    });
    if (done)
        close();
}

void TFGroupesDisques::BEnregistrerSansFermerClick()
{
    ShowFailures([this] { saveGroup(); });
}

void TFGroupesDisques::BAnnulerClick()
{
    // Cancelled before close(), otherwise closeEvent would ask whether to save the very edits
    // being given up.
    if (tGroupe.isEditing())
        tGroupe.cancel();
    close();
}

void TFGroupesDisques::BAnalyseClick()
{
    const int id = groupId();
    if (id < 0)
        return;
    // The arguments are positional: group id, first distribution, last distribution. Text that is
    // not a number becomes 0, so " 581 " with an empty second box passes 581 and 0.
    const QVariantList args{id, ERepartDe->text().trimmed().toInt(), ERepartA->text().trimmed().toInt()};
    // The check is started by name and may not be registered; a false result is the only sign of
    // that, so it is turned into a message.
    if (!RunCommand(QStringLiteral("TFVerifGroupeDisques"), this, args))
        ShowMessage(Msg_CheckUnavailable.text(), MessageKind::Warning);
}

// Deletes the link row by its own key, then reads the list again, since qDisques is a plain
// reading of the database and would go on showing the disc.
void TFGroupesDisques::aDisqueDetacherExecute()
{
    if (!qDisques.isActive() || qDisques.recNo() < 0)
        return;
    if (Ask(Ask_DetachDisc.text(), {Answer::Yes, Answer::No}, MessageKind::Warning) != Answer::Yes)
        return;
    db::exec(m_conn, QStringLiteral("DELETE FROM groupesdisqueslink WHERE id_groupesdisqueslink = $1"),
             {qDisques.value(u"id_groupesdisqueslink")});
    qDisques.close();
    qDisques.open();
}

void TFGroupesDisques::aSuiviAjouterExecute()
{
    const int id = groupId();
    if (id < 0)
        return;
    // A note still being edited is posted first. If that fails, the exception leaves before
    // append() and the unfinished note stays current.
    if (tSuivi.isEditing())
        tSuivi.post();
    tSuivi.append();
    // tSuivi selects on this field, so a note saved without it would not come back with the group.
    tSuivi.setValue(u"id_groupesdisques", id);
    tSuivi.setValue(u"datesuivi", QDate::currentDate());
    tSuivi.setValue(u"issecret", false);
}

void TFGroupesDisques::aSuiviSupprimerExecute()
{
    if (!tSuivi.isActive() || tSuivi.recNo() < 0)
        return;
    if (Ask(Ask_DeleteFollowUp.text(), {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    // A note still in insertion has no row in the database yet: cancelling it is enough, and there
    // is nothing to delete.
    if (tSuivi.isEditing() && tSuivi.state() == db::DataSet::State::Insert) {
        tSuivi.cancel();
        return;
    }
    tSuivi.deleteRecord();
}

namespace {
// The source of a drag is usually an inner part of a grid, such as its viewport, so the parents
// are climbed until a grid is met. Gives null when there is none.
grid::DataGrid* gridOf(QObject* source)
{
    for (QObject* o = source; o; o = o->parent())
        if (auto* g = qobject_cast<grid::DataGrid*>(o))
            return g;
    return nullptr;
}
} // namespace

// The group's own grid is refused, so a row cannot be dropped back where it comes from. The source
// must also show id_disque and have a current row, because dropFrom reads the value from that row.
bool TFGroupesDisques::acceptsDrag(QObject* source) const
{
    grid::DataGrid* g = gridOf(source);
    return g && g != gDisquesRattaches && g->columnOfField(QStringLiteral("id_disque")) >= 0 && g->dataSet()
           && g->dataSet()->recNo() >= 0;
}

// Tests again what acceptsDrag tests, which guarantees that the grid and its dataset are not null
// in the line that reads them.
void TFGroupesDisques::dropFrom(QObject* source)
{
    if (!acceptsDrag(source))
        return;
    // One disc a drop: the source's focused row.
    dropDisc(gridOf(source)->dataSet()->value(u"id_disque").toInt());
}

// Does nothing for a group not saved yet. AddDisc answers false when the disc is already linked,
// and then the list needs no reading.
void TFGroupesDisques::dropDisc(int idDisque)
{
    const int id = groupId();
    if (id < 0)
        return;
    if (!discgroups::AddDisc(m_conn, id, idDisque))
        return; // already in the group
    qDisques.close();
    qDisques.open();
}

// Only events of the discs grid's viewport are offered to the drop helper. Those it handles stop
// here; all others go on to the base class.
bool TFGroupesDisques::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == gDisquesRattaches->view()->viewport()
        && reports::HandleDropEvent(
            event, [this](QObject* source) { return acceptsDrag(source); },
            [this](QObject* source) { dropFrom(source); }))
        return true;
    return QWidget::eventFilter(watched, event);
}

// An edited group is settled first, by asking if it was modified and silently if not; then a
// pending note is posted and the grid's layout saved. Cancel, or a failed save, ignores the event
// and keeps the window with its edits.
void TFGroupesDisques::closeEvent(QCloseEvent* event)
{
    // Unsaved edits are not dropped without asking.
    if (tGroupe.isEditing() && tGroupe.modified()) {
        const Answer a = Ask(Ask_SaveBeforeClosing.text(), {Answer::Yes, Answer::No, Answer::Cancel});
        if (a == Answer::Cancel) {
            event->ignore();
            return;
        }
        const bool done = ShowFailures([&] {
            if (a == Answer::Yes)
                tGroupe.post();
            else
                tGroupe.cancel();
        });
        if (!done) {
            event->ignore();
            return;
        }
    } else if (tGroupe.isEditing()) {
        // Editing but unmodified, as when a new group is opened and closed untouched: the
        // insertion is dropped without a question.
        tGroupe.cancel();
    }
    if (tSuivi.isEditing())
        ShowFailures([this] { tSuivi.post(); });
    if (!RegistryPrefix.isEmpty()) {
        if (auto key = OpenRegistryKey(RegistryPrefix + LayoutKey))
            gDisquesRattaches->saveLayout(*key);
    }
    event->accept();
}

} // namespace vesk

/*
 * Shows the discs in a read-only grid and runs the toolbar's operations on them. The toolbar
 * actions and the double-click go through ShowFailures to one method each; those that work on a
 * single disc take its id from currentDisc() and stop when it is negative. Actualiser rebuilds
 * qListe from the reference filter, and the deletion and the creation of discs call it afterwards
 * so that the grid follows the database. The grid and the disc operations share the current row of
 * qListe.
 */
#include "ListeDis.h"

#include "DiscReports.h"
#include "DiscRules.h"
#include "FicheDisque.h"
#include "VerifSupport.h"

#include "platform/db/Error.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "platform/report/ReportPreview.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(ListeDis, Ask_DeleteDisc, "Supprimer ce disque et les liens vers les oeuvres ?");
VESK_RESOURCESTRING(ListeDis, Msg_CreatingDiscs, "Création de disques");
VESK_RESOURCESTRING(ListeDis, Msg_DiscsCreated, "Création terminée, %s disque(s)");
} // namespace

TFListeDis::TFListeDis(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qListe(connection), m_conn(connection)
{
    setObjectName(QStringLiteral("FListeDis"));
    setWindowTitle(QStringLiteral("Liste des supports"));
    resize(1100, 640);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    root->addWidget(bar);
    // The slot is a pointer to a member function without arguments, called on this inside
    // ShowFailures. The object name is set apart from the caption, so a caption can change without
    // changing the name.
    auto action = [this, bar](const char* name, const QString& caption, const QString& hint, auto slot) {
        auto* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [this, slot] { ShowFailures([this, slot] { (this->*slot)(); }); });
        return a;
    };
    aSupprimer = action("aSupprimer", QStringLiteral("Supprimer"), QStringLiteral("Supprimer le support"),
                        &TFListeDis::aSupprimerExecute);
    auto* lRefContient = new QLabel(QStringLiteral(" Réf. contient "), bar);
    lRefContient->setObjectName(QStringLiteral("lRefContient"));
    bar->addWidget(lRefContient);
    ERefContient = new QLineEdit(bar);
    ERefContient->setObjectName(QStringLiteral("ERefContient"));
    ERefContient->setMaximumWidth(160);
    connect(ERefContient, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString up = t.toUpper();
        if (up != t) {
            const int at = ERefContient->cursorPosition();
            // setText sends the cursor to the end, so typing in the middle of the text would jump
            // without the restore. It emits textChanged but not textEdited, so this handler does
            // not call itself.
            ERefContient->setText(up);
            ERefContient->setCursorPosition(at);
        }
    });
    bar->addWidget(ERefContient);
    aActualiser = action("aActualiser", QStringLiteral("Actualiser"), {}, &TFListeDis::Actualiser);
    bar->addSeparator();
    auto* lRepartDe = new QLabel(QStringLiteral(" Repart. "), bar);
    lRepartDe->setObjectName(QStringLiteral("lRepartDe"));
    bar->addWidget(lRepartDe);
    ERepartDe = new QSpinBox(bar);
    ERepartDe->setObjectName(QStringLiteral("ERepartDe"));
    ERepartDe->setRange(0, 999);
    ERepartDe->setValue(0);
    bar->addWidget(ERepartDe);
    auto* lRepartA = new QLabel(QStringLiteral(" à "), bar);
    lRepartA->setObjectName(QStringLiteral("lRepartA"));
    bar->addWidget(lRepartA);
    ERepartA = new QSpinBox(bar);
    ERepartA->setObjectName(QStringLiteral("ERepartA"));
    ERepartA->setRange(0, 999);
    // With 0 on the other side, the default range spans all that the two boxes can express. The
    // bounds are not compared with each other here.
    ERepartA->setValue(999);
    bar->addWidget(ERepartA);
    aVerifier = action("aVerifier", QStringLiteral("&Vérifier"), QStringLiteral("Vérifier le support"),
                       &TFListeDis::aVerifierExecute);
    bar->addSeparator();
    aHitParade = action("aHitParade", QStringLiteral("Hit Parade"), {}, &TFListeDis::aHitParadeExecute);
    aCreerGroupe = action("aCreerGroupe", QStringLiteral("Créer groupe"),
                          QStringLiteral("Crée un groupe d'oeuvres contenant les oeuvres du disque"),
                          &TFListeDis::aCreerGroupeExecute);
    aCreerNouveauxDisques = action("aCreerNouveauxDisques", QStringLiteral("Créer disques"),
                                   QStringLiteral("Créer les nouveaux disques (suite aux imports de répartitions)"),
                                   &TFListeDis::aCreerNouveauxDisquesExecute);
    // Kept off the toolbar: the double-click on the grid triggers it.
    aModifier = new QAction(QStringLiteral("&Modifier"), this);
    aModifier->setObjectName(QStringLiteral("aModifier"));
    connect(aModifier, &QAction::triggered, this, [this] { ShowFailures([this] { aModifierExecute(); }); });

    grid = new grid::DataGrid(this);
    grid->setObjectName(QStringLiteral("gDisques"));
    grid->setDataSet(&qListe);
    grid->setKeyField(QStringLiteral("id_disque"));
    grid->setReadOnly(true);
    grid->setColumns({kit::column(QStringLiteral("id_disque"), QStringLiteral("id_disque"), 70),
                      kit::column(QStringLiteral("reference"), QStringLiteral("Référence"), 130),
                      kit::column(QStringLiteral("nom"), QStringLiteral("Nom"), 260),
                      kit::column(QStringLiteral("artiste"), QStringLiteral("Artiste"), 180),
                      kit::column(QStringLiteral("ean"), QStringLiteral("Code barre"), 120),
                      kit::column(QStringLiteral("nboeuvres"), QStringLiteral("Nb oeuvres"), 80)});
    grid->setFilterRowVisible(true);
    grid->setIncrementalSearch(true);
    grid->setFooterVisible(true);
    grid->setFooterSummary(QStringLiteral("id_disque"), grid::SummaryKind::Count);
    root->addWidget(grid);
    connect(grid, &grid::DataGrid::cellDoubleClicked, this, [this] { aModifier->trigger(); });
    // The first load comes after the grid has its data set and columns. The filter is still empty
    // here, so the unfiltered statement runs.
    ShowFailures([this] { Actualiser(); });
    grid->sortBy(QStringLiteral("nom"));
}

TFListeDis::~TFListeDis()
{
    // The grid is a child widget and is deleted later, by the QWidget destructor, when qListe is
    // already gone; the query is therefore closed here first.
    qListe.close();
}

// Gives -1 when the query is closed or has no current row, as after a refused filter or on an
// empty list. Callers test for a negative id before they read other fields of the row.
int TFListeDis::currentDisc() const
{
    if (!qListe.isActive() || qListe.recNo() < 0)
        return -1;
    return qListe.value(u"id_disque").toInt();
}

void TFListeDis::Actualiser()
{
    // Read before the close, because the current row is needed to find the place again after the
    // reload.
    const int current = currentDisc();
    qListe.close();
    const QString pattern = ERefContient->text();
    // The statement has two forms, and the pattern parameter is set only for the form with a
    // filter. The flag given here and the test below must therefore agree.
    qListe.setSql(discs::DiscListSql(!pattern.isEmpty()));
    if (!pattern.isEmpty())
        qListe.setParam(u"pattern", pattern);
    try {
        qListe.open();
    } catch (const db::Error& e) {
        // An empty message means that the error does not come from the typed pattern, so it goes
        // on to the caller. Otherwise the user gets a warning and the method ends with the list
        // not reopened; the next reload with a corrected filter fills it again.
        const QString bad = discs::InvalidPatternMessage(e, pattern);
        if (bad.isEmpty())
            throw;
        ShowMessage(bad, MessageKind::Warning);
        return;
    }
    // The result of locate is not checked: a disc that was deleted or no longer matches the filter
    // is no error. After the deletion of disc 12, for example, current is still 12 and is simply
    // looked for.
    if (current >= 0)
        qListe.locate({QStringLiteral("id_disque")}, {current});
}

void TFListeDis::aSupprimerExecute()
{
    // The id is taken before the question, so the answer applies to the disc that was current at
    // the click.
    const int id = currentDisc();
    if (id < 0)
        return;
    if (Ask(Ask_DeleteDisc.text(), {Answer::Yes, Answer::Cancel}) != Answer::Yes)
        return;
    discs::DeleteDisc(m_conn, id);
    Actualiser();
}

void TFListeDis::aVerifierExecute()
{
    const int id = currentDisc();
    if (id < 0)
        return;
    auto* w = new TFVerifSupport(m_conn);
    FormHost::current().addForm(w);
    // The window is given to the host before the check starts. The disc's name is read from the
    // same row as the id, with no reload in between.
    w->Demarre(ERepartDe->value(), ERepartA->value(), id, qListe.text(u"nom"));
}

void TFListeDis::aHitParadeExecute()
{
    db::Query q(m_conn, discs::HitParadeSql());
    report::PreparedReport prepared;
    {
        // The cursor and the open query last only as long as the layout. The report reads q while
        // prepare() runs, so q is closed after it; the preview then works from the prepared pages
        // alone, which is why they are declared outside the block.
        WaitCursor wait;
        q.open();
        prepared = discs::HitParadeReport(&q)->prepare();
        q.close();
    }
    report::ShowPreview(std::move(prepared), false, this);
}

void TFListeDis::aCreerGroupeExecute()
{
    // The group is tied to the disc by a text made of a keyword and the id: disc 12 gives
    // "DISQUE=12". The name comes from the name and the two reference parts of the current row.
    const int id = currentDisc();
    if (id < 0)
        return;
    int group = -1;
    // The name is made unique: a second group of the same disc is numbered.
    DM->CreerGroupeDynamique(
        discs::DiscGroupName(qListe.text(u"nom"), qListe.text(u"refprefixe"), qListe.text(u"refsuffixe")), 2,
        QStringLiteral("DISQUE=") + QString::number(id), group);
}

void TFListeDis::aCreerNouveauxDisquesExecute()
{
    int made = 0;
    {
        // The block ends the wait cursor before the notice is shown. The count goes into the
        // message as text, so 3 gives "Création terminée, 3 disque(s)"; the reload then brings the
        // new discs into the grid.
        WaitCursor wait;
        made = discs::CreateDiscsFromRights(m_conn);
    }
    Prompter::current().notify(Msg_CreatingDiscs.text(), Msg_DiscsCreated.format({QString::number(made)}));
    Actualiser();
}

void TFListeDis::aModifierExecute()
{
    const int id = currentDisc();
    if (id < 0)
        return;
    FormHost::current().addForm(new TFFicheSupport(m_conn, id));
}

} // namespace vesk

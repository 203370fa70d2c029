/*
 * Shows the films in a read-only grid and starts the operations on them: check, work group,
 * creation from the rights lines, printed list and record window. The toolbar is wired with
 * lambdas inside the constructor, each run through ShowFailures. The statement of qFilms is fixed
 * at construction, so a reload is a plain refresh. Operations on one film take its id from
 * currentFilm() and do nothing when it is negative; they read the code and title from the same
 * current row.
 */
#include "ListeFilms.h"

#include "FicheFilm.h"
#include "FilmRules.h"
#include "ImprimeListeFilms.h"
#include "VerifFilm.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "shell/DataModule.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QAction>
#include <QLabel>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(ListeFilms, Msg_CreatingFilms, "Création de films");
VESK_RESOURCESTRING(ListeFilms, Msg_FilmsCreated, "Création terminée, %s film(s)");
} // namespace

TFListeFilms::TFListeFilms(db::Connection& connection, QWidget* parent)
    : QWidget(parent), qFilms(connection, films::FilmListSql()), m_conn(connection)
{
    setObjectName(QStringLiteral("FListeFilms"));
    setWindowTitle(QStringLiteral("Liste des films"));
    resize(1000, 600);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    root->addWidget(bar);
    // The step is copied into the connection, so it outlives this local helper. Steps must capture
    // this and not locals of the constructor by reference, since they run long after it has
    // returned.
    auto action = [this, bar](const char* name, const QString& caption, const QString& hint,
                              std::function<void()> step) {
        auto* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (!hint.isEmpty())
            a->setToolTip(hint);
        connect(a, &QAction::triggered, this, [step] { ShowFailures(step); });
        return a;
    };
    aRefresh = action("aRefresh", QStringLiteral("Actualiser"), {}, [this] { qFilms.refresh(); });
    auto* lRepartde = new QLabel(QStringLiteral(" Repart "), bar);
    lRepartde->setObjectName(QStringLiteral("lRepartde"));
    bar->addWidget(lRepartde);
    ERepartde = new QSpinBox(bar);
    ERepartde->setObjectName(QStringLiteral("ERepartde"));
    ERepartde->setRange(0, 999);
    bar->addWidget(ERepartde);
    auto* lReparta = new QLabel(QStringLiteral(" à  "), bar);
    lReparta->setObjectName(QStringLiteral("lReparta"));
    bar->addWidget(lReparta);
    Ereparta = new QSpinBox(bar);
    Ereparta->setObjectName(QStringLiteral("Ereparta"));
    Ereparta->setRange(0, 999);
    // The lower box keeps the spin box's initial 0, so the default range is 0 to 999, the full
    // extent of both boxes.
    Ereparta->setValue(999);
    bar->addWidget(Ereparta);
    aVerifier = action("aVerifier", QStringLiteral("&Vérifier"), QStringLiteral("Vérifier le support"), [this] {
        const int id = currentFilm();
        if (id < 0)
            return;
        // The window is handed to the host first and the check started afterwards, with the range
        // as it stands in the boxes at the click. Demarre takes the film id first, then the two
        // bounds.
        auto* w = new TFVerifFilm(m_conn);
        FormHost::current().addForm(w);
        w->Demarre(id, ERepartde->value(), Ereparta->value(), qFilms.text(u"codefilm"), qFilms.text(u"titre"));
    });
    aCreateGroup = action("aCreateGroup", QStringLiteral("Créer groupe"), {}, [this] {
        const int id = currentFilm();
        if (id < 0)
            return;
        // The film is named to the group by keyword and id: film 7 gives "FILM=7". The title and
        // code of the current row make up the group's name.
        int group = -1;
        // The name is made unique: a second group of the same film is numbered.
        DM->CreerGroupeDynamique(films::FilmGroupName(qFilms.text(u"titre"), qFilms.text(u"codefilm")), 3,
                                 QStringLiteral("FILM=") + QString::number(id), group);
    });
    aCreateFilms = action(
        "aCreateFilms", QStringLiteral("Créer films"), QStringLiteral("Créer les films (SACEM) manquants"), [this] {
            int made = 0;
            {
                // The wait cursor covers only the creation and is gone when the notice appears.
                // The refresh comes last and brings in the films just made; a count of 0 is
                // announced too.
                WaitCursor wait;
                made = films::CreateFilmsFromRights(m_conn);
            }
            Prompter::current().notify(Msg_CreatingFilms.text(), Msg_FilmsCreated.format({QString::number(made)}));
            qFilms.refresh();
        });
    // An empty widget that takes the spare width, which pushes the print action to the right end
    // of the toolbar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);
    aPrintList = action("aPrintList", QStringLiteral("Imprimer la liste des films"), {},
                        [this] { FormHost::current().addForm(new TFPListFilm(m_conn)); });
    // Not added to the toolbar; a double-click on a row triggers it. Without a current film it
    // opens nothing.
    aModifier = new QAction(QStringLiteral("&Modifier"), this);
    aModifier->setObjectName(QStringLiteral("aModifier"));
    connect(aModifier, &QAction::triggered, this, [this] {
        ShowFailures([this] {
            const int id = currentFilm();
            if (id >= 0)
                FormHost::current().addForm(new TFSaisieFilm(m_conn, id));
        });
    });

    grid = new grid::DataGrid(this);
    grid->setObjectName(QStringLiteral("gFilms"));
    grid->setReadOnly(true);
    grid->setDataSet(&qFilms);
    grid->setKeyField(QStringLiteral("idfilm"));
    grid->setColumns({kit::column(QStringLiteral("idfilm"), QStringLiteral("N°"), 60),
                      kit::column(QStringLiteral("codefilm"), QStringLiteral("Code film"), 110),
                      kit::column(QStringLiteral("titre"), QStringLiteral("Titre"), 220),
                      kit::column(QStringLiteral("titreoriginal"), QStringLiteral("Titre original"), 200),
                      kit::column(QStringLiteral("titrelocal"), QStringLiteral("Titre local"), 200),
                      kit::column(QStringLiteral("marqueur1"), QStringLiteral("Marqueur"), 120)});
    grid->setIncrementalSearch(true);
    root->addWidget(grid);
    connect(grid, &grid::DataGrid::cellDoubleClicked, this, [this] { aModifier->trigger(); });
    // Opened once the grid is bound to the query. The sort by title is set on the grid after that
    // and is not part of the filter or the refresh.
    ShowFailures([this] { qFilms.open(); });
    grid->sortBy(QStringLiteral("titre"));
}

TFListeFilms::~TFListeFilms()
{
    // Closes the query while the grid still exists: members are destroyed before the QWidget
    // destructor deletes the child widgets.
    qFilms.close();
}

// Gives -1 for a closed query or when no row is current, which the callers take as "nothing to
// do". The test comes first so that the field is not read without a row.
int TFListeFilms::currentFilm() const
{
    if (!qFilms.isActive() || qFilms.recNo() < 0)
        return -1;
    return qFilms.value(u"idfilm").toInt();
}

} // namespace vesk

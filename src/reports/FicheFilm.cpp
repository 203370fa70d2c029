/*
 * Shows one film on a first tab and its linked works on a second, and saves the film when the
 * window closes. Both queries take the same idfilm and are opened once, in the constructor. There
 * is no save button: what is typed stays in qFilm until closeEvent posts it. The works are only
 * displayed, and a double click opens the record of one.
 */
#include "FicheFilm.h"

#include "FilmRules.h"

#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"

#include <QCloseEvent>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vesk {

// The text of the works query comes from FilmWorksSql, so the parameter name idfilm set below has
// to match the one written there.
TFSaisieFilm::TFSaisieFilm(db::Connection& connection, int idFilm, QWidget* parent)
    : QWidget(parent), qFilm(connection, QStringLiteral("SELECT * FROM films WHERE idfilm = :idfilm")),
      qOeuvres(connection, films::FilmWorksSql())
{
    setObjectName(QStringLiteral("FSaisieFilm"));
    setWindowTitle(QStringLiteral("Saisie d'un film"));
    resize(720, 680);
    setAttribute(Qt::WA_DeleteOnClose);
    // Only the film gets a table to update; qOeuvres is never written from this window.
    qFilm.setUpdateTable(QStringLiteral("films"), {QStringLiteral("idfilm")});
    qFilm.setParam(u"idfilm", idFilm);
    qOeuvres.setParam(u"idfilm", idFilm);
    // Both opens share one guard: if the film cannot be read, the works are not tried and one
    // failure is shown. The layout below is built either way.
    ShowFailures([this] {
        qFilm.open();
        qOeuvres.open();
    });
    auto* root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    root->addWidget(PageControl);
    auto* general = new QWidget(PageControl);
    general->setObjectName(QStringLiteral("tsGeneral"));
    auto* gl = new QVBoxLayout(general);
    kit::Form f(this, general, QString(), &qFilm);
    // One line of the form: its caption, the column of films behind it and whether it may be typed
    // in. The order of the table is the order on screen. Several locked columns, such as isan and
    // nomreal, are filled from the rights by CreateFilmsFromRights.
    struct Field {
        const char* caption;
        const char* field;
        bool editable;
    };
    const Field fields[] = {{"Code", "codefilm", true},
                            {"Titre", "titre", true},
                            {"Marqueur", "marqueur1", true},
                            {"ISAN", "isan", false},
                            {"Genre", "genre", false},
                            {"Catégorie", "categorie", false},
                            {"Producteur", "nomprod", false},
                            {"Année de production", "anneeprod", false},
                            {"Réalisateur", "nomreal", false},
                            {"Interprète principal", "interprete", false},
                            {"Pays d'origine", "paysorigine", false},
                            {"Titre original", "titreoriginal", false},
                            {"Titre local", "titrelocal", false},
                            {"Titre original épisode", "titreoriginalepis", false},
                            {"Titre local épisode", "titrelocalepis", false},
                            {"N° producteur épisode", "numprodepis", false},
                            {"N° soc épisode", "numsocepis", false},
                            {"Durée totale", "dureetotale", false},
                            {"Durée musique", "dureemusique", false},
                            {"Durée musique protégée", "dureemusiqueprot", false},
                            {"Durée oeuvre", "dureeoeuvre", false},
                            {"Version", "version", false}};
    for (const Field& x : fields)
        f.text(x.caption, x.field)->setReadOnly(!x.editable);
    gl->addWidget(f.box);
    gl->addStretch();
    PageControl->addTab(general, QStringLiteral("Généralités"));
    gOeuvres = new grid::DataGrid(PageControl);
    gOeuvres->setObjectName(QStringLiteral("gOeuvres"));
    gOeuvres->setReadOnly(true);
    gOeuvres->setDataSet(&qOeuvres);
    // The works query is DISTINCT, so a work linked by several foeu rows shows once and idoeu can
    // tell the rows apart.
    gOeuvres->setKeyField(QStringLiteral("idoeu"));
    gOeuvres->setColumns({kit::column(QStringLiteral("cocv"), QStringLiteral("CoCv"), 110),
                          kit::column(QStringLiteral("titrelong"), QStringLiteral("Titre"), 320),
                          kit::column(QStringLiteral("idoeu"), QStringLiteral("idOeu"), 70)});
    gOeuvres->view()->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // No test for null is needed here: the inner join on idoeu returns only rows that have one.
    connect(gOeuvres, &grid::DataGrid::cellDoubleClicked, this, [this](int row) {
        const QVariant work = qOeuvres.valueAt(row, "idoeu");
        ShowFailures([work] { OpenRecordByKey(QStringLiteral("idoeu"), work); });
    });
    PageControl->addTab(gOeuvres, QStringLiteral("Oeuvres rattachées"));
}

// A film that is not being edited skips the post and closes at once. Otherwise no question is
// asked, so closing is not a way to drop edits.
void TFSaisieFilm::closeEvent(QCloseEvent* event)
{
    // Closing saves the film; a refused save keeps the window open.
    if (qFilm.isEditing() && !ShowFailures([this] { qFilm.post(); })) {
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace vesk

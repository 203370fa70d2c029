/*
 * Prints the list of films, filtered by two marker texts. A click on the button calls Prepare,
 * which fills the in-memory table tFilms from the database and lays a report over it, and the
 * finished pages go to the preview. The report gets tFilms by pointer, so the table has to be
 * filled before the report is prepared.
 */
#include "ImprimeListeFilms.h"

#include "FilmReports.h"

#include "platform/report/ReportPreview.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

TFPListFilm::TFPListFilm(db::Connection& connection, QWidget* parent) : QWidget(parent), m_conn(connection)
{
    setObjectName(QStringLiteral("FPListFilm"));
    setWindowTitle(QStringLiteral("Imprimer la liste des films"));
    resize(460, 200);
    setAttribute(Qt::WA_DeleteOnClose);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    EMarquagePris = new QLineEdit(this);
    EMarquageDelaisse = new QLineEdit(this);
    for (QLineEdit* e : {EMarquagePris, EMarquageDelaisse})
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            const QString up = t.toUpper();
            if (up != t) {
                // setText moves the cursor to the end, so its place is kept and put back. setText
                // does not emit textEdited, so the handler is not entered again.
                const int at = e->cursorPosition();
                e->setText(up);
                e->setCursorPosition(at);
            }
        });
    form->addRow(QStringLiteral("Marquage à prendre en compte"), EMarquagePris);
    form->addRow(QStringLiteral("Marquage à délaisser"), EMarquageDelaisse);
    root->addLayout(form);
    CBVisualiserOeuvres = new QCheckBox(QStringLiteral("Visualiser oeuvres"), this);
    root->addWidget(CBVisualiserOeuvres);
    BVisualiser = new QPushButton(QStringLiteral("&Visualiser"), this);
    root->addWidget(BVisualiser, 0, Qt::AlignRight);
    connect(BVisualiser, &QPushButton::clicked, this,
            [this] { ShowFailures([this] { report::ShowPreview(Prepare(), false, this); }); });
}

report::PreparedReport TFPListFilm::Prepare()
{
    // Lives until the return, so it covers the fill and the layout but not the preview.
    WaitCursor wait;
    films::FillFilmListRows(m_conn, EMarquagePris->text(), EMarquageDelaisse->text(), tFilms);
    return films::FilmListReport(&tFilms, CBVisualiserOeuvres->isChecked())->prepare();
}

} // namespace vesk

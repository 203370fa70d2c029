/*
 * Lets the user match one royalty line to a work, by picking it in a list, creating it from the
 * line, or skipping the line. ask() loads the works, shows the line's data, focuses the closest
 * title and blocks until the dialog closes; the buttons record their choice in m_outcome and
 * idoeuchosen, which ask() turns into its answer. Moving through the list refreshes the holders
 * and groups of the focused work. One dialog can serve many lines in turn: the list stays loaded
 * while the group is unchanged, and m_ident is set only while ask() runs.
 */
#include "AskIdentifieOeuvre.h"

#include "lists/dbRights.h"
#include "platform/db/Connection.h"
#include "platform/i18n/ResourceString.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/Utils_Registry.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vesk {

namespace AskIdentifieOeuvre {
// The dialog is modal: its texts are those of the language it opens in.
VESK_RESOURCESTRING(AskIdentifieOeuvre, Caption, "Identification de l'oeuvre");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Cap_Title, "Titre");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Cap_Authors, "Auteurs");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Cap_Amount, "Montant");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Cap_Shares, "Part(s)");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_Field, "Champ");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_Value, "Valeur");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_Cotage, "Cotage");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_Key, "Clé");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_Name, "Nom");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_Role, "Rôle");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_Group, "Groupe");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Col_AccountCode, "Code comptable");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Tab_Holders, "Ayants droit");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Tab_Groups, "Groupes");
VESK_RESOURCESTRING(AskIdentifieOeuvre, button_CreateWork, "Créer l'oeuvre");
VESK_RESOURCESTRING(AskIdentifieOeuvre, button_CreateAndEditWork, "Créer et modifier l'œuvre");
VESK_RESOURCESTRING(AskIdentifieOeuvre, button_Skip, "Passer");
VESK_RESOURCESTRING(AskIdentifieOeuvre, Hint_Skip, "Passer à l'œuvre suivante");
VESK_RESOURCESTRING(AskIdentifieOeuvre, button_Cancel, "Annuler");
VESK_RESOURCESTRING(AskIdentifieOeuvre, button_Open, "Ouvrir");
} // namespace AskIdentifieOeuvre

using namespace royalty;

namespace {

// The number of captions fixes the number of columns, and fill() relies on it to know how many
// result columns to show. Single row selection keeps one work at a time in focus.
QTableWidget* table(const QStringList& captions, QWidget* parent)
{
    auto* t = new QTableWidget(0, int(captions.size()), parent);
    t->setHorizontalHeaderLabels(captions);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->setVisible(false);
    t->verticalHeader()->setDefaultSectionSize(20);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// Shows the result's columns by position, so each SELECT must follow the captions of its table.
// Extra columns are dropped: the holders query returns nine for eight captions, so idcopyright
// serves the sort but is not displayed.
void fill(QTableWidget* t, const db::Result& r)
{
    // Going through zero rows discards the old items and the old current row before the new ones
    // arrive.
    t->setRowCount(0);
    t->setRowCount(r.rowCount());
    for (int i = 0; i < r.rowCount(); ++i)
        for (int col = 0; col < std::min(r.columnCount(), t->columnCount()); ++col)
            t->setItem(i, col, new QTableWidgetItem(r.text(i, col)));
}

QLineEdit* readOnly(QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}

} // namespace

TFAskIdentifieOeuvre::TFAskIdentifieOeuvre(db::Connection& c, QWidget* parent) : QDialog(parent), m_c(c)
{
    setObjectName(QStringLiteral("FAskIdentifieOeuvre"));
    setWindowTitle(AskIdentifieOeuvre::Caption.text());
    setModal(true);

    auto* line = new QWidget(this);
    auto* form = new QFormLayout(line);
    form->addRow(AskIdentifieOeuvre::Cap_Title.text(), eTitle = readOnly(line));
    form->addRow(AskIdentifieOeuvre::Cap_Authors.text(), eAuthors = readOnly(line));
    form->addRow(QStringLiteral("CodeType"), eCodeType = readOnly(line));
    form->addRow(QStringLiteral("Code"), eCode = readOnly(line));
    form->addRow(AskIdentifieOeuvre::Cap_Amount.text(), eAmount = readOnly(line));
    form->addRow(AskIdentifieOeuvre::Cap_Shares.text(), eShares = readOnly(line));
    vInfos = table({AskIdentifieOeuvre::Col_Field.text(), AskIdentifieOeuvre::Col_Value.text()}, this);
    vInfos->setMaximumHeight(100);

    // Column order matters to other methods: focusedWork() reads the work's id from column 0 and
    // FocusNearestTitle() reads titles from column 2.
    vWorks = table({QStringLiteral("N°"), QStringLiteral("COCV"), AskIdentifieOeuvre::Cap_Title.text(),
                    AskIdentifieOeuvre::Col_Cotage.text()},
                   this);
    vWorks->setColumnWidth(0, 60);
    vWorks->setColumnWidth(2, 300);
    vCopyright = table({QStringLiteral("N°"), AskIdentifieOeuvre::Col_Key.text(), AskIdentifieOeuvre::Col_Name.text(),
                        QStringLiteral("IPI"), AskIdentifieOeuvre::Col_Role.text(), QStringLiteral("DEP"),
                        QStringLiteral("DRM"), QStringLiteral("Phono")},
                       this);
    vGroupes = table({AskIdentifieOeuvre::Col_Group.text(), AskIdentifieOeuvre::Col_AccountCode.text()}, this);
    auto* details = new QTabWidget(this);
    // No member holds this tab widget; the destructor finds it again by this name to save the
    // current tab.
    details->setObjectName(QStringLiteral("pcGroupes"));
    details->addTab(vCopyright, AskIdentifieOeuvre::Tab_Holders.text());
    details->addTab(vGroupes, AskIdentifieOeuvre::Tab_Groups.text());

    cxButton1 = new QPushButton(QStringLiteral("Ok"), this);
    cxButton1->setDefault(true);
    BCreerOeuvre = new QPushButton(AskIdentifieOeuvre::button_CreateWork.text(), this);
    bCreateAndModifyWork = new QPushButton(AskIdentifieOeuvre::button_CreateAndEditWork.text(), this);
    bSkip = new QPushButton(AskIdentifieOeuvre::button_Skip.text(), this);
    bSkip->setToolTip(AskIdentifieOeuvre::Hint_Skip.text());
    cxButton2 = new QPushButton(AskIdentifieOeuvre::button_Cancel.text(), this);
    bOpenWork = new QPushButton(AskIdentifieOeuvre::button_Open.text(), this);
    bOpenWork->setToolTip(QStringLiteral("Open work"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bOpenWork, BCreerOeuvre, bCreateAndModifyWork})
        buttons->addWidget(b);
    buttons->addStretch();
    for (QPushButton* b : {bSkip, cxButton1, cxButton2})
        buttons->addWidget(b);

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(vWorks);
    split->addWidget(details);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto* l = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(line, 1);
    top->addWidget(vInfos, 1);
    l->addLayout(top);
    l->addWidget(split, 1);
    l->addLayout(buttons);

    // With no work in focus the click does nothing and the dialog stays open, so an Ok outcome
    // carries an id above zero.
    connect(cxButton1, &QPushButton::clicked, this, [this] {
        idoeuchosen = focusedWork();
        if (idoeuchosen <= 0)
            return;
        m_outcome = Ok;
        accept();
    });
    // If the creation throws, the accept() at the end of createWork() is not reached and the
    // dialog is not closed by it.
    connect(BCreerOeuvre, &QPushButton::clicked, this, [this] { ShowFailures([&] { createWork(false); }); });
    connect(bCreateAndModifyWork, &QPushButton::clicked, this, [this] { ShowFailures([&] { createWork(true); }); });
    // Skip and Cancel both end as Rejected, so m_outcome is what tells them apart and has to be
    // set before closing.
    connect(bSkip, &QPushButton::clicked, this, [this] {
        m_outcome = Skip;
        QDialog::done(QDialog::Rejected);
    });
    // reject() goes through the done() override, as do Escape and the window's close button, and
    // all of these count as Cancel.
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(bOpenWork, &QPushButton::clicked, this, [this] {
        if (const int w = focusedWork(); w > 0)
            ShowFailures([&] { OpenRecordModal(QStringLiteral("idoeu"), w); });
    });
    connect(vWorks, &QTableWidget::itemSelectionChanged, this, [this] { ShowFailures([&] { focusedWorkChanged(); }); });
    // A double click goes through the Ok button, so it follows the same check for a focused work.
    connect(vWorks, &QTableWidget::cellDoubleClicked, this, [this] { cxButton1->click(); });

    resize(900, 640);
    // Without a stored size, the value converts to an invalid QSize and the 900 by 640 above
    // stays. The tab falls back to the first one.
    if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\AskIdentifieOeuvre"))) {
        const QSize s = key->value(QStringLiteral("Size")).toSize();
        if (s.isValid())
            resize(s);
        details->setCurrentIndex(key->value(QStringLiteral("GroupsTab"), 0).toInt());
    }
    OpenWorks(-1);
}

// The child widgets are still alive here, as the base class destroys them after this body, so the
// size and the tab can still be read. An empty RegistryPrefix means nothing is saved.
TFAskIdentifieOeuvre::~TFAskIdentifieOeuvre()
{
    if (RegistryPrefix.isEmpty())
        return;
    if (auto key = OpenRegistryKey(RegistryPrefix + QStringLiteral("\\AskIdentifieOeuvre"))) {
        key->setValue(QStringLiteral("Size"), size());
        if (auto* tabs = findChild<QTabWidget*>(QStringLiteral("pcGroupes")))
            key->setValue(QStringLiteral("GroupsTab"), tabs->currentIndex());
    }
}

// Loads the works of one group, or all works when the id is below 1. Such ids all become -1, so
// asking for 0 after -1 runs no query.
void TFAskIdentifieOeuvre::OpenWorks(int idgroupe)
{
    if (idgroupe < 1)
        idgroupe = -1;
    // Successive lines of the same group reuse the loaded list. To force a new read, createWork()
    // first sets m_group to -2, which no normalised id can equal.
    if (idgroupe == m_group)
        return;
    m_group = idgroupe;
    const db::Result r =
        idgroupe >= 1
            ? db::exec(
                m_c,
                QStringLiteral(
                    "SELECT o.idoeu, o.cocv, o.titrelong, o.cotage FROM oeu o WHERE o.idoeu IN "
                    "(SELECT idoeu FROM oegroupes WHERE idgroupe = $1::integer) ORDER BY o.titrelong, o.cocv, o.idoeu"),
                {idgroupe})
            : db::exec(
                m_c, QStringLiteral("SELECT idoeu, cocv, titrelong, cotage FROM oeu ORDER BY titrelong, cocv, idoeu"));
    // Painting is held back while the rows are replaced, as the full list can be long.
    vWorks->setUpdatesEnabled(false);
    fill(vWorks, r);
    vWorks->setUpdatesEnabled(true);
}

// Returns the id shown in the current row, or -1 when there is none. Text that is not a number
// gives 0, which is why callers test for an id above zero.
int TFAskIdentifieOeuvre::focusedWork() const
{
    const int row = vWorks->currentRow();
    if (row < 0 || !vWorks->item(row, 0))
        return -1;
    return vWorks->item(row, 0)->text().toInt();
}

// With the titles "Abandon", "Amour" and "Amour fou", the title "Amours" goes to row 0 on "A", to
// row 1 on "Am", and stays there through "Amour"; "Amours" finds nothing and ends the search on
// row 1. If even the first letter matches nothing, or the title is empty, the first row is taken.
// An empty list is left alone.
void TFAskIdentifieOeuvre::FocusNearestTitle(const QString& title)
{
    int best = vWorks->rowCount() > 0 ? 0 : -1;
    // as typing the title one more character at a time would: each longer
    // prefix that some title still starts with moves the focus on
    int from = 0;
    // At most the first 29 characters are compared.
    for (int len = 1; len <= std::min<qsizetype>(29, title.size()); ++len) {
        const QString prefix = title.left(len);
        int hit = -1;
        for (int row = from; row < vWorks->rowCount(); ++row) {
            const QTableWidgetItem* it = vWorks->item(row, 2);
            if (it && it->text().startsWith(prefix, Qt::CaseInsensitive)) {
                hit = row;
                break;
            }
        }
        if (hit < 0)
            break;
        best = hit;
        // The next search can start at this row: the rows above it did not match the shorter
        // prefix, so they cannot match a longer one.
        from = hit;
    }
    if (best < 0)
        return;
    vWorks->setCurrentCell(best, 2);
    // the focused row in the middle of the visible rows
    const int visible = std::max(1, vWorks->viewport()->height() / std::max(1, vWorks->rowHeight(best)));
    // The scroll value is given in rows. A viewport 400 pixels high with rows of 20 shows 20 rows,
    // so focusing row 50 scrolls to 40; near the top the value is held at 0.
    vWorks->verticalScrollBar()->setValue(std::max(0, best - visible / 2));
}

// Runs on each selection change in the list, including those made by code. With no work in focus
// both detail tables are emptied, so they do not keep the previous work's data.
void TFAskIdentifieOeuvre::focusedWorkChanged()
{
    const int w = focusedWork();
    if (w <= 0) {
        vCopyright->setRowCount(0);
        vGroupes->setRowCount(0);
        return;
    }
    // The left join keeps a share whose holder has no row in ad; its name, key and IPI are then
    // blank.
    fill(vCopyright, db::exec(m_c,
                              QStringLiteral("SELECT c.idad, a.codecle, a.nom, a.codeipi, c.role, c.qpdepsacem, "
                                             "c.qpdrmsacem, c.qpphonosacem, c.idcopyright "
                                             "FROM copyrightad c LEFT JOIN ad a ON a.idad = c.idad WHERE c.idoeu = "
                                             "$1::integer ORDER BY c.role, a.nom, c.idcopyright"),
                              {w}));
    fill(vGroupes,
         db::exec(m_c,
                  QStringLiteral(
                      "SELECT g.nom, g.codecomptable1 FROM groupes g JOIN oegroupes og ON og.idgroupe = g.idgroupe "
                      "WHERE og.idoeu = $1::integer ORDER BY g.nom"),
                  {w}));
}

// Adds or updates one field of the current line in the small table. Outside ask(), or when the
// line has no such field, it does nothing.
void TFAskIdentifieOeuvre::ShowLineField(const QString& key)
{
    if (!m_ident || !m_ident->FieldList.contains(key))
        return;
    int row = -1;
    // Rows are recognised by the key stored in their user data, as the visible caption may be a
    // translated or longer description.
    for (int i = 0; i < vInfos->rowCount(); ++i)
        if (vInfos->item(i, 0)->data(Qt::UserRole).toString() == key)
            row = i;
    if (row < 0) {
        // Built on the first call that needs it, then kept for later calls and shared by all
        // instances.
        static const TSLTable catalogue = CreateSLTable_Rights();
        const auto f = catalogue.constFind(key);
        row = vInfos->rowCount();
        vInfos->insertRow(row);
        // A field that is absent from the catalogue, or has no long description there, is shown
        // under its raw key.
        auto* caption =
            new QTableWidgetItem(f != catalogue.constEnd() && !f->descr_long.isEmpty() ? f->descr_long : key);
        caption->setData(Qt::UserRole, key);
        vInfos->setItem(row, 0, caption);
        vInfos->setItem(row, 1, new QTableWidgetItem);
    }
    vInfos->item(row, 1)->setText(m_ident->FieldList.value(key));
}

// Creates a work from the line given to ask() and answers with it, using the title and import
// number kept from that call. Outside ask() there is no line, and nothing happens.
void TFAskIdentifieOeuvre::createWork(bool thenModify)
{
    if (!m_ident)
        return;
    const int w = m_ident->createWorkFromLine(m_title, idimport);
    m_group = -2; // the list is read again, with the new work
    // The full list is read even if the line asked for a group, so the new work is found whether
    // or not it belongs to that group.
    OpenWorks(-1);
    for (int row = 0; row < vWorks->rowCount(); ++row)
        if (vWorks->item(row, 0)->text().toInt() == w)
            vWorks->setCurrentCell(row, 2);
    // Taken from the creation itself, so the answer does not depend on which row has the focus.
    idoeuchosen = w;
    if (thenModify) {
        // worked on in its sheet before the pass goes on; the list shows it as it became
        OpenRecordModal(QStringLiteral("idoeu"), w);
        // Editing may have changed the title and so the work's place in the sort order, hence a
        // second read and a new search for its row.
        m_group = -2;
        OpenWorks(-1);
        for (int row = 0; row < vWorks->rowCount(); ++row)
            if (vWorks->item(row, 0)->text().toInt() == w)
                vWorks->setCurrentCell(row, 2);
    }
    m_outcome = Ok;
    accept();
}

// Turns any rejection other than Skip into Cancel, even if an earlier step had set another
// outcome.
void TFAskIdentifieOeuvre::done(int r)
{
    if (r == QDialog::Rejected && m_outcome != Skip)
        m_outcome = Cancel;
    QDialog::done(r);
}

// Runs the dialog for one line and returns the chosen work, a skip or a cancel. The identification
// is held by pointer until exec() returns, so it must stay alive for the whole call.
AskAnswer TFAskIdentifieOeuvre::ask(WorkIdentification& identification, const LineToIdentify& line)
{
    m_ident = &identification;
    idimport = line.idImport;
    m_title = line.title;
    OpenWorks(line.idGroupe);
    eTitle->setText(line.title);
    eAuthors->setText(line.authors);
    eCodeType->setText(line.codeType[0]);
    eCode->setText(line.code[0]);
    // Written in the default locale with two decimals: 12.5 reads "12,50" in French.
    eAmount->setText(QLocale().toString(line.amount, 'f', 2));
    eShares->setText(line.shares);
    for (const char* k : {"filmtitle", "recordref", "recordtitle"})
        ShowLineField(QString::fromLatin1(k));
    // Reset for each line: a Skip left over from the previous one would otherwise make done()
    // treat a cancel as another skip.
    idoeuchosen = -1;
    m_outcome = Cancel;
    // Shown before exec() so that the list has its real height when FocusNearestTitle() centres
    // the row.
    show();
    FocusNearestTitle(line.title);
    vWorks->setFocus();
    exec();
    // From here on createWork() and ShowLineField() have no line to work on and return at once.
    m_ident = nullptr;
    switch (m_outcome) {
    case Ok: return {AskAnswer::Chosen, idoeuchosen};
    case Skip: return {AskAnswer::Skip, -1};
    case Cancel: break;
    }
    return {AskAnswer::Cancel, -1};
}

} // namespace vesk

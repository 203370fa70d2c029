/*
 * Edits the rows of societes through one query, qSocietes, which the grid, the navigator and the
 * form beside them share, so they all work on the same current row and the same pending edit. The
 * constructor only builds the widgets and the statement; rows are read when OpenFrame runs.
 * Pictures have a row widget that turns a file into bytes and writes them to its field through a
 * binding. Inserting a company and creating its group are started from navigator buttons and run
 * inside ShowFailures. Rows inserted, updated or removed are passed on to the program through the
 * companiesChanged service.
 */
#include "frameConfigCompanies.h"

#include "frameConfigCompaniesRules.h"
#include "platform/i18n/ResourceString.h"

#include "platform/core/Failure.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "platform/i18n/ResourceString.h"
#include "platform/ui/ImageList.h"
#include "shell/Prompter.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

VESK_RESOURCESTRING(frameConfigCompanies, Ask_ReallyDeleteCompany,
                    "Voulez-vous vraiment supprimer cette société ?\r\nCette opération est irréversible.");

namespace {
VESK_RESOURCESTRING(frameConfigCompanies, Err_LoadImageFailed, "L'image « %s » ne peut pas être lue : %s");
VESK_RESOURCESTRING(frameConfigCompanies, Msg_GroupCreated, "Groupe %s créé");
VESK_RESOURCESTRING(frameConfigCompanies, Hint_NewCompany, "Ajouter une nouvelle société");
VESK_RESOURCESTRING(frameConfigCompanies, Hint_DeleteCompany, "Supprimer la société sélectionnée");
VESK_RESOURCESTRING(frameConfigCompanies, Hint_SaveChanges, "Enregistrer les modifications");
VESK_RESOURCESTRING(frameConfigCompanies, Hint_CancelChanges, "Abandonner les modifications");
VESK_RESOURCESTRING(frameConfigCompanies, Hint_CompanyGroup,
                    "Créer un groupe dynamique avec les oeuvres de cette société");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(frameConfigCompanies, Msg_CompanyGroup, "Groupe de sociétés");
const char* const PictureHint = "Utilisez [RetourArrière] ou [BackSpace] pour effacer";
const char* const PictureFilter = "Tous (*.jpg *.jpeg *.png);;Portable Network Graphics (*.png);;"
                                  "Fichier image JPEG (*.jpg);;Fichier image JPEG (*.jpeg);;Bitmaps (*.bmp)";
// Shared by the quote and the invoice number boxes. By the rule it gives, the five # of the
// example leave room for 99999 documents, as two leave room for 99.
const char* const NumberFormatHint =
    "Exemple : FYYYY-#####\nYYYY : l'année sur quatre chiffres\nYY : l'année sur deux chiffres\n"
    "MM : le mois en cours sur deux chiffres\n# : le numéro du document ; le nombre de # fixe combien de "
    "documents le format peut numéroter (## : 99 au plus)";
} // namespace

// Joins a label and a button to one field of the data set. The label is painted only by the
// function given to the binding, so loadFile and clear change the field and let the binding show
// the result.
TConfigPictureRow::TConfigPictureRow(db::DataSet* dataSet, const QString& field, QWidget* parent) : QWidget(parent)
{
    // The field imgtop gives the name Eimgtop; the page names the caption of that row lEimgtop to
    // match.
    setObjectName(QStringLiteral("E") + field);
    // A plain QWidget takes no keyboard focus by default, and without focus Backspace would never
    // reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QString::fromUtf8(PictureHint));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    picture = new QLabel(this);
    picture->setFixedHeight(60);
    picture->setMinimumWidth(120);
    picture->setFrameShape(QFrame::StyledPanel);
    browse = new QToolButton(this);
    browse->setText(QStringLiteral("…"));
    h->addWidget(picture, 1);
    h->addWidget(browse, 0, Qt::AlignTop);
    binding = new grid::FieldBinding(this, [this](const QVariant& v) {
        QPixmap p;
        if (!v.isNull())
            p.loadFromData(v.toByteArray());
        // A null field and bytes that do not decode both end as an empty label. A picture is
        // scaled to 58 pixels, two less than the label's fixed 60, which leaves room for the
        // frame; the width follows in proportion.
        picture->setPixmap(p.isNull() ? QPixmap() : p.scaledToHeight(58, Qt::SmoothTransformation));
    });
    binding->bind(dataSet, field);
    connect(binding, &grid::FieldBinding::editFailed, this, &kit::showEditError);
    // loadFile reports by throwing, and an exception must not escape into Qt's event loop, so the
    // call is wrapped in ShowFailures. An abandoned dialog returns an empty path and changes
    // nothing.
    connect(browse, &QToolButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(), QString::fromUtf8(PictureFilter));
        if (!f.isEmpty())
            ShowFailures([&] { loadFile(f); });
    });
}

// Works in three steps: choose the format by the extension, decode the file, encode the image
// again in memory. The field is written only after all three succeed, which is why a failure
// leaves the earlier picture in place.
void TConfigPictureRow::loadFile(const QString& path)
{
    const QByteArray format = pictureFormatOf(path);
    // An extension other than png, jpg, jpeg or bmp stops here, before the file is opened.
    if (format.isEmpty())
        throw Failure(Err_LoadImageFailed.format({path}));
    QImageReader reader(path, format);
    const QImage image = reader.read();
    if (image.isNull())
        throw Failure(Err_LoadImageFailed.format({path, reader.errorString()}));
    // Kept in the format of its file.
    QByteArray bytes;
    // The buffer writes straight into bytes, so bytes has to be declared before it and outlive it.
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    // The image is encoded anew rather than the file copied, so a JPEG is compressed a second
    // time, at Qt's default quality, and the stored bytes can differ from those of the file.
    if (!image.save(&out, format.constData()))
        throw Failure(QStringLiteral("L'image « ") + path + QStringLiteral(" » ne peut pas être enregistrée"));
    // Read back only when the write was accepted, so the label follows the field and not the file.
    if (binding->write(bytes))
        binding->read();
}

// Writes null to the field. When the field is null already nothing is written, so Backspace on an
// empty picture does not touch the row.
void TConfigPictureRow::clear()
{
    if (!binding->value().isNull())
        if (binding->write(QVariant(QMetaType(QMetaType::QByteArray))))
            binding->read();
}

void TConfigPictureRow::keyPressEvent(QKeyEvent* e)
{
    // Only Backspace is consumed. Other keys go to QWidget, which leaves them unaccepted so that
    // the parent can have them.
    if (e->key() == Qt::Key_Backspace) {
        clear();
        return;
    }
    QWidget::keyPressEvent(e);
}

TfrmConfigCompanies::TfrmConfigCompanies(db::Connection& connection, CompaniesServices services, QWidget* parent)
    : QWidget(parent), qSocietes(connection), m_connection(connection), m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmConfigCompanies"));
    qSocietes.setSql(QStringLiteral("SELECT * FROM societes ORDER BY nom"));
    // The key column by which a changed row is found in societes; InsertCompany fills it before a
    // new row is posted.
    qSocietes.setUpdateTable(QStringLiteral("societes"), {QStringLiteral("idsociete")});

    auto* h = new QHBoxLayout(this);
    auto* list = new QVBoxLayout;
    auto* band = new QLabel(QStringLiteral("Descriptif"), this);
    band->setObjectName(QStringLiteral("lDescriptif"));
    band->setAlignment(Qt::AlignCenter);
    band->setFrameShape(QFrame::StyledPanel);
    std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("idsociete"), QStringLiteral("N°"), 45),
                                          kit::column(QStringLiteral("nom"), QStringLiteral("Nom"), 150),
                                          kit::column(QStringLiteral("ville"), QStringLiteral("Ville"), 100),
                                          kit::column(QStringLiteral("codecae"), QStringLiteral("Code IPI"), 90)};
    // The number comes from the sequence in InsertCompany and is not for typing; the form's own
    // box for it is read-only too.
    columns[0].readOnly = true;
    gSocietes = kit::editableGrid(this, &qSocietes, std::move(columns));
    gSocietes->setObjectName(QStringLiteral("gSocietes"));
    navSocietes = kit::navigator(this, &qSocietes);
    using Nav = grid::DataNavigator;
    navSocietes->setHint(Nav::Insert, Hint_NewCompany);
    navSocietes->setHint(Nav::Delete, Hint_DeleteCompany);
    navSocietes->setHint(Nav::Post, Hint_SaveChanges);
    navSocietes->setHint(Nav::Cancel, Hint_CancelChanges);
    const ui::ImageList& glyphs = ui::ImageList::general();
    navSocietes->setIcon(Nav::Post, glyphs.icon(ui::ImageList::Save));
    // addButton returns an index counted from Nav::Custom. The sum is the number the handler below
    // receives, so an index of 0 gives Nav::Custom itself.
    groupButton = Nav::Custom + navSocietes->addButton(Hint_CompanyGroup, glyphs.icon(ui::ImageList::Group));
    navSocietes->setConfirmDelete([] {
        return Ask(Ask_ReallyDeleteCompany, {Answer::Yes, Answer::No}) == Answer::Yes;
    });
    // Insert and the group button set handled, so the navigator does not add its own action; for
    // Insert that would be a row without key or flags. Refresh leaves handled alone: the shared
    // list is re-read in addition to what the navigator does.
    navSocietes->setHandler([this](int button, bool& handled) {
        if (button == Nav::Insert) {
            handled = true;
            ShowFailures([this] { InsertCompany(); });
        } else if (button == groupButton) {
            handled = true;
            ShowFailures([this] { CreateGroup(); });
        } else if (button == Nav::Refresh && m_services.companiesChanged) {
            m_services.companiesChanged();
        }
    });
    list->addWidget(band);
    list->addWidget(gSocietes, 1);
    list->addWidget(navSocietes);
    h->addLayout(list, 1);

    // The form is bound to the same query as the grid, so its boxes show and edit the grid's
    // current row.
    form = std::make_unique<kit::Form>(this, this, QString(), &qSocietes);
    kit::Form& f = *form;
    grid::DbEdit* key = f.integer("N°", "idsociete");
    key->setReadOnly(true);
    f.text("Nom", "nom")->setMaxLength(60);
    f.text("Initiales", "initiales")->setMaxLength(10);
    f.text("Ville", "ville")->setMaxLength(40);
    f.text("IPI code", "codecae")->setMaxLength(15);
    grid::DbEdit* cwr = f.text("CWR : 3 letter code", "cwr_3lettercode");
    cwr->setMaxLength(3);
    cwr->setToolTip(QStringLiteral("Le code à 3 caractères fourni par la CISAC/La SABAM pour vos dépôts CWR"));
    f.text("CWR : Sender ID (name)", "cwr_senderid")->setMaxLength(100);
    f.integer("SCPP : Party ID", "scpp_partyid");
    f.text("SCPP : Party name", "scpp_partyname")->setMaxLength(50);
    f.check("SCPP : Licenses", "scpp_islicensed");
    f.text("Adresse email (pour IRS)", "registrationemail");
    f.text("ISRC Prefix", "isrcprefix")->setMaxLength(5);
    // Sets a memo's height to n lines of its own font plus 12 pixels: with a line spacing of 15,
    // four lines make 72.
    auto lines = [](grid::DbMemo* m, int n) {
        m->setFixedHeight(m->fontMetrics().lineSpacing() * n + 12);
        return m;
    };
    const QString markupHint = QStringLiteral("Vous pouvez utiliser les balises <b>, <i> et <u>");
    imgTop = new TConfigPictureRow(&qSocietes, QStringLiteral("imgtop"), f.box);
    f.form->addRow(QStringLiteral("Image en-tête"), imgTop);
    // captionOf is tested for null before the label is named.
    if (auto* l = f.captionOf(imgTop))
        l->setObjectName(QStringLiteral("lEimgtop"));
    lines(f.memo("En-tête (si image vide)", "header"), 4)->setToolTip(markupHint);
    imgBottom = new TConfigPictureRow(&qSocietes, QStringLiteral("imgbottom"), f.box);
    f.form->addRow(QStringLiteral("Image pied de page"), imgBottom);
    if (auto* l = f.captionOf(imgBottom))
        l->setObjectName(QStringLiteral("lEimgbottom"));
    lines(f.memo("Pied de page (si image vide)", "footer"), 3)->setToolTip(markupHint);
    f.number("Seuil de règlement local", "seuillocal");
    f.number("Seuil de règlement étranger", "seuiletranger");
    lines(f.memo("Descriptif légal (pour contrats)", "legaldescription"), 4);
    f.text("N° TVA intracommunautaire", "numtvaintracomm")->setMaxLength(40);
    f.check("Librairie musicale", "ismusiclibrary");
    f.note(QStringLiteral("<b>Gestion commerciale</b>"))->setObjectName(QStringLiteral("lCommercial"));
    f.check("Peut émettre des factures", "caninvoice");
    grid::DbEdit* quoteFormat = f.text("Format des n° de devis", "format_numerodevis");
    quoteFormat->setMaxLength(30);
    quoteFormat->setToolTip(QString::fromUtf8(NumberFormatHint));
    grid::DbEdit* invoiceFormat = f.text("Format des n° de factures", "format_numerofacture");
    invoiceFormat->setMaxLength(30);
    invoiceFormat->setToolTip(QString::fromUtf8(NumberFormatHint));
    invoicesFolder = f.text("Dossier d'enregistrement des factures", "path_documents_invoices");
    quotesFolder = f.text("Dossier d'enregistrement des devis", "path_documents_quotes");
    // Both folder boxes get the same length limit and a browse button. The click handler captures
    // folder by value, since the loop variable is gone by the time a button is pressed.
    for (grid::DbEdit* folder : {invoicesFolder, quotesFolder}) {
        folder->setMaxLength(300);
        auto* b = new QToolButton(f.box);
        b->setText(QStringLiteral("…"));
        b->setObjectName(folder->objectName() + QStringLiteral("_browse"));
        f.attach(folder, b);
        connect(b, &QToolButton::clicked, this, [this, folder] { chooseFolder(folder); });
    }
    f.form->setLabelAlignment(Qt::AlignLeft);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setWidget(f.box);
    scroll->setMinimumWidth(420);
    h->addWidget(scroll, 2);

    // The program's list of companies follows what is posted or deleted here.
    for (auto signal : {&db::DataSet::rowInserted, &db::DataSet::rowUpdated, &db::DataSet::rowRemoved})
        connect(&qSocietes, signal, this, [this] { changed(); });
}

// Defined here because the header only forward-declares kit::Form, and the unique_ptr needs the
// complete type to delete it.
TfrmConfigCompanies::~TfrmConfigCompanies() = default;

// Runs while the data set is emitting a signal, so a failure of the service is shown here and not
// thrown back through the post or delete that caused it. The service may be left unset.
void TfrmConfigCompanies::changed()
{
    if (m_services.companiesChanged)
        ShowFailures(m_services.companiesChanged);
}

// Reads the companies on the first call only; later calls keep the rows, the current one and a
// pending edit.
void TfrmConfigCompanies::OpenFrame()
{
    if (!qSocietes.isActive())
        qSocietes.open();
}

void TfrmConfigCompanies::Post()
{
    if (qSocietes.isEditing())
        qSocietes.post();
}

void TfrmConfigCompanies::Cancel()
{
    if (qSocietes.isEditing())
        qSocietes.cancel();
}

// Without a pending edit the page has no objection and asks nothing. canClose is only ever set to
// false, never to true, so a refusal already given by the caller stands.
void TfrmConfigCompanies::OnCloseQuery(bool& canClose)
{
    if (!qSocietes.isEditing())
        return;
    switch (Ask(QStringLiteral("Enregistrer les modifications apportées à cette société ?"),
                {Answer::Yes, Answer::No, Answer::Cancel}, MessageKind::Warning)) {
    case Answer::Yes: qSocietes.post(); break;
    case Answer::No: qSocietes.cancel(); break;
    default: canClose = false; break;
    }
}

// Posts what is pending, takes a key, then appends a row with that key and the flags filled in.
// The row stays pending until the user posts it.
void TfrmConfigCompanies::InsertCompany()
{
    gSocietes->setFocus();
    // Comes before the key is taken, so a row that cannot be posted stops the insert without using
    // up a number.
    if (qSocietes.isEditing())
        qSocietes.post();
    // The key is taken at insert, so the new company shows it at once.
    const QVariant id = db::exec(m_connection, QStringLiteral("SELECT nextval('societes_id_seq')")).value(0, 0);
    // A sequence does not take numbers back: if company 12 is cancelled, the next one gets 13.
    qSocietes.append();
    qSocietes.setValue(u"idsociete", id);
    // Set to false explicitly, so the three check boxes of a new row start with a value and not
    // with null.
    for (const char* flag : {"caninvoice", "ismusiclibrary", "scpp_islicensed"})
        qSocietes.setValue(QLatin1String(flag), false);
    // The name box is looked up by its object name, E followed by the field; if it is not found
    // the focus stays on the grid.
    if (auto* name = findChild<grid::DbEdit*>(QStringLiteral("Enom")))
        name->setFocus();
}

void TfrmConfigCompanies::CreateGroup()
{
    if (!qSocietes.isActive() || qSocietes.isEmpty())
        return;
    // Posted first, so the group is named after the saved company and its key exists in the table.
    if (qSocietes.isEditing())
        qSocietes.post();
    const CompanyGroup g =
        createCompanyGroup(m_connection, qSocietes.value(u"idsociete").toInt(), qSocietes.text(u"nom"));
    // Reached only when the group was both inserted and filled, as either failure throws. The list
    // is re-read before the message appears, since the message waits for the user.
    if (m_services.groupsChanged)
        m_services.groupsChanged();
    // For a company named Alpha the group is "Société Alpha" and the message reads "Groupe Société
    // Alpha créé".
    ShowMessage(Msg_GroupCreated.format({g.name}));
}

void TfrmConfigCompanies::chooseFolder(grid::DbEdit* row)
{
    // Starts from the folder now in the box; an abandoned dialog returns an empty string and
    // leaves the box as it was.
    const QString chosen = QFileDialog::getExistingDirectory(this, QString(), row->text());
    if (chosen.isEmpty())
        return;
    row->setText(chosen);
    // setText does not emit textEdited, which stands for typing by the user. Emitting it here
    // makes the chosen folder count as typed, so that it reaches the field.
    Q_EMIT row->textEdited(chosen);
}

} // namespace vesk

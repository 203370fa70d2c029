/*
 * Gathers the criteria of a ranking of works by royalties, runs the query made from them and
 * delivers the result as a report or an Excel workbook. The constructor fills the choices from
 * four small queries and from fixed lists. On BApercu, options() turns the state of the widgets
 * into one WorksOptions value, from which run() gets the statement, the report and the default
 * file name, so all three describe the same choice. The result set stays in q1, which each run
 * closes before opening it again.
 */
#include "HitParade.h"

#include "shell/FormLanguage.h"

#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"
#include "shell/WaitCursor.h"
#include "shell/frameUtilPeriodSelector.h"

#include "platform/grid/LookupCombo.h"
#include "platform/i18n/ResourceString.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

namespace {
VESK_RESOURCESTRING(HitParade, Msg_FileCreated, "Fichier %s créé");
} // namespace
VESK_RESOURCESTRING(HitParade, Msg_NoRoyaltyLine, "Aucune ligne de droits ne répond à ces critères sur la période.");

namespace {

// The items of these lists are passed on by position, except for the genres: options() hands over
// the index in the box, so the order given to fixedList in the constructor is part of the meaning.
// "Exclure tous les rectificatifs", for instance, travels as 1.
VESK_RESOURCESTRING(HitParade, Lst_CorrectionsAll, "Tout (réparts normales + rectificatifs)");
VESK_RESOURCESTRING(HitParade, Lst_CorrectionsNone, "Exclure tous les rectificatifs");
VESK_RESOURCESTRING(HitParade, Lst_CorrectionsDebits, "Seulement les rectificatifs débits");
VESK_RESOURCESTRING(HitParade, Lst_CorrectionsCredits, "Seulement les rectificatifs crédits");
VESK_RESOURCESTRING(HitParade, Lst_CorrectionsOnly,
                    "Seulement les rectificatifs (débits, crédits et répartitions directes)");
VESK_RESOURCESTRING(HitParade, Lst_DirectOnly, "Seulement les répartitions directes");
VESK_RESOURCESTRING(HitParade, Lst_RepaymentsAll, "Tout");
VESK_RESOURCESTRING(HitParade, Lst_RepaymentsNone, "Exclure les remboursements");
VESK_RESOURCESTRING(HitParade, Lst_RepaymentsOnly, "Uniquement les remboursements");
VESK_RESOURCESTRING(HitParade, Lst_HeadingsAll, "Toutes");
VESK_RESOURCESTRING(HitParade, Lst_HeadingsOne, "Une seule");
VESK_RESOURCESTRING(HitParade, Lst_HeadingsGroup, "Groupe de rubriques");
VESK_RESOURCESTRING(HitParade, Lst_Genre553, "553 - Demande d'autorisation pour film du cinéma");
VESK_RESOURCESTRING(HitParade, Lst_Genre558, "558 - Vidéo institutionnelle ou d'entreprise");
VESK_RESOURCESTRING(HitParade, Lst_Genre580, "580 - Vidéo commerciale (DVD, VHS, etc.)");
VESK_RESOURCESTRING(HitParade, Lst_SortAmounts, "Ordre décroissant de montants (hit parade)");
VESK_RESOURCESTRING(HitParade, Lst_SortTitles, "Titres (ordre alphabétique)");
VESK_RESOURCESTRING(HitParade, Lst_SortCodes, "Code oeuvre (cocv)");

// The texts go in before the index is set, since an empty box has nothing to select.
// FollowItemTexts rewrites them in place on a change of language, which leaves the chosen index as
// it is.
QComboBox* fixedList(QWidget* parent, std::vector<const i18n::ResourceString*> items, int current)
{
    auto* c = new QComboBox(parent);
    FollowItemTexts(c, std::move(items));
    c->setCurrentIndex(current);
    return c;
}

// An empty result means nothing is chosen, which keeps that case apart from a real key of 0.
std::optional<int> keyOf(const grid::LookupCombo* c)
{
    const QVariant k = c->keyValue();
    if (k.isNull() || !k.isValid())
        return std::nullopt;
    return k.toInt();
}

} // namespace

// The groups dataset belongs to the caller, may be null, and has to outlive this form when given.
// The folder is used only to build a default file name.
TFHitParade::TFHitParade(db::Connection& connection, db::DataSet* groups, QString folder, QWidget* parent)
    : QWidget(parent), qSocietes(connection, QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom")),
      TRubs(connection, QStringLiteral("SELECT code, nom, scode FROM rubriques ORDER BY code")),
      qTags(connection, QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype = 'G' ORDER BY name")),
      TGroupesRubriques(connection, QStringLiteral("SELECT idgrouperub, nom FROM groupesrubriques ORDER BY nom")),
      q1(connection), m_folder(std::move(folder))
{
    // One failing query stops the openings after it; the failure is shown and the form is built
    // all the same, with some lists empty.
    ShowFailures([this] {
        qSocietes.open();
        TRubs.open();
        qTags.open();
        TGroupesRubriques.open();
    });
    setObjectName(QStringLiteral("HitParade"));
    setWindowTitle(QStringLiteral("Hit parade"));
    auto* v = new QVBoxLayout(this);

    // which works
    auto* scope = new QGroupBox(QStringLiteral("Oeuvres concernées"), this);
    scope->setObjectName(QStringLiteral("gbOeuvres"));
    auto* sg = new QGridLayout(scope);
    RBToutes = new QRadioButton(QStringLiteral("Toutes"), scope);
    RBSociete = new QRadioButton(QStringLiteral("Société"), scope);
    RBGroupe = new QRadioButton(QStringLiteral("Groupe"), scope);
    RBTags = new QRadioButton(QStringLiteral("Tags"), scope);
    RBCompte = new QRadioButton(QStringLiteral("Compte"), scope);
    RBToutes->setObjectName(QStringLiteral("RBToutes"));
    RBSociete->setObjectName(QStringLiteral("RBSociete"));
    RBGroupe->setObjectName(QStringLiteral("RBGroupe"));
    RBTags->setObjectName(QStringLiteral("RBTags"));
    RBCompte->setObjectName(QStringLiteral("RBCompte"));
    LOsoc = new grid::LookupCombo(scope);
    LOsoc->setSource(&qSocietes, QStringLiteral("idsociete"), {QStringLiteral("nom")});
    // Without a dataset of groups the box is left with no source, so its key stays empty.
    lcbGroupesOeuvres = new grid::LookupCombo(scope);
    if (groups)
        lcbGroupesOeuvres->setSource(groups, QStringLiteral("idgroupe"), {QStringLiteral("nom")});
    cbTags = new grid::LookupCombo(scope);
    cbTags->setSource(&qTags, QStringLiteral("idtag"), {QStringLiteral("name")});
    ECompteSacem = new QLineEdit(scope);
    ECompteSacem->setObjectName(QStringLiteral("ECompteSacem"));
    ECompteSacem->setToolTip(QStringLiteral(
        "N° du compte SACEM qui apparaît dans la fiche oeuvre aux colonnes :\n- CodeAD sur l'onglet DEP/DRM\n"
        "- ADAPayer sur l'onglet Phono\nN'indiquez que les 6 derniers chiffres du code (sans les zéros initiaux) et "
        "séparez plusieurs comptes par des virgules"));
    sg->addWidget(RBToutes, 0, 0);
    sg->addWidget(RBSociete, 1, 0);
    sg->addWidget(LOsoc, 1, 1);
    sg->addWidget(RBGroupe, 2, 0);
    sg->addWidget(lcbGroupesOeuvres, 2, 1);
    sg->addWidget(RBTags, 3, 0);
    sg->addWidget(cbTags, 3, 1);
    sg->addWidget(RBCompte, 4, 0);
    sg->addWidget(ECompteSacem, 4, 1);
    v->addWidget(scope);
    // A switch of choice emits toggled twice, once from the button going off and once from the one
    // going on. The slot only reads the buttons' present state, so the second call leaves the
    // right result.
    for (QRadioButton* b : {RBToutes, RBSociete, RBGroupe, RBTags, RBCompte})
        connect(b, &QRadioButton::toggled, this, [this] { RBSocieteClick(); });

    frmUtilPeriodSelector1 = new TfrmUtilPeriodSelector(connection, this);
    v->addWidget(frmUtilPeriodSelector1);

    auto* filters = new QGroupBox(QStringLiteral("Filtres"), this);
    filters->setObjectName(QStringLiteral("gbFiltres"));
    auto* f = new QFormLayout(filters);
    cbRectifs = fixedList(filters,
                          {&Lst_CorrectionsAll, &Lst_CorrectionsNone, &Lst_CorrectionsDebits, &Lst_CorrectionsCredits,
                           &Lst_CorrectionsOnly, &Lst_DirectOnly},
                          0);
    cbRectifs->setObjectName(QStringLiteral("cbRectifs"));
    f->addRow(QStringLiteral("Rectificatifs"), cbRectifs);
    // Starts on index 1: repayments are left out unless the user asks for them.
    cbRemboursements = fixedList(filters, {&Lst_RepaymentsAll, &Lst_RepaymentsNone, &Lst_RepaymentsOnly}, 1);
    cbRemboursements->setObjectName(QStringLiteral("cbRemboursements"));
    f->addRow(QStringLiteral("Remboursements"), cbRemboursements);
    auto* types = new QHBoxLayout;
    ckDEP = new QCheckBox(QStringLiteral("DEP"), filters);
    ckDRM = new QCheckBox(QStringLiteral("DRM"), filters);
    ckPhono = new QCheckBox(QStringLiteral("PHONO"), filters);
    ckDD = new QCheckBox(QStringLiteral("Droits directs"), filters);
    ckDD->setObjectName(QStringLiteral("ckDD"));
    // The three main types of rights start checked, the direct rights unchecked.
    for (QCheckBox* c : {ckDEP, ckDRM, ckPhono, ckDD}) {
        c->setChecked(c != ckDD);
        types->addWidget(c);
    }
    // The field of this row is a layout, and NameFormLabels names only the labels of rows whose
    // field is a widget. The label is therefore made and named by hand, as lLimite is further
    // down.
    auto* lTypes = new QLabel(QStringLiteral("Types de droits"), filters);
    lTypes->setObjectName(QStringLiteral("lTypes"));
    f->addRow(lTypes, types);
    EFiltreDevise = new QLineEdit(filters);
    EFiltreDevise->setMaxLength(4);
    EFiltreDevise->setObjectName(QStringLiteral("EFiltreDevise"));
    f->addRow(QStringLiteral("Filtrer devise"), EFiltreDevise);
    cbRubriques = fixedList(filters, {&Lst_HeadingsAll, &Lst_HeadingsOne, &Lst_HeadingsGroup}, 0);
    cbRubriques->setObjectName(QStringLiteral("cbRubriques"));
    f->addRow(QStringLiteral("Rubriques SACEM"), cbRubriques);
    ERub = new grid::LookupCombo(filters);
    ERub->setSource(&TRubs, QStringLiteral("code"), {QStringLiteral("code"), QStringLiteral("nom")});
    EGroupeRub = new grid::LookupCombo(filters);
    EGroupeRub->setSource(&TGroupesRubriques, QStringLiteral("idgrouperub"), {QStringLiteral("nom")});
    // Both boxes keep a row of their own with no caption; cbRubriquesPropertiesChange shows one of
    // them or neither.
    f->addRow(QString(), ERub);
    f->addRow(QString(), EGroupeRub);
    // Connected after fixedList has set the first index, so that change does not reach the slot;
    // the constructor calls it once at its end instead.
    connect(cbRubriques, &QComboBox::currentIndexChanged, this, [this] { cbRubriquesPropertiesChange(); });
    // The null item makes an empty first line, which stands for no choice of genre.
    EGenre = fixedList(filters, {nullptr, &Lst_Genre553, &Lst_Genre558, &Lst_Genre580}, 0);
    EGenre->setObjectName(QStringLiteral("EGenre"));
    f->addRow(QStringLiteral("Genre SACEM (phono films)"), EGenre);
    ckSepProd = new QCheckBox(QStringLiteral("Distinguer les codes producteur"), filters);
    ckSepPays = new QCheckBox(QStringLiteral("Distinguer les pays d'origine"), filters);
    ckSepProd->setObjectName(QStringLiteral("ckSepProd"));
    ckSepPays->setObjectName(QStringLiteral("ckSepPays"));
    f->addRow(ckSepProd);
    f->addRow(ckSepPays);
    CBTri = fixedList(filters, {&Lst_SortAmounts, &Lst_SortTitles, &Lst_SortCodes}, 0);
    CBTri->setObjectName(QStringLiteral("CBTri"));
    f->addRow(QStringLiteral("Trier par"), CBTri);
    ESeuil = new QDoubleSpinBox(filters);
    // The default range of a spin box is 0 to 99.99, too narrow for amounts; negative thresholds
    // are allowed too.
    ESeuil->setRange(-1e12, 1e12);
    ESeuil->setDecimals(2);
    ESeuil->setSuffix(QStringLiteral(" €"));
    ESeuil->setObjectName(QStringLiteral("ESeuil"));
    f->addRow(QStringLiteral("Seuil"), ESeuil);
    auto* limit = new QHBoxLayout;
    ELimite = new QLineEdit(QStringLiteral("200"), filters);
    // Nine digits at most, so the largest entry, 999999999, still fits in an int when options()
    // converts it. An empty text passes too, because it means no limit.
    ELimite->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), ELimite));
    limit->addWidget(ELimite);
    auto* lLimiteVide = new QLabel(QStringLiteral("(laisser vide pour aucune limite)"), filters);
    lLimiteVide->setObjectName(QStringLiteral("lLimiteVide"));
    limit->addWidget(lLimiteVide);
    auto* lLimite = new QLabel(QStringLiteral("Limite"), filters);
    lLimite->setObjectName(QStringLiteral("lLimite"));
    f->addRow(lLimite, limit);
    // Must come after the last row is added and the fields have their names: the label beside
    // cbRectifs becomes lcbRectifs, while rows added later would stay unnamed.
    NameFormLabels(f);
    v->addWidget(filters);

    auto* output = new QGroupBox(QStringLiteral("Sortie"), this);
    output->setObjectName(QStringLiteral("gbSortie"));
    auto* og = new QGridLayout(output);
    // Radio buttons exclude each other within one parent, so this pair is independent of the five
    // that choose the works.
    RBPrint = new QRadioButton(QStringLiteral("Aperçu / impression / PDF"), output);
    RBExcel = new QRadioButton(QStringLiteral("Export Excel"), output);
    RBPrint->setObjectName(QStringLiteral("RBPrint"));
    RBExcel->setObjectName(QStringLiteral("RBExcel"));
    RBPrint->setChecked(true);
    EXlsFileName = new QLineEdit(output);
    EXlsFileName->setObjectName(QStringLiteral("EXlsFileName"));
    EXlsFileName->setToolTip(
        QStringLiteral("Laissez ce champ vide pour que Vesk fournisse un nom adapté automatiquement"));
    BXlsFileName = new QToolButton(output);
    BXlsFileName->setText(QStringLiteral("…"));
    connect(BXlsFileName, &QToolButton::clicked, this, [this] { EXlsFileNamePropertiesButtonClick(); });
    og->addWidget(RBPrint, 0, 0);
    og->addWidget(RBExcel, 1, 0);
    og->addWidget(EXlsFileName, 1, 1);
    og->addWidget(BXlsFileName, 1, 2);
    v->addWidget(output);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    BApercu = new QPushButton(QStringLiteral("Visualiser"), this);
    BApercu->setObjectName(QStringLiteral("BApercu"));
    BApercu->setDefault(true);
    BAnnuler1 = new QPushButton(QStringLiteral("Annuler"), this);
    BAnnuler1->setObjectName(QStringLiteral("BAnnuler1"));
    buttons->addWidget(BApercu);
    buttons->addWidget(BAnnuler1);
    v->addLayout(buttons);
    connect(BApercu, &QPushButton::clicked, this, [this] { BApercuClick(); });
    connect(BAnnuler1, &QPushButton::clicked, this, &QWidget::close);

    // at opening: one company's works, its first company, all headings
    if (!qSocietes.isEmpty())
        LOsoc->setKeyValue(qSocietes.valueAt(0, "idsociete"));
    // The company found above stays selected in its box even if another scope is chosen later, so
    // coming back to this one restores it.
    RBSociete->setChecked(true);
    RBSocieteClick();
    // Sets the first visibility of the two heading boxes, for which no signal has been emitted
    // yet.
    cbRubriquesPropertiesChange();
}

// Enables only the field of the checked scope. The others are disabled but not emptied, so
// options() still reads their values and the scope tells which one counts.
void TFHitParade::RBSocieteClick()
{
    LOsoc->setEnabled(RBSociete->isChecked());
    lcbGroupesOeuvres->setEnabled(RBGroupe->isChecked());
    ECompteSacem->setEnabled(RBCompte->isChecked());
    cbTags->setEnabled(RBTags->isChecked());
}

// Index 1 is a single heading and 2 a group of headings; with 0 both boxes are hidden. A hidden
// box keeps its key.
void TFHitParade::cbRubriquesPropertiesChange()
{
    ERub->setVisible(cbRubriques->currentIndex() == 1);
    EGroupeRub->setVisible(cbRubriques->currentIndex() == 2);
}

void TFHitParade::EXlsFileNamePropertiesButtonClick()
{
    // An empty name means the dialog was cancelled, and the field keeps its text. The ending is
    // compared without regard to case: "top" becomes "top.xls" and "top.XLS" is kept.
    const QString name =
        QFileDialog::getSaveFileName(this, QString(), EXlsFileName->text(), QStringLiteral("Excel (*.xls)"));
    if (!name.isEmpty())
        EXlsFileName->setText(name.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive) ? name : name + u".xls");
}

// Copies the widgets' state without judging it: keys of scopes that are not chosen are included,
// and unusable combinations are left for WorksStatement to refuse.
hitparade::WorksOptions TFHitParade::options() const
{
    using S = hitparade::WorksOptions::Scope;
    hitparade::WorksOptions o;
    // The buttons are tested in turn and the company is what remains when none of the other four
    // is checked.
    o.scope = RBToutes->isChecked()   ? S::All
              : RBGroupe->isChecked() ? S::Group
              : RBTags->isChecked()   ? S::Tags
              : RBCompte->isChecked() ? S::Account
                                      : S::Company;
    o.idsociete = keyOf(LOsoc);
    o.companyName = LOsoc->shownText();
    o.idgroupe = keyOf(lcbGroupesOeuvres);
    o.groupName = lcbGroupesOeuvres->shownText();
    o.idtag = keyOf(cbTags);
    o.tagName = cbTags->shownText();
    o.accounts = ECompteSacem->text();
    o.datemin = frmUtilPeriodSelector1->datemin().date();
    o.datemax = frmUtilPeriodSelector1->datemax().date();
    o.rectifs = cbRectifs->currentIndex();
    o.remboursements = cbRemboursements->currentIndex();
    o.dep = ckDEP->isChecked();
    o.drm = ckDRM->isChecked();
    o.phono = ckPhono->isChecked();
    o.dd = ckDD->isChecked();
    o.devise = EFiltreDevise->text().trimmed();
    o.rubriques = cbRubriques->currentIndex();
    o.rubCode = keyOf(ERub);
    // Finds the short code and the name that go with the chosen heading by its code. With no
    // heading chosen the loop does not run and both texts keep their initial values.
    for (int i = 0; o.rubCode && i < TRubs.rowCount(); ++i)
        if (TRubs.valueAt(i, "code").toInt() == *o.rubCode) {
            o.rubScode = TRubs.valueAt(i, "scode").toString();
            o.rubNom = TRubs.valueAt(i, "nom").toString();
        }
    o.idgrouperub = keyOf(EGroupeRub);
    o.groupeRubNom = EGroupeRub->shownText();
    // The text is passed here, not the index, so the empty first line gives an empty genre.
    o.genre = EGenre->currentText();
    o.sepProd = ckSepProd->isChecked();
    o.sepPays = ckSepPays->isChecked();
    o.order = CBTri->currentIndex();
    o.seuil = ESeuil->value();
    // An empty field and a 0 are different: the first removes the limit, the second sets it to 0.
    // The initial "200" gives a limit of 200.
    if (ELimite->text().trimmed().isEmpty())
        o.limit.reset();
    else
        o.limit = ELimite->text().trimmed().toInt();
    return o;
}

// Gives back the result of ShowFailures. A refused choice or an empty result is an ordinary return
// of run(), not a failure, so it is not told apart here.
bool TFHitParade::BApercuClick()
{
    return ShowFailures([this] { run(); });
}

// The options are read once at the start and used throughout, so the title, the rows and the file
// name agree.
void TFHitParade::run()
{
    const hitparade::WorksOptions o = options();
    hitparade::Statement st;
    try {
        st = hitparade::WorksStatement(o);
    } catch (const hitparade::Refusal& r) {
        // A refusal concerns the user's choices, so it is shown as a warning and ends the run
        // before q1 is touched: the former result stays open.
        ShowMessage(r.message(), MessageKind::Warning);
        return;
    }
    {
        // The inner block ends the wait cursor before any message or preview appears.
        WaitCursor wait;
        q1.close();
        // The statement, with its values filled in, replaces the content of the clipboard on each
        // run. This happens before it is executed, so the text is there even when the execution
        // fails.
        if (QClipboard* c = QGuiApplication::clipboard())
            c->setText(st.expanded());
        st.openOn(q1);
    }
    // Neither an empty report nor an empty workbook is produced; the file name field is not even
    // looked at.
    if (q1.isEmpty()) {
        q1.close();
        ShowMessage(Msg_NoRoyaltyLine.text(), MessageKind::Information);
        return;
    }
    if (RBPrint->isChecked()) {
        auto rep = hitparade::CreateWorksReport(q1, o);
        // The captions are translated before prepare(), which builds the pages from them.
        TranslateReport(*rep, QStringLiteral("TFHitParade"));
        // On this path q1 is left open after the preview is shown; the next run closes it.
        ShowReport(rep->prepare(), false);
        return;
    }
    // A typed name is used as it stands, apart from surrounding spaces; only a blank one is
    // replaced by a name built from the options and m_folder.
    QString file = EXlsFileName->text().trimmed();
    if (file.isEmpty())
        file = hitparade::WorksDefaultFileName(o, m_folder);
    {
        WaitCursor wait;
        hitparade::WriteWorksWorkbook(q1, o, file);
    }
    q1.close();
    // Recorded only after the workbook is written: a failure leaves by exception before this line,
    // and the name of the last file really created is kept.
    lastFileName = file;
    ShowMessage(Msg_FileCreated.format({file}), MessageKind::Information);
}

} // namespace vesk

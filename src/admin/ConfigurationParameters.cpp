// The configuration window's own pages (the parameters of the configuration
// row, the exchange rates, the styles, the collecting societies and the
// translations) and the page frames created with them.
#include "Configuration.h"

#include "ConfigPageSteps.h"
#include "frameConfigAdvanced.h"
#include "frameConfigClients.h"
#include "frameConfigConfig.h"
#include "frameConfigDocumentTemplates.h"
#include "frameConfigFamilies.h"
#include "frameConfigFolders.h"
#include "frameConfigLists.h"
#include "frameConfigPersonalPreferences.h"
#include "frameConfigTags.h"
#include "frameConfigThirdParty.h"
#include "frameConfigVedoz.h"

#include "platform/db/Query.h"
#include "platform/grid/DataGrid.h"
#include "platform/grid/PageKit.h"
#include "shell/DataModule_Services.h"
#include "shell/Prompter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace vesk {

namespace {

// Only the explanation shown as a tooltip: the macros are replaced where the model is applied, so
// a change to this text changes no result.
const QString ProvenanceHint =
    QStringLiteral("Les macros suivantes sont remplacées :\n"
                   "%p% : la provenance indiquée dans la ligne de droits\n"
                   "%tp% : le nom du fournisseur de données\n"
                   "%dpi% : la date de paiement initiale de la ligne entre crochets (sa date de paiement à défaut)\n"
                   "%dpim% : la date de paiement initiale entre crochets quand la ligne en a une, rien sinon");

// A widget beside an editor of the form, after what already stands there
// (the "%" of a rate).
void beside(kit::Form& f, QWidget* editor, QWidget* extra)
{
    // The parent tells the two layouts apart. An editor with a holder of its own, such as a rate
    // followed by "%", gets the extra at the end of that holder's row; an editor standing directly
    // in the form's box, or in a holder without a layout, is left to the form's attach.
    QWidget* holder = editor->parentWidget();
    if (holder != f.box && holder && holder->layout()) {
        extra->setParent(holder);
        holder->layout()->addWidget(extra);
    } else {
        f.attach(editor, extra);
    }
}

// A rate with its base beside it, the base taking 1 to 100 only.
void rateWithBase(QObject* owner, kit::Form& f, db::DataSet* cfg, const char* caption, const char* rate,
                  const char* base)
{
    // The row reads rate, "%", "Assiette", base, "%". The pair is built whole first and then
    // handed to beside with the rate's editor, which decides where it lands.
    grid::DbEdit* r = f.percent(caption, rate);
    auto* pair = new QWidget(f.box);
    auto* h = new QHBoxLayout(pair);
    h->setContentsMargins(0, 0, 0, 0);
    auto* lBase = new QLabel(QStringLiteral("Assiette"), pair);
    lBase->setObjectName(QStringLiteral("lBase"));
    h->addWidget(lBase);
    grid::DbEdit* b = kit::edit(owner, pair, cfg, base, grid::DbEdit::Kind::Number);
    // The range is set on this editor alone, so a base of 0 is outside it while 1 and 100 are both
    // inside; the rate itself gets no range here.
    b->setRange(1, 100);
    h->addWidget(b);
    h->addWidget(new QLabel(QStringLiteral("%"), pair));
    beside(f, r, pair);
}

QWidget* greyNote(QWidget* parent, const QString& text, const char* name)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setStyleSheet(QStringLiteral("color: grey"));
    return l;
}

// The libellé of each style drawn in its own colours.
QList<grid::StyleRule> styleRules(const db::DataSet& styles)
{
    // One rule per row, matched on idstyle and applied to the libelle cell. A row with idstyle 3,
    // no colours and isbold set gives a rule for value 3 that only makes its libelle bold.
    QList<grid::StyleRule> rules;
    for (int r = 0; r < styles.rowCount(); ++r) {
        grid::StyleRule rule;
        rule.field = QStringLiteral("idstyle");
        rule.value = styles.valueAt(r, u"idstyle");
        rule.targetField = QStringLiteral("libelle");
        const QVariant text = styles.valueAt(r, u"textcolor"), back = styles.valueAt(r, u"backgroundcolor");
        // A null colour must stay unset: converted, it would read as 0 and paint a real colour
        // instead of leaving the grid's own.
        if (!text.isNull())
            rule.style.foreground = ColorFromBgr(text.toLongLong());
        if (!back.isNull())
            rule.style.background = ColorFromBgr(back.toLongLong());
        rule.style.bold = styles.valueAt(r, u"isbold").toBool();
        rule.style.italic = styles.valueAt(r, u"isitalic").toBool();
        // A row without an idstyle has nothing to match on, so its rule is dropped.
        if (!rule.value.isNull())
            rules << rule;
    }
    return rules;
}

} // namespace

// Called once PC exists, since it is the parent of every page and the source of the signal
// connected at the end. It builds widgets and queries but opens no query: a closed one waits for
// the first visit to its page. postOwnSets, cancelOwnSets and askOwnSets rely on the queries
// created here.
void TFConfiguration::createParameterPages(db::Connection& connection, const ConfigurationServices& services,
                                           QTreeWidgetItem*)
{
    // Set before anything else because the forms, the rate editors and several frames below are
    // handed this pointer as they are built. It may be null, hence the tests here and in the post,
    // cancel and ask methods.
    fCfg = services.config;
    m_loadUserStyles = services.loadUserStyles;
    // The configuration row is on its first record for every page bound to it.
    if (fCfg && fCfg->isActive())
        fCfg->first();

    frmConfigConfig = new TfrmConfigConfig(fCfg, PC);

    // "Paramètres numériques"
    TSGeneralites = new QWidget(PC);
    TSGeneralites->setObjectName(QStringLiteral("TSGeneralites"));
    {
        auto* v = new QVBoxLayout(TSGeneralites);
        kit::Form stmts(this, TSGeneralites, QStringLiteral("Décomptes"), fCfg);
        stmts.box->setObjectName(QStringLiteral("gbStmts"));
        stmts.number("Seuil hit parade", "stmt_threshold_topearner")
            ->setToolTip(QStringLiteral("Montant en-deça duquel le hit parade est masqué sur le décompte"));
        stmts.text("Modèle de provenance", "modele_provenance")->setToolTip(ProvenanceHint);
        kit::Form depdrm(this, TSGeneralites, QStringLiteral("Cohérence DEP/DRM"), fCfg);
        depdrm.box->setObjectName(QStringLiteral("gbDepdrm"));
        depdrm.number("Coefficient DEP/DRM", "coeffdepdrm");
        depdrm.number("Marge d'erreur tolérée  ±", "erreurdepdrm");
        kit::Form pure(this, TSGeneralites, QStringLiteral("Recherche des DRM purs"), fCfg);
        pure.box->setObjectName(QStringLiteral("gbPure"));
        pure.number("Seuil en dessous duquel les anomalies ne sont pas signalées", "drmmini");
        kit::Form letters(this, TSGeneralites, QStringLiteral("Lettrage"), fCfg);
        letters.box->setObjectName(QStringLiteral("gbLetters"));
        letters.check("Lettrage avec des lettres", "lettragealpha")
            ->setToolTip(QStringLiteral("Par défaut, les lettrages automatiques sont effectués avec des chiffres"));
        // The layout makes each box a child of the page, so the boxes outlive the local Form
        // helpers that filled them. The order of this list is the order on screen.
        for (QGroupBox* b : {stmts.box, depdrm.box, pure.box, letters.box})
            v->addWidget(b);
        v->addStretch();
    }

    // "Paramètres locaux"
    tsLocal = new QWidget(PC);
    tsLocal->setObjectName(QStringLiteral("tsLocal"));
    {
        auto* v = new QVBoxLayout(tsLocal);
        kit::Form f(this, tsLocal, QStringLiteral("Cotisations et impôts français"), fCfg);
        f.box->setObjectName(QStringLiteral("gbF"));
        f.percent("Taux AGESSA", "decagessa");
        rateWithBase(this, f, fCfg, "Taux CSG imposable", "deccsgi", "decasscsgi");
        rateWithBase(this, f, fCfg, "Taux CSG non imposable", "deccsgni", "decasscsgni");
        rateWithBase(this, f, fCfg, "Taux RDS", "decrds", "decassrds");
        f.percent("Taux formation professionnelle", "decformpro");
        // percent returns the editor it adds, which lets the note be placed on the same row, after
        // the "%".
        beside(f, f.percent("TVA payée", "tauxtva"),
               greyNote(f.box, QStringLiteral("Anciennement 5,5%"), "lFormerVat"));
        beside(f, f.percent("TVA reversée aux impôts", "tauxtvareversee"),
               greyNote(f.box, QStringLiteral("Anciennement 4,7%"), "lFormerVatPaidOver"));
        // The editor is kept so that the ceiling, built next, can be put beside it. The ceiling is
        // a plain number and not a percentage, so it has neither a "%" label nor the 1 to 100
        // range of a base.
        grid::DbEdit* old = f.percent("Assurance vieillesse", "decvieillesse");
        auto* ceiling = new QWidget(f.box);
        auto* h = new QHBoxLayout(ceiling);
        h->setContentsMargins(0, 0, 0, 0);
        auto* lCeiling = new QLabel(QStringLiteral("Plafond"), ceiling);
        lCeiling->setObjectName(QStringLiteral("lCeiling"));
        h->addWidget(lCeiling);
        h->addWidget(kit::edit(this, ceiling, fCfg, "decplafondvieillesse", grid::DbEdit::Kind::Number));
        beside(f, old, ceiling);
        f.percent("Cotisation AGESSA", "cotisationagessa");
        v->addWidget(f.box);
        v->addStretch();
    }

    // "Parités": the default currency and the exchange rates.
    fParites = std::make_unique<db::Query>(connection);
    fParites->setObjectName(QStringLiteral("fParites"));
    // The order is by source currency only: two rates from EUR, one to USD and one to JPY, may
    // come back in either order after a refresh.
    fParites->setSql(QStringLiteral("SELECT * FROM parites ORDER BY code DESC"));
    // The table has no key of its own: a rate is the one from a currency to another.
    fParites->setUpdateTable(QStringLiteral("parites"), {QStringLiteral("code"), QStringLiteral("codedest")});
    TSpar = new QWidget(PC);
    TSpar->setObjectName(QStringLiteral("TSpar"));
    {
        auto* v = new QVBoxLayout(TSpar);
        kit::Form money(this, TSpar, QStringLiteral("Monnaie"), fCfg);
        money.box->setObjectName(QStringLiteral("gbMoney"));
        money.text("Monnaie par défaut", "monnaie");
        money.check("Mode multidevises", "multidevise");
        v->addWidget(money.box);
        std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("code"), QStringLiteral("De"), 60),
                                              kit::column(QStringLiteral("codedest"), QStringLiteral("En"), 60),
                                              kit::column(QStringLiteral("taux"), QStringLiteral("Coef."), 100),
                                              kit::column(QStringLiteral("pays"), QStringLiteral("Pays"), 160),
                                              kit::column(QStringLiteral("monnaie"), QStringLiteral("Devise"), 160)};
        // Index 2 is taux, so this line must follow any reordering of the list above. The format
        // concerns display: 1/130 = 0.00769 shows with four decimals as 0.0077, as in the note
        // under the grid.
        columns[2].format = grid::DisplayFormat::number(4);
        gParites = kit::editableGrid(TSpar, fParites.get(), std::move(columns));
        gParites->setObjectName(QStringLiteral("gParites"));
        v->addWidget(gParites, 1);
        auto* buttons = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("Nouvelle parité"), TSpar);
        add->setObjectName(QStringLiteral("Anouvellepar"));
        auto* remove = new QPushButton(QStringLiteral("Supprimer parité"), TSpar);
        remove->setObjectName(QStringLiteral("Asupprimerpar"));
        buttons->addWidget(add);
        buttons->addWidget(remove);
        buttons->addStretch();
        v->addLayout(buttons);
        auto* note = new QLabel(QStringLiteral("Le coef. sera multiplié par le montant des droits dans la devise. "
                                               "Ex: si 1€ = 130 yens, taux=1/130=0,0077"),
                                TSpar);
        note->setObjectName(QStringLiteral("lParitesNote"));
        note->setWordWrap(true);
        v->addWidget(note);
        // The slot runs inside Qt's event loop, which an exception must not cross. ShowFailures
        // therefore wraps the whole action, and a refused insert or delete ends as a message to
        // the user.
        connect(add, &QPushButton::clicked, this, [this] { ShowFailures([this] { Anouvelleparexecute(); }); });
        connect(remove, &QPushButton::clicked, this, [this] { ShowFailures([this] { Asupprimerparexecute(); }); });
    }

    // "Styles"
    TStyles = std::make_unique<db::Query>(connection);
    TStyles->setObjectName(QStringLiteral("TStyles"));
    TStyles->setSql(QStringLiteral("SELECT * FROM styles ORDER BY idstyle"));
    // idstyle tells which row an update or delete touches, which is also why its column is made
    // read only below.
    TStyles->setUpdateTable(QStringLiteral("styles"), {QStringLiteral("idstyle")});
    TStyles->setRequired({QStringLiteral("libelle")});
    tsStyles = new QWidget(PC);
    tsStyles->setObjectName(QStringLiteral("tsStyles"));
    {
        auto* v = new QVBoxLayout(tsStyles);
        std::vector<grid::GridColumn> columns{kit::column(QStringLiteral("idstyle"), QStringLiteral("idStyle"), 60),
                                              kit::column(QStringLiteral("libelle"), QStringLiteral("Libellé"), 200),
                                              kit::hidden(QStringLiteral("textcolor")),
                                              kit::hidden(QStringLiteral("backgroundcolor")),
                                              kit::column(QStringLiteral("isitalic"), QStringLiteral("Italique"), 60),
                                              kit::column(QStringLiteral("isbold"), QStringLiteral("Gras"), 60)};
        // Must come before the columns are moved into the grid; after that the local vector no
        // longer holds them.
        columns[0].readOnly = true;
        gStyles = kit::editableGrid(tsStyles, TStyles.get(), std::move(columns));
        gStyles->setObjectName(QStringLiteral("gStyles"));
        v->addWidget(gStyles, 1);
        auto* colours = new QHBoxLayout;
        // Both buttons work on the same query as the grid, each on one of the two colour columns
        // that the grid keeps hidden.
        auto* text = new TConfigColorButton(TStyles.get(), QStringLiteral("textcolor"), tsStyles);
        text->setObjectName(QStringLiteral("cTextColor"));
        text->setText(QStringLiteral("Text color"));
        auto* back = new TConfigColorButton(TStyles.get(), QStringLiteral("backgroundcolor"), tsStyles);
        back->setObjectName(QStringLiteral("cBackgroundColor"));
        back->setText(QStringLiteral("Background color"));
        colours->addWidget(text);
        colours->addWidget(back);
        colours->addStretch();
        v->addLayout(colours);
        navStyles = kit::navigator(tsStyles, TStyles.get(),
                                   {grid::DataNavigator::Insert, grid::DataNavigator::Delete, grid::DataNavigator::Post,
                                    grid::DataNavigator::Cancel});
        v->addWidget(navStyles);
        // Rebuilds the full list of rules from the rows at each call, so a changed, added or
        // removed style needs no separate handling. It reads TStyles when it runs, not when it is
        // connected; the query is still closed at this point.
        auto restyle = [this] { gStyles->setStyleRules(styleRules(*TStyles)); };
        connect(TStyles.get(), &db::DataSet::rowsReset, this, restyle);
        // The braced list needs the three signals to have one type. restyle takes no parameter, so
        // Qt drops whatever they carry.
        for (auto signal : {&db::DataSet::rowInserted, &db::DataSet::rowUpdated, &db::DataSet::rowRemoved})
            connect(TStyles.get(), signal, this, restyle);
    }

    // "SPRD": the collecting societies, read only.
    tsSPRD = new QWidget(PC);
    tsSPRD->setObjectName(QStringLiteral("tsSPRD"));
    {
        auto* v = new QVBoxLayout(tsSPRD);
        std::vector<grid::GridColumn> columns{
            grid::ReadOnlyColumn(QStringLiteral("idsprd"), QStringLiteral("idSprd"), 60),
            grid::ReadOnlyColumn(QStringLiteral("name"), QStringLiteral("Nom"), 140),
            grid::ReadOnlyColumn(QStringLiteral("country"), QStringLiteral("Pays"), 140)};
        // Adds the four claim rates after the three descriptive columns, seven in all. Captions go
        // through fromUtf8 because "étranger" is not ASCII: read as Latin-1, its "é" would become
        // two wrong characters.
        for (auto [field, caption] :
             {std::pair{"perflocalclaim", "Perf local"}, std::pair{"mechlocalclaim", "Mech local"},
              std::pair{"perfforeignclaim", "Perf étranger"}, std::pair{"mechforeignclaim", "Mech étranger"}}) {
            grid::GridColumn c = kit::percentColumn(QString::fromLatin1(field), QString::fromUtf8(caption), 90);
            // percentColumn is the general helper, so the column has to be locked here. With this,
            // every column of the grid is read only even though editableGrid builds it.
            c.readOnly = true;
            columns.push_back(c);
        }
        // The societies belong to the caller, and the page handler below has no case for them:
        // this page shows the set in whatever state its owner keeps it.
        gSPRD = kit::editableGrid(tsSPRD, services.societies, std::move(columns));
        gSPRD->setObjectName(QStringLiteral("gSPRD"));
        v->addWidget(gSPRD);
    }

    // "Translations": only the translation itself is edited, the grid posts it.
    tsTranslations = new QWidget(PC);
    tsTranslations->setObjectName(QStringLiteral("tsTranslations"));
    {
        auto* v = new QVBoxLayout(tsTranslations);
        std::vector<grid::GridColumn> columns{
            kit::hidden(QStringLiteral("idtrad")),
            grid::ReadOnlyColumn(QStringLiteral("language"), QStringLiteral("Lang"), 50),
            grid::ReadOnlyColumn(QStringLiteral("context"), QStringLiteral("Context"), 160),
            grid::ReadOnlyColumn(QStringLiteral("token"), QStringLiteral("Token"), 200),
            kit::column(QStringLiteral("translation"), QStringLiteral("Translation"), 300)};
        gTranslations = kit::editableGrid(tsTranslations, services.translations, std::move(columns));
        gTranslations->setObjectName(QStringLiteral("gTranslations"));
        gTranslations->setFilterRowVisible(true);
        v->addWidget(gTranslations);
    }

    frmConfigFamilies = new TfrmConfigFamilies(connection, PC);
    frmConfigDocumentTemplates = new TfrmConfigDocumentTemplates(connection, PC);
    frmConfigClients =
        new TfrmConfigClients(connection, ClientsServices{services.companies, services.clientsChanged}, PC);
    frmConfigLists = new TfrmConfigLists(connection, services.lists, PC);
    // Shares the value lists with the Lists frame just above, and the configuration row with the
    // window's own forms, so each sees the same data set and the same pending edit.
    frmConfigVedoz = new TfrmConfigVedoz(connection, fCfg, services.lists, PC);
    frmConfigFolders = new TfrmConfigFolders(fCfg, services.workstationId, PC);
    frmConfigPersonalPreferences = new TfrmConfigPersonalPreferences(PC);
    frmConfigAdvanced = new TfrmConfigAdvanced(connection, services.workstationId, PC);

    // The open steps of the window's own pages: the table opens at the first visit.
    connect(PC, &QStackedWidget::currentChanged, this, [this](int index) {
        // An emptied stack reports index -1, for which widget gives null; that matches none of the
        // pages tested below.
        QWidget* page = PC->widget(index);
        ShowFailures([this, page] {
            // Opening only an inactive set keeps the current row and any pending edit when the
            // user comes back to the page. A failed open that leaves the set inactive is tried
            // again at the next visit.
            if (page == TSpar && !fParites->isActive())
                fParites->open();
            if (page == tsStyles && !TStyles->isActive())
                TStyles->open();
            if (page == tsTranslations && m_translations && !m_translations->isActive())
                m_translations->open();
        });
    });
    // Assigning after the connection is fine because the handler reads the member when it runs;
    // until then it is null and the translations case is skipped.
    m_translations = services.translations;
}

// Leaves the new rate as a pending insert: nothing is posted here, so it is still open to OK,
// Cancel or the question asked on closing.
void TFConfiguration::Anouvelleparexecute()
{
    if (!fParites->isActive())
        fParites->open();
    fParites->append();
    gParites->setFocus();
    // recNo counts in the data set, and the grid is told so by asking for a source row, which need
    // not be the displayed position.
    gParites->setCurrentSourceRow(fParites->recNo());
}

// Removes the current rate at once, without waiting for OK, after a confirmation. Any answer but
// Yes leaves both the row and its pending edit as they were.
void TFConfiguration::Asupprimerparexecute()
{
    if (!fParites->isActive() || fParites->isEmpty())
        return;
    if (Ask(QStringLiteral("Voulez-vous vraiment supprimer cette parité ?\r\nCette opération est irréversible."),
            {Answer::Yes, Answer::Cancel}, MessageKind::Warning)
        != Answer::Yes)
        return;
    // A row still being inserted is not in the table yet, so cancelling the insert is the whole
    // deletion.
    if (fParites->state() == db::DataSet::State::Insert) {
        fParites->cancel();
        return;
    }
    // Drops unsaved typing first, so the delete works on the stored row. If code was being changed
    // from EUR to USD, it is back to EUR, which the two-column key needs to find the row.
    CancelIfEditing(*fParites);
    fParites->deleteRecord();
    fParites->refresh();
}

// Opens no transaction and catches nothing: an exception from one post skips those after it and
// reaches the caller, which has to undo the earlier ones. The third-party frame is used unchecked,
// so it must exist by then.
void TFConfiguration::postOwnSets()
{
    PostIfEditing(*fParites);
    if (fCfg)
        PostIfEditing(*fCfg);
    if (frmConfigThirdParty->qThirdParty.isEditing())
        frmConfigThirdParty->qThirdParty.post();
    PostIfEditing(*TStyles);
}

void TFConfiguration::cancelOwnSets()
{
    CancelIfEditing(*fParites);
    if (fCfg)
        CancelIfEditing(*fCfg);
}

void TFConfiguration::askOwnSets(bool& canClose)
{
    // Every question is asked, whatever an earlier answer was; a refused
    // post keeps the window open.
    const std::pair<db::DataSet*, const char*> sets[] = {
        {fCfg, "Enregistrer les modifications apportées à la configuration ?"},
        {fParites.get(), "Enregistrer les modifications apportées à cette parité ?"},
        {TStyles.get(), "Enregistrer les modifications apportées à ce style ?"}};
    // Null sets are skipped. canClose is shared by all the questions and only cleared here, so the
    // caller starts it at true: with Cancel for the configuration and then Yes for the rate, the
    // rate is posted and the window still stays open.
    for (auto [ds, question] : sets)
        if (ds && !ShowFailures([&, ds = ds, question = question] {
                // ds and question are copied into the lambda by name because C++17 does not let a
                // lambda capture structured bindings directly.
                AskToSave(*ds, QString::fromUtf8(question), canClose);
            }))
            canClose = false;
}

} // namespace vesk

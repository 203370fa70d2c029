/*
 * Builds a form of bulk changes that apply to every work of the sheet's group, and runs them. The
 * central part sets one field: the input kind of the chosen field decides which of six editors is
 * visible, cbSFVFieldPropertiesEditValueChanged resets and loads that editor, and FieldValue reads
 * it back when the button is pressed. These two switches must stay in step, since they use the
 * same editors for the same kinds. The three lettering buttons share one runner, while the title
 * and favourite code buttons call their action directly. FrameEnter supplies the sheet, and
 * without one the actions do nothing.
 */
#include "frameAtelierActionsSurOeuvres.h"

#include "GroupsUi.h"

#include "platform/grid/LookupCombo.h"
#include "platform/i18n/Translations.h"
#include "shell/DataModule.h"
#include "shell/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vesk {

using namespace frameAtelierActionsSurOeuvres;

namespace {
// The empty state of the date box.
const QDate NoDate(1900, 1, 1);
} // namespace

TfrmAtelierActionsSurOeuvres::TfrmAtelierActionsSurOeuvres(QWidget* parent)
    : TWorkshopPage(parent), qTags(DM->PgConnection1), qLanguages(DM->PgConnection1), qCompanies(DM->PgConnection1),
      qShortTerritories(DM->PgConnection1)
{
    setObjectName(QStringLiteral("frmAtelierActionsSurOeuvres"));
    qTags.setSql(QStringLiteral("SELECT idtag, name FROM tags WHERE objecttype='W' ORDER BY name, idtag"));
    qLanguages.setSql(QStringLiteral("SELECT idlanguage, name_en FROM languages ORDER BY name_en, idlanguage"));
    qCompanies.setSql(QStringLiteral("SELECT idsociete, nom FROM societes ORDER BY nom, idsociete"));
    // The &nom macro picks the name column by language, and the alias brings it back under the
    // name nom, so fillList reads the same field in both cases.
    qShortTerritories.setSql(
        QStringLiteral("SELECT smallcode, &nom AS nom FROM territoires WHERE smallcode IS NOT NULL "
                       "AND tisn > 0 AND NOT isobsolete ORDER BY &nom, smallcode"));
    qShortTerritories.setMacro("nom", QStringLiteral("nom"));

    auto* v = new QVBoxLayout(this);
    // Buttons start as children of the page; the layout that takes one moves it into its own group
    // box.
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };

    auto* favourite = new QGroupBox(QStringLiteral("Code préféré"), this);
    auto* fg = new QGridLayout(favourite);
    bRemoveFavoriteCode = button("bRemoveFavoriteCode", QStringLiteral("Retirer le code préféré des œuvres"));
    cbCodeTypes = new grid::LookupCombo(favourite);
    cbCodeTypes->setObjectName(QStringLiteral("cbCodeTypes"));
    bSetFavoriteCode =
        button("bSetFavoriteCode", QStringLiteral("Définir le code préféré (pour les œuvres qui n'en ont pas)"));
    fg->addWidget(bRemoveFavoriteCode, 0, 0, 1, 2, Qt::AlignLeft);
    fg->addWidget(cbCodeTypes, 1, 0);
    fg->addWidget(bSetFavoriteCode, 1, 1, Qt::AlignLeft);
    fg->setColumnStretch(2, 1);
    v->addWidget(favourite);

    auto* define = new QGroupBox(QStringLiteral("Définir une valeur"), this);
    auto* df = new QFormLayout(define);
    cbSFVField = new QComboBox(define);
    cbSFVField->setObjectName(QStringLiteral("cbSFVField"));
    // The field's number travels as item data, and chosenField looks the field up by it. Captions
    // and order can therefore change without affecting the choice.
    for (const SettableWorkField& f : SettableWorkFields())
        cbSFVField->addItem(f.caption, f.value);
    // A combo box selects its first item when filled, so the choice is removed again: the page
    // starts with no field and no editor.
    cbSFVField->setCurrentIndex(-1);
    auto* value = new QWidget(define);
    auto* vh = new QHBoxLayout(value);
    vh->setContentsMargins(0, 0, 0, 0);
    cbSFVValueEdit = new QComboBox(value);
    cbSFVValueEdit->setObjectName(QStringLiteral("cbSFVValueEdit"));
    cbSFVValueEdit->setEditable(true);
    cbSFVValueEdit->setMinimumWidth(250);
    ckSFVValueCheck = new QCheckBox(value);
    ckSFVValueCheck->setObjectName(QStringLiteral("ckSFVValueCheck"));
    // The third state stands for "not decided yet", which FieldValue tells apart from unchecked.
    ckSFVValueCheck->setTristate(true);
    cbSetValue = new QComboBox(value);
    cbSetValue->setObjectName(QStringLiteral("cbSetValue"));
    cbSetValue->setMinimumWidth(250);
    ESetValue = new QLineEdit(value);
    ESetValue->setObjectName(QStringLiteral("ESetValue"));
    ESetValueLookup = new grid::LookupCombo(value);
    ESetValueLookup->setObjectName(QStringLiteral("ESetValueLookup"));
    ESetValueLookup->setMinimumWidth(250);
    ESetValueDate = new QDateEdit(value);
    ESetValueDate->setObjectName(QStringLiteral("ESetValueDate"));
    ESetValueDate->setCalendarPopup(true);
    ESetValueDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // A date editor shows its special text when the date equals the minimum. NoDate as minimum
    // therefore makes the empty state look blank instead of reading 01/01/1900.
    ESetValueDate->setMinimumDate(NoDate);
    ESetValueDate->setSpecialValueText(QStringLiteral(" "));
    // All six editors sit in the same row and are shown one at a time.
    for (QWidget* w : std::initializer_list<QWidget*>{cbSFVValueEdit, ckSFVValueCheck, cbSetValue, ESetValue,
                                                      ESetValueLookup, ESetValueDate})
        vh->addWidget(w);
    vh->addStretch();
    // The plain text box and the check box are left out, so Backspace keeps its usual effect
    // there.
    for (QWidget* w : std::initializer_list<QWidget*>{cbSFVValueEdit, cbSetValue, ESetValueLookup, ESetValueDate})
        w->installEventFilter(this);
    BSFVDefineValue = button("BSFVDefineValue", QStringLiteral("Définir la valeur"));
    df->addRow(QStringLiteral("Champ"), cbSFVField);
    df->addRow(QStringLiteral("Valeur"), value);
    df->addRow(QString(), BSFVDefineValue);
    df->setAlignment(BSFVDefineValue, Qt::AlignLeft);
    v->addWidget(define);

    bForceCapitalsOnTitles = button("bForceCapitalsOnTitles", QStringLiteral("Forcer les titres en majuscules"));
    v->addWidget(bForceCapitalsOnTitles, 0, Qt::AlignLeft);

    auto* letters = new QGroupBox(QStringLiteral("Lettrages"), this);
    auto* lf = new QGridLayout(letters);
    BLettrageSupprimer = button("BLettrageSupprimer", QStringLiteral("Supprimer"));
    BLettrageUnSeulEditeur = button("BLettrageUnSeulEditeur", QStringLiteral("Lettrer"));
    BLettrageSimplifie = button("BLettrageSimplifie", QStringLiteral("Lettrage simplifié"));
    int row = 0;
    for (auto [text, b] :
         {std::pair{QStringLiteral("Supprimer les lettrages sur toutes les oeuvres du groupe"), BLettrageSupprimer},
          std::pair{QStringLiteral("Mettre un lettrage par défaut pour les oeuvres qui n'ont qu'un éditeur "
                                   "original (et pas encore de lettrage)"),
                    BLettrageUnSeulEditeur},
          std::pair{QStringLiteral("Appliquer un lettrage simple : A pour les acteurs contrôlés, B pour tous "
                                   "les autres"),
                    BLettrageSimplifie}}) {
        auto* l = new QLabel(text, letters);
        l->setWordWrap(true);
        lf->addWidget(l, row, 0);
        // row is raised only here, after the label was placed, so each label and its button share
        // a row.
        lf->addWidget(b, row++, 1);
    }
    lf->setColumnStretch(0, 1);
    v->addWidget(letters);
    v->addStretch();

    connect(cbSFVField, &QComboBox::currentIndexChanged, this,
            [this] { RunGuarded([this] { cbSFVFieldPropertiesEditValueChanged(); }); });
    connect(BSFVDefineValue, &QPushButton::clicked, this, [this] { RunGuarded([this] { BSFVDefineValueClick(); }); });
    connect(bForceCapitalsOnTitles, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { bForceCapitalsOnTitlesClick(); }); });
    connect(bRemoveFavoriteCode, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { bRemoveFavoriteCodeClick(); }); });
    connect(bSetFavoriteCode, &QPushButton::clicked, this, [this] { RunGuarded([this] { bSetFavoriteCodeClick(); }); });
    connect(BLettrageSupprimer, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BLettrageSupprimerClick(); }); });
    connect(BLettrageSimplifie, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BLettrageSimplifieClick(); }); });
    connect(BLettrageUnSeulEditeur, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { BLettrageUnSeulEditeurClick(); }); });
    // No field is chosen yet, so this first call just hides all six editors.
    cbSFVFieldPropertiesEditValueChanged();
}

void TfrmAtelierActionsSurOeuvres::FrameEnter(TFAtelierCatalogue* sheet)
{
    FicheGroupe = sheet;
    // The code types live in the shared data module and may already be loaded; they are opened
    // only if they have no fields or are closed.
    if (DM->vtWorkCodesTypes.fieldCount() == 0 || !DM->vtWorkCodesTypes.isActive())
        DM->OpenWorkCodesTypes();
    if (cbCodeTypes->source() != &DM->vtWorkCodesTypes)
        cbCodeTypes->setSource(&DM->vtWorkCodesTypes, QStringLiteral("codetype"), {QStringLiteral("codetype")});
    // Tags are read again at each entry, which is why the Tag case further down opens them only
    // when they are closed.
    reopen(qTags, {});
    // The suggested values come from the works of the sheet's group, so the editor is rebuilt for
    // the new sheet. Anything typed before is cleared.
    cbSFVFieldPropertiesEditValueChanged();
}

// Null while nothing is chosen; callers have to test for it before using the field.
const SettableWorkField* TfrmAtelierActionsSurOeuvres::chosenField() const
{
    return cbSFVField->currentIndex() < 0 ? nullptr : FindSettableWorkField(cbSFVField->currentData().toInt());
}

// Puts the text in the label and the key in the item data, where FieldValue picks it up. The box
// is cleared first because companies and territories share it.
void TfrmAtelierActionsSurOeuvres::fillList(QComboBox* box, db::Query& q, const QString& key, const QString& text)
{
    box->clear();
    q.open();
    for (int r = 0; r < q.rowCount(); ++r)
        box->addItem(q.valueAt(r, q.fieldNo(text)).toString(), q.valueAt(r, q.fieldNo(key)));
    // Without this the first row would count as chosen, and a click on the button could write it
    // to the whole group.
    box->setCurrentIndex(-1);
}

// Hides every editor, then empties and shows the one that fits the chosen field, so a value
// entered for one field never carries over to the next. With no field chosen all stay hidden.
void TfrmAtelierActionsSurOeuvres::cbSFVFieldPropertiesEditValueChanged()
{
    for (QWidget* w : std::initializer_list<QWidget*>{cbSFVValueEdit, ckSFVValueCheck, cbSetValue, ESetValue,
                                                      ESetValueLookup, ESetValueDate})
        w->hide();
    const SettableWorkField* f = chosenField();
    if (!f)
        return;
    switch (f->input) {
    case WorkValueInput::EditableList: {
        cbSFVValueEdit->clear();
        // Suggests the values already present in the group's works. Before FrameEnter there is no
        // sheet to ask, and the list stays empty.
        const QStringList values =
            FicheGroupe ? DistinctWorkFieldValues(DM->PgConnection1, FicheGroupe->IdGroupe, *f) : QStringList();
        cbSFVValueEdit->addItems(values);
        // addItems selects the first value, so both the selection and the edit text are reset. The
        // placeholder set next is visible only while the text is empty.
        cbSFVValueEdit->setCurrentIndex(-1);
        cbSFVValueEdit->setEditText(QString());
        cbSFVValueEdit->lineEdit()->setPlaceholderText(PredefinedValuesText(int(values.size())));
        cbSFVValueEdit->show();
        break;
    }
    case WorkValueInput::CheckBox:
        ckSFVValueCheck->setCheckState(Qt::PartiallyChecked);
        ckSFVValueCheck->show();
        break;
    case WorkValueInput::Companies:
        fillList(cbSetValue, qCompanies, QStringLiteral("idsociete"), QStringLiteral("nom"));
        cbSetValue->show();
        break;
    case WorkValueInput::Territories:
        // Set at every choice of such a field, so a change of language takes effect the next time.
        // French reads nom, any other language nom_en.
        qShortTerritories.setMacro("nom", i18n::Translations::instance().language() == u"fr"
                                              ? QStringLiteral("nom")
                                              : QStringLiteral("nom_en"));
        fillList(cbSetValue, qShortTerritories, QStringLiteral("smallcode"), QStringLiteral("nom"));
        cbSetValue->show();
        break;
    case WorkValueInput::Text:
        ESetValue->clear();
        ESetValue->show();
        break;
    case WorkValueInput::Date:
        ESetValueDate->setDate(NoDate);
        ESetValueDate->show();
        break;
    case WorkValueInput::Tag:
        if (!qTags.isActive())
            qTags.open();
        // Tags and languages share this lookup, so the source is replaced each time. The key is
        // then cleared, because an old one could belong to the other table.
        ESetValueLookup->setSource(&qTags, QStringLiteral("idtag"), {QStringLiteral("name")});
        ESetValueLookup->setKeyValue({});
        ESetValueLookup->show();
        break;
    case WorkValueInput::Language:
        qLanguages.open();
        ESetValueLookup->setSource(&qLanguages, QStringLiteral("idlanguage"), {QStringLiteral("name_en")});
        ESetValueLookup->setKeyValue({});
        ESetValueLookup->show();
        break;
    }
}

// Turns the visible editor into a value and its display text. Blank input comes in two forms:
// companies and languages pass an explicitly null QVariant, while territories, tags, dates and the
// undecided check box pass a default WorkFieldValue. Keep the two forms apart when adding a kind,
// as SetWorkField receives them unchanged.
WorkFieldValue TfrmAtelierActionsSurOeuvres::FieldValue() const
{
    const SettableWorkField* f = chosenField();
    if (!f)
        return {};
    switch (f->input) {
    // Free text is accepted as well as a listed value, so the current text is read, not the index.
    case WorkValueInput::EditableList: return {cbSFVValueEdit->currentText(), cbSFVValueEdit->currentText()};
    case WorkValueInput::CheckBox:
        if (ckSFVValueCheck->checkState() == Qt::PartiallyChecked)
            return {};
        return {ckSFVValueCheck->checkState() == Qt::Checked, {}};
    case WorkValueInput::Companies:
        return cbSetValue->currentIndex() < 0 ? WorkFieldValue{QVariant(), QString()}
                                              : WorkFieldValue{cbSetValue->currentData(), cbSetValue->currentText()};
    case WorkValueInput::Territories:
        return cbSetValue->currentIndex() < 0 ? WorkFieldValue{}
                                              : WorkFieldValue{cbSetValue->currentData(), cbSetValue->currentText()};
    case WorkValueInput::Text: return {ESetValue->text(), ESetValue->text()};
    case WorkValueInput::Date:
        // NoDate marks the empty state, so 1 January 1900 itself cannot be entered as a value.
        return ESetValueDate->date() == NoDate ? WorkFieldValue{} : WorkFieldValue{ESetValueDate->date(), {}};
    case WorkValueInput::Tag:
    case WorkValueInput::Language: {
        const QVariant key = ESetValueLookup->keyValue();
        // The lookup is shared, so the field's input kind decides which blank form is returned.
        if (!key.isValid() || key.isNull())
            return f->input == WorkValueInput::Tag ? WorkFieldValue{} : WorkFieldValue{QVariant(), QString()};
        return {key, ESetValueLookup->shownText()};
    }
    }
    return {};
}

void TfrmAtelierActionsSurOeuvres::BSFVDefineValueClick()
{
    if (!FicheGroupe)
        return;
    const SettableWorkField* f = chosenField();
    // Without a chosen field this is a default value, and 0 is passed as the field number below;
    // the call to SetWorkField is still made.
    const WorkFieldValue v = FieldValue();
    try {
        WaitCursor wait;
        SetWorkField(DM->PgConnection1, FicheGroupe->IdGroupe, f ? f->value : 0, v, sheetLog());
    } catch (const GroupFailure& refusal) {
        ShowMessage(refusal.message(), MessageKind::Warning);
    }
}

void TfrmAtelierActionsSurOeuvres::bForceCapitalsOnTitlesClick()
{
    if (FicheGroupe)
        ForceCapitalsOnTitles(DM->PgConnection1, FicheGroupe->IdGroupe, sheetLog());
}

void TfrmAtelierActionsSurOeuvres::bRemoveFavoriteCodeClick()
{
    if (FicheGroupe)
        RemoveFavoriteCode(DM->PgConnection1, FicheGroupe->IdGroupe, sheetLog());
}

void TfrmAtelierActionsSurOeuvres::bSetFavoriteCodeClick()
{
    if (!FicheGroupe)
        return;
    const QVariant type = cbCodeTypes->keyValue();
    // A key of spaces only is refused like a missing one, before anything is written.
    if (!type.isValid() || type.toString().trimmed().isEmpty()) {
        ShowMessage(Err_ChooseCodeType.text(), MessageKind::Warning);
        return;
    }
    WaitCursor wait;
    SetFavoriteCode(DM->PgConnection1, FicheGroupe->IdGroupe, type.toString(), sheetLog());
}

// Runs one lettering action on the sheet's group and reports the number of changed rows. An action
// must match this signature to be passed as a plain function pointer. If it throws, no
// notification appears.
void TfrmAtelierActionsSurOeuvres::lettering(const QString& toastTitle,
                                             qint64 (*action)(db::Connection&, int, const ActionLog&))
{
    if (!FicheGroupe)
        return;
    // Kept outside the block so that the normal cursor is back before the notification.
    qint64 rows = 0;
    {
        WaitCursor wait;
        rows = action(DM->PgConnection1, FicheGroupe->IdGroupe, sheetLog());
    }
    Prompter::current().notify(toastTitle, LinesModifiedLine(rows));
}

void TfrmAtelierActionsSurOeuvres::BLettrageSupprimerClick()
{
    // The only lettering action that asks first, as it clears the letters of the whole group. Any
    // answer but Yes leaves them untouched.
    if (Ask(Ask_ClearLetters.text(), {Answer::Yes, Answer::Cancel}, MessageKind::Warning) != Answer::Yes)
        return;
    lettering(Text_ClearLetters.text(), ClearLetters);
}

void TfrmAtelierActionsSurOeuvres::BLettrageSimplifieClick()
{
    lettering(Title_SimpleLettering.text(), SimpleLettering);
}

void TfrmAtelierActionsSurOeuvres::BLettrageUnSeulEditeurClick()
{
    lettering(Title_SinglePublisherLettering.text(), SinglePublisherLettering);
}

bool TfrmAtelierActionsSurOeuvres::eventFilter(QObject* watched, QEvent* event)
{
    // Backspace empties the lists, the lookup and the date.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
        if (watched == ESetValueDate) {
            // FieldValue reads NoDate as blank, so this empties the value as well as the display.
            // Returning true keeps the key from the editor, which would otherwise edit the date's
            // digits.
            ESetValueDate->setDate(NoDate);
            return true;
        }
        if (watched == cbSetValue) {
            cbSetValue->setCurrentIndex(-1);
            return true;
        }
        if (watched == ESetValueLookup) {
            ESetValueLookup->setKeyValue({});
            return true;
        }
        // Clears only when the whole text is selected. With "Rock" fully selected the box is
        // emptied; with just "ck" selected the key goes on to normal editing and leaves "Ro".
        if (watched == cbSFVValueEdit && cbSFVValueEdit->lineEdit()->selectedText() == cbSFVValueEdit->currentText()) {
            cbSFVValueEdit->setCurrentIndex(-1);
            cbSFVValueEdit->setEditText(QString());
            return true;
        }
    }
    return TWorkshopPage::eventFilter(watched, event);
}

} // namespace vesk

#pragma once
// The workshop page "Actions sur œuvres": one of sixteen work fields set on
// every work of the group (or a tag added to each), titles in upper case,
// the favourite code cleared or set, and the chain letters of the works'
// share chains cleared or set. The rules are in WorkshopWorks.h.

#include "WorkshopWorks.h"
#include "frameFicheGroupeAtelier.h"

#include "platform/db/Query.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace vesk {

class TfrmAtelierActionsSurOeuvres : public TWorkshopPage {
    Q_OBJECT
public:
    explicit TfrmAtelierActionsSurOeuvres(QWidget* parent = nullptr);

    void FrameEnter(TFAtelierCatalogue* sheet) override;
    // Shows and prepares the value input of the chosen field.
    void cbSFVFieldPropertiesEditValueChanged();
    // The chosen field's value as the inputs hold it.
    WorkFieldValue FieldValue() const;
    void BSFVDefineValueClick();
    void bForceCapitalsOnTitlesClick();
    void bRemoveFavoriteCodeClick();
    void bSetFavoriteCodeClick();
    void BLettrageSupprimerClick();
    void BLettrageSimplifieClick();
    void BLettrageUnSeulEditeurClick();

    db::Query qTags, qLanguages, qCompanies, qShortTerritories;

    QPushButton* bRemoveFavoriteCode;
    grid::LookupCombo* cbCodeTypes;
    QPushButton* bSetFavoriteCode;
    QComboBox* cbSFVField;
    QComboBox* cbSFVValueEdit;  // editable list
    QCheckBox* ckSFVValueCheck; // three states
    QComboBox* cbSetValue;      // companies or territories
    QLineEdit* ESetValue;
    grid::LookupCombo* ESetValueLookup; // tags or languages
    QDateEdit* ESetValueDate;
    QPushButton* BSFVDefineValue;
    QPushButton* bForceCapitalsOnTitles;
    QPushButton* BLettrageSupprimer;
    QPushButton* BLettrageUnSeulEditeur;
    QPushButton* BLettrageSimplifie;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const SettableWorkField* chosenField() const;
    void fillList(QComboBox* box, db::Query& q, const QString& key, const QString& text);
    void lettering(const QString& toastTitle, qint64 (*action)(db::Connection&, int, const ActionLog&));
};

} // namespace vesk

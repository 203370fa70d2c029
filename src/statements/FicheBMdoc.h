#pragma once
// The sheet of one quote ("D") or invoice ("F"): the document of bmdocs,
// its lines (works sold), its free properties kept as JSON in the
// document, its amounts, and for invoices the payments received.

#include "FicheBMdoc_Rules.h"

#include "platform/db/MemTable.h"
#include "platform/db/Query.h"
#include "platform/grid/FieldEditors.h"

#include <QWidget>

#include <stdexcept>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vesk::grid {
class DataGrid;
class LookupCombo;
} // namespace vesk::grid

namespace vesk {

// The lines: a line's price follows its unit price and units before it is
// saved, and the work's ISRC code goes with the work.
class TBMDocItemsQuery : public db::Query {
    Q_OBJECT
public:
    using db::Query::Query;
    db::DataSet* works = nullptr; // idoeu, idcodeoeuvre

Q_SIGNALS:
    void lineSaved();

protected:
    void applyInsert(std::vector<QVariant>& values) override;
    void applyUpdate(int row, const std::vector<QVariant>& before, std::vector<QVariant>& after) override;

private:
    void complete(std::vector<QVariant>& values, const std::vector<QVariant>* before) const;
};

class TFFicheBMdoc : public QWidget {
    Q_OBJECT
public:
    // An empty kind is read from the document; an unknown document then
    // fails with "Unknown DocType bmdoc=%d". idbmdoc -1 with a kind: a new
    // document, to be inserted with Insert().
    TFFicheBMdoc(const QString& Adoctype, int idbmdoc, QWidget* parent = nullptr);
    ~TFFicheBMdoc() override;

    // A new document: today's date, the default currency, this kind.
    void Insert();
    // Saves the document (its properties with it); false when the
    // database refused it (the message was shown), the sheet stays in edit.
    bool Save();
    // "Créer" / "Enregistrer sans fermer", "Ok", "Annuler".
    void BCreateClick();
    void BOkClick();
    void BCancelClick();
    // The prorata buttons.
    void ProrataTemporis();
    void ProrataTitulis();
    // Works dropped on the lines: one line each, duplicates skipped.
    // Returns the number of statements run.
    int DropWorks(const QList<int>& idoeus);
    void DuplicateProperty();
    void AddProperty();

    QString DocType;
    db::Query qBMdocs;
    TBMDocItemsQuery qBMDocItems;
    db::Query qbmdocpayments, qOeu, qbmActivities, qListItems, qClients, qSocietes;
    db::MemTable vtProps;

    QLineEdit *Enumber, *Eamountgross, *Evatrate, *Eamountvat, *Eamountit, *Eamountpaid;
    QLabel* loldclientname;
    grid::LookupCombo *cbSociete, *cbClient, *cbActivity;
    grid::DbEdit *Eordernumber, *Etitle;
    grid::DbDateEdit *Edatedoc, *Edatedue, *Edatepaid;
    QCheckBox *ckHideworks, *ckGeneraterights;
    grid::DataGrid *gProps, *gLines, *gPayments;
    QTabWidget* tabs;
    QWidget* tabPayments;
    QPushButton *BCreate, *BCancel, *BOk;
    QToolButton *bProrataTemporis, *bProrataTitulis, *bDuplicateProperty;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ApplyStateRules();
    void readDocument();
    void writeField(const QString& field, const QVariant& value);
    void amountGrossChanged();
    void clientChanged();
    void activityChosen();
    void linesSaved();
    void loadProperties();
    void propertiesChanged();
    QWidget* lineNavigator(db::DataSet& ds, grid::DataGrid* grid, bool withInsert);
    bool m_loading = false;
};

// Registers the sheet (opener of idbmdoc, new quotes and invoices), the
// payment dialog and the document generator.
void RegisterStatementsDocuments();

} // namespace vesk

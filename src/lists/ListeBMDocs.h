#pragma once
// The list of quotes ("Liste des devis") or of invoices ("Liste des
// factures") on the list frame: open, create and duplicate documents, make
// an invoice from a quote, register an invoice's payment, generate a
// document from a template, choose the list template.

#include "frameSmartList.h"

#include <QWidget>

class QMenu;

namespace vesk::db {
class Connection;
}

namespace vesk {

class TFBMdocs : public QWidget {
    Q_OBJECT
public:
    TFBMdocs(const QString& Adoctype, QWidget* parent = nullptr);
    ~TFBMdocs() override;

    // Builds the list from the active template (or "default").
    void BuildList();
    void Duplicate();
    void ConvertToInvoice();
    void RegisterPayment();
    void GenerateDocument(int iddocumenttemplate);
    void SelectTemplate(const QString& name);
    void EditListTemplates();
    // The context menu of a data cell: templates of documents and of lists.
    QMenu* CreateGlobalMenu();

    QString DocType;
    QString Template;
    TfrmSmartList* frame;
    int NavBtn_Duplicate = -1, NavBtn_ConvertToInvoice = -1, NavBtn_Print = -1;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QString virtualTable() const;
    int templateId(const QString& name) const;
    void navButton(int index, bool& done);
    void copyFocused(int (*copy)(db::Connection&, int), const QString& title, const QString& text);
    bool m_built = false;
};

// The main window's actions open "TFBMdocs:D" and "TFBMdocs:F": the kind
// is the part of the class name after its colon.
void RegisterBMdocsLists();

} // namespace vesk

#pragma once
// The royalty lines of a work: a smart list on the royalty-lines catalogue
// with the user's list template, an import-number filter, line colours by
// tag, a menu of templates and tags, and lines dragged in from other lists.

#include "platform/db/Query.h"

#include <QHash>
#include <QString>
#include <QWidget>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vesk {

class TfrmSmartList;
class TFFicheDroit;

class TfrmFicheOeuvreDroits : public QWidget {
    Q_OBJECT
public:
    explicit TfrmFicheOeuvreDroits(db::Connection& connection, QWidget* parent = nullptr);

    int idoeu = -1;
    QString Template; // the active list template of table rights
    void Open();
    void BuildList();
    // The list's navigator and double click (6 insert, 8 delete, 9 edit, 12 refresh).
    void navigatorButton(int button, bool& done);
    // The menu, rebuilt each time it opens.
    QMenu* buildMenu(QWidget* parent);
    void chooseTemplate(const QString& name);
    void tagSelection(const QVariant& idtag);
    // Lines dropped on the list: moved to this work once the user agrees.
    void moveLines(const QList<int>& idrights);
    TFFicheDroit* openSheet(int idright);

    TfrmSmartList* frmSmartList1;
    QLineEdit* EImport;
    QPushButton* bRefresh;
    QToolButton* bMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    db::Connection& m_conn;
    QHash<int, QColor> m_tagColors;
};

} // namespace vesk

#pragma once
// The history of catalogue exports: the exports' list, read-only, and the
// group made of an export's works. One instance at a time, freed when
// closed.
#include "frameSmartList.h"

#include <QWidget>

class QAction;
class QMenu;

namespace vesk {

class TFListeExports : public QWidget {
    Q_OBJECT
public:
    explicit TFListeExports(QWidget* parent = nullptr);
    ~TFListeExports() override;

    QString Template; // the active list template of table exports
    int NavBtn_CreateGroup = -1;
    TfrmSmartList* frmSmartList1;
    QMenu* pmContextMenu;
    QMenu* mTemplates;
    QAction* aEditListTemplates;

    void BuildList();
    void NavButtonsCallback(TfrmSmartList& Sender, int AButtonIndex, bool& ADone);
    // A dynamic group of the focused export's works, opened in its sheet.
    void CreateGroupFromExport();
    QMenu* PrepareContextMenu();
    void aEditListTemplatesExecute();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_built = false;
};

} // namespace vesk

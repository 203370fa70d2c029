#pragma once
// The program's frame window: the ribbon with every action, the child
// windows under it, and the dispatch of the actions to the windows and
// commands the subsystems register and to the shell's own maintenance
// (Maintenance.h, BulkImportStore.h); the background with its two status
// lines, skins, palettes, the language switch and the first-show sequence.

#include "FormHost.h"

#include "platform/ui/RibbonMainWindow.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QToolButton;

namespace vesk {

class TBulkImportStore;

// The commands the main window runs when a subsystem has registered them
// (RegisterCommand).
namespace MainCommands {
// The bulk importer, run for the main window (its owner) and its three
// bulk-import callbacks.
inline const QString BulkImport = QStringLiteral("BulkImport");
// The unattended backup of the command line; its one argument is the file.
inline const QString Backup = QStringLiteral("Backup");
} // namespace MainCommands

// How an action opens its window.
enum class OpenKind { Single, New, RunAndFree, Modal, Own };

struct ActionSpec {
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut;
    OpenKind kind;
    const char* windowClass; // for Single, New, RunAndFree and Modal
};
// Every action of the main window, in the order of its lists.
const QList<ActionSpec>& MainActions();

class TFMain : public ui::RibbonMainWindow, public FormHost {
    Q_OBJECT
public:
    explicit TFMain(QWidget* parent = nullptr);
    ~TFMain() override;

    QAction* action(const QString& name) const { return m_actions.value(name); }
    const QHash<QString, QAction*>& actions() const { return m_actions; }

    // The first show: ends a failed start, applies skin, palette, language
    // and bar layout, runs a command-line backup, offers to validate
    // constraints. Returns false when the program must end.
    bool FormShow();
    // Shows the window over the whole available area of its screen: asks to
    // be maximised, and takes that area itself for when nothing maximises
    // it (no window manager).
    void showInWorkArea();
    void OfferConstraintValidation();
    void dxSkinChooserGalleryItem1SkinChanged(const QString& skinName);
    void bliPalettesClick(const QString& palette);
    void SwitchLanguage(const QString& code);

    QString NewVersionText;
    QString UnvalidatedConstraintsText;
    QToolButton* BVeskVersion = nullptr;
    QLabel* StaticPGVersion = nullptr;
    QLabel* StaticDB = nullptr;
    QMenu* bPalettes = nullptr;
    QMenu* BTavrinMenu = nullptr;
    QComboBox* skinGallery = nullptr;

    // FormHost: the program's windows are child windows here.
    QList<QWidget*> forms() const override { return childWindows(); }
    void addForm(QWidget* form) override;
    void activate(QWidget* form) override { bringToFront(form); }

    // The bulk importer's three callbacks: one import row and its rows of
    // JSON text, written together or not at all (TBulkImportStore). Start
    // and Stop say whether they succeeded (the failure is shown).
    bool BulkImportStart(const QString& fileName, const QString& sheetName);
    void BulkImportPost(int rowNumber, const QString& json);
    bool BulkImportStop(bool success);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildActions();
    void buildRibbon();
    void execute(const ActionSpec& def);
    void paintBackground(QPainter& p, const QRect& area);
    void FillPaletteList();
    void retranslateActions();
    void showSystemInfo();
    void maintenance(const QString& name);
    // Asks (unless there is no question), then runs the step under the
    // hourglass; a database failure is shown as the data module's statement
    // routines show theirs. False when declined or failed.
    bool runMaintenance(const QString& question, const std::function<void()>& step);

    QHash<QString, QAction*> m_actions;
    // The ribbon's own texts (tabs, groups, menus) with their keys.
    struct RibbonText {
        QString key;
        QString french;
        std::function<void(const QString&)> apply;
    };
    std::vector<RibbonText> m_ribbonTexts;
    QList<QToolButton*> m_versionButtons;
    QList<QLabel*> m_serverLabels, m_databaseLabels;
    std::unique_ptr<TBulkImportStore> m_bulkImport;
    QPixmap m_logo;
};

} // namespace vesk

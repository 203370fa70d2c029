/*
 * Edits four folder paths that are stored in two ways. Three plain edits are loaded from settings
 * prefixed with the workstation id and written back by Post, while the documents folder is bound
 * to a field of the configuration data set passed in. Each edit has a button that opens the folder
 * dialog and passes the choice on as if it had been typed. A flag set by Cancel and cleared by
 * typing decides whether closing the page still writes the settings.
 */
#include "frameConfigFolders.h"

#include "frameConfigFoldersRules.h"

#include "platform/grid/PageKit.h"
#include "shell/Prompter.h"
#include "shell/Utils.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vesk {

TfrmConfigFolders::TfrmConfigFolders(db::DataSet* config, QString workstationId, QWidget* parent)
    : QWidget(parent), m_workstation(std::move(workstationId))
{
    // Held as a replaceable function, so the dialog can be exchanged without touching the buttons
    // that use it.
    folderDialog = [](QWidget* parent, const QString& start) {
        return QFileDialog::getExistingDirectory(parent, QString(), start);
    };
    setObjectName(QStringLiteral("frmConfigFolders"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    v->addLayout(form);
    v->addStretch();
    // The edit must have its object name before this is called, because the button and the label
    // derive theirs from it: "eUserDir" gives "beUserDir" and "leUserDir".
    auto withButton = [this, form](const QString& caption, QLineEdit* edit) {
        auto* row = new QWidget(this);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit, 1);
        auto* b = new QToolButton(row);
        b->setText(QStringLiteral("…"));
        b->setObjectName(QStringLiteral("b") + edit->objectName());
        h->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, edit] { choose(edit); });
        auto* label = new QLabel(caption, this);
        label->setObjectName(u'l' + edit->objectName());
        form->addRow(label, row);
    };
    auto separator = [this, form](const char* name, const QString& text) {
        auto* l = new QLabel(QStringLiteral("<b>") + text.toHtmlEscaped() + QStringLiteral("</b>"), this);
        l->setObjectName(QLatin1String(name));
        form->addRow(l);
    };
    eCatalogExports = new QLineEdit(this);
    eCatalogExports->setObjectName(QStringLiteral("eCatalogExports"));
    withButton(QStringLiteral("Exports de catalogue"), eCatalogExports);
    separator("lGenDocs", QStringLiteral("GenDocs"));
    eDocuments = kit::edit(this, this, config, "path_documents");
    eDocuments->setObjectName(QStringLiteral("eDocuments"));
    withButton(QStringLiteral("Documents générés"), eDocuments);
    separator("lUserSpecific", QStringLiteral("Spécifiques de l'utilisateur"));
    eBackupFolder = new QLineEdit(this);
    eBackupFolder->setObjectName(QStringLiteral("eBackupFolder"));
    withButton(QStringLiteral("Backup directory"), eBackupFolder);
    eUserDir = new QLineEdit(this);
    eUserDir->setObjectName(QStringLiteral("eUserDir"));
    withButton(QStringLiteral("User directory"), eUserDir);
    ShowFailures([this] { ReadFolders(); });
    // textEdited is not emitted by setText, so reading the stored folders back does not clear the
    // flag. The documents edit is left out because Post does not write it.
    for (QLineEdit* e : {eCatalogExports, eBackupFolder, eUserDir})
        connect(e, &QLineEdit::textEdited, this, [this] { m_cancelled = false; });
}

void TfrmConfigFolders::ReadFolders()
{
    const QString prefix = m_workstation + QLatin1Char('.');
    const QString catalog = prefix + QStringLiteral("folder_catalogexports");
    // This setting may not exist yet, since Post leaves it out while its edit is empty; it then
    // shows as an empty text.
    eCatalogExports->setText(SettingExists(catalog) ? GetSetting(catalog) : QString());
    eBackupFolder->setText(GetSetting(prefix + QStringLiteral("BackupFolder")));
    eUserDir->setText(GetSetting(prefix + QStringLiteral("userdir")));
}

void TfrmConfigFolders::choose(QLineEdit* edit)
{
    const QString start = edit->text();
    const QString chosen = folderDialog(this, start);
    // An abandoned dialog leaves the edit and the cancelled flag as they were.
    if (chosen.isEmpty())
        return;
    edit->setText(chosen);
    Q_EMIT edit->textEdited(chosen); // as if typed: the documents folder goes into the configuration row
}

void TfrmConfigFolders::Post()
{
    // The user folder goes before the backup folder here; both are QString, so swapping them would
    // compile and store each under the other's token.
    for (const SettingWrite& w :
         FolderSettingsToWrite(m_workstation, eCatalogExports->text(), eUserDir->text(), eBackupFolder->text()))
        SetSetting(w.token, w.value);
}

void TfrmConfigFolders::Cancel()
{
    ReadFolders();
    m_cancelled = true;
}

void TfrmConfigFolders::OnCloseQuery(bool&)
{
    // Closing after Cancel writes nothing, but typing or choosing a folder afterwards makes the
    // close save again. canClose is left alone, so this page does not hold the window open.
    if (!m_cancelled)
        Post();
}

} // namespace vesk

/*
 * Connects the work tools to the shell's command registry and runs the declaration form from start
 * to notice. Each registered handler checks its argument count, converts the arguments and passes
 * them on with the shared connection of DM.
 */
#include "WorkTools.h"

#include "AppliquerModeleOeuvre.h"
#include "BulletinJaune.h"
#include "FusionOeuvres.h"

#include "platform/db/Error.h"
#include "platform/spreadsheet/Cell.h"
#include "shell/DataModule.h"
#include "shell/FailureMessage.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

#include <QDir>

namespace vesk {

void GenereBJ(int idoeu, const QString& fileName)
{
    const QString templateFile =
        QDir(DM->CurrentFolder).filePath(QString::fromLatin1(worktools::DeclarationTemplateName));
    // Both handlers return, so the notice of creation follows a completed fill and not a reported
    // failure. Exceptions of other types pass to the caller.
    try {
        worktools::FillDeclarationForm(DM->PgConnection1, idoeu, templateFile, fileName, QDate::currentDate());
    } catch (const spreadsheet::SpreadsheetError& e) {
        ShowMessage(FailureMessage(e));
        return;
    } catch (const db::Error& e) {
        ShowMessage(FailureMessage(e));
        return;
    }
    Prompter::current().notify(QStringLiteral("Bulletin jaune"), fileName + QStringLiteral(" créé"));
}

void RegisterWorkTools()
{
    RegisterCommand(QStringLiteral("TFFusionOeuvres"), [](QWidget*, const QVariantList& args) {
        // A call with another number of arguments does nothing and reports nothing; DM is read
        // when the command runs, not at registration.
        if (args.size() == 2)
            TFFusionOeuvres::Run(DM->PgConnection1, args[0].toInt(), args[1].toInt());
    });
    RegisterCommand(QStringLiteral("TFAppliquerModeleOeuvre"), [](QWidget*, const QVariantList& args) {
        if (args.size() == 1)
            FormHost::current().addForm(new TFAppliquerModeleOeuvre(DM->PgConnection1, nullptr, args[0].toInt()));
    });
    RegisterCommand(QStringLiteral("TFBulletinJaune"), [](QWidget*, const QVariantList& args) {
        if (args.size() == 2)
            GenereBJ(args[0].toInt(), args[1].toString());
    });
}

} // namespace vesk

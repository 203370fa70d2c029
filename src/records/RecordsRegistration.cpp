#include "RecordsRegistration.h"

#include "FicheAD.h"
#include "FicheContrat.h"
#include "FicheDroits.h"
#include "FicheOeuvre.h"
#include "WorkTools.h"
#include "frameArboOeuvre.h"

#include "shell/DataModule.h"
#include "shell/DataModule_Services.h"
#include "shell/FormHost.h"
#include "shell/Prompter.h"

namespace vesk {

namespace {
// The royalty-line sheet of a line; for no line (-1), a sheet whose line is
// being inserted, stored by "Ok".
void openRoyaltyLine(int idright)
{
    auto* sheet = new TFFicheDroit(DM->PgConnection1, idright < 0 ? -1 : idright);
    FormHost::current().addForm(sheet);
    if (idright < 0)
        sheet->qRights.insert();
}
} // namespace

void RegisterRecords()
{
    RegisterFicheAD();
    RegisterFicheContrat();
    RegisterWorkSheet();
    RegisterWorkTools();
    RegisterRecordOpener(QStringLiteral("idright"), [](int id) { ShowFailures([id] { openRoyaltyLine(id); }); });
    RegisterFormClass(QStringLiteral("TfrmArboOeuvre"), []() -> QWidget* {
        auto* tree = new TfrmArboOeuvre;
        tree->initializeFrame(DM->PgConnection1, &DM->qluAdRoy, &DM->qThirdParty);
        return tree;
    });
}

} // namespace vesk

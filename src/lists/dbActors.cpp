#include "dbActors.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbActors {
VESK_RESOURCESTRING(dbActors, idclient_short, "N° client");
VESK_RESOURCESTRING(dbActors, idclient_long, "N° de client");
VESK_RESOURCESTRING(dbActors, codecle_short, "codecle");
VESK_RESOURCESTRING(dbActors, codecle_long, "codecle");
VESK_RESOURCESTRING(dbActors, isgroupead_short, "isgroupead");
VESK_RESOURCESTRING(dbActors, isgroupead_long, "isgroupead");
VESK_RESOURCESTRING(dbActors, codeipi_short, "IPI");
VESK_RESOURCESTRING(dbActors, codeipi_long, "Code IPI");
VESK_RESOURCESTRING(dbActors, ipiisvalid_short, "ipiisvalid");
VESK_RESOURCESTRING(dbActors, ipiisvalid_long, "ipiisvalid");
VESK_RESOURCESTRING(dbActors, nbworkscopyright_short, "nbworkscopyright");
VESK_RESOURCESTRING(dbActors, nbworkscopyright_long, "nbworkscopyright");
VESK_RESOURCESTRING(dbActors, issociete_short, "issociete");
VESK_RESOURCESTRING(dbActors, issociete_long, "issociete");
VESK_RESOURCESTRING(dbActors, decede_short, "decede");
VESK_RESOURCESTRING(dbActors, decede_long, "decede");
VESK_RESOURCESTRING(dbActors, enanglais_short, "enanglais");
VESK_RESOURCESTRING(dbActors, enanglais_long, "enanglais");
VESK_RESOURCESTRING(dbActors, controlled_short, "controlled");
VESK_RESOURCESTRING(dbActors, controlled_long, "controlled");
VESK_RESOURCESTRING(dbActors, pseudo_short, "pseudo");
VESK_RESOURCESTRING(dbActors, pseudo_long, "pseudo");
VESK_RESOURCESTRING(dbActors, firstname_short, "firstname");
VESK_RESOURCESTRING(dbActors, firstname_long, "firstname");
VESK_RESOURCESTRING(dbActors, lastname_short, "lastname");
VESK_RESOURCESTRING(dbActors, lastname_long, "lastname");
VESK_RESOURCESTRING(dbActors, externalname_short, "externalname");
VESK_RESOURCESTRING(dbActors, externalname_long, "externalname");
VESK_RESOURCESTRING(dbActors, created_short, "created");
VESK_RESOURCESTRING(dbActors, created_long, "created");
VESK_RESOURCESTRING(dbActors, isheritier_short, "isheritier");
VESK_RESOURCESTRING(dbActors, isheritier_long, "isheritier");
VESK_RESOURCESTRING(dbActors, clientname_short, "Client");
VESK_RESOURCESTRING(dbActors, clientname_long, "Nom du client");
VESK_RESOURCESTRING(dbActors, adresse_short, "adresse");
VESK_RESOURCESTRING(dbActors, adresse_long, "adresse");
VESK_RESOURCESTRING(dbActors, isunknown_short, "isunknown");
VESK_RESOURCESTRING(dbActors, isunknown_long, "isunknown");
VESK_RESOURCESTRING(dbActors, codecomptable_short, "N° comptable");
VESK_RESOURCESTRING(dbActors, codecomptable_long, "Numéro comptable");
VESK_RESOURCESTRING(dbActors, isinvoiceable_short, "Facturable?");
VESK_RESOURCESTRING(dbActors, isinvoiceable_long, "Est facturable ?");
VESK_RESOURCESTRING(dbActors, vatrate_short, "Taux TVA");
VESK_RESOURCESTRING(dbActors, vatrate_long, "Taux de TVA");
} // namespace dbActors

using namespace dbActors;
namespace G = GlobalResourceStrings;

TSLTable CreateSLTable_Actors()
{
    TSLTable t;
    AddSLField(t, TSLField::create(QStringLiteral("idad"), G::idad_short.text(), G::idad_long.text(), true));
    AddSLField(t, TSLField::create(QStringLiteral("idclient"), idclient_short.text(), idclient_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("nomad"), G::nomad_short.text(), G::nomad_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("codecle"), codecle_short.text(), codecle_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("isgroupead"), isgroupead_short.text(), isgroupead_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("codeipi"), codeipi_short.text(), codeipi_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("ipiisvalid"), ipiisvalid_short.text(), ipiisvalid_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("nbworkscopyright"), nbworkscopyright_short.text(),
                                   nbworkscopyright_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("issociete"), issociete_short.text(), issociete_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("decede"), decede_short.text(), decede_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("enanglais"), enanglais_short.text(), enanglais_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("controlled"), controlled_short.text(), controlled_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("idimport"), G::idimport_short.text(), G::idimport_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("pseudo"), pseudo_short.text(), pseudo_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("firstname"), firstname_short.text(), firstname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("lastname"), lastname_short.text(), lastname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("externalname"), externalname_short.text(), externalname_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("created"), created_short.text(), created_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("isheritier"), isheritier_short.text(), isheritier_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("clientname"), clientname_short.text(), clientname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("adresse"), adresse_short.text(), adresse_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("isunknown"), isunknown_short.text(), isunknown_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("societede"), G::societede_short.text(), G::societede_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("societedr"), G::societedr_short.text(), G::societedr_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("bm_codecomptable"), codecomptable_short.text(),
                                   codecomptable_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("bm_isinvoiceable"), isinvoiceable_short.text(),
                                   isinvoiceable_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("bm_vatrate"), vatrate_short.text(), vatrate_long.text(), false));
    return t;
}

} // namespace vesk

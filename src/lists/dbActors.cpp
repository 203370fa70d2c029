/*
 * Builds the column catalogue of the rights-holders list and holds most of its caption texts.
 * CreateSLTable_Actors starts from an empty table and appends one TSLField per column, pairing the
 * field name with a short and a long caption. The captions come from two places: the dbActors
 * namespace below, and GlobalResourceStrings, which the other catalogues draw on too. No SQL is
 * written here, so the code that turns a field into an expression has to match it by the exact
 * spelling used in the catalogue.
 */
#include "dbActors.h"

#include "GlobalResourceStrings.h"

namespace vesk {

namespace dbActors {
// Each column takes two objects, _short and _long. The quoted text is only wording: it can be
// changed here without touching the field name, which CreateSLTable_Actors writes out separately.
VESK_RESOURCESTRING(dbActors, idclient_short, "N° client");
VESK_RESOURCESTRING(dbActors, idclient_long, "N° de client");
VESK_RESOURCESTRING(dbActors, codecle_short, "codecle");
VESK_RESOURCESTRING(dbActors, codecle_long, "codecle");
// The wording repeats the field's name here, so the column is headed by the raw name wherever
// text() gives this wording back.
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
// GlobalResourceStrings has a created pair of its own, which the documents catalogue uses;
// rewording one leaves the other as it is. This is also why the shared strings are reached through
// the alias G and not through a second using directive, which would make a bare created_short
// ambiguous.
VESK_RESOURCESTRING(dbActors, created_short, "created");
VESK_RESOURCESTRING(dbActors, created_long, "created");
VESK_RESOURCESTRING(dbActors, isheritier_short, "isheritier");
VESK_RESOURCESTRING(dbActors, isheritier_long, "isheritier");
// The documents catalogue has its own clientname pair, with "Nom client" as its short text where
// this one says "Client". The two namespaces let both wordings exist.
VESK_RESOURCESTRING(dbActors, clientname_short, "Client");
VESK_RESOURCESTRING(dbActors, clientname_long, "Nom du client");
VESK_RESOURCESTRING(dbActors, adresse_short, "adresse");
VESK_RESOURCESTRING(dbActors, adresse_long, "adresse");
VESK_RESOURCESTRING(dbActors, isunknown_short, "isunknown");
VESK_RESOURCESTRING(dbActors, isunknown_long, "isunknown");
// The caption objects for codecomptable, isinvoiceable and vatrate leave out the bm_ with which
// their field names begin.
VESK_RESOURCESTRING(dbActors, codecomptable_short, "N° comptable");
VESK_RESOURCESTRING(dbActors, codecomptable_long, "Numéro comptable");
VESK_RESOURCESTRING(dbActors, isinvoiceable_short, "Facturable?");
VESK_RESOURCESTRING(dbActors, isinvoiceable_long, "Est facturable ?");
VESK_RESOURCESTRING(dbActors, vatrate_short, "Taux TVA");
VESK_RESOURCESTRING(dbActors, vatrate_long, "Taux de TVA");

// Captions of holders' columns the list does not offer (its fields are the
// ones below); kept for the key table and shown by no window yet.
VESK_RESOURCESTRING(dbActors, anneedeces_short, "Année décès");
// Declaring a pair makes no column: a field enters the catalogue only through an AddSLField call
// in CreateSLTable_Actors. To offer one of these columns, add that call with the field's name, and
// make sure the owner of the list can select it.
VESK_RESOURCESTRING(dbActors, anneedeces_long, "Année de décès");
VESK_RESOURCESTRING(dbActors, anneenaissance_short, "Année naiss.");
VESK_RESOURCESTRING(dbActors, anneenaissance_long, "Année de naissance");
VESK_RESOURCESTRING(dbActors, bic_short, "BIC");
VESK_RESOURCESTRING(dbActors, bic_long, "Code BIC");
VESK_RESOURCESTRING(dbActors, cachersynthese_short, "Sans synthèse");
VESK_RESOURCESTRING(dbActors, cachersynthese_long, "Cacher la synthèse");
VESK_RESOURCESTRING(dbActors, calculatestatements_short, "Décomptes calculés");
VESK_RESOURCESTRING(dbActors, calculatestatements_long, "Calculer des décomptes");
VESK_RESOURCESTRING(dbActors, codeinterne_short, "Code interne");
VESK_RESOURCESTRING(dbActors, codeinterne_long, "Code interne");
// creator is a name that GlobalResourceStrings has too. In this file the bare creator_short means
// this pair, and G::creator_short would mean the shared one.
VESK_RESOURCESTRING(dbActors, creator_short, "Créé par");
VESK_RESOURCESTRING(dbActors, creator_long, "Créé par");
VESK_RESOURCESTRING(dbActors, decvoirdetail_short, "Voir détails");
VESK_RESOURCESTRING(dbActors, decvoirdetail_long, "Voir les détails");
VESK_RESOURCESTRING(dbActors, decvoirresume_short, "Résumé par type");
VESK_RESOURCESTRING(dbActors, decvoirresume_long, "Voir résumé par type de droits");
VESK_RESOURCESTRING(dbActors, decvoirtotrub_short, "Regroup. provenances");
VESK_RESOURCESTRING(dbActors, decvoirtotrub_long, "Voir le regroupement de provenances");
VESK_RESOURCESTRING(dbActors, decvoirtottype_short, "Regroup. types");
VESK_RESOURCESTRING(dbActors, decvoirtottype_long, "Voir le regroupement par type de droits");
VESK_RESOURCESTRING(dbActors, dernierdecomptetraite_short, "Dernier décompte");
VESK_RESOURCESTRING(dbActors, dernierdecomptetraite_long, "Dernier décompte traité");
VESK_RESOURCESTRING(dbActors, destinatairepostal_short, "Destinataire");
VESK_RESOURCESTRING(dbActors, destinatairepostal_long, "Destinataire postal");
VESK_RESOURCESTRING(dbActors, email_short, "Email");
VESK_RESOURCESTRING(dbActors, email_long, "Adresse email");
VESK_RESOURCESTRING(dbActors, etranger_short, "Étranger");
VESK_RESOURCESTRING(dbActors, etranger_long, "Réside à l'étranger (pas de cotisations)");
VESK_RESOURCESTRING(dbActors, fax1_short, "Fax");
VESK_RESOURCESTRING(dbActors, fax1_long, "Fax");
VESK_RESOURCESTRING(dbActors, forcedecomptesoc_short, "Décompte forcé");
VESK_RESOURCESTRING(dbActors, forcedecomptesoc_long, "Toujours forcer un décompte sur la société");
VESK_RESOURCESTRING(dbActors, gereparvesk_short, "Géré par Vesk");
VESK_RESOURCESTRING(dbActors, gereparvesk_long, "Géré par Vesk");
VESK_RESOURCESTRING(dbActors, hidepctreceived_short, "Sans % reçu");
VESK_RESOURCESTRING(dbActors, hidepctreceived_long, "Masquer le % reçu");
VESK_RESOURCESTRING(dbActors, hidestatementdetail_short, "Sans détail");
VESK_RESOURCESTRING(dbActors, hidestatementdetail_long, "Masquer le détail du décompte");
VESK_RESOURCESTRING(dbActors, hidesummaryforgroups_short, "Sans synthèse groupes");
VESK_RESOURCESTRING(dbActors, hidesummaryforgroups_long, "Cacher la synthèse par catalogue (groupes)");
VESK_RESOURCESTRING(dbActors, iban_short, "IBAN");
VESK_RESOURCESTRING(dbActors, iban_long, "IBAN");
VESK_RESOURCESTRING(dbActors, idadapayer_short, "AD à payer");
VESK_RESOURCESTRING(dbActors, idadapayer_long, "Ayant droit à payer");
// The rights catalogue takes its idthirdparty captions from GlobalResourceStrings, so a change of
// wording here does not reach it.
VESK_RESOURCESTRING(dbActors, idthirdparty_short, "Tiers");
VESK_RESOURCESTRING(dbActors, idthirdparty_long, "N° de tiers");
VESK_RESOURCESTRING(dbActors, libelledecompte_short, "Libellé décompte");
VESK_RESOURCESTRING(dbActors, libelledecompte_long, "Libellé du décompte");
VESK_RESOURCESTRING(dbActors, nationalite_short, "Nationalité");
VESK_RESOURCESTRING(dbActors, nationalite_long, "Nationalité");
VESK_RESOURCESTRING(dbActors, nepaspayer_short, "Ne pas payer");
VESK_RESOURCESTRING(dbActors, nepaspayer_long, "Ne pas payer");
VESK_RESOURCESTRING(dbActors, notes_short, "Notes");
VESK_RESOURCESTRING(dbActors, notes_long, "Notes");
VESK_RESOURCESTRING(dbActors, numsecu_short, "N° sécu");
VESK_RESOURCESTRING(dbActors, numsecu_long, "N° de sécurité sociale");
VESK_RESOURCESTRING(dbActors, periodicitedecomptes_short, "Périodicité");
VESK_RESOURCESTRING(dbActors, periodicitedecomptes_long, "Périodicité des décomptes (en jours)");
VESK_RESOURCESTRING(dbActors, preference_short, "Préférence");
VESK_RESOURCESTRING(dbActors, preference_long, "Préférence");
VESK_RESOURCESTRING(dbActors, prochainecessioncreance_short, "Proch. cession");
VESK_RESOURCESTRING(dbActors, prochainecessioncreance_long, "Prochaine cession de créance");
VESK_RESOURCESTRING(dbActors, prochainversement_short, "Proch. versement");
VESK_RESOURCESTRING(dbActors, prochainversement_long, "Prochain versement");
VESK_RESOURCESTRING(dbActors, ptotalpercu_short, "Total perçu");
VESK_RESOURCESTRING(dbActors, ptotalpercu_long, "Total perçu");
VESK_RESOURCESTRING(dbActors, ptotalrembsacem_short, "Total remb. SACEM");
VESK_RESOURCESTRING(dbActors, ptotalrembsacem_long, "Total remboursé à la SACEM");
VESK_RESOURCESTRING(dbActors, ptotalverse_short, "Total versé");
VESK_RESOURCESTRING(dbActors, ptotalverse_long, "Total versé");
VESK_RESOURCESTRING(dbActors, retenuesource_short, "Retenue source");
VESK_RESOURCESTRING(dbActors, retenuesource_long, "Retenue à la source");
VESK_RESOURCESTRING(dbActors, showcollectedinsummaries_short, "Collecté en synthèse");
VESK_RESOURCESTRING(dbActors, showcollectedinsummaries_long, "Montrer le collecté dans les synthèses");
// Not to be confused with societede and societedr, which the catalogue does offer and whose
// captions come from GlobalResourceStrings.
VESK_RESOURCESTRING(dbActors, societe_short, "Société");
VESK_RESOURCESTRING(dbActors, societe_long, "Société");
VESK_RESOURCESTRING(dbActors, specialsplit_short, "Répartition spéciale");
VESK_RESOURCESTRING(dbActors, specialsplit_long, "Répartition spéciale");
VESK_RESOURCESTRING(dbActors, tel1_short, "Téléphone");
VESK_RESOURCESTRING(dbActors, tel1_long, "Téléphone");
VESK_RESOURCESTRING(dbActors, trimestre_short, "Trimestre");
VESK_RESOURCESTRING(dbActors, trimestre_long, "Trimestre");
} // namespace dbActors

using namespace dbActors;
namespace G = GlobalResourceStrings;

// Makes a new table at each call. text() is read while the table is being built, so a table made
// earlier does not follow a later change of wording; call this again to get the new captions.
TSLTable CreateSLTable_Actors()
{
    TSLTable t;
    // The final argument is the key flag: true for idad, false for the rest of the entries. Keep
    // it so when adding a column, since idad is what identifies a holder's row.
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
    // The messages and rights catalogues use this same shared pair for idimport, so a rewording in
    // GlobalResourceStrings changes the three together.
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
    // The bm_ is part of the field name and has to be kept wherever the field is matched, here and
    // in the two entries that follow.
    AddSLField(t, TSLField::create(QStringLiteral("bm_codecomptable"), codecomptable_short.text(),
                                   codecomptable_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("bm_isinvoiceable"), isinvoiceable_short.text(),
                                   isinvoiceable_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("bm_vatrate"), vatrate_short.text(), vatrate_long.text(), false));
    return t;
}

} // namespace vesk

/*
 * Defines the texts behind the names the header declares: column captions in pairs, a short and a
 * long one, then messages and a button caption. Each entry joins the group name, an identifier and
 * the text. The group name and the identifier make up the key given in the header, so renaming an
 * identifier changes its key, while rewording a text does not. Some messages hold %s or %d marks,
 * whose order and type the calling code has to match.
 */
#include "GlobalResourceStrings.h"

namespace vesk::GlobalResourceStrings {

// Key columns such as this one carry the bare column name as both captions.
VESK_RESOURCESTRING(GlobalResourceStrings, idoeu_short, "idoeu");
VESK_RESOURCESTRING(GlobalResourceStrings, idoeu_long, "idoeu");
VESK_RESOURCESTRING(GlobalResourceStrings, titrelong_short, "Titre");
// The letter œ does not exist in Latin-1, so this text cannot go through a conversion such as the
// fromLatin1 used for the template names.
VESK_RESOURCESTRING(GlobalResourceStrings, titrelong_long, "Titre de l'œuvre");
VESK_RESOURCESTRING(GlobalResourceStrings, favcode_short, "CodePréf");
// The long caption is what links favcode to CoCv; the short one, "CodePréf", does not, and
// codecocv next to it shows "CoCv" in both forms.
VESK_RESOURCESTRING(GlobalResourceStrings, favcode_long, "Code préféré (CoCv)");
VESK_RESOURCESTRING(GlobalResourceStrings, codecocv_short, "CoCv");
VESK_RESOURCESTRING(GlobalResourceStrings, codecocv_long, "CoCv");
VESK_RESOURCESTRING(GlobalResourceStrings, interprete_short, "Interprète");
VESK_RESOURCESTRING(GlobalResourceStrings, interprete_long, "interprete");
VESK_RESOURCESTRING(GlobalResourceStrings, idsociete_short, "idsociete");
VESK_RESOURCESTRING(GlobalResourceStrings, idsociete_long, "idsociete");
VESK_RESOURCESTRING(GlobalResourceStrings, contrattiredufilm_short, "Film");
VESK_RESOURCESTRING(GlobalResourceStrings, contrattiredufilm_long, "Film dont est tirée l'œuvre");
VESK_RESOURCESTRING(GlobalResourceStrings, idimport_short, "idimport");
VESK_RESOURCESTRING(GlobalResourceStrings, idimport_long, "idimport");
VESK_RESOURCESTRING(GlobalResourceStrings, idthirdparty_short, "Tiers");
VESK_RESOURCESTRING(GlobalResourceStrings, idthirdparty_long, "N° de tiers");
VESK_RESOURCESTRING(GlobalResourceStrings, created_short, "created");
VESK_RESOURCESTRING(GlobalResourceStrings, created_long, "created");
VESK_RESOURCESTRING(GlobalResourceStrings, creator_short, "creator");
VESK_RESOURCESTRING(GlobalResourceStrings, creator_long, "Utilisateur créateur");
VESK_RESOURCESTRING(GlobalResourceStrings, actorsnames_short, "Acteurs");
VESK_RESOURCESTRING(GlobalResourceStrings, actorsnames_long, "Acteurs de l'œuvre");
VESK_RESOURCESTRING(GlobalResourceStrings, authorsnames_short, "Auteurs");
VESK_RESOURCESTRING(GlobalResourceStrings, authorsnames_long, "Acteurs/compos. de l'œuvre");
VESK_RESOURCESTRING(GlobalResourceStrings, companyname_short, "Société");
VESK_RESOURCESTRING(GlobalResourceStrings, companyname_long, "Société de rattachement de l'œuvre");
VESK_RESOURCESTRING(GlobalResourceStrings, fromalbum_short, "from album");
VESK_RESOURCESTRING(GlobalResourceStrings, fromalbum_long, "Tirée de l'album");
VESK_RESOURCESTRING(GlobalResourceStrings, idbmdoc_short, "idBmDoc");
VESK_RESOURCESTRING(GlobalResourceStrings, idbmdoc_long, "idBmDoc");
VESK_RESOURCESTRING(GlobalResourceStrings, bmdocnumber_short, "N°");
VESK_RESOURCESTRING(GlobalResourceStrings, bmdocnumber_long, "Numéro");
// Same short caption as idthirdparty, "Tiers": with both columns in one list, only the long
// captions tell the number from the name.
VESK_RESOURCESTRING(GlobalResourceStrings, thirdpartyname_short, "Tiers");
VESK_RESOURCESTRING(GlobalResourceStrings, thirdpartyname_long, "Nom du tiers");
VESK_RESOURCESTRING(GlobalResourceStrings, tagname_short, "libellé Tag");
VESK_RESOURCESTRING(GlobalResourceStrings, tagname_long, "Libellé du tag");
VESK_RESOURCESTRING(GlobalResourceStrings, territoryname_short, "Territoire");
VESK_RESOURCESTRING(GlobalResourceStrings, territoryname_long, "Territoire");
VESK_RESOURCESTRING(GlobalResourceStrings, idad_short, "idad");
VESK_RESOURCESTRING(GlobalResourceStrings, idad_long, "idad");
VESK_RESOURCESTRING(GlobalResourceStrings, idcopyright_short, "idcopyright");
VESK_RESOURCESTRING(GlobalResourceStrings, idcopyright_long, "idcopyright");
VESK_RESOURCESTRING(GlobalResourceStrings, nomad_short, "nom");
VESK_RESOURCESTRING(GlobalResourceStrings, nomad_long, "nom");
// Shares "Société" with companyname_short; the long captions separate the company's name from the
// company a work is attached to.
VESK_RESOURCESTRING(GlobalResourceStrings, nomsociete_short, "Société");
VESK_RESOURCESTRING(GlobalResourceStrings, nomsociete_long, "Nom de la société");
VESK_RESOURCESTRING(GlobalResourceStrings, tisnname_short, "TisNNom");
VESK_RESOURCESTRING(GlobalResourceStrings, tisnname_long, "TisN nom");
VESK_RESOURCESTRING(GlobalResourceStrings, nomcontratgeneral_short, "Nom CG");
VESK_RESOURCESTRING(GlobalResourceStrings, nomcontratgeneral_long, "Nom contrat général");
VESK_RESOURCESTRING(GlobalResourceStrings, societede_short, "societede");
VESK_RESOURCESTRING(GlobalResourceStrings, societede_long, "societede");
VESK_RESOURCESTRING(GlobalResourceStrings, societedr_short, "societedr");
VESK_RESOURCESTRING(GlobalResourceStrings, societedr_long, "societedr");
// The parentheses are part of the text. DuplicateContract puts only a blank before its copy text,
// so with this one "Bail" becomes "Bail (copy)"; DuplicateHolder adds parentheses of its own
// around what it is given.
VESK_RESOURCESTRING(GlobalResourceStrings, glob_copy, "(copy)");
// Takes a text first and an integer second: "Rock" and 12 read "Groupe Rock créé ! (12)". A
// reworded text must keep both marks in that order.
VESK_RESOURCESTRING(GlobalResourceStrings, Msg_GroupCreated, "Groupe %s créé ! (%d)");
// "Sa fiche" refers to the group named in Msg_GroupCreated, so the question only makes sense
// together with that message.
VESK_RESOURCESTRING(GlobalResourceStrings, Ask_OpenGroup, "Voulez-vous ouvrir sa fiche ?");
// One %s, for the error's own text.
VESK_RESOURCESTRING(GlobalResourceStrings, err_Error, "Erreur: %s");
VESK_RESOURCESTRING(GlobalResourceStrings, button_cleartag, "Supprimer le tag");
// Kept for the key table; shown by no window yet.
VESK_RESOURCESTRING(GlobalResourceStrings, Ask_FileExistsOverwrite, "Le fichier %s existe déjà, l'écraser ?");
// The header declares neither this message nor the two after it, so including that header is not
// enough to use them.
VESK_RESOURCESTRING(GlobalResourceStrings, ask_reallyexecuteoperation,
                    "Voulez-vous vraiment exécuter cette opération ?");
VESK_RESOURCESTRING(GlobalResourceStrings, err_FileNotFound, "Fichier introuvable : %s");
// The "(s)" endings let one text serve any count: 1 gives "1 ligne(s) affectée(s)".
VESK_RESOURCESTRING(GlobalResourceStrings, info_rowsaffected, "%d ligne(s) affectée(s)");

} // namespace vesk::GlobalResourceStrings

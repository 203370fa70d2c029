/*
 * Describes the columns that a list of rights rows can show, and writes the SQL for those whose
 * value lies in another table. CreateSLTable_Rights pairs each field name with its captions.
 * AddFieldCallback is handed a field name and, for the few it knows, replaces it by a select item
 * and adds the joins that item needs. The rights rows are expected under the alias r, from which
 * the joins start, directly or through a table joined before. The field name is the only link
 * between catalogue and callback, so it must be spelled alike in both.
 */
#include "dbRights.h"

#include "GlobalResourceStrings.h"

#include "platform/i18n/Translations.h"

namespace vesk {

namespace dbRights {
// Each column has a _short and a _long text. A new column needs its pair here, an AddSLField call
// in CreateSLTable_Rights and, if its value is not in the rights row itself, a branch in
// AddFieldCallback.
VESK_RESOURCESTRING(dbRights, idright_short, "N° droits");
VESK_RESOURCESTRING(dbRights, idright_long, "Numéro de ligne de droits");
// Although the name speaks of an id, the callback selects a translated text under it, so the
// column holds words and not the number stored in the row.
VESK_RESOURCESTRING(dbRights, idtypeofright_short, "idtypeofright");
VESK_RESOURCESTRING(dbRights, idtypeofright_long, "idtypeofright");
// Many of the pairs below simply repeat the field's name in both lengths. These texts can be
// reworded freely, since the callback compares field names and never captions; the names
// themselves are written out separately in the catalogue and cannot be changed so lightly.
VESK_RESOURCESTRING(dbRights, idcodeoeuvre_short, "idcodeoeuvre");
VESK_RESOURCESTRING(dbRights, idcodeoeuvre_long, "idcodeoeuvre");
// id_recueil has no branch in the callback and goes through unchanged. Its neighbour in meaning,
// nomrecueil, is declared further down and is fetched by a join.
VESK_RESOURCESTRING(dbRights, id_recueil_short, "id_recueil");
VESK_RESOURCESTRING(dbRights, id_recueil_long, "id_recueil");
VESK_RESOURCESTRING(dbRights, idterritoire_short, "idterritoire");
VESK_RESOURCESTRING(dbRights, idterritoire_long, "idterritoire");
// Only idtag has its captions here. The tag's name, tagname, is captioned from
// GlobalResourceStrings and read from the tags table.
VESK_RESOURCESTRING(dbRights, idtag_short, "idtag");
VESK_RESOURCESTRING(dbRights, idtag_long, "idtag");
// created and creator exist in GlobalResourceStrings too, where the documents catalogue gets them.
// The bare names mean the pairs below because only dbRights is opened with a using directive;
// opening the global namespace as well would make them ambiguous.
VESK_RESOURCESTRING(dbRights, created_short, "created");
VESK_RESOURCESTRING(dbRights, created_long, "created");
VESK_RESOURCESTRING(dbRights, creator_short, "creator");
VESK_RESOURCESTRING(dbRights, creator_long, "creator");
// date_paid is also the beginning of date_paid_initial, and the two are separate fields. Code that
// looks for one of them has to compare the whole name.
VESK_RESOURCESTRING(dbRights, date_paid_short, "date_paid");
VESK_RESOURCESTRING(dbRights, date_paid_long, "date_paid");
VESK_RESOURCESTRING(dbRights, date_origin_short, "date_origin");
VESK_RESOURCESTRING(dbRights, date_origin_long, "date_origin");
VESK_RESOURCESTRING(dbRights, date_paid_initial_short, "date_paid_initial");
VESK_RESOURCESTRING(dbRights, date_paid_initial_long, "date_paid_initial");
// typeofrights_text goes through the callback as it is, without join or translation, while
// idtypeofright is looked up in the translations. The two columns can therefore show different
// words for the same row.
VESK_RESOURCESTRING(dbRights, typeofrights_text_short, "typeofrights_text");
VESK_RESOURCESTRING(dbRights, typeofrights_text_long, "typeofrights_text");
// The amounts and shares have no branch in the callback: nothing here adds them up, converts them
// to another currency or rounds them.
VESK_RESOURCESTRING(dbRights, amountgenerated_short, "amountgenerated");
VESK_RESOURCESTRING(dbRights, amountgenerated_long, "amountgenerated");
VESK_RESOURCESTRING(dbRights, amountcollected_short, "amountcollected");
VESK_RESOURCESTRING(dbRights, amountcollected_long, "amountcollected");
VESK_RESOURCESTRING(dbRights, amountpaid_short, "amountpaid");
VESK_RESOURCESTRING(dbRights, amountpaid_long, "amountpaid");
VESK_RESOURCESTRING(dbRights, amountpaidincurrency_short, "amountpaidincurrency");
VESK_RESOURCESTRING(dbRights, amountpaidincurrency_long, "amountpaidincurrency");
VESK_RESOURCESTRING(dbRights, sharecollected_short, "sharecollected");
VESK_RESOURCESTRING(dbRights, sharecollected_long, "sharecollected");
VESK_RESOURCESTRING(dbRights, sharepaid_short, "sharepaid");
VESK_RESOURCESTRING(dbRights, sharepaid_long, "sharepaid");
VESK_RESOURCESTRING(dbRights, tisn_short, "tisn");
VESK_RESOURCESTRING(dbRights, tisn_long, "tisn");
VESK_RESOURCESTRING(dbRights, source_short, "source");
VESK_RESOURCESTRING(dbRights, source_long, "source");
VESK_RESOURCESTRING(dbRights, qty_short, "qty");
VESK_RESOURCESTRING(dbRights, qty_long, "qty");
VESK_RESOURCESTRING(dbRights, currency_short, "currency");
VESK_RESOURCESTRING(dbRights, currency_long, "currency");
// country_text is a field of its own beside territoryname. The callback leaves the first alone and
// reads the second from the territoires table through idterritoire, so neither can stand in for
// the other.
VESK_RESOURCESTRING(dbRights, country_text_short, "country_text");
VESK_RESOURCESTRING(dbRights, country_text_long, "country_text");
VESK_RESOURCESTRING(dbRights, songbookname_short, "songbookname");
VESK_RESOURCESTRING(dbRights, songbookname_long, "songbookname");
VESK_RESOURCESTRING(dbRights, notes_short, "notes");
VESK_RESOURCESTRING(dbRights, notes_long, "notes");
VESK_RESOURCESTRING(dbRights, accountname_short, "accountname");
VESK_RESOURCESTRING(dbRights, accountname_long, "accountname");
VESK_RESOURCESTRING(dbRights, accountcode_short, "accountcode");
VESK_RESOURCESTRING(dbRights, accountcode_long, "accountcode");
// title is passed on by name, whereas titrelong is read from the work that idoeu points to. A row
// linked to no work has a NULL titrelong, and its title does not depend on that link.
VESK_RESOURCESTRING(dbRights, title_short, "title");
VESK_RESOURCESTRING(dbRights, title_long, "title");
VESK_RESOURCESTRING(dbRights, authors_short, "authors");
VESK_RESOURCESTRING(dbRights, authors_long, "authors");
VESK_RESOURCESTRING(dbRights, recordref_short, "recordref");
VESK_RESOURCESTRING(dbRights, recordref_long, "recordref");
// sacem_titrefilm, further down, is a second film title with its own column. The callback does not
// merge them or fall back from one to the other.
VESK_RESOURCESTRING(dbRights, filmtitle_short, "filmtitle");
VESK_RESOURCESTRING(dbRights, filmtitle_long, "filmtitle");
VESK_RESOURCESTRING(dbRights, episodetitle_short, "episodetitle");
VESK_RESOURCESTRING(dbRights, episodetitle_long, "episodetitle");
// sacem_concertdate2 is a separate column, not a replacement for this one; the catalogue offers
// both.
VESK_RESOURCESTRING(dbRights, concertdate_short, "concertdate");
VESK_RESOURCESTRING(dbRights, concertdate_long, "concertdate");
VESK_RESOURCESTRING(dbRights, concerthall_short, "concerthall");
VESK_RESOURCESTRING(dbRights, concerthall_long, "concerthall");
VESK_RESOURCESTRING(dbRights, tourname_short, "tourname");
VESK_RESOURCESTRING(dbRights, tourname_long, "tourname");
// Codes come in three pairs, code with codetype, code2 with codetype2 and code3 with codetype3;
// the first pair has no digit. A fourth pair would take four more texts here and two more entries
// in the catalogue.
VESK_RESOURCESTRING(dbRights, code_short, "code");
VESK_RESOURCESTRING(dbRights, code_long, "code");
VESK_RESOURCESTRING(dbRights, codetype_short, "codetype");
VESK_RESOURCESTRING(dbRights, codetype_long, "codetype");
VESK_RESOURCESTRING(dbRights, code2_short, "code2");
VESK_RESOURCESTRING(dbRights, code2_long, "code2");
VESK_RESOURCESTRING(dbRights, codetype2_short, "codetype2");
VESK_RESOURCESTRING(dbRights, codetype2_long, "codetype2");
VESK_RESOURCESTRING(dbRights, code3_short, "code3");
VESK_RESOURCESTRING(dbRights, code3_long, "code3");
VESK_RESOURCESTRING(dbRights, codetype3_short, "codetype3");
VESK_RESOURCESTRING(dbRights, codetype3_long, "codetype3");
VESK_RESOURCESTRING(dbRights, linenumber_short, "linenumber");
VESK_RESOURCESTRING(dbRights, linenumber_long, "linenumber");
VESK_RESOURCESTRING(dbRights, tabname_short, "tabname");
VESK_RESOURCESTRING(dbRights, tabname_long, "tabname");
VESK_RESOURCESTRING(dbRights, debuginfo_short, "debuginfo");
VESK_RESOURCESTRING(dbRights, debuginfo_long, "debuginfo");
// The prefix sacem_ belongs to the field name and not just to the C++ object: the catalogue
// repeats it in the quoted name. Leaving it out there would name another field, or none.
VESK_RESOURCESTRING(dbRights, sacem_cocv_short, "sacem_cocv");
VESK_RESOURCESTRING(dbRights, sacem_cocv_long, "sacem_cocv");
VESK_RESOURCESTRING(dbRights, sacem_numrepart_short, "sacem_numrepart");
VESK_RESOURCESTRING(dbRights, sacem_numrepart_long, "sacem_numrepart");
VESK_RESOURCESTRING(dbRights, sacem_repartorigine_short, "sacem_repartorigine");
VESK_RESOURCESTRING(dbRights, sacem_repartorigine_long, "sacem_repartorigine");
VESK_RESOURCESTRING(dbRights, sacem_indicatifordre_short, "sacem_indicatifordre");
VESK_RESOURCESTRING(dbRights, sacem_indicatifordre_long, "sacem_indicatifordre");
VESK_RESOURCESTRING(dbRights, sacem_coderubrique_short, "sacem_coderubrique");
VESK_RESOURCESTRING(dbRights, sacem_coderubrique_long, "sacem_coderubrique");
// sacem_typerepart_v5, near the end of the list, is a field in its own right. The two are offered
// side by side, and nothing here chooses between them.
VESK_RESOURCESTRING(dbRights, sacem_typerepart_short, "sacem_typerepart");
VESK_RESOURCESTRING(dbRights, sacem_typerepart_long, "sacem_typerepart");
VESK_RESOURCESTRING(dbRights, sacem_codefilm_short, "sacem_codefilm");
VESK_RESOURCESTRING(dbRights, sacem_codefilm_long, "sacem_codefilm");
VESK_RESOURCESTRING(dbRights, sacem_titrefilm_short, "sacem_titrefilm");
VESK_RESOURCESTRING(dbRights, sacem_titrefilm_long, "sacem_titrefilm");
VESK_RESOURCESTRING(dbRights, sacem_codecompo_short, "sacem_codecompo");
VESK_RESOURCESTRING(dbRights, sacem_codecompo_long, "sacem_codecompo");
VESK_RESOURCESTRING(dbRights, sacem_adapayer_short, "sacem_adapayer");
VESK_RESOURCESTRING(dbRights, sacem_adapayer_long, "sacem_adapayer");
VESK_RESOURCESTRING(dbRights, sacem_adorigine_short, "sacem_adorigine");
VESK_RESOURCESTRING(dbRights, sacem_adorigine_long, "sacem_adorigine");
VESK_RESOURCESTRING(dbRights, sacem_nomadorigine_short, "sacem_nomadorigine");
VESK_RESOURCESTRING(dbRights, sacem_nomadorigine_long, "sacem_nomadorigine");
VESK_RESOURCESTRING(dbRights, sacem_rubnom_short, "sacem_rubnom");
VESK_RESOURCESTRING(dbRights, sacem_rubnom_long, "sacem_rubnom");
VESK_RESOURCESTRING(dbRights, sacem_rubabr_short, "sacem_rubabr");
VESK_RESOURCESTRING(dbRights, sacem_rubabr_long, "sacem_rubabr");
VESK_RESOURCESTRING(dbRights, sacem_rubdedr_short, "sacem_rubdedr");
VESK_RESOURCESTRING(dbRights, sacem_rubdedr_long, "sacem_rubdedr");
VESK_RESOURCESTRING(dbRights, sacem_rubcolfeuillet_short, "sacem_rubcolfeuillet");
VESK_RESOURCESTRING(dbRights, sacem_rubcolfeuillet_long, "sacem_rubcolfeuillet");
VESK_RESOURCESTRING(dbRights, sacem_rubcontrcentr_short, "sacem_rubcontrcentr");
VESK_RESOURCESTRING(dbRights, sacem_rubcontrcentr_long, "sacem_rubcontrcentr");
// sacem_rubcodetab and sacem_rubcodesstab differ by two letters only. A mix-up between them would
// compile and simply put the wrong heading on a column, so check both halves of a pair when
// editing.
VESK_RESOURCESTRING(dbRights, sacem_rubcodetab_short, "sacem_rubcodetab");
VESK_RESOURCESTRING(dbRights, sacem_rubcodetab_long, "sacem_rubcodetab");
VESK_RESOURCESTRING(dbRights, sacem_rubcodesstab_short, "sacem_rubcodesstab");
VESK_RESOURCESTRING(dbRights, sacem_rubcodesstab_long, "sacem_rubcodesstab");
VESK_RESOURCESTRING(dbRights, sacem_rubrsrvsacem_short, "sacem_rubrsrvsacem");
VESK_RESOURCESTRING(dbRights, sacem_rubrsrvsacem_long, "sacem_rubrsrvsacem");
VESK_RESOURCESTRING(dbRights, sacem_rubrique4car_short, "sacem_rubrique4car");
VESK_RESOURCESTRING(dbRights, sacem_rubrique4car_long, "sacem_rubrique4car");
// Several fields have pays in their names: this one, sacem_pays, sacem_paysfiscal and
// sacem_av_paysorigine. Each has its own captions and its own column, so a rewording of one has to
// be weighed against the others if users are to tell them apart.
VESK_RESOURCESTRING(dbRights, sacem_paysorigine_short, "sacem_paysorigine");
VESK_RESOURCESTRING(dbRights, sacem_paysorigine_long, "sacem_paysorigine");
// This field and the next differ only in dep and drm. As their captions are still the raw names,
// those three letters are all that tells the two columns apart on screen.
VESK_RESOURCESTRING(dbRights, sacem_depqpadapayer_short, "sacem_depqpadapayer");
VESK_RESOURCESTRING(dbRights, sacem_depqpadapayer_long, "sacem_depqpadapayer");
VESK_RESOURCESTRING(dbRights, sacem_drmqpadapayer_short, "sacem_drmqpadapayer");
VESK_RESOURCESTRING(dbRights, sacem_drmqpadapayer_long, "sacem_drmqpadapayer");
VESK_RESOURCESTRING(dbRights, sacem_felix_famille_short, "sacem_felix_famille");
VESK_RESOURCESTRING(dbRights, sacem_felix_famille_long, "sacem_felix_famille");
VESK_RESOURCESTRING(dbRights, sacem_felix_typeutil_short, "sacem_felix_typeutil");
VESK_RESOURCESTRING(dbRights, sacem_felix_typeutil_long, "sacem_felix_typeutil");
VESK_RESOURCESTRING(dbRights, sacem_felix_codeutil_short, "sacem_felix_codeutil");
VESK_RESOURCESTRING(dbRights, sacem_felix_codeutil_long, "sacem_felix_codeutil");
VESK_RESOURCESTRING(dbRights, sacem_felix_origedit_short, "sacem_felix_origedit");
VESK_RESOURCESTRING(dbRights, sacem_felix_origedit_long, "sacem_felix_origedit");
// The longer sacem_distributioncategoryorigine starts with this whole name. A search for the
// shorter one finds both, so take care with search and replace.
VESK_RESOURCESTRING(dbRights, sacem_distributioncategory_short, "sacem_distributioncategory");
VESK_RESOURCESTRING(dbRights, sacem_distributioncategory_long, "sacem_distributioncategory");
VESK_RESOURCESTRING(dbRights, sacem_societedrm_short, "sacem_societedrm");
VESK_RESOURCESTRING(dbRights, sacem_societedrm_long, "sacem_societedrm");
VESK_RESOURCESTRING(dbRights, sacem_producteur_short, "sacem_producteur");
VESK_RESOURCESTRING(dbRights, sacem_producteur_long, "sacem_producteur");
VESK_RESOURCESTRING(dbRights, sacem_marque_short, "sacem_marque");
VESK_RESOURCESTRING(dbRights, sacem_marque_long, "sacem_marque");
VESK_RESOURCESTRING(dbRights, sacem_pays_short, "sacem_pays");
VESK_RESOURCESTRING(dbRights, sacem_pays_long, "sacem_pays");
VESK_RESOURCESTRING(dbRights, sacem_licence_short, "sacem_licence");
VESK_RESOURCESTRING(dbRights, sacem_licence_long, "sacem_licence");
// The prefix and the suffix remain two columns; nothing here puts them together into one
// reference.
VESK_RESOURCESTRING(dbRights, sacem_refprefixe_short, "sacem_refprefixe");
VESK_RESOURCESTRING(dbRights, sacem_refprefixe_long, "sacem_refprefixe");
VESK_RESOURCESTRING(dbRights, sacem_refsuffixe_short, "sacem_refsuffixe");
VESK_RESOURCESTRING(dbRights, sacem_refsuffixe_long, "sacem_refsuffixe");
VESK_RESOURCESTRING(dbRights, sacem_genre_short, "sacem_genre");
VESK_RESOURCESTRING(dbRights, sacem_genre_long, "sacem_genre");
VESK_RESOURCESTRING(dbRights, sacem_ef_short, "sacem_ef");
VESK_RESOURCESTRING(dbRights, sacem_ef_long, "sacem_ef");
VESK_RESOURCESTRING(dbRights, sacem_perception_short, "sacem_perception");
VESK_RESOURCESTRING(dbRights, sacem_perception_long, "sacem_perception");
// Like sacem_iscentralisation and sacem_issample, this field has no branch in the callback, so its
// value is not turned into words here.
VESK_RESOURCESTRING(dbRights, sacem_isremboursement_short, "sacem_isremboursement");
VESK_RESOURCESTRING(dbRights, sacem_isremboursement_long, "sacem_isremboursement");
VESK_RESOURCESTRING(dbRights, sacem_periode_short, "sacem_periode");
VESK_RESOURCESTRING(dbRights, sacem_periode_long, "sacem_periode");
VESK_RESOURCESTRING(dbRights, sacem_groupead_short, "sacem_groupead");
VESK_RESOURCESTRING(dbRights, sacem_groupead_long, "sacem_groupead");
VESK_RESOURCESTRING(dbRights, sacem_iscentralisation_short, "sacem_iscentralisation");
VESK_RESOURCESTRING(dbRights, sacem_iscentralisation_long, "sacem_iscentralisation");
VESK_RESOURCESTRING(dbRights, sacem_iswc_short, "sacem_iswc");
VESK_RESOURCESTRING(dbRights, sacem_iswc_long, "sacem_iswc");
// Creators are laid out flat: three numbered groups of role, name and ipi, which makes 3 x 3 = 9
// fields and 18 texts. The number of groups is fixed by these declarations; a fourth creator would
// take six more texts here and three more catalogue entries.
VESK_RESOURCESTRING(dbRights, sacem_creator1_role_short, "sacem_creator1_role");
VESK_RESOURCESTRING(dbRights, sacem_creator1_role_long, "sacem_creator1_role");
VESK_RESOURCESTRING(dbRights, sacem_creator1_name_short, "sacem_creator1_name");
VESK_RESOURCESTRING(dbRights, sacem_creator1_name_long, "sacem_creator1_name");
VESK_RESOURCESTRING(dbRights, sacem_creator1_ipi_short, "sacem_creator1_ipi");
VESK_RESOURCESTRING(dbRights, sacem_creator1_ipi_long, "sacem_creator1_ipi");
VESK_RESOURCESTRING(dbRights, sacem_creator2_role_short, "sacem_creator2_role");
VESK_RESOURCESTRING(dbRights, sacem_creator2_role_long, "sacem_creator2_role");
VESK_RESOURCESTRING(dbRights, sacem_creator2_name_short, "sacem_creator2_name");
VESK_RESOURCESTRING(dbRights, sacem_creator2_name_long, "sacem_creator2_name");
VESK_RESOURCESTRING(dbRights, sacem_creator2_ipi_short, "sacem_creator2_ipi");
VESK_RESOURCESTRING(dbRights, sacem_creator2_ipi_long, "sacem_creator2_ipi");
VESK_RESOURCESTRING(dbRights, sacem_creator3_role_short, "sacem_creator3_role");
VESK_RESOURCESTRING(dbRights, sacem_creator3_role_long, "sacem_creator3_role");
VESK_RESOURCESTRING(dbRights, sacem_creator3_name_short, "sacem_creator3_name");
VESK_RESOURCESTRING(dbRights, sacem_creator3_name_long, "sacem_creator3_name");
VESK_RESOURCESTRING(dbRights, sacem_creator3_ipi_short, "sacem_creator3_ipi");
VESK_RESOURCESTRING(dbRights, sacem_creator3_ipi_long, "sacem_creator3_ipi");
// The sacem_disque_ group has six fields. They sit beside general ones such as recordref,
// recordtitle and label, which carry no prefix and are not filled from this group by the callback.
VESK_RESOURCESTRING(dbRights, sacem_disque_isrc_short, "sacem_disque_isrc");
VESK_RESOURCESTRING(dbRights, sacem_disque_isrc_long, "sacem_disque_isrc");
VESK_RESOURCESTRING(dbRights, sacem_disque_codedisque_short, "sacem_disque_codedisque");
VESK_RESOURCESTRING(dbRights, sacem_disque_codedisque_long, "sacem_disque_codedisque");
VESK_RESOURCESTRING(dbRights, sacem_disque_codebarreean_short, "sacem_disque_codebarreean");
VESK_RESOURCESTRING(dbRights, sacem_disque_codebarreean_long, "sacem_disque_codebarreean");
VESK_RESOURCESTRING(dbRights, sacem_disque_nomproducteurdisque_short, "sacem_disque_nomproducteurdisque");
VESK_RESOURCESTRING(dbRights, sacem_disque_nomproducteurdisque_long, "sacem_disque_nomproducteurdisque");
VESK_RESOURCESTRING(dbRights, sacem_disque_libellemarque_short, "sacem_disque_libellemarque");
VESK_RESOURCESTRING(dbRights, sacem_disque_libellemarque_long, "sacem_disque_libellemarque");
VESK_RESOURCESTRING(dbRights, sacem_disque_titredisque_short, "sacem_disque_titredisque");
VESK_RESOURCESTRING(dbRights, sacem_disque_titredisque_long, "sacem_disque_titredisque");
// The sacem_av_ group starts here. Some of its names echo fields without av_, such as
// sacem_paysorigine, sacem_producteur and sacem_codefilm; the av_ is then the only thing that
// keeps the two columns apart, so never shorten it in a caption object or a field name.
VESK_RESOURCESTRING(dbRights, sacem_av_isan_short, "sacem_av_isan");
VESK_RESOURCESTRING(dbRights, sacem_av_isan_long, "sacem_av_isan");
VESK_RESOURCESTRING(dbRights, sacem_av_genreoeuvre_short, "sacem_av_genreoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_genreoeuvre_long, "sacem_av_genreoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_categorieoeuvre_short, "sacem_av_categorieoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_categorieoeuvre_long, "sacem_av_categorieoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_nomproducteur_short, "sacem_av_nomproducteur");
VESK_RESOURCESTRING(dbRights, sacem_av_nomproducteur_long, "sacem_av_nomproducteur");
VESK_RESOURCESTRING(dbRights, sacem_av_anneeprod_short, "sacem_av_anneeprod");
VESK_RESOURCESTRING(dbRights, sacem_av_anneeprod_long, "sacem_av_anneeprod");
VESK_RESOURCESTRING(dbRights, sacem_av_nomrealisateur_short, "sacem_av_nomrealisateur");
VESK_RESOURCESTRING(dbRights, sacem_av_nomrealisateur_long, "sacem_av_nomrealisateur");
VESK_RESOURCESTRING(dbRights, sacem_av_interprete_short, "sacem_av_interprete");
VESK_RESOURCESTRING(dbRights, sacem_av_interprete_long, "sacem_av_interprete");
VESK_RESOURCESTRING(dbRights, sacem_av_paysorigine_short, "sacem_av_paysorigine");
VESK_RESOURCESTRING(dbRights, sacem_av_paysorigine_long, "sacem_av_paysorigine");
// Four titles follow from two choices, original or local, with or without episode at the end. The
// names with episode begin with the whole of the shorter names, so only a full comparison tells
// them apart.
VESK_RESOURCESTRING(dbRights, sacem_av_titreoriginal_short, "sacem_av_titreoriginal");
VESK_RESOURCESTRING(dbRights, sacem_av_titreoriginal_long, "sacem_av_titreoriginal");
VESK_RESOURCESTRING(dbRights, sacem_av_titrelocal_short, "sacem_av_titrelocal");
VESK_RESOURCESTRING(dbRights, sacem_av_titrelocal_long, "sacem_av_titrelocal");
VESK_RESOURCESTRING(dbRights, sacem_av_titreoriginalepisode_short, "sacem_av_titreoriginalepisode");
VESK_RESOURCESTRING(dbRights, sacem_av_titreoriginalepisode_long, "sacem_av_titreoriginalepisode");
VESK_RESOURCESTRING(dbRights, sacem_av_titrelocalepisode_short, "sacem_av_titrelocalepisode");
VESK_RESOURCESTRING(dbRights, sacem_av_titrelocalepisode_long, "sacem_av_titrelocalepisode");
VESK_RESOURCESTRING(dbRights, sacem_av_numeroproducteurepisode_short, "sacem_av_numeroproducteurepisode");
VESK_RESOURCESTRING(dbRights, sacem_av_numeroproducteurepisode_long, "sacem_av_numeroproducteurepisode");
VESK_RESOURCESTRING(dbRights, sacem_av_numerosocieteepisode_short, "sacem_av_numerosocieteepisode");
VESK_RESOURCESTRING(dbRights, sacem_av_numerosocieteepisode_long, "sacem_av_numerosocieteepisode");
// The four durations are separate values passed on under their own names. Nothing here derives one
// from another or changes their unit or format.
VESK_RESOURCESTRING(dbRights, sacem_av_dureetotaleoeuvre_short, "sacem_av_dureetotaleoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_dureetotaleoeuvre_long, "sacem_av_dureetotaleoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_dureetotalemusique_short, "sacem_av_dureetotalemusique");
VESK_RESOURCESTRING(dbRights, sacem_av_dureetotalemusique_long, "sacem_av_dureetotalemusique");
VESK_RESOURCESTRING(dbRights, sacem_av_dureetotalemusiqueprotegee_short, "sacem_av_dureetotalemusiqueprotegee");
VESK_RESOURCESTRING(dbRights, sacem_av_dureetotalemusiqueprotegee_long, "sacem_av_dureetotalemusiqueprotegee");
VESK_RESOURCESTRING(dbRights, sacem_av_dureeoeuvre_short, "sacem_av_dureeoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_dureeoeuvre_long, "sacem_av_dureeoeuvre");
VESK_RESOURCESTRING(dbRights, sacem_av_version_short, "sacem_av_version");
VESK_RESOURCESTRING(dbRights, sacem_av_version_long, "sacem_av_version");
// Distinct from sacem_codefilm, which is declared earlier and has its own column.
VESK_RESOURCESTRING(dbRights, sacem_av_codefilmsacem_short, "sacem_av_codefilmsacem");
VESK_RESOURCESTRING(dbRights, sacem_av_codefilmsacem_long, "sacem_av_codefilmsacem");
VESK_RESOURCESTRING(dbRights, sacem_issample_short, "sacem_issample");
VESK_RESOURCESTRING(dbRights, sacem_issample_long, "sacem_issample");
// familyname and nomrecueil have real wording and a branch each in the callback, where they are
// read from joined tables. The texts for sacem_ fields go on after these two.
VESK_RESOURCESTRING(dbRights, familyname_short, "Famille");
VESK_RESOURCESTRING(dbRights, familyname_long, "Famille de droits");
VESK_RESOURCESTRING(dbRights, nomrecueil_short, "Recueil");
VESK_RESOURCESTRING(dbRights, nomrecueil_long, "Nom du recueil");
VESK_RESOURCESTRING(dbRights, sacem_tor_role_short, "sacem_tor_role");
VESK_RESOURCESTRING(dbRights, sacem_tor_role_long, "sacem_tor_role");
VESK_RESOURCESTRING(dbRights, sacem_tauxfrais_short, "sacem_tauxfrais");
VESK_RESOURCESTRING(dbRights, sacem_tauxfrais_long, "sacem_tauxfrais");
VESK_RESOURCESTRING(dbRights, sacem_montantfrais_short, "sacem_montantfrais");
VESK_RESOURCESTRING(dbRights, sacem_montantfrais_long, "sacem_montantfrais");
VESK_RESOURCESTRING(dbRights, sacem_libelleoffregroupee_short, "sacem_libelleoffregroupee");
VESK_RESOURCESTRING(dbRights, sacem_libelleoffregroupee_long, "sacem_libelleoffregroupee");
VESK_RESOURCESTRING(dbRights, sacem_libelleoffrecommerciale_short, "sacem_libelleoffrecommerciale");
VESK_RESOURCESTRING(dbRights, sacem_libelleoffrecommerciale_long, "sacem_libelleoffrecommerciale");
VESK_RESOURCESTRING(dbRights, sacem_offrereferenceechezdiffuseur_short, "sacem_offrereferenceechezdiffuseur");
VESK_RESOURCESTRING(dbRights, sacem_offrereferenceechezdiffuseur_long, "sacem_offrereferenceechezdiffuseur");
// The offer fields are passed on as they are; in particular, sacem_offregratuite is not turned
// into words here.
VESK_RESOURCESTRING(dbRights, sacem_offregratuite_short, "sacem_offregratuite");
VESK_RESOURCESTRING(dbRights, sacem_offregratuite_long, "sacem_offregratuite");
VESK_RESOURCESTRING(dbRights, sacem_raisonsocialeutilisateur_short, "sacem_raisonsocialeutilisateur");
VESK_RESOURCESTRING(dbRights, sacem_raisonsocialeutilisateur_long, "sacem_raisonsocialeutilisateur");
VESK_RESOURCESTRING(dbRights, sacem_paysfiscal_short, "sacem_paysfiscal");
VESK_RESOURCESTRING(dbRights, sacem_paysfiscal_long, "sacem_paysfiscal");
VESK_RESOURCESTRING(dbRights, sacem_cdemandat_short, "sacem_cdemandat");
VESK_RESOURCESTRING(dbRights, sacem_cdemandat_long, "sacem_cdemandat");
VESK_RESOURCESTRING(dbRights, sacem_distributioncategoryorigine_short, "sacem_distributioncategoryorigine");
VESK_RESOURCESTRING(dbRights, sacem_distributioncategoryorigine_long, "sacem_distributioncategoryorigine");
VESK_RESOURCESTRING(dbRights, sacem_diffuseurorigine_short, "sacem_diffuseurorigine");
VESK_RESOURCESTRING(dbRights, sacem_diffuseurorigine_long, "sacem_diffuseurorigine");
VESK_RESOURCESTRING(dbRights, sacem_nombrepoint_short, "sacem_nombrepoint");
VESK_RESOURCESTRING(dbRights, sacem_nombrepoint_long, "sacem_nombrepoint");
VESK_RESOURCESTRING(dbRights, sacem_codegenrevalorisation_short, "sacem_codegenrevalorisation");
VESK_RESOURCESTRING(dbRights, sacem_codegenrevalorisation_long, "sacem_codegenrevalorisation");
VESK_RESOURCESTRING(dbRights, sacem_genrediffusion_short, "sacem_genrediffusion");
VESK_RESOURCESTRING(dbRights, sacem_genrediffusion_long, "sacem_genrediffusion");
VESK_RESOURCESTRING(dbRights, sacem_dureediffusion_short, "sacem_dureediffusion");
VESK_RESOURCESTRING(dbRights, sacem_dureediffusion_long, "sacem_dureediffusion");
VESK_RESOURCESTRING(dbRights, sacem_codeoeuvreexterne_short, "sacem_codeoeuvreexterne");
VESK_RESOURCESTRING(dbRights, sacem_codeoeuvreexterne_long, "sacem_codeoeuvreexterne");
VESK_RESOURCESTRING(dbRights, sacem_numerosaison_short, "sacem_numerosaison");
VESK_RESOURCESTRING(dbRights, sacem_numerosaison_long, "sacem_numerosaison");
VESK_RESOURCESTRING(dbRights, sacem_numeroepisode_short, "sacem_numeroepisode");
VESK_RESOURCESTRING(dbRights, sacem_numeroepisode_long, "sacem_numeroepisode");
VESK_RESOURCESTRING(dbRights, sacem_pubid_short, "sacem_pubid");
VESK_RESOURCESTRING(dbRights, sacem_pubid_long, "sacem_pubid");
VESK_RESOURCESTRING(dbRights, sacem_marqueproduitpublicitaire_short, "sacem_marqueproduitpublicitaire");
VESK_RESOURCESTRING(dbRights, sacem_marqueproduitpublicitaire_long, "sacem_marqueproduitpublicitaire");
VESK_RESOURCESTRING(dbRights, sacem_nomproduitpublicitaire_short, "sacem_nomproduitpublicitaire");
VESK_RESOURCESTRING(dbRights, sacem_nomproduitpublicitaire_long, "sacem_nomproduitpublicitaire");
// sacem_identifiantcnc, like the ide12 fields below, is handed on without any check of its form or
// length.
VESK_RESOURCESTRING(dbRights, sacem_identifiantcnc_short, "sacem_identifiantcnc");
VESK_RESOURCESTRING(dbRights, sacem_identifiantcnc_long, "sacem_identifiantcnc");
VESK_RESOURCESTRING(dbRights, sacem_parmusicalelitteraire_short, "sacem_parmusicalelitteraire");
VESK_RESOURCESTRING(dbRights, sacem_parmusicalelitteraire_long, "sacem_parmusicalelitteraire");
VESK_RESOURCESTRING(dbRights, sacem_ide12produit_short, "sacem_ide12produit");
VESK_RESOURCESTRING(dbRights, sacem_ide12produit_long, "sacem_ide12produit");
VESK_RESOURCESTRING(dbRights, sacem_ide12composant_short, "sacem_ide12composant");
VESK_RESOURCESTRING(dbRights, sacem_ide12composant_long, "sacem_ide12composant");
VESK_RESOURCESTRING(dbRights, sacem_genrecomposant_short, "sacem_genrecomposant");
VESK_RESOURCESTRING(dbRights, sacem_genrecomposant_long, "sacem_genrecomposant");
VESK_RESOURCESTRING(dbRights, sacem_codecontrat_short, "sacem_codecontrat");
VESK_RESOURCESTRING(dbRights, sacem_codecontrat_long, "sacem_codecontrat");
VESK_RESOURCESTRING(dbRights, sacem_libellecontrat_short, "sacem_libellecontrat");
VESK_RESOURCESTRING(dbRights, sacem_libellecontrat_long, "sacem_libellecontrat");
VESK_RESOURCESTRING(dbRights, sacem_naturecontrat_short, "sacem_naturecontrat");
VESK_RESOURCESTRING(dbRights, sacem_naturecontrat_long, "sacem_naturecontrat");
VESK_RESOURCESTRING(dbRights, sacem_typecontrat_short, "sacem_typecontrat");
VESK_RESOURCESTRING(dbRights, sacem_typecontrat_long, "sacem_typecontrat");
VESK_RESOURCESTRING(dbRights, sacem_titreproduit_short, "sacem_titreproduit");
VESK_RESOURCESTRING(dbRights, sacem_titreproduit_long, "sacem_titreproduit");
VESK_RESOURCESTRING(dbRights, sacem_numerodemandeautorisation_short, "sacem_numerodemandeautorisation");
VESK_RESOURCESTRING(dbRights, sacem_numerodemandeautorisation_long, "sacem_numerodemandeautorisation");
// The request's date has its own field next to its number, sacem_numerodemandeautorisation; either
// can be selected without the other, since neither needs a join.
VESK_RESOURCESTRING(dbRights, sacem_datedemandeautorisation_short, "sacem_datedemandeautorisation");
VESK_RESOURCESTRING(dbRights, sacem_datedemandeautorisation_long, "sacem_datedemandeautorisation");
// Goes with sacem_concertcodepostal and sacem_concertville, while concertdate and concerthall are
// declared higher up without the prefix. Whoever looks for all concert columns has to look in both
// places.
VESK_RESOURCESTRING(dbRights, sacem_concertdate2_short, "sacem_concertdate2");
VESK_RESOURCESTRING(dbRights, sacem_concertdate2_long, "sacem_concertdate2");
VESK_RESOURCESTRING(dbRights, sacem_concertcodepostal_short, "sacem_concertcodepostal");
VESK_RESOURCESTRING(dbRights, sacem_concertcodepostal_long, "sacem_concertcodepostal");
VESK_RESOURCESTRING(dbRights, sacem_concertville_short, "sacem_concertville");
VESK_RESOURCESTRING(dbRights, sacem_concertville_long, "sacem_concertville");
// sacem_numeroprogrammetype and sacem_numeroprogrammeeliza share the beginning
// sacem_numeroprogramme, and sacem_cdetypeprogramme uses the same two words in reverse order.
// Copying a line between them is easy to get wrong without any complaint from the compiler.
VESK_RESOURCESTRING(dbRights, sacem_numeroprogrammetype_short, "sacem_numeroprogrammetype");
VESK_RESOURCESTRING(dbRights, sacem_numeroprogrammetype_long, "sacem_numeroprogrammetype");
VESK_RESOURCESTRING(dbRights, sacem_genreprogrammetype_short, "sacem_genreprogrammetype");
VESK_RESOURCESTRING(dbRights, sacem_genreprogrammetype_long, "sacem_genreprogrammetype");
VESK_RESOURCESTRING(dbRights, sacem_numeroprogrammeeliza_short, "sacem_numeroprogrammeeliza");
VESK_RESOURCESTRING(dbRights, sacem_numeroprogrammeeliza_long, "sacem_numeroprogrammeeliza");
VESK_RESOURCESTRING(dbRights, sacem_sallesmac_short, "sacem_sallesmac");
VESK_RESOURCESTRING(dbRights, sacem_sallesmac_long, "sacem_sallesmac");
VESK_RESOURCESTRING(dbRights, sacem_titreseance_short, "sacem_titreseance");
VESK_RESOURCESTRING(dbRights, sacem_titreseance_long, "sacem_titreseance");
VESK_RESOURCESTRING(dbRights, sacem_nominterpretseance_short, "sacem_nominterpretseance");
VESK_RESOURCESTRING(dbRights, sacem_nominterpretseance_long, "sacem_nominterpretseance");
VESK_RESOURCESTRING(dbRights, sacem_cdetypeprogramme_short, "sacem_cdetypeprogramme");
VESK_RESOURCESTRING(dbRights, sacem_cdetypeprogramme_long, "sacem_cdetypeprogramme");
VESK_RESOURCESTRING(dbRights, sacem_motifprogramme_short, "sacem_motifprogramme");
VESK_RESOURCESTRING(dbRights, sacem_motifprogramme_long, "sacem_motifprogramme");
VESK_RESOURCESTRING(dbRights, sacem_typerepart_v5_short, "sacem_typerepart_v5");
VESK_RESOURCESTRING(dbRights, sacem_typerepart_v5_long, "sacem_typerepart_v5");
VESK_RESOURCESTRING(dbRights, label_short, "Label");
VESK_RESOURCESTRING(dbRights, label_long, "Label");
VESK_RESOURCESTRING(dbRights, recordtitle_short, "Disque");
// The capitals matter: this object is RecordTitle_long while its partner is recordtitle_short. C++
// tells them apart by case, and the catalogue entry uses exactly these two spellings, so a rename
// has to cover both places.
VESK_RESOURCESTRING(dbRights, RecordTitle_long, "Nom du disque");
VESK_RESOURCESTRING(dbRights, usage_short, "Usage");
VESK_RESOURCESTRING(dbRights, usage_long, "Usage");
// The field name is short and the long caption is the one that tells the user what the column may
// hold, so keep the wording of both lengths in step.
VESK_RESOURCESTRING(dbRights, hub_short, "Diffuseur");
VESK_RESOURCESTRING(dbRights, hub_long, "Hub/diffuseur/plateforme");
} // namespace dbRights

using namespace dbRights;

// Starts from an empty table and appends one entry per column. No entry stores any SQL or tells
// whether its field needs a join; that is decided later by AddFieldCallback, from the name alone.
// text() is read during the call, so a table built earlier keeps its captions when the wording
// changes afterwards.
TSLTable CreateSLTable_Rights()
{
    TSLTable t;
    // The final true makes idright the key of the list. The other entries pass false, and a new
    // one should do the same.
    AddSLField(t, TSLField::create(QStringLiteral("idright"), idright_short.text(), idright_long.text(), true));
    // The shared captions are written with their full namespace here, without the short alias G
    // that the other catalogues use. idimport has the same pair in the rights-holders and messages
    // catalogues.
    AddSLField(t, TSLField::create(QStringLiteral("idimport"), GlobalResourceStrings::idimport_short.text(),
                                   GlobalResourceStrings::idimport_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idoeu"), GlobalResourceStrings::idoeu_short.text(),
                                   GlobalResourceStrings::idoeu_long.text(), false));
    // The name must stay idtypeofright even though the column shows a text: the callback tests
    // this spelling and gives the result column the same name.
    AddSLField(t, TSLField::create(QStringLiteral("idtypeofright"), idtypeofright_short.text(),
                                   idtypeofright_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idcodeoeuvre"), idcodeoeuvre_short.text(), idcodeoeuvre_long.text(),
                                   false));
    AddSLField(t,
               TSLField::create(QStringLiteral("id_recueil"), id_recueil_short.text(), id_recueil_long.text(), false));
    // The territory's id goes through unchanged; its name is the separate entry territoryname
    // further down, which brings a join with it.
    AddSLField(t, TSLField::create(QStringLiteral("idterritoire"), idterritoire_short.text(), idterritoire_long.text(),
                                   false));
    // The pair for idthirdparty comes from GlobalResourceStrings, although the dbActors namespace
    // declares one under the same name; that one is not visible here.
    AddSLField(t, TSLField::create(QStringLiteral("idthirdparty"), GlobalResourceStrings::idthirdparty_short.text(),
                                   GlobalResourceStrings::idthirdparty_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("idtag"), idtag_short.text(), idtag_long.text(), false));
    // idbmdoc needs no join. bmdocnumber, the next entry, does: the number belongs to the
    // document, and the row holds only the link to it.
    AddSLField(t, TSLField::create(QStringLiteral("idbmdoc"), GlobalResourceStrings::idbmdoc_short.text(),
                                   GlobalResourceStrings::idbmdoc_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("bmdocnumber"), GlobalResourceStrings::bmdocnumber_short.text(),
                                   GlobalResourceStrings::bmdocnumber_long.text(), false));
    // Uses the local pair, not the one in GlobalResourceStrings, so the heading can differ from
    // that of the documents list.
    AddSLField(t, TSLField::create(QStringLiteral("created"), created_short.text(), created_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("creator"), creator_short.text(), creator_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("date_paid"), date_paid_short.text(), date_paid_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("date_origin"), date_origin_short.text(), date_origin_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("date_paid_initial"), date_paid_initial_short.text(),
                                   date_paid_initial_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("typeofrights_text"), typeofrights_text_short.text(),
                                   typeofrights_text_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("amountgenerated"), amountgenerated_short.text(),
                                   amountgenerated_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("amountcollected"), amountcollected_short.text(),
                                   amountcollected_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("amountpaid"), amountpaid_short.text(), amountpaid_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("amountpaidincurrency"), amountpaidincurrency_short.text(),
                                   amountpaidincurrency_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sharecollected"), sharecollected_short.text(),
                                   sharecollected_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sharepaid"), sharepaid_short.text(), sharepaid_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("tisn"), tisn_short.text(), tisn_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("source"), source_short.text(), source_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("qty"), qty_short.text(), qty_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("currency"), currency_short.text(), currency_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("country_text"), country_text_short.text(), country_text_long.text(),
                                   false));
    // The captions are literals, unlike those of the other entries, which come through text(). To
    // change this wording, edit this call; there is no pair for it in dbRights. The field is not
    // familyname either: the callback leaves familyofrights_text unchanged and joins a table only
    // for familyname.
    AddSLField(t, TSLField::create(QStringLiteral("familyofrights_text"), QStringLiteral("familyofrights_text"),
                                   QStringLiteral("Famille de droits (texte)"), false));
    AddSLField(t, TSLField::create(QStringLiteral("songbookname"), songbookname_short.text(), songbookname_long.text(),
                                   false));
    // Caption and field name are shared with the messages catalogue, where the name is likewise
    // read from the thirdparty table.
    AddSLField(t, TSLField::create(QStringLiteral("thirdpartyname"), GlobalResourceStrings::thirdpartyname_short.text(),
                                   GlobalResourceStrings::thirdpartyname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("notes"), notes_short.text(), notes_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("accountname"), accountname_short.text(), accountname_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("accountcode"), accountcode_short.text(), accountcode_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("title"), title_short.text(), title_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("authors"), authors_short.text(), authors_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("recordref"), recordref_short.text(), recordref_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("filmtitle"), filmtitle_short.text(), filmtitle_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("episodetitle"), episodetitle_short.text(), episodetitle_long.text(),
                                   false));
    AddSLField(
        t, TSLField::create(QStringLiteral("concertdate"), concertdate_short.text(), concertdate_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("concerthall"), concerthall_short.text(), concerthall_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("tourname"), tourname_short.text(), tourname_long.text(), false));
    // Within each of the three code pairs, the quoted name and both caption objects carry the same
    // digit, or none for the first. Check all three when copying a line: a 2 left in place of a 3
    // compiles and gives a wrong heading or a repeated field.
    AddSLField(t, TSLField::create(QStringLiteral("code"), code_short.text(), code_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("codetype"), codetype_short.text(), codetype_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("code2"), code2_short.text(), code2_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("codetype2"), codetype2_short.text(), codetype2_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("code3"), code3_short.text(), code3_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("codetype3"), codetype3_short.text(), codetype3_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("linenumber"), linenumber_short.text(), linenumber_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("tabname"), tabname_short.text(), tabname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("debuginfo"), debuginfo_short.text(), debuginfo_long.text(), false));
    // Needs the work: the callback joins it as o1 on idoeu. The entry idoeu itself comes from the
    // row and works without that join.
    AddSLField(t, TSLField::create(QStringLiteral("titrelong"), GlobalResourceStrings::titrelong_short.text(),
                                   GlobalResourceStrings::titrelong_long.text(), false));
    // Depends on the tags table, joined by the callback on r.idtag. Offering idtag and tagname as
    // two entries lets a list use the id without paying for the join.
    AddSLField(t, TSLField::create(QStringLiteral("tagname"), GlobalResourceStrings::tagname_short.text(),
                                   GlobalResourceStrings::tagname_long.text(), false));
    // The sacem_ entries from here down to sacem_issample have no branch in the callback, so each
    // quoted name leaves it exactly as written here. A misspelt name would not be caught while
    // compiling.
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_cocv"), sacem_cocv_short.text(), sacem_cocv_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_numrepart"), sacem_numrepart_short.text(),
                                   sacem_numrepart_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_repartorigine"), sacem_repartorigine_short.text(),
                                   sacem_repartorigine_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_indicatifordre"), sacem_indicatifordre_short.text(),
                                   sacem_indicatifordre_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_coderubrique"), sacem_coderubrique_short.text(),
                                   sacem_coderubrique_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_typerepart"), sacem_typerepart_short.text(),
                                   sacem_typerepart_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_codefilm"), sacem_codefilm_short.text(),
                                   sacem_codefilm_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_titrefilm"), sacem_titrefilm_short.text(),
                                   sacem_titrefilm_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_codecompo"), sacem_codecompo_short.text(),
                                   sacem_codecompo_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_adapayer"), sacem_adapayer_short.text(),
                                   sacem_adapayer_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_adorigine"), sacem_adorigine_short.text(),
                                   sacem_adorigine_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_nomadorigine"), sacem_nomadorigine_short.text(),
                                   sacem_nomadorigine_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubnom"), sacem_rubnom_short.text(), sacem_rubnom_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubabr"), sacem_rubabr_short.text(), sacem_rubabr_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubdedr"), sacem_rubdedr_short.text(),
                                   sacem_rubdedr_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubcolfeuillet"), sacem_rubcolfeuillet_short.text(),
                                   sacem_rubcolfeuillet_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubcontrcentr"), sacem_rubcontrcentr_short.text(),
                                   sacem_rubcontrcentr_long.text(), false));
    // Here too the name and the two caption objects of sacem_rubcodetab have to agree; the next
    // entry, with two letters more, is its own column.
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubcodetab"), sacem_rubcodetab_short.text(),
                                   sacem_rubcodetab_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubcodesstab"), sacem_rubcodesstab_short.text(),
                                   sacem_rubcodesstab_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubrsrvsacem"), sacem_rubrsrvsacem_short.text(),
                                   sacem_rubrsrvsacem_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_rubrique4car"), sacem_rubrique4car_short.text(),
                                   sacem_rubrique4car_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_paysorigine"), sacem_paysorigine_short.text(),
                                   sacem_paysorigine_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_depqpadapayer"), sacem_depqpadapayer_short.text(),
                                   sacem_depqpadapayer_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_drmqpadapayer"), sacem_drmqpadapayer_short.text(),
                                   sacem_drmqpadapayer_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_felix_famille"), sacem_felix_famille_short.text(),
                                   sacem_felix_famille_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_felix_typeutil"), sacem_felix_typeutil_short.text(),
                                   sacem_felix_typeutil_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_felix_codeutil"), sacem_felix_codeutil_short.text(),
                                   sacem_felix_codeutil_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_felix_origedit"), sacem_felix_origedit_short.text(),
                                   sacem_felix_origedit_long.text(), false));
    // The quoted name ends at category. The entry with origine after it comes much later and must
    // not be folded into this one.
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_distributioncategory"), sacem_distributioncategory_short.text(),
                                sacem_distributioncategory_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_societedrm"), sacem_societedrm_short.text(),
                                   sacem_societedrm_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_producteur"), sacem_producteur_short.text(),
                                   sacem_producteur_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_marque"), sacem_marque_short.text(), sacem_marque_long.text(),
                                   false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_pays"), sacem_pays_short.text(), sacem_pays_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_licence"), sacem_licence_short.text(),
                                   sacem_licence_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_refprefixe"), sacem_refprefixe_short.text(),
                                   sacem_refprefixe_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_refsuffixe"), sacem_refsuffixe_short.text(),
                                   sacem_refsuffixe_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("sacem_genre"), sacem_genre_short.text(), sacem_genre_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_ef"), sacem_ef_short.text(), sacem_ef_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_perception"), sacem_perception_short.text(),
                                   sacem_perception_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_isremboursement"), sacem_isremboursement_short.text(),
                                   sacem_isremboursement_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_periode"), sacem_periode_short.text(),
                                   sacem_periode_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_groupead"), sacem_groupead_short.text(),
                                   sacem_groupead_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_iscentralisation"), sacem_iscentralisation_short.text(),
                                   sacem_iscentralisation_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_iswc"), sacem_iswc_short.text(), sacem_iswc_long.text(), false));
    // For these nine entries the digit appears three times in each call, once in the name and once
    // in each caption object. Creator 2's role, for instance, takes sacem_creator2_role,
    // sacem_creator2_role_short and sacem_creator2_role_long; all three have to change together
    // when a group is copied.
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator1_role"), sacem_creator1_role_short.text(),
                                   sacem_creator1_role_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator1_name"), sacem_creator1_name_short.text(),
                                   sacem_creator1_name_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator1_ipi"), sacem_creator1_ipi_short.text(),
                                   sacem_creator1_ipi_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator2_role"), sacem_creator2_role_short.text(),
                                   sacem_creator2_role_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator2_name"), sacem_creator2_name_short.text(),
                                   sacem_creator2_name_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator2_ipi"), sacem_creator2_ipi_short.text(),
                                   sacem_creator2_ipi_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator3_role"), sacem_creator3_role_short.text(),
                                   sacem_creator3_role_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator3_name"), sacem_creator3_name_short.text(),
                                   sacem_creator3_name_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_creator3_ipi"), sacem_creator3_ipi_short.text(),
                                   sacem_creator3_ipi_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_disque_isrc"), sacem_disque_isrc_short.text(),
                                   sacem_disque_isrc_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_disque_codedisque"), sacem_disque_codedisque_short.text(),
                                   sacem_disque_codedisque_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_disque_codebarreean"), sacem_disque_codebarreean_short.text(),
                                   sacem_disque_codebarreean_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_disque_nomproducteurdisque"),
                                   sacem_disque_nomproducteurdisque_short.text(),
                                   sacem_disque_nomproducteurdisque_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_disque_libellemarque"), sacem_disque_libellemarque_short.text(),
                                sacem_disque_libellemarque_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_disque_titredisque"), sacem_disque_titredisque_short.text(),
                                   sacem_disque_titredisque_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_isan"), sacem_av_isan_short.text(),
                                   sacem_av_isan_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_genreoeuvre"), sacem_av_genreoeuvre_short.text(),
                                   sacem_av_genreoeuvre_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_categorieoeuvre"), sacem_av_categorieoeuvre_short.text(),
                                   sacem_av_categorieoeuvre_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_nomproducteur"), sacem_av_nomproducteur_short.text(),
                                   sacem_av_nomproducteur_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_anneeprod"), sacem_av_anneeprod_short.text(),
                                   sacem_av_anneeprod_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_nomrealisateur"), sacem_av_nomrealisateur_short.text(),
                                   sacem_av_nomrealisateur_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_interprete"), sacem_av_interprete_short.text(),
                                   sacem_av_interprete_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_paysorigine"), sacem_av_paysorigine_short.text(),
                                   sacem_av_paysorigine_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_titreoriginal"), sacem_av_titreoriginal_short.text(),
                                   sacem_av_titreoriginal_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_titrelocal"), sacem_av_titrelocal_short.text(),
                                   sacem_av_titrelocal_long.text(), false));
    // The name ends in episode, and so do both of its caption objects. The entry for the title
    // without episode stands two calls above, and mixing the two would only show as a wrong
    // heading.
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_titreoriginalepisode"),
                                   sacem_av_titreoriginalepisode_short.text(),
                                   sacem_av_titreoriginalepisode_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_av_titrelocalepisode"), sacem_av_titrelocalepisode_short.text(),
                                sacem_av_titrelocalepisode_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_numeroproducteurepisode"),
                                   sacem_av_numeroproducteurepisode_short.text(),
                                   sacem_av_numeroproducteurepisode_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_numerosocieteepisode"),
                                   sacem_av_numerosocieteepisode_short.text(),
                                   sacem_av_numerosocieteepisode_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_av_dureetotaleoeuvre"), sacem_av_dureetotaleoeuvre_short.text(),
                                sacem_av_dureetotaleoeuvre_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_av_dureetotalemusique"), sacem_av_dureetotalemusique_short.text(),
                                sacem_av_dureetotalemusique_long.text(), false));
    // sacem_av_dureetotalemusiqueprotegee extends the name of the entry before it. Both are
    // offered, and the protected duration is neither computed nor checked against the total here.
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_dureetotalemusiqueprotegee"),
                                   sacem_av_dureetotalemusiqueprotegee_short.text(),
                                   sacem_av_dureetotalemusiqueprotegee_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_dureeoeuvre"), sacem_av_dureeoeuvre_short.text(),
                                   sacem_av_dureeoeuvre_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_version"), sacem_av_version_short.text(),
                                   sacem_av_version_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_av_codefilmsacem"), sacem_av_codefilmsacem_short.text(),
                                   sacem_av_codefilmsacem_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_issample"), sacem_issample_short.text(),
                                   sacem_issample_long.text(), false));
    // The rights row is not asked for its company: the callback goes from the row to its work and
    // from the work to the company. Without a matching work there is no company name, whatever
    // else the row holds.
    AddSLField(t, TSLField::create(QStringLiteral("companyname"), GlobalResourceStrings::companyname_short.text(),
                                   GlobalResourceStrings::companyname_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("territoryname"), GlobalResourceStrings::territoryname_short.text(),
                                   GlobalResourceStrings::territoryname_long.text(), false));
    // The callback reaches the family through r.idfamilyofrights, a column that has no entry of
    // its own in this catalogue.
    AddSLField(t,
               TSLField::create(QStringLiteral("familyname"), familyname_short.text(), familyname_long.text(), false));
    // The name is looked up through r.idgroupe, in the table groupes.
    AddSLField(t,
               TSLField::create(QStringLiteral("nomrecueil"), nomrecueil_short.text(), nomrecueil_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_tor_role"), sacem_tor_role_short.text(),
                                   sacem_tor_role_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_tauxfrais"), sacem_tauxfrais_short.text(),
                                   sacem_tauxfrais_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_montantfrais"), sacem_montantfrais_short.text(),
                                   sacem_montantfrais_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_libelleoffregroupee"), sacem_libelleoffregroupee_short.text(),
                                   sacem_libelleoffregroupee_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_libelleoffrecommerciale"),
                                   sacem_libelleoffrecommerciale_short.text(),
                                   sacem_libelleoffrecommerciale_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_offrereferenceechezdiffuseur"),
                                   sacem_offrereferenceechezdiffuseur_short.text(),
                                   sacem_offrereferenceechezdiffuseur_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_offregratuite"), sacem_offregratuite_short.text(),
                                   sacem_offregratuite_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_raisonsocialeutilisateur"),
                                   sacem_raisonsocialeutilisateur_short.text(),
                                   sacem_raisonsocialeutilisateur_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_paysfiscal"), sacem_paysfiscal_short.text(),
                                   sacem_paysfiscal_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_cdemandat"), sacem_cdemandat_short.text(),
                                   sacem_cdemandat_long.text(), false));
    // The longer of the two distribution category fields; its caption objects end in origine as
    // well.
    AddSLField(t, TSLField::create(QStringLiteral("sacem_distributioncategoryorigine"),
                                   sacem_distributioncategoryorigine_short.text(),
                                   sacem_distributioncategoryorigine_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_diffuseurorigine"), sacem_diffuseurorigine_short.text(),
                                   sacem_diffuseurorigine_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_nombrepoint"), sacem_nombrepoint_short.text(),
                                   sacem_nombrepoint_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_codegenrevalorisation"), sacem_codegenrevalorisation_short.text(),
                                sacem_codegenrevalorisation_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_genrediffusion"), sacem_genrediffusion_short.text(),
                                   sacem_genrediffusion_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_dureediffusion"), sacem_dureediffusion_short.text(),
                                   sacem_dureediffusion_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_codeoeuvreexterne"), sacem_codeoeuvreexterne_short.text(),
                                   sacem_codeoeuvreexterne_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_numerosaison"), sacem_numerosaison_short.text(),
                                   sacem_numerosaison_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_numeroepisode"), sacem_numeroepisode_short.text(),
                                   sacem_numeroepisode_long.text(), false));
    AddSLField(
        t, TSLField::create(QStringLiteral("sacem_pubid"), sacem_pubid_short.text(), sacem_pubid_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_marqueproduitpublicitaire"),
                                   sacem_marqueproduitpublicitaire_short.text(),
                                   sacem_marqueproduitpublicitaire_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_nomproduitpublicitaire"),
                                   sacem_nomproduitpublicitaire_short.text(), sacem_nomproduitpublicitaire_long.text(),
                                   false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_identifiantcnc"), sacem_identifiantcnc_short.text(),
                                   sacem_identifiantcnc_long.text(), false));
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_parmusicalelitteraire"), sacem_parmusicalelitteraire_short.text(),
                                sacem_parmusicalelitteraire_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_ide12produit"), sacem_ide12produit_short.text(),
                                   sacem_ide12produit_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_ide12composant"), sacem_ide12composant_short.text(),
                                   sacem_ide12composant_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_genrecomposant"), sacem_genrecomposant_short.text(),
                                   sacem_genrecomposant_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_codecontrat"), sacem_codecontrat_short.text(),
                                   sacem_codecontrat_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_libellecontrat"), sacem_libellecontrat_short.text(),
                                   sacem_libellecontrat_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_naturecontrat"), sacem_naturecontrat_short.text(),
                                   sacem_naturecontrat_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_typecontrat"), sacem_typecontrat_short.text(),
                                   sacem_typecontrat_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_titreproduit"), sacem_titreproduit_short.text(),
                                   sacem_titreproduit_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_numerodemandeautorisation"),
                                   sacem_numerodemandeautorisation_short.text(),
                                   sacem_numerodemandeautorisation_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_datedemandeautorisation"),
                                   sacem_datedemandeautorisation_short.text(),
                                   sacem_datedemandeautorisation_long.text(), false));
    // The 2 is part of the field name. There is no sacem_concertdate entry; the date without a
    // digit is the unprefixed concertdate.
    AddSLField(t, TSLField::create(QStringLiteral("sacem_concertdate2"), sacem_concertdate2_short.text(),
                                   sacem_concertdate2_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_concertcodepostal"), sacem_concertcodepostal_short.text(),
                                   sacem_concertcodepostal_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_concertville"), sacem_concertville_short.text(),
                                   sacem_concertville_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_numeroprogrammetype"), sacem_numeroprogrammetype_short.text(),
                                   sacem_numeroprogrammetype_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_genreprogrammetype"), sacem_genreprogrammetype_short.text(),
                                   sacem_genreprogrammetype_long.text(), false));
    // eliza, not type: the entry for sacem_numeroprogrammetype stands two calls above with the
    // same beginning.
    AddSLField(t,
               TSLField::create(QStringLiteral("sacem_numeroprogrammeeliza"), sacem_numeroprogrammeeliza_short.text(),
                                sacem_numeroprogrammeeliza_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_sallesmac"), sacem_sallesmac_short.text(),
                                   sacem_sallesmac_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_titreseance"), sacem_titreseance_short.text(),
                                   sacem_titreseance_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_nominterpretseance"), sacem_nominterpretseance_short.text(),
                                   sacem_nominterpretseance_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_cdetypeprogramme"), sacem_cdetypeprogramme_short.text(),
                                   sacem_cdetypeprogramme_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("sacem_motifprogramme"), sacem_motifprogramme_short.text(),
                                   sacem_motifprogramme_long.text(), false));
    // Offered in addition to sacem_typerepart. A list that shows both needs captions that differ,
    // which is why the _v5 is kept in the wording too.
    AddSLField(t, TSLField::create(QStringLiteral("sacem_typerepart_v5"), sacem_typerepart_v5_short.text(),
                                   sacem_typerepart_v5_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("label"), label_short.text(), label_long.text(), false));
    // Takes one object of each spelling, recordtitle_short and RecordTitle_long, as they are
    // declared above.
    AddSLField(
        t, TSLField::create(QStringLiteral("recordtitle"), recordtitle_short.text(), RecordTitle_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("usage"), usage_short.text(), usage_long.text(), false));
    AddSLField(t, TSLField::create(QStringLiteral("hub"), hub_short.text(), hub_long.text(), false));
    return t;
}

// Turns a field name into a select item, in place. Names without a branch come out untouched and
// add nothing to the query. Several columns may be shown at once, so their joins have to live
// together in one query: each joined table has its own alias, and a new branch needs one that is
// not yet taken. The joins are LEFT JOINs, so a rights row stays in the list when its link is NULL
// or matches nothing, with NULL in that column. Comparisons are exact and mind upper and lower
// case.
void TSmartListHelper_Rights::AddFieldCallback(TfrmSmartList& Sender, QString& fieldname)
{
    // A reference, not a copy: after an assignment to fieldname, f reads as SQL text. The tests
    // must therefore stay one else-if chain, with no comparison after a rewrite.
    const QString& f = fieldname;
    // Both companyname and titrelong ask for this join, so a list with the two columns passes it
    // to AddJoin twice. Keeping it in one constant makes the two requests identical to the
    // character, trailing space included, and under the same alias o1.
    const QString joinWork = QStringLiteral("LEFT JOIN oeu o1 ON o1.idoeu=r.idoeu ");
    if (f == QLatin1String("idtypeofright")) {
        // The language is the program's own setting; quoted all the same.
        QString lang = i18n::Translations::instance().language();
        // lang is a local copy, so the doubling does not alter the program's setting. A value such
        // as fr stays as it is, and a'b becomes a''b, which SQL reads back as a'b inside the
        // quotes. This has to happen before the text is put together below.
        lang.replace(u'\'', QStringLiteral("''"));
        // Goes in two steps, from the row to its type and from the type's code to the translation,
        // so tor must come before tortr. For fr the text ends in tortr.language='fr'. Context and
        // language are tested in the ON part: in a WHERE they would drop the rows that have no
        // translation. The join counts on at most one translation per token, context and language,
        // as a second one would repeat the rights row.
        Sender.AddJoin(QStringLiteral("LEFT JOIN typesofrights tor ON tor.idtypeofright=r.idtypeofright "
                                      "LEFT JOIN translations tortr ON tortr.token=tor.code "
                                      "AND tortr.context='TypeOfRights_Royalties_Long' AND tortr.language='")
                       + lang + u'\'');
        // The alias reuses the field's name, so the column is still called idtypeofright but
        // carries the text. It is NULL when the type has no translation in the current language;
        // there is no fallback to the code.
        fieldname = QStringLiteral("tortr.translation AS idtypeofright");
    } else if (f == QLatin1String("thirdpartyname")) {
        // Same table, alias and item as in the messages catalogue, but tied to r here and to aiw
        // there, so the join text cannot be moved from one to the other unchanged.
        Sender.AddJoin(QStringLiteral("LEFT JOIN thirdparty tp1 ON tp1.idthirdparty=r.idthirdparty "));
        fieldname = QStringLiteral("tp1.nom AS thirdpartyname");
    } else if (f == QLatin1String("territoryname")) {
        // The territory comes from the row's own link, not from country_text, and the two are not
        // compared.
        Sender.AddJoin(QStringLiteral("LEFT JOIN territoires ter1 ON ter1.idterritoire=r.idterritoire "));
        fieldname = QStringLiteral("ter1.nom AS territoryname");
    } else if (f == QLatin1String("familyname")) {
        // familiesofrights keeps its text in a column called name, unlike territoires, societes
        // and thirdparty, where it is nom; do not copy the item from a neighbouring branch without
        // checking this.
        Sender.AddJoin(QStringLiteral("LEFT JOIN familiesofrights for1 ON for1.idfamilyofrights=r.idfamilyofrights "));
        fieldname = QStringLiteral("for1.name AS familyname");
    } else if (f == QLatin1String("companyname")) {
        // The work has to be joined first: the condition of the next join names o1.idsociete, and
        // SQL can only refer to a table that has been joined by then.
        Sender.AddJoin(joinWork);
        // Joins on the work's company, since the link is taken from o1 and not from r. A row
        // without a work gets NULL for o1.idsociete, matches no company and stays in the list with
        // an empty name.
        Sender.AddJoin(QStringLiteral("LEFT JOIN societes soc ON soc.idsociete=o1.idsociete "));
        fieldname = QStringLiteral("soc.nom AS companyname");
    } else if (f == QLatin1String("tagname")) {
        // Joins on the same r.idtag that the highlight branch below selects directly; only the
        // tag's name calls for the tags table.
        Sender.AddJoin(QStringLiteral("LEFT JOIN tags tag1 ON tag1.idtag=r.idtag"));
        fieldname = QStringLiteral("tag1.name AS tagname");
    } else if (f == QLatin1String("titrelong")) {
        // Only the work is needed here, so this branch stops after the first of the two joins that
        // companyname uses.
        Sender.AddJoin(joinWork);
        fieldname = QStringLiteral("o1.titrelong AS titrelong");
    } else if (f == QLatin1String("nomrecueil")) {
        // re stands for the groupes row, and the AS in the item gives its nom the field name
        // nomrecueil, so that it cannot be taken for one of the other nom columns joined here.
        Sender.AddJoin(QStringLiteral("LEFT JOIN groupes re ON re.idgroupe=r.idgroupe"));
        fieldname = QStringLiteral("re.nom AS nomrecueil");
    } else if (f == QLatin1String("bmdocnumber")) {
        // The document's column is called number; the item renames it to bmdocnumber, as the
        // documents list does for the same column under its alias bm.
        Sender.AddJoin(QStringLiteral("LEFT JOIN bmdocs doc ON doc.idbmdoc=r.idbmdoc "));
        fieldname = QStringLiteral("doc.number AS bmdocnumber");
    } else if (f == QLatin1String("List_Highlight1")) {
        // List_Highlight1 is not in the catalogue above, so it is not offered as a column with
        // captions. It needs no join, because the tag's id is in the row. The result is named
        // idrighttag and not idtag, which keeps it apart from the idtag column when a list selects
        // both.
        fieldname = QStringLiteral("r.idtag AS idrighttag");
    }
}

} // namespace vesk

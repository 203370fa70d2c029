/*
 * Declares the shared captions and messages so that several windows can use one definition of
 * each. Only the identifiers stand here; the texts are in the source file under the same names, so
 * a text can be reworded without touching this header. Columns come in pairs, and the messages
 * after them stand alone.
 */
#pragma once
// Captions shared by several field catalogues and windows, under the keys
// "@GlobalResourceStrings." + column + "_short" and "_long".
#include "platform/i18n/ResourceString.h"

namespace vesk::GlobalResourceStrings {

// A column added here needs both its short and its long name, and a definition for each in the
// source file.
VESK_DECLARE_RESOURCESTRING(idoeu_short);
VESK_DECLARE_RESOURCESTRING(idoeu_long);
VESK_DECLARE_RESOURCESTRING(titrelong_short);
VESK_DECLARE_RESOURCESTRING(titrelong_long);
VESK_DECLARE_RESOURCESTRING(favcode_short);
VESK_DECLARE_RESOURCESTRING(favcode_long);
VESK_DECLARE_RESOURCESTRING(codecocv_short);
VESK_DECLARE_RESOURCESTRING(codecocv_long);
VESK_DECLARE_RESOURCESTRING(interprete_short);
VESK_DECLARE_RESOURCESTRING(interprete_long);
VESK_DECLARE_RESOURCESTRING(idsociete_short);
VESK_DECLARE_RESOURCESTRING(idsociete_long);
VESK_DECLARE_RESOURCESTRING(contrattiredufilm_short);
VESK_DECLARE_RESOURCESTRING(contrattiredufilm_long);
VESK_DECLARE_RESOURCESTRING(idimport_short);
VESK_DECLARE_RESOURCESTRING(idimport_long);
VESK_DECLARE_RESOURCESTRING(idthirdparty_short);
VESK_DECLARE_RESOURCESTRING(idthirdparty_long);
VESK_DECLARE_RESOURCESTRING(created_short);
VESK_DECLARE_RESOURCESTRING(created_long);
VESK_DECLARE_RESOURCESTRING(creator_short);
VESK_DECLARE_RESOURCESTRING(creator_long);
VESK_DECLARE_RESOURCESTRING(actorsnames_short);
VESK_DECLARE_RESOURCESTRING(actorsnames_long);
VESK_DECLARE_RESOURCESTRING(authorsnames_short);
VESK_DECLARE_RESOURCESTRING(authorsnames_long);
VESK_DECLARE_RESOURCESTRING(companyname_short);
VESK_DECLARE_RESOURCESTRING(companyname_long);
VESK_DECLARE_RESOURCESTRING(fromalbum_short);
VESK_DECLARE_RESOURCESTRING(fromalbum_long);
// The identifier is all lower case although the caption reads "idBmDoc"; the key follows the
// identifier.
VESK_DECLARE_RESOURCESTRING(idbmdoc_short);
VESK_DECLARE_RESOURCESTRING(idbmdoc_long);
VESK_DECLARE_RESOURCESTRING(bmdocnumber_short);
VESK_DECLARE_RESOURCESTRING(bmdocnumber_long);
VESK_DECLARE_RESOURCESTRING(thirdpartyname_short);
VESK_DECLARE_RESOURCESTRING(thirdpartyname_long);
VESK_DECLARE_RESOURCESTRING(tagname_short);
VESK_DECLARE_RESOURCESTRING(tagname_long);
VESK_DECLARE_RESOURCESTRING(territoryname_short);
VESK_DECLARE_RESOURCESTRING(territoryname_long);
VESK_DECLARE_RESOURCESTRING(idad_short);
VESK_DECLARE_RESOURCESTRING(idad_long);
VESK_DECLARE_RESOURCESTRING(idcopyright_short);
VESK_DECLARE_RESOURCESTRING(idcopyright_long);
VESK_DECLARE_RESOURCESTRING(nomad_short);
VESK_DECLARE_RESOURCESTRING(nomad_long);
// A different column from companyname, despite the equal short captions; the two are not
// interchangeable.
VESK_DECLARE_RESOURCESTRING(nomsociete_short);
VESK_DECLARE_RESOURCESTRING(nomsociete_long);
VESK_DECLARE_RESOURCESTRING(tisnname_short);
VESK_DECLARE_RESOURCESTRING(tisnname_long);
VESK_DECLARE_RESOURCESTRING(nomcontratgeneral_short);
VESK_DECLARE_RESOURCESTRING(nomcontratgeneral_long);
VESK_DECLARE_RESOURCESTRING(societede_short);
VESK_DECLARE_RESOURCESTRING(societede_long);
VESK_DECLARE_RESOURCESTRING(societedr_short);
VESK_DECLARE_RESOURCESTRING(societedr_long);
// What a copied record's name gets.
VESK_DECLARE_RESOURCESTRING(glob_copy);
// Messages of the windows that create groups.
VESK_DECLARE_RESOURCESTRING(Msg_GroupCreated);
// A plain question with nothing to fill in, unlike Msg_GroupCreated, which expects a name and a
// number.
VESK_DECLARE_RESOURCESTRING(Ask_OpenGroup);
// Common messages of the list windows.
VESK_DECLARE_RESOURCESTRING(err_Error);
// A button caption without marks, to be shown as it stands.
VESK_DECLARE_RESOURCESTRING(button_cleartag);

} // namespace vesk::GlobalResourceStrings

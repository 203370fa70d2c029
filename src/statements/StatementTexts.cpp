/*
 * Looks up the French or English wording of a statement caption in one constant table. The first
 * call builds a hash from token to table row, and later calls reuse it. The hash holds pointers
 * into the table instead of copies, which works because the table is constant and lives as long as
 * the program. A token without a row gives a null string, and a language other than "en" gives the
 * French wording.
 */
#include "StatementTexts.h"

#include <QHash>

namespace vesk::statements {

namespace {

// One caption. The pointers refer to string literals, so a row owns nothing; the bytes are decoded
// as UTF-8, so the literals must be compiled as UTF-8 for the accents to come out right.
struct Text {
    // Not always a presentable text: some tokens are codes, such as "*rest*" or "Taxes_section",
    // and some are French.
    const char* token;
    const char* fr;
    const char* en;
};

// Tokens are matched character by character, case and spaces included: "Total" and "Total " are
// two rows. A token must occur once, since a later row would replace an earlier one in the index.
// The percent signs are printf notation and come back unfilled, so a wording must keep the number,
// order and type of its token's placeholders: with 9.2 and 98.25, "(%2.2f%% sur %2.2f%% du brut)"
// formats as "(9.20% sur 98.25% du brut)". Both wordings are filled even where one equals the
// token, because the lookup does not fall back to the token itself.
const Text kTexts[] = {
    {"Royalty statement", "Décompte de droits", "Royalty statement"},
    {"N°S.S. : ", "N°S.S. : ", "Social security no: "},
    {"Account number", "Numéro de compte", "Account number"},
    {"(sum)", "(total)", "(sum)"},
    {"PreviousStatement_section", "Décompte précédent", "Previous statement"},
    {"Last statement net amount", "Montant net du dernier décompte", "Last statement net amount"},
    {"EMPTY_PAYMENT_DESCRIPTION", "Règlement", "Payment"},
    {"Opening balance", "Solde à nouveau", "Opening balance"},
    {"Rights_section", "Droits", "Royalties"},
    {"Royalties earned for the period", "Droits de la période", "Royalties earned for the period"},
    {"Postponed gross royalties", "Droits bruts reportés", "Postponed gross royalties"},
    {"Total tax excluded", "Total hors taxes", "Total tax excluded"},
    {"Gross total", "Total brut", "Gross total"},
    {"Taxes_section", "Taxes", "Taxes"},
    {"WithholdingtaxPerf", "Retenue à la source (exécution publique)", "Withholding tax (performance)"},
    {"WithholdingtaxMechPerf", "Retenue à la source (reproduction mécanique)", "Withholding tax (mechanical)"},
    {"Withholdingtax", "Retenue à la source", "Withholding tax"},
    {"VAT", "TVA", "VAT"},
    {"VAT paid for you to the revenue department", "TVA reversée pour vous au Trésor public",
     "VAT paid for you to the revenue department"},
    {"TOTAL TAXES", "TOTAL TAXES", "TOTAL TAXES"},
    {"SocialInsurance_section", "Cotisations sociales", "Social insurance"},
    {"Deduced social insurance", "Cotisation sécurité sociale précomptée", "Deduced social insurance"},
    {"Taxable deducted CSG (%2.2f%% from %2.2f%% of gross)", "CSG déductible précomptée (%2.2f%% sur %2.2f%% du brut)",
     "Taxable deducted CSG (%2.2f%% from %2.2f%% of gross)"},
    {"Non-taxable deducted CSG (%2.2f%% from %2.2f%% of gross)",
     "CSG non déductible précomptée (%2.2f%% sur %2.2f%% du brut)",
     "Non-taxable deducted CSG (%2.2f%% from %2.2f%% of gross)"},
    {"Deduced RDS (%2.2f%% from %2.2f%% of gross)", "CRDS précomptée (%2.2f%% sur %2.2f%% du brut)",
     "Deduced RDS (%2.2f%% from %2.2f%% of gross)"},
    {"Deduced professional training (%2.2f%%)", "Formation professionnelle précomptée (%2.2f%%)",
     "Deduced professional training (%2.2f%%)"},
    {"Assurance vieillesse plafonnée (%2.2f%%)", "Assurance vieillesse plafonnée (%2.2f%%)",
     "Capped old-age insurance (%2.2f%%)"},
    {"TOTAL COTISATIONS", "TOTAL COTISATIONS", "TOTAL CONTRIBUTIONS"},
    {"Master_Rights_section", "Droits master", "Master royalties"},
    {"Master_SocialInsurance_section", "Cotisations sur les droits master", "Master social insurance"},
    {"Taxable deducted CSG (%2.2f%% of gross)", "CSG déductible précomptée (%2.2f%% du brut)",
     "Taxable deducted CSG (%2.2f%% of gross)"},
    {"Non-taxable deducted CSG (%2.2f%% of gross)", "CSG non déductible précomptée (%2.2f%% du brut)",
     "Non-taxable deducted CSG (%2.2f%% of gross)"},
    {"Deduced RDS (%2.2f%% of gross)", "CRDS précomptée (%2.2f%% du brut)", "Deduced RDS (%2.2f%% of gross)"},
    {"Prélèvement unique de solidarité (%2.2f%% du brut)", "Prélèvement unique de solidarité (%2.2f%% du brut)",
     "Single solidarity levy (%2.2f%% of gross)"},
    {"TOTAL COTISATIONS MASTER", "TOTAL COTISATIONS MASTER", "TOTAL MASTER CONTRIBUTIONS"},
    {"NetAmounts_section", "Montants nets", "Net amounts"},
    {"Subtotal net", "Sous-total net", "Subtotal net"},
    {"Total advances", "Total des avances", "Total advances"},
    {"New net balance", "Nouveau solde net", "New net balance"},
    {"Balance in your favour", "Solde en votre faveur", "Balance in your favour"},
    {"Balance in our favour", "Solde en notre faveur", "Balance in our favour"},
    {"Postponed gross amount", "Montant brut reporté", "Postponed gross amount"},
    {"Pour information, cotisation AGESSA", "Pour information, cotisation AGESSA",
     "For information, AGESSA contribution"},
    {"payée par l'éditeur :", "payée par l'éditeur :", "paid by the publisher:"},
    {"Total général =", "Total général =", "Grand total ="},
    {"Total cotisations = ", "Total cotisations = ", "Total contributions = "},
    {"Ayants droit (succession)", "Ayants droit (succession)", "Heirs (estate)"},
    {"Part", "Part", "Share"},
    {"Montant", "Montant", "Amount"},
    {"Income type summary", "Synthèse par type de revenu", "Income type summary"},
    {"Top earner", "Meilleures recettes", "Top earner"},
    {"Summary by family", "Synthèse par famille de droits", "Summary by family"},
    {"Catalogue summary", "Synthèse par catalogue", "Catalogue summary"},
    {"Country summary", "Synthèse par pays", "Country summary"},
    {"Summary by film", "Synthèse par film", "Summary by film"},
    {"Amount due", "Montant dû", "Amount due"},
    {"Amount collected", "Montant perçu", "Amount collected"},
    {"Total", "Total", "Total"},
    {"Top earner total", "Total des meilleures recettes", "Top earner total"},
    {"Type of rights", "Type de droits", "Type of rights"},
    {"Title", "Titre", "Title"},
    {"Family of rights", "Famille de droits", "Family of rights"},
    {"Catalogue", "Catalogue", "Catalogue"},
    {"Country", "Pays", "Country"},
    {"Film title", "Titre du film", "Film title"},
    {"Legend", "Légende", "Legend"},
    {"Domestic", "France", "Domestic"},
    {"Foreign", "Étranger", "Foreign"},
    {"Film", "Film", "Film"},
    {"Film subtotal", "Sous-total du film", "Film subtotal"},
    {"continued", "suite", "continued"},
    {"Period", "Période", "Period"},
    {"Source / Reference", "Source / Référence", "Source / Reference"},
    {"Copies", "Exemplaires", "Copies"},
    {"Your share", "Votre part", "Your share"},
    {"% rcvd", "% perçu", "% rcvd"},
    {"Total ", "Total ", "Total "},
    {"Total for work", "Total de l'œuvre", "Total for work"},
    {"Gross master total", "Total brut master", "Gross master total"},
    {"*rest*", "Autres", "Others"},
};

} // namespace

// The language is compared exactly, case included. For "Film title", "en" gives "Film title" and
// "lo" gives "Titre du film"; "EN" or "de" would also give "Titre du film".
QString BuiltInStatementText(const QString& language, const QString& token)
{
    // A local static is initialised once, on the first call, and C++ makes concurrent first calls
    // wait for it. After that the hash is only read.
    static const QHash<QString, const Text*> index = [] {
        QHash<QString, const Text*> h;
        // By reference, because the address stored must be that of the table row; the address of a
        // loop copy would dangle after the pass.
        for (const Text& t : kTexts)
            h.insert(QString::fromUtf8(t.token), &t);
        return h;
    }();
    // value() gives a null pointer for an absent token and adds nothing to the hash.
    const Text* t = index.value(token);
    if (!t)
        return {};
    return QString::fromUtf8(language == QLatin1String("en") ? t->en : t->fr);
}

} // namespace vesk::statements

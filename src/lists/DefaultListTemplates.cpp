/*
 * Keeps the built-in list templates in one constant table and looks them up by main table, virtual
 * table and name. The table is built on the first call and then shared: both functions hand out
 * references into it, which stay valid because the list is const and lives until the program ends.
 * All three texts are needed to tell the entries apart, since main tables and virtual tables both
 * recur.
 */
#include "DefaultListTemplates.h"

namespace vesk {

const QList<DefaultListTemplate>& DefaultListTemplates()
{
    // A lambda called on the spot fills the static, so the building code runs once, even if
    // several threads make the first call together.
    static const QList<DefaultListTemplate> all = [] {
        // fromLatin1 is enough as long as the names stay plain ASCII; an accented name written in
        // UTF-8 would come out garbled.
        auto d = [](const char* maintable, const char* virtualtable, const char* name, QStringList fields) {
            return DefaultListTemplate{QString::fromLatin1(maintable), QString::fromLatin1(virtualtable),
                                       QString::fromLatin1(name), std::move(fields)};
        };
        return QList<DefaultListTemplate>{
            // the rights holders
            d("ad", "ad", "default",
              {"idad", "nomad", "codecle", "codeipi", "firstname", "lastname", "pseudo", "issociete", "controlled",
               "nbworkscopyright"}),
            // the works
            d("oeu", "oeu", "default",
              {"idoeu", "titrelong", "favcode", "codecocv", "iswc", "interprete", "actorsnames", "companyname",
               "hasisrc"}),
            // the royalty lines, in their list and on the work sheet
            d("rights", "rights", "default",
              {"idright", "idimport", "date_paid", "typeofrights_text", "title", "titrelong", "authors",
               "thirdpartyname", "territoryname", "amountcollected", "amountpaid", "currency"}),
            // quotes and invoices
            d("bmdocs", "devis", "default",
              {"idbmdoc", "bmdocnumber", "datedoc", "clientname", "title", "amountgross", "amountvat", "amountit"}),
            d("bmdocs", "factures", "default",
              {"idbmdoc", "bmdocnumber", "datedoc", "datedue", "clientname", "title", "amountgross", "amountvat",
               "amountit", "amountpaid", "datepaid", "amountdue"}),
            // the catalogue exports
            d("exports", "exports", "default",
              {"idexport", "dateexport", "format", "nomfichier", "expnbworks", "userdescription"}),
            // the works of a rights holder, on its sheet
            d("copyrightad", "actincop", "default",
              {"idcopyright", "idoeu", "titrelong", "role", "favcode", "nomsociete", "perfowned", "perfcoll",
               "mechowned", "mechcoll"}),
            d("royaltiesad", "actinroy", "default", {"idroyalty", "idoeu", "titrelong", "code", "datedepot"}),
            d("royaltiesad", "actinctr", "default", {"idroyalty", "idcontrat", "nomcontratgeneral"}),
            // the works of a group and, under each, its share chain or its
            // registration feedback
            d("oegroupes", "oegroupes", "default",
              {"idoeu", "titrelong", "favcode", "actorsnames", "companyname", "hasisrc"}),
            d("copyrightad", "actorsinworks", "copyright",
              {"idcopyright", "idoeu", "actorname", "role", "perfowned", "perfcoll", "mechowned", "mechcoll"}),
            d("importdetails", "actorsinworks", "messages",
              {"idimportdetail", "idoeu", "detaildate", "thirdpartyname", "ackcode", "message", "assignedcode"}),
        };
    }();
    return all;
}

const DefaultListTemplate* FindDefaultListTemplate(const QString& maintable, const QString& virtualtable,
                                                   const QString& name)
{
    // The comparison is exact, case included, and the name counts too: importdetails with
    // actorsinworks is found under "messages", while the same pair with the argument's usual
    // "default" gives null.
    for (const DefaultListTemplate& t : DefaultListTemplates())
        if (t.maintable == maintable && t.virtualtable == virtualtable && t.name == name)
            return &t;
    // Callers must test for null before reading the fields.
    return nullptr;
}

} // namespace vesk

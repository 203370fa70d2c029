/*
 * Writes two tables one after the other through a single exporter object: the metadata with its
 * own columns, then, once the fields are cleared, the data with a W line per work and an IP line
 * per holder. Values are set first and NewLine then ends the line they belong to. AddFileHeaders
 * resets the work count, AddWork raises it and AddFileFooters prints it, so they have to run in
 * that order, with SaveFile last. DefineFilename must have set the path by then.
 */
#include "catalogexport_rex1.h"

#include "catalogexport_textfiles.h"
#include "shell/Ravav32.h"

namespace vesk {

namespace {
// Each pair is the field name used with SetValue and the title printed in the header. W and IP
// lines share this one set of columns, so each kind fills only some of them, and a few serve both:
// iswc_ipi holds the ISWC on a W line and the IPI on an IP line.
constexpr const char* kDataColumns[][2] = {
    {"type", "TYPE"},
    {"work_title", "WORK_TITLE"},
    {"work_subtitles", "WORK_SUBTITLES"},
    {"iswc_ipi", "ISWC_IPI"},
    {"ip_fullname", "IP_FULLNAME"},
    {"ip_aff_perf", "IP_AFFILIATION_PERF"},
    {"ip_aff_mech", "IP_AFFILIATION_MECH"},
    {"ip_role", "IP_ROLE"},
    {"ip_iscontrolled", "IP_ISCONTROLLED"},
    {"ip_chains", "IP_CHAINS"},
    {"ip_copub_manager", "IP_COPUB_MANAGER"},
    {"ip_perfowned", "IP_PERF_OWNED"},
    {"ip_mechowned", "IP_MECH_OWNED"},
    {"ip_syncowned", "IP_SYNC_OWNED"},
    {"ip_perfcoll", "IP_PERF_COLLECTIBLE"},
    {"ip_mechcoll", "IP_MECH_COLLECTIBLE"},
    {"ip_synccoll", "IP_SYNC_COLLECTIBLE"},
    {"ip_dom_perf", "IP_DOM_PERF"},
    {"ip_dom_mechperf", "IP_DOM_MECHPERF"},
    {"ip_dom_mech", "IP_DOM_MECH"},
    {"ip_specialsplit", "IP_SPECIALSPLIT"},
    {"codes", "CODES"},
    {"territories", "TERRITORIES"},
    {"territoryname", "TERRITORY_NAME"},
    {"ip_lastname", "IP_LASTNAME"},
    {"ip_firstname", "IP_FIRSTNAME"},
    {"ip_isunknown", "IP_ISUNKNOWN"},
    {"work_artist", "WORK_ARTIST"},
    {"work_film", "WORK_FILM"},
    {"work_album", "WORK_ALBUM"},
    {"work_lyrics", "WORK_LYRICS"},
    {"work_comments", "WORK_COMMENTS"},
    {"work_internalid", "WORK_INTERNALID"},
};
static_assert(std::size(kDataColumns) == 33);

// Works on a copy, so the caller's locale keeps its own options. With a French locale 1234.5 comes
// out as "1234,5", with no separator between thousands.
QLocale withoutGroups(const QLocale& locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l;
}

// Fifteen digits are few enough to hide the noise of binary fractions: 0.1 + 0.2 is written as
// 0.3. The locale must already have been through withoutGroups.
QString generalNumber(double value, const QLocale& prepared)
{
    return prepared.toString(value, 'g', 15);
}

QString yesNo(bool b)
{
    return YesNoLetters[b ? 1 : 0];
}
} // namespace

// Prepares the locale on each call, which suits single numbers. AddWork prepares it once and calls
// generalNumber directly.
QString RexNumber(double value, const QLocale& locale)
{
    return generalNumber(value, withoutGroups(locale));
}

rex1Exporter::rex1Exporter(TReportCallback AReportCallBack, const QString& AThirdPartyName)
    : AbstractExporter(std::move(AReportCallBack), AThirdPartyName)
{
    ExportFormat = QStringLiteral("REX1");
    exp.FDelimiter = u';';
    exp.FWantExcel = false;
}

QString rex1Exporter::ExportType() const
{
    return QStringLiteral("REX1");
}

bool rex1Exporter::DefineFilename(const QString& AFilename)
{
    AbstractExporter::DefineFilename(AFilename);
    // The test ignores case and looks anywhere in the name, so "LIST.REX" is left as it is.
    if (!FFilename.toLower().contains(u".rex"))
        FFilename += QStringLiteral(".rex");
    exp.FFileName = FFilename;
    return ConfirmOverwrite(FFilename);
}

void rex1Exporter::AddFileHeaders()
{
    // The order of the calls from here on is the order of the lines in the file, with the section
    // markers written raw around the tables.
    exp.WriteRaw(QStringLiteral("### START OF METADATA"));
    exp.AddString(QStringLiteral("blank"), QString());
    exp.AddString(QStringLiteral("software_package_name"), QStringLiteral("SOFTWARE_PACKAGE_NAME"));
    exp.AddString(QStringLiteral("software_package_version"), QStringLiteral("SOFTWARE_PACKAGE_VERSION"));
    exp.AddString(QStringLiteral("export_date"), QStringLiteral("EXPORT_DATE"));
    exp.AddString(QStringLiteral("export_criteria"), QStringLiteral("EXPORT_CRITERIA"));
    exp.WriteHeader();
    exp.SetValue(QStringLiteral("software_package_name"), QStringLiteral("Vesk"));
    // ProgramVersion is a public field that starts empty, so a caller has to fill it before the
    // headers are written.
    exp.SetValue(QStringLiteral("software_package_version"), ProgramVersion);
    exp.SetValue(QStringLiteral("export_date"), Now().date().toString(QStringLiteral("yyyy-MM-dd")));
    // Ends the single metadata line. It has to come before the end marker, or the values would not
    // stand inside the section.
    exp.NewLine();
    exp.WriteRaw(QStringLiteral("### END OF METADATA"));
    exp.WriteRaw(QString());
    // Drops the metadata columns, so that the data columns start a table of their own instead of
    // being added behind them.
    exp.ClearFields();
    exp.WriteRaw(QStringLiteral("### START OF DATA"));
    for (const auto& c : kDataColumns)
        exp.AddString(QLatin1String(c[0]), QLatin1String(c[1]));
    exp.WriteHeader();
    // The count starts again with each set of headers, so works of an earlier run are not carried
    // into the footer.
    CountWorks = 0;
}

void rex1Exporter::AddWork(int PassNumber, TWork& AWork)
{
    AbstractExporter::AddWork(PassNumber, AWork);
    ++CountWorks;
    // Prepared once for the work, because each holder line formats ten numbers with it.
    const QLocale locale = withoutGroups(NumberLocale);
    const auto number = [&locale](double v) { return generalNumber(v, locale); };

    exp.SetValue(QStringLiteral("type"), QStringLiteral("W"));
    exp.SetValue(QStringLiteral("work_title"), AWork.title);
    if (AWork.subtitles.Count() > 0) {
        QStringList titles;
        for (const auto& st : AWork.subtitles)
            titles << st->Title;
        // The subtitles share one field, separated by line breaks: two of them give
        // "First\r\nSecond". Code that reads the result must not take each line break for the end
        // of a record.
        exp.SetValue(QStringLiteral("work_subtitles"), titles.join(QStringLiteral("\r\n")));
    }
    exp.SetValue(QStringLiteral("iswc_ipi"), AWork.iswc);
    exp.SetValue(QStringLiteral("codes"), AWork.codes);
    exp.SetValue(QStringLiteral("territoryname"), AWork.territory);
    exp.SetValue(QStringLiteral("work_artist"), AWork.interprete);
    exp.SetValue(QStringLiteral("work_film"), AWork.film);
    exp.SetValue(QStringLiteral("work_lyrics"), AWork.lyrics);
    exp.SetValue(QStringLiteral("work_comments"), AWork.Comments);
    exp.SetValue(QStringLiteral("work_internalid"), QString::number(AWork.idoeu));
    // The W line must be closed before the first holder, since the IP lines set some of the same
    // fields, such as type and codes.
    exp.NewLine();

    for (const auto& hp : AWork.shlist) {
        const TShareHolder& h = *hp;
        exp.SetValue(QStringLiteral("type"), QStringLiteral("IP"));
        // Padding comes before the test, so an empty IPI and a plain "0" both turn into eleven
        // zeros and leave the column unset, while "123456789" is written as "00123456789".
        const QString ipi = PadLeftChar(h.ipicode, u'0', 11);
        if (ipi != u"00000000000")
            exp.SetValue(QStringLiteral("iswc_ipi"), ipi);
        exp.SetValue(QStringLiteral("ip_fullname"), h.fullname);
        exp.SetValue(QStringLiteral("ip_aff_perf"), h.aff_perf);
        exp.SetValue(QStringLiteral("ip_aff_mech"), h.aff_mech);
        exp.SetValue(QStringLiteral("ip_role"), h.role);
        exp.SetValue(QStringLiteral("ip_iscontrolled"), yesNo(h.iscontrolled));
        exp.SetValue(QStringLiteral("ip_chains"), h.ext_chain);
        exp.SetValue(QStringLiteral("ip_copub_manager"), h.ext_copubmanager);
        // The columns are declared as strings, so the numbers are turned into text here with the
        // separator of NumberLocale. A decimal comma does not clash with the semicolon between
        // fields.
        exp.SetValue(QStringLiteral("ip_perfowned"), number(h.perfowned));
        exp.SetValue(QStringLiteral("ip_mechowned"), number(h.mechowned));
        exp.SetValue(QStringLiteral("ip_syncowned"), number(h.syncowned));
        exp.SetValue(QStringLiteral("ip_perfcoll"), number(h.perfcoll));
        exp.SetValue(QStringLiteral("ip_mechcoll"), number(h.mechcoll));
        exp.SetValue(QStringLiteral("ip_synccoll"), number(h.synccoll));
        exp.SetValue(QStringLiteral("ip_dom_perf"), number(h.qpdepsacem));
        exp.SetValue(QStringLiteral("ip_dom_mechperf"), number(h.qpdrmsacem));
        exp.SetValue(QStringLiteral("ip_dom_mech"), number(h.qpphonosacem));
        exp.SetValue(QStringLiteral("ip_specialsplit"), number(h.qpspecialsplit));
        exp.SetValue(QStringLiteral("codes"), h.codes);
        // Territories are given for controlled holders only. An aggtisn of "{}" leaves the first
        // column unset, but the name is set either way.
        if (h.iscontrolled) {
            if (h.aggtisn != u"{}")
                exp.SetValue(QStringLiteral("territories"), h.aggtisn);
            exp.SetValue(QStringLiteral("territoryname"), h.aggtisnname);
        }
        exp.SetValue(QStringLiteral("ip_lastname"), h.lastname);
        exp.SetValue(QStringLiteral("ip_firstname"), h.firstname);
        exp.SetValue(QStringLiteral("ip_isunknown"), yesNo(h.isunknown));
        exp.NewLine();
    }
}

void rex1Exporter::AddFileFooters()
{
    exp.WriteRaw(QStringLiteral("### END OF DATA"));
    // Counts works and not lines: a work with three holders writes four lines and adds one.
    exp.WriteRaw(QStringLiteral("### WORK(S): ") + QString::number(CountWorks));
}

void rex1Exporter::SaveFile()
{
    exp.SaveFile();
}

} // namespace vesk

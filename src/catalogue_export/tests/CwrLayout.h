/*
 * Checks the bytes of a finished CWR file on their own, without asking the writer. checkFile cuts
 * the file into lines, lets layoutOf choose a table by the three-letter record type, and tests
 * width and content of each field. checkCounts goes over the same bytes separately, counts again
 * what the file holds and compares that with the numbers written in it. Both gather texts instead
 * of stopping at the first problem, so an empty list means that nothing differed. They share no
 * state and can run in either order.
 */
#pragma once
// The CWR record layouts as field tables (1-based positions), to check any
// file line by line: each field where the table puts it, with the kind of
// content it allows, and each record exactly as long as its table.

#include "platform/core/Ansi.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace cwrtest {

// One column of a record. Fields have to be listed in order and without gaps: the first starts at
// 4, after the record type, and each next one at start + length of the one before. The record
// length is taken from the last field, so no separate number needs updating.
struct Field {
    int start;
    int length;
    const char* pattern; // the whole field must match
    const char* name;
};

// Patterns
inline constexpr const char* kDigits = "[0-9]+";
// For columns that have to stay empty. Only spaces pass, so a stray zero or letter in such a
// column is reported.
inline constexpr const char* kBlank = " +";
// Accepts an empty match too, so for these fields it is the width test in checkFile that notices a
// line ending too early.
inline constexpr const char* kAny = ".*";
// Three digits or three spaces, nothing between such as "58 ". The bare alternation is fine
// because checkFile wraps each pattern in a group before anchoring it.
inline constexpr const char* kSociety = "[0-9]{3}| {3}";
// "101" followed by six spaces fits a nine-wide field; a leading space or an entirely blank key
// does not.
inline constexpr const char* kParty = "[0-9]+ *"; // left-aligned key

inline QList<Field> prefix()
{
    // Fills positions 4 to 11 and 12 to 19, which is why the tables added to it start at 20.
    return {{4, 8, kDigits, "transaction sequence"}, {12, 8, kDigits, "record sequence"}};
}

// Returns the fields behind the record type, or an empty list for a type without a table, which
// checkFile reports as unknown. v22 changes HDR and GRH only, and pwrWithSequence changes PWR
// only, so a caller has to pass the values that suit the file as a whole.
inline QList<Field> layoutOf(const QString& type, bool v22, bool pwrWithSequence)
{
    QList<Field> f;
    if (type == u"HDR") {
        f = {{4, 2, "PB|[0-9]{2}", "sender type"},  {6, 9, kDigits, "sender id"},
             {15, 45, kAny, "sender name"},         {60, 5, "01\\.10", "EDI version"},
             {65, 8, kDigits, "creation date"},     {73, 6, kDigits, "creation time"},
             {79, 8, kDigits, "transmission date"}, {87, 15, kBlank, "character set"}};
        // The additional fields lengthen the header from 101 characters (87 + 15 - 1) to 167 (138
        // + 30 - 1).
        if (v22)
            f += QList<Field>{{102, 3, "2\\.2", "version"},
                              {105, 3, "001", "revision"},
                              {108, 30, "Orvik/Vesk +", "software"},
                              {138, 30, kAny, "software version"}};
        return f;
    }
    if (type == u"GRH")
        return {{4, 3, "NWR|REV", "transaction type"},
                {7, 5, kDigits, "group"},
                {12, 5, v22 ? "02\\.20" : "02\\.10", "version"},
                {17, 10, kDigits, "group again"},
                {27, 2, kBlank, "batch"}};
    // Both trailers share a table, but the first number differs in sense: checkCounts expects the
    // number of the current group in GRT and the count of groups in TRL.
    if (type == u"GRT" || type == u"TRL")
        return {{4, 5, kDigits, "groups"}, {9, 8, kDigits, "transactions"}, {17, 8, kDigits, "records"}};
    // The file and group records have returned by now. What follows belongs to a transaction and
    // carries the two sequence numbers.
    f = prefix();
    // Records that come in pairs share a table and differ in single patterns. Position 76 has to
    // be blank in SPU but Y or N in OPU, and position 104 does the same for SWR and OWR. A society
    // agreement at 167 may be filled in SPU and has to be blank in OPU.
    if (type == u"NWR" || type == u"REV")
        f += QList<Field>{{20, 60, kAny, "title"},
                          {80, 2, kBlank, "language"},
                          {82, 14, kParty, "work number"},
                          {96, 11, kAny, "iswc"},
                          {107, 8, "0{8}", "copyright date"},
                          {115, 12, kBlank, "copyright number"},
                          {127, 3, "UNC", "distribution category"},
                          {130, 6, "0{6}", "duration"},
                          {136, 1, "U", "recorded"},
                          {137, 3, "MTX|TXT|MUS| {3}", "text music relationship"},
                          {140, 3, kBlank, "composite type"},
                          {143, 3, "ORI|MOD", "version type"},
                          {146, 3, kBlank, "excerpt type"},
                          {149, 3, "ARR|ORI| {3}", "music arrangement"},
                          {152, 3, "REP|ORI| {3}", "lyric adaptation"},
                          {155, 30, kBlank, "contact name"},
                          {185, 10, kBlank, "contact id"},
                          {195, 2, kBlank, "work type"},
                          {197, 1, "N", "grand rights"},
                          {198, 3, "000", "composite count"},
                          {201, 8, "0{8}", "printed edition"},
                          {209, 1, "U", "exceptional clause"},
                          {210, 25, kBlank, "opus"},
                          {235, 25, kBlank, "catalogue number"},
                          {260, 1, "N", "priority"}};
    else if (type == u"SPU" || type == u"OPU")
        f += QList<Field>{{20, 2, kDigits, "publisher sequence"},
                          {22, 9, kParty, "party number"},
                          {31, 45, kAny, "name"},
                          {76, 1, type == u"SPU" ? " " : "[YN]", "unknown"},
                          {77, 2, "E |AM|SE", "type"},
                          {79, 9, kBlank, "tax id"},
                          {88, 11, "[0-9]{11}", "ipi"},
                          {99, 14, kBlank, "submitter agreement"},
                          {113, 3, kSociety, "PR society"},
                          {116, 5, "[0-9]{5}", "PR share"},
                          {121, 3, kSociety, "MR society"},
                          {124, 5, "[0-9]{5}", "MR share"},
                          {129, 3, kBlank, "SR society"},
                          {132, 5, "[0-9]{5}", "SR share"},
                          {137, 3, kBlank, "flags"},
                          {140, 13, "0{13}", "ipi base"},
                          {153, 14, kBlank, "agreement code"},
                          {167, 14, type == u"SPU" ? kAny : kBlank, "society agreement"},
                          {181, 2, kAny, "agreement type"},
                          {183, 1, kBlank, "usa licence"}};
    else if (type == u"SWR" || type == u"OWR")
        f += QList<Field>{{20, 9, kParty, "party number"},
                          {29, 45, "[^ ].*", "last name"},
                          {74, 30, kAny, "first name"},
                          {104, 1, type == u"SWR" ? " " : "[YN]", "unknown"},
                          {105, 2, "A |C |CA|AD|AR", "designation"},
                          {107, 9, kBlank, "tax id"},
                          {116, 11, "[0-9]{11}", "ipi"},
                          {127, 3, kSociety, "PR society"},
                          {130, 5, "[0-9]{5}", "PR share"},
                          {135, 3, kSociety, "MR society"},
                          {138, 5, "[0-9]{5}", "MR share"},
                          {143, 3, kBlank, "SR society"},
                          {146, 5, "[0-9]{5}", "SR share"},
                          {151, 2, kBlank, "flags"},
                          {153, 1, "N", "work for hire"},
                          {154, 1, kBlank, "filler"},
                          {155, 13, kBlank, "ipi base"},
                          {168, 12, kBlank, "personal number"},
                          {180, 1, kBlank, "usa licence"}};
    else if (type == u"SPT")
        f += QList<Field>{
            {20, 9, kParty, "party number"}, {29, 6, kBlank, "constant"},      {35, 5, "[0-9]{5}", "PR"},
            {40, 5, "[0-9]{5}", "MR"},       {45, 5, "[0-9]{5}", "SR"},        {50, 1, "[IE]", "inclusion"},
            {51, 4, "[0-9]{4}", "tis"},      {55, 1, "[YN]", "shares change"}, {56, 3, "[0-9]{3}", "sequence"}};
    else if (type == u"SWT")
        f += QList<Field>{{20, 9, kParty, "party number"},  {29, 5, "[0-9]{5}", "PR"},      {34, 5, "[0-9]{5}", "MR"},
                          {39, 5, "[0-9]{5}", "SR"},        {44, 1, "[IE]", "inclusion"},   {45, 4, "[0-9]{4}", "tis"},
                          {49, 1, "[YN]", "shares change"}, {50, 3, "[0-9]{3}", "sequence"}};
    else if (type == u"PWR") {
        f += QList<Field>{{20, 9, kParty, "publisher number"},
                          {29, 45, kAny, "publisher name"},
                          {74, 14, kBlank, "submitter agreement"},
                          {88, 14, kBlank, "society agreement"},
                          {102, 9, kParty, "writer number"}};
        // The record ends at 110 without this field and at 112 with it. Besides two digits the
        // pattern admits "++", so the column cannot be read as a number without a test.
        if (pwrWithSequence)
            f += Field{111, 2, "[0-9]{2}|\\+\\+", "publisher sequence"};
    } else if (type == u"ALT")
        f += QList<Field>{{20, 60, "[^ ].*", "title"}, {80, 2, "AT", "title type"}, {82, 2, kBlank, "language"}};
    else if (type == u"PER")
        f += QList<Field>{{20, 45, "[^ ].*", "performer"},
                          {65, 30, kBlank, "first name"},
                          {95, 11, kBlank, "ipi"},
                          {106, 13, kBlank, "ipi base"}};
    else if (type == u"REC")
        f += QList<Field>{{20, 8, "0{8}", "release date"},     {28, 60, kBlank, "constant"},
                          {88, 6, "0{6}", "duration"},         {94, 5, kBlank, "constant"},
                          {99, 60, kAny, "album title"},       {159, 60, kAny, "album label"},
                          {219, 18, kAny, "catalogue number"}, {237, 13, kAny, "ean"},
                          {250, 12, "[0-9A-Z]* *", "isrc"},    {262, 1, "A", "format"},
                          {263, 1, "U", "technique"},          {264, 3, kBlank, "media type"}};
    else if (type == u"ORN")
        f += QList<Field>{{20, 3, "LIB", "purpose"},       {23, 60, kBlank, "production title"},
                          {83, 15, kAny, "cd identifier"}, {98, 4, kBlank, "cut number"},
                          {102, 60, kAny, "library"},      {162, 187, kBlank, "the rest"}};
    else if (type == u"ARI")
        f += QList<Field>{{20, 3, "000", "society"},
                          {23, 14, kBlank, "work number"},
                          {37, 3, "ALL", "type of right"},
                          {40, 2, "RQ", "subject"},
                          {42, 160, kAny, "note"}};
    else
        f.clear();
    // For an unknown type the list is empty here, since the last branch also drops the prefix.
    // Left in place, the prefix would pass for a table of 19 characters.
    return f;
}

// The problems of a file, one text each; empty when every line keeps its
// table and ends with CR LF.
inline QStringList checkFile(const QByteArray& bytes, bool v22, bool pwrWithSequence)
{
    QStringList problems;
    // An empty file fails this test as well, so it yields one problem rather than none.
    if (!bytes.endsWith("\r\n"))
        problems << QStringLiteral("last line without CR LF");
    const QList<QByteArray> raw = bytes.split('\n');
    // Stops before the last piece, which is empty when the file ends with LF. If it is not empty,
    // the test above has already reported the line, and its fields are not examined.
    for (int i = 0; i + 1 < raw.size(); ++i) {
        QByteArray l = raw[i];
        if (!l.endsWith('\r')) {
            problems << QStringLiteral("line %1 not ended by CR LF").arg(i + 1);
            continue;
        }
        // The CR has to go before the size is measured, or each line would seem one character too
        // long.
        l.chop(1);
        const QString line = vesk::fromAnsi(l);
        // A line shorter than three characters gives a shorter type, which has no table and so
        // ends up as an unknown record.
        const QString type = line.left(3);
        const QList<Field> fields = layoutOf(type, v22, pwrWithSequence);
        if (fields.isEmpty()) {
            problems << QStringLiteral("line %1: unknown record %2").arg(i + 1).arg(type);
            continue;
        }
        // The last position of the last field: for GRH, 27 + 2 - 1 = 28. A wrong length does not
        // end the check, since the fields below show where the line went wrong.
        const int end = fields.last().start + fields.last().length - 1;
        if (line.size() != end)
            problems
                << QStringLiteral("line %1 (%2): %3 characters, not %4").arg(i + 1).arg(type).arg(line.size()).arg(end);
        // Tests the table itself along with the line. A slip in layoutOf shows up as a gap or an
        // overlap, once for each line of that type.
        int expectedStart = 4;
        for (const Field& f : fields) {
            if (f.start != expectedStart)
                problems << QStringLiteral("%1: table gap before %2").arg(type, QLatin1String(f.name));
            expectedStart = f.start + f.length;
            // Positions count from 1 and mid() from 0. Past the end of a short line mid() returns
            // less than was asked for, hence the size comparison below.
            const QString value = line.mid(f.start - 1, f.length);
            // The group keeps both anchors around the whole pattern. Without it "[0-9]{3}| {3}"
            // would bind \A to the digits and \z to the spaces only, and part of a field could
            // match.
            const QRegularExpression re(QStringLiteral("\\A(?:%1)\\z").arg(QLatin1String(f.pattern)));
            if (value.size() != f.length || !re.match(value).hasMatch())
                problems << QStringLiteral("line %1 (%2) %3 at %4: \"%5\"")
                                .arg(i + 1)
                                .arg(type, QLatin1String(f.name))
                                .arg(f.start)
                                .arg(value);
        }
    }
    return problems;
}

} // namespace cwrtest

namespace cwrtest {

// Whether GRT and TRL count what the file holds (transactions and lines per
// group, groups, transactions and lines of the file) and the transaction and
// record sequences run from 0 within each group and each transaction.
inline QStringList checkCounts(const QByteArray& bytes)
{
    QStringList problems;
    const QList<QByteArray> lines = bytes.split('\n');
    // total, groups and transactions run through the whole file. groupLines and groupTransactions
    // start again at each GRH, and recordSeq, the number expected next, at each NWR or REV.
    int total = 0, groups = 0, transactions = 0, groupLines = 0, groupTransactions = 0, recordSeq = 0;
    for (const QByteArray& raw : lines) {
        // Skips the empty piece behind the final LF, which would otherwise raise the line total by
        // one.
        if (raw.isEmpty())
            continue;
        ++total;
        const QByteArray type = raw.left(3);
        if (type == "GRH") {
            ++groups;
            groupLines = 0;
            groupTransactions = 0;
            if (raw.mid(6, 5).toInt() != groups)
                problems << QStringLiteral("GRH numbered %1, expected %2")
                                .arg(QString::fromLatin1(raw.mid(6, 5)))
                                .arg(groups);
        }
        ++groupLines;
        if (type == "NWR" || type == "REV") {
            ++groupTransactions;
            ++transactions;
            recordSeq = 0;
        }
        // File and group records carry no sequence numbers, so they are left out and do not
        // advance recordSeq.
        if (type != "HDR" && type != "GRH" && type != "GRT" && type != "TRL") {
            // Transactions are numbered from 0 within a group, hence the minus one. The first NWR
            // of a group has to read 0/0, the record after it 0/1, and the next NWR 1/0.
            if (raw.mid(3, 8).toInt() != groupTransactions - 1 || raw.mid(11, 8).toInt() != recordSeq)
                problems << QStringLiteral("line %1: sequences %2/%3, expected %4/%5")
                                .arg(total)
                                .arg(QString::fromLatin1(raw.mid(3, 8)), QString::fromLatin1(raw.mid(11, 8)))
                                .arg(groupTransactions - 1)
                                .arg(recordSeq);
            ++recordSeq;
        }
        if (type == "GRT") {
            if (raw.mid(3, 5).toInt() != groups || raw.mid(8, 8).toInt() != groupTransactions
                || raw.mid(16, 8).toInt() != groupLines)
                problems << QStringLiteral("GRT %1 counts %2 transactions and %3 lines, expected %4 and %5")
                                .arg(groups)
                                .arg(QString::fromLatin1(raw.mid(8, 8)), QString::fromLatin1(raw.mid(16, 8)))
                                .arg(groupTransactions)
                                .arg(groupLines);
        }
        if (type == "TRL") {
            // The total takes in HDR and this TRL line itself. HDR, one group of 5 lines with a
            // single transaction, and TRL give 1 group, 1 transaction and 7 lines.
            if (raw.mid(3, 5).toInt() != groups || raw.mid(8, 8).toInt() != transactions
                || raw.mid(16, 8).toInt() != total)
                problems << QStringLiteral("TRL %1, expected %2 groups, %3 transactions, %4 lines")
                                .arg(QString::fromLatin1(raw.trimmed()))
                                .arg(groups)
                                .arg(transactions)
                                .arg(total);
        }
    }
    return problems;
}

} // namespace cwrtest

/*
 * Reads RTF into paragraphs of runs that carry bold, italic and underline, then gives them back as
 * plain text or as Word paragraphs. Both readRtf() overloads end in Reader, which walks the text
 * once: read() handles braces and plain characters, control() the backslash sequences,
 * controlWord() their meaning, and text reaches the result through put(). Formatting lives in a
 * state saved at each opening brace and restored at the closing one.
 */
#include "RtfReader.h"

#include "WordDocument.h"

namespace vesk::docs {

namespace {

QChar fromCp1252(uchar b)
{
    static const char16_t high[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    // Only 0x80 to 0x9F differ from Latin-1; elsewhere the byte is the code point, as 0xE9 is
    // U+00E9.
    if (b >= 0x80 && b < 0xA0)
        return QChar(high[b - 0x80]);
    return QChar(b);
}

int hexDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Groups whose content is not text of the document.
bool isDestination(const QString& word)
{
    // Matched exactly, case included. "fldinst" is here but "fldrslt" is not, so a field shows its
    // result and not its instruction.
    static const QStringList skipped{
        "fonttbl",   "colortbl",     "stylesheet", "info",      "pict",      "header",
        "headerl",   "headerr",      "headerf",    "footer",    "footerl",   "footerr",
        "footerf",   "footnote",     "object",     "generator", "listtable", "listoverridetable",
        "rsidtbl",   "xmlnstbl",     "filetbl",    "revtbl",    "themedata", "colorschememapping",
        "datastore", "latentstyles", "fldinst",    "nonshppict"};
    return skipped.contains(word);
}

class Reader {
public:
    // The list starts with one empty paragraph because put() writes to the last one.
    explicit Reader(const QString& rtf) : m_s(rtf) { m_paragraphs.append(RtfParagraph{}); }

    QList<RtfParagraph> read()
    {
        for (m_i = 0; m_i < m_s.size(); ++m_i) {
            const QChar c = m_s.at(m_i);
            if (c == u'{') {
                // The group inherits a copy of the state, so changes made inside it end with it:
                // in "{\b a}b" only the "a" is bold.
                m_stack.append(m_state);
                if (m_i + 2 < m_s.size() && m_s.at(m_i + 1) == u'\\' && m_s.at(m_i + 2) == u'*') {
                    m_state.skip = true;
                    // Leaves m_i on the star; the loop's own step moves past it.
                    m_i += 2;
                }
            } else if (c == u'}') {
                // A closing brace without an opening one changes no state.
                if (!m_stack.isEmpty())
                    m_state = m_stack.takeLast();
                m_pendingSkip = 0;
            } else if (c == u'\\')
                control();
            else if (c != u'\r' && c != u'\n')
                put(c);
        }
        // A final \par opens a paragraph that nothing fills. Trailing empty paragraphs go, inner
        // ones stay, and a text without content gives an empty list.
        while (m_paragraphs.size() > 1 && m_paragraphs.last().isEmpty())
            m_paragraphs.removeLast();
        if (m_paragraphs.size() == 1 && m_paragraphs.first().isEmpty())
            m_paragraphs.clear();
        return m_paragraphs;
    }

private:
    struct State {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool skip = false;
        int uc = 1; // characters that stand for a \u character
    };

    // Called with m_i on the backslash. Each branch leaves m_i on the last character it used,
    // since read() then steps forward by one.
    void control()
    {
        if (m_i + 1 >= m_s.size())
            return;
        const QChar n = m_s.at(m_i + 1);
        if (n == u'\\' || n == u'{' || n == u'}') {
            ++m_i;
            put(n);
            return;
        }
        if (n == u'\'') {
            int value = -1;
            if (m_i + 3 < m_s.size()) {
                const int h = hexDigit(m_s.at(m_i + 2));
                const int l = hexDigit(m_s.at(m_i + 3));
                // For \'e9 the digits are 14 and 9: 14 * 16 + 9 = 233, an e with acute accent.
                // Wrong digits give no character, but the sequence is consumed all the same.
                if (h >= 0 && l >= 0)
                    value = h * 16 + l;
            }
            m_i = std::min(m_i + 3, m_s.size() - 1);
            if (value >= 0)
                put(fromCp1252(uchar(value)));
            return;
        }
        if (n == u'\r' || n == u'\n') { // a backslash ending a line is a paragraph mark
            ++m_i;
            paragraph();
            return;
        }
        if (!isAsciiLetter(n)) {
            ++m_i;
            if (n == u'~')
                put(QChar(0x00A0));
            else if (n == u'_')
                put(QChar(0x2011));
            else if (n == u'*')
                m_state.skip = true;
            // \- (optional hyphen) and other symbols give nothing
            return;
        }
        qsizetype j = m_i + 1;
        while (j < m_s.size() && isAsciiLetter(m_s.at(j)))
            ++j;
        const QString word = m_s.mid(m_i + 1, j - m_i - 1);
        qsizetype k = j;
        if (k < m_s.size() && m_s.at(k) == u'-')
            ++k;
        while (k < m_s.size() && m_s.at(k).isDigit())
            ++k;
        const QString param = m_s.mid(j, k - j);
        const bool hasParam = !param.isEmpty() && param != u"-";
        const int value = hasParam ? param.toInt() : 0;
        if (k < m_s.size() && m_s.at(k) == u' ')
            ++k;
        m_i = k - 1;
        controlWord(word, hasParam, value);
    }

    void controlWord(const QString& w, bool hasParam, int value)
    {
        if (isDestination(w)) {
            m_state.skip = true;
            return;
        }
        // A toggle without a number switches on, with 0 off: \b starts bold and \b0 ends it.
        const bool on = !hasParam || value != 0;
        if (w == u"b")
            m_state.bold = on;
        else if (w == u"i")
            m_state.italic = on;
        else if (w == u"ul" || w == u"uld" || w == u"uldb" || w == u"uldash" || w == u"ulw" || w == u"ulth"
                 || w == u"ulwave")
            m_state.underline = on;
        else if (w == u"ulnone")
            m_state.underline = false;
        else if (w == u"plain") {
            m_state.bold = m_state.italic = m_state.underline = false;
        } else if (w == u"par" || w == u"sect" || w == u"page") {
            if (!m_state.skip)
                paragraph();
        } else if (w == u"line")
            put(u'\n');
        else if (w == u"tab")
            put(u'\t');
        else if (w == u"uc")
            m_state.uc = std::max(0, value);
        else if (w == u"u") {
            const int code = value < 0 ? value + 65536 : value;
            put(QChar(char16_t(code)));
            m_pendingSkip = m_state.uc;
            return;
        } else if (w == u"emdash")
            put(QChar(0x2014));
        else if (w == u"endash")
            put(QChar(0x2013));
        else if (w == u"lquote")
            put(QChar(0x2018));
        else if (w == u"rquote")
            put(QChar(0x2019));
        else if (w == u"ldblquote")
            put(QChar(0x201C));
        else if (w == u"rdblquote")
            put(QChar(0x201D));
        else if (w == u"bullet")
            put(QChar(0x2022));
        m_pendingSkip = 0;
    }

    void put(QChar c)
    {
        if (m_state.skip)
            return;
        if (m_pendingSkip > 0) {
            --m_pendingSkip;
            return;
        }
        RtfParagraph& p = m_paragraphs.last();
        // A new run starts only when the formatting differs from the last run's, so neighbouring
        // characters share one and no run is created without text.
        if (p.isEmpty() || p.last().bold != m_state.bold || p.last().italic != m_state.italic
            || p.last().underline != m_state.underline)
            p.append(RtfRun{{}, m_state.bold, m_state.italic, m_state.underline});
        p.last().text += c;
    }

    void paragraph()
    {
        m_pendingSkip = 0;
        m_paragraphs.append(RtfParagraph{});
    }

    // A reference, so the caller's string must outlive the Reader; readRtf() uses it within a
    // single expression.
    const QString& m_s;
    qsizetype m_i = 0;
    State m_state;
    QList<State> m_stack;
    int m_pendingSkip = 0;
    QList<RtfParagraph> m_paragraphs;
};

} // namespace

bool isRtf(const QString& text)
{
    // The signature must be the very first characters; even a leading blank makes this false.
    return text.startsWith(QStringLiteral("{\\rtf"));
}

QList<RtfParagraph> readRtf(const QString& rtf)
{
    return Reader(rtf).read();
}

QList<RtfParagraph> readRtf(const QByteArray& rtf)
{
    QString s;
    s.reserve(rtf.size());
    // One byte gives one character, so a raw byte reads like the \'hh sequence of the same value.
    for (const char b : rtf)
        s += fromCp1252(uchar(b));
    return readRtf(s);
}

QString rtfPlainText(const QList<RtfParagraph>& paragraphs)
{
    QStringList lines;
    for (const RtfParagraph& p : paragraphs) {
        QString line;
        for (const RtfRun& r : p)
            line += r.text;
        lines << line;
    }
    // \line has put the same character inside a run, so line breaks and paragraph ends look alike
    // here.
    return lines.join(u'\n');
}

QList<QDomElement> rtfToParagraphs(QDomDocument& doc, const QList<RtfParagraph>& paragraphs)
{
    // The elements belong to doc but are not attached to its tree; placing them is left to the
    // caller.
    QList<QDomElement> out;
    for (const RtfParagraph& p : paragraphs) {
        QDomElement e = doc.createElement(QStringLiteral("w:p"));
        for (const RtfRun& r : p) {
            // Made anew for each run, as a DOM node has one parent, and left null for a run
            // without formatting. Bold, italic and underline are added in the order that the
            // WordprocessingML schema sets.
            QDomElement props;
            if (r.bold || r.italic || r.underline) {
                props = doc.createElement(QStringLiteral("w:rPr"));
                if (r.bold)
                    props.appendChild(doc.createElement(QStringLiteral("w:b")));
                if (r.italic)
                    props.appendChild(doc.createElement(QStringLiteral("w:i")));
                if (r.underline) {
                    QDomElement u = doc.createElement(QStringLiteral("w:u"));
                    // The reader keeps only whether text is underlined, so wavy or dashed lines
                    // come out single.
                    u.setAttribute(QStringLiteral("w:val"), QStringLiteral("single"));
                    props.appendChild(u);
                }
            }
            e.appendChild(wml::makeRun(doc, props, r.text));
        }
        out << e;
    }
    return out;
}

} // namespace vesk::docs

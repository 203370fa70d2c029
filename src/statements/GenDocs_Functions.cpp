// DOCVARIABLE value functions: pictures, QR codes, arithmetic, amounts in
// words, lists and the log.
#include "GenDocs.h"
#include "NombreEnLettres.h"

#include "platform/docs/QrCode.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QRegularExpression>

#include <cmath>

namespace vesk {

namespace {
// An inch is 914400 EMU, and 914400 / 96 = 9525.
constexpr qint64 kEmuPerPixel = 9525; // at 96 pixels an inch

// Reads a comma or a point as the decimal mark: "12,50" gives 12.5. A text that is not a number as
// a whole, such as "1 234,5" with its space, gives 0 and no error.
double decimalOf(const QString& text)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? d : 0.0;
}

// A recursive-descent reader of arithmetic expressions.
class Expression {
public:
    // Each precedence level is a method that calls the next tighter one: sum, product, power,
    // unary, primary. They all advance the one cursor m_i, which is never reset, so an object
    // reads its expression once.
    explicit Expression(const QString& text) : m_s(text) {}
    // A complete value followed by more text is an error: "2 3" reads 2, then fails with
    // unexpected '3' at 3. Positions in messages count from 1.
    double run()
    {
        const double v = sum();
        skip();
        if (m_i < m_s.size())
            fail(QStringLiteral("unexpected '%1' at %2").arg(m_s.at(m_i)).arg(m_i + 1));
        return v;
    }

private:
    // Marked noreturn because primary has paths that end in this call without returning a value.
    [[noreturn]] void fail(const QString& why) { throw Failure(why); }
    void skip()
    {
        while (m_i < m_s.size() && m_s.at(m_i).isSpace())
            ++m_i;
    }
    // Consumes the character only if it comes next. The blanks before it are skipped even when the
    // answer is false, so callers can try one operator after another.
    bool take(QChar c)
    {
        skip();
        if (m_i < m_s.size() && m_s.at(m_i) == c) {
            ++m_i;
            return true;
        }
        return false;
    }
    // Looping instead of recursing makes the operators group from the left: 10-4-3 is 3, not 9.
    double sum()
    {
        double v = product();
        for (;;) {
            if (take(u'+'))
                v += product();
            else if (take(u'-'))
                v -= product();
            else
                return v;
        }
    }
    // Groups from the left like sum, so 8/4/2 is 1.
    double product()
    {
        double v = power();
        for (;;) {
            if (take(u'*'))
                v *= power();
            else if (take(u'/')) {
                const double d = power();
                // Caught here because a division of doubles would give an infinity or NaN instead
                // of an error.
                if (d == 0)
                    fail(QStringLiteral("division by zero"));
                v /= d;
            } else
                return v;
        }
    }
    // The recursion on the right operand groups from the right: 2^3^2 is 2^9, or 512. Signs bind
    // tighter than the power, so -2^2 is 4, and 2^-1 gives 0.5.
    double power()
    {
        const double base = unary();
        if (take(u'^'))
            return std::pow(base, power());
        return base;
    }
    double unary()
    {
        if (take(u'-'))
            return -unary();
        if (take(u'+'))
            return unary();
        return primary();
    }
    // Reads a bracketed sum, a call of a known function or a number. Inside brackets it starts
    // again at sum, which is how the precedence levels restart.
    double primary()
    {
        skip();
        if (take(u'(')) {
            const double v = sum();
            if (!take(u')'))
                fail(QStringLiteral("')' expected at %1").arg(m_i + 1));
            return v;
        }
        const qsizetype start = m_i;
        if (m_i < m_s.size() && m_s.at(m_i).isLetter()) {
            while (m_i < m_s.size() && (m_s.at(m_i).isLetterOrNumber() || m_s.at(m_i) == u'_'))
                ++m_i;
            const QString name = m_s.mid(start, m_i - start).toLower();
            // There are no variables: a name must be followed by an opening bracket. It was
            // lower-cased before, so ABS and abs are the same function.
            if (!take(u'('))
                fail(QStringLiteral("unknown identifier %1").arg(name));
            const double arg = sum();
            if (!take(u')'))
                fail(QStringLiteral("')' expected at %1").arg(m_i + 1));
            if (name == u"arrondis")
                return EvalArrondis(arg);
            if (name == u"arrondistriche")
                return EvalArrondisTriche(arg);
            if (name == u"abs")
                return std::fabs(arg);
            fail(QStringLiteral("unknown function %1").arg(name));
        }
        while (m_i < m_s.size() && (m_s.at(m_i).isDigit() || m_s.at(m_i) == u'.'))
            ++m_i;
        // The e belongs to the number only if a digit follows, with or without a sign: "2e3" is
        // 2000. In "2e" the cursor stays before the e, and run reports it as unexpected.
        if (m_i < m_s.size() && (m_s.at(m_i) == u'e' || m_s.at(m_i) == u'E')) {
            qsizetype j = m_i + 1;
            if (j < m_s.size() && (m_s.at(j) == u'+' || m_s.at(j) == u'-'))
                ++j;
            if (j < m_s.size() && m_s.at(j).isDigit()) {
                m_i = j;
                while (m_i < m_s.size() && m_s.at(m_i).isDigit())
                    ++m_i;
            }
        }
        // If no digit was read the slice is empty and the conversion fails, which is how a stray
        // character or an operand missing at the end is noticed.
        bool ok = false;
        const double v = m_s.mid(start, m_i - start).toDouble(&ok);
        if (!ok)
            fail(m_i < m_s.size() ? QStringLiteral("unexpected '%1' at %2").arg(m_s.at(m_i)).arg(m_i + 1)
                                  : QStringLiteral("unexpected end of expression"));
        return v;
    }

    QString m_s;
    qsizetype m_i = 0;
};

} // namespace

// Throws Failure on a malformed expression; eval adds the expression text to the message.
double EvalExpression(const QString& expression)
{
    return Expression(expression).run();
}

// Cuts to two decimals towards zero and does not round: 12.349 gives 12.34 and -12.349 gives
// -12.34.
double EvalArrondis(double x)
{
    return std::trunc(x * 100.0) / 100.0;
}

// Cuts to cents first, then lets the last digit of the printed amount choose a shift of one or two
// cents. 12.349 is cut to 12.34, whose 4 adds a cent and gives 12.35. The digit is taken from the
// text because the double may not hold the cents exactly.
double EvalArrondisTriche(double x)
{
    const double y = EvalArrondis(x);
    const QString text = TGenDocs::FormatNumberEN(y, 2);
    switch (text.back().unicode()) {
    case '1':
    case '6': return y - 0.01;
    case '2': return y - 0.02;
    case '4':
    case '9': return y + 0.01;
    case '8': return y + 0.02;
    default: return y;
    }
}

// Turns a list separated by bars into a French enumeration: "|A|B|C" gives "A, B et C". One
// leading bar is dropped, and a text without any bar comes back as it is, backslashes included.
QString VirgulesEt(const QString& text)
{
    QString s = text;
    if (s.startsWith(u'|'))
        s.remove(0, 1);
    if (s.isEmpty() || !s.contains(u'|'))
        return s;
    QStringList items;
    QString cur;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A backslash makes the next character literal, so A\|B|C has two items and gives "A|B et
        // C". At the very end of the text it stands for itself.
        if (s.at(i) == u'\\' && i + 1 < s.size())
            cur += s.at(++i);
        else if (s.at(i) == u'|') {
            items << cur;
            cur.clear();
        } else
            cur += s.at(i);
    }
    // The last item has no bar after it, so it is added once the loop is done.
    items << cur;
    QString out = items.first();
    for (qsizetype i = 1; i < items.size(); ++i)
        out += (i == items.size() - 1 ? QStringLiteral(" et ") : QStringLiteral(", ")) + items.at(i);
    return out;
}

// Places a JPEG file as a paragraph of its own, as wide as the text area. A file that is not found
// is logged and gives no blocks, while one that cannot be opened or is not a JPEG throws.
docs::FieldValue TGenDocs::image(const QStringList& args, QString& step)
{
    if (args.isEmpty()) {
        LogError(QStringLiteral("DOCVARIABLE image: pas assez d'arguments"));
        return {};
    }
    QString format;
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args.at(i).left(7) == u"format=")
            format = args.at(i).section(u'=', 1).trimmed();
    step = QStringLiteral("1");
    Log(QStringLiteral("DOCVARIABLE image: chemin=%1 ").arg(args.first()));
    QString name = args.first();
    name.replace(u'\\', u'/');
    // On success name holds the full path, which the lines below open.
    if (!FindFile(name, step)) {
        LogError(QStringLiteral("DOCVARIABLE image: image introuvable : ") + args.first());
        step = QStringLiteral("2");
        return docs::FieldValue::ofBlocks({});
    }
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("%1 : %2").arg(name, f.errorString()));
    const QByteArray data = f.readAll();
    QBuffer buffer;
    buffer.setData(data);
    // The reader serves only to check the format and get the dimensions; the bytes of the file go
    // into the document unchanged. Rejecting an empty size also keeps the division by the width
    // below from being one by zero.
    QImageReader reader(&buffer, "jpeg");
    const QSize size = reader.size();
    if (!reader.canRead() || reader.format() != "jpeg" || size.isEmpty())
        throw Failure(QStringLiteral("JPEG error: %1 n'est pas une image JPEG").arg(name));
    // One factor for both sides keeps the proportions. With a text width of 5760000 EMU, a picture
    // of 1200 by 600 pixels gets a factor of 4800 and measures 5760000 by 2880000 EMU; format=demi
    // halves both.
    double scale = double(m_doc.textWidthEmu()) / double(size.width());
    if (format == u"demi")
        scale /= 2;
    step = QStringLiteral("2");
    return docs::FieldValue::ofBlocks({m_doc.makePictureParagraph(
        data, QStringLiteral("jpeg"), qint64(size.width() * scale), qint64(size.height() * scale))});
}

// The first argument is the text to encode. Of the others, EC= in any case sets the level and
// anything else is read as the size factor, the last of each winning.
docs::FieldValue TGenDocs::qrcode(const QStringList& args)
{
    if (args.isEmpty()) {
        LogError(QStringLiteral("DOCVARIABLE qrcode: pas assez d'arguments"));
        return {};
    }
    double size = 1;
    int level = 3;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i).left(3).toUpper() == u"EC=") {
            bool ok = false;
            level = args.at(i).mid(3).toInt(&ok);
            if (!ok)
                level = 0;
        } else {
            // "1,5" gives 1.5. A size of zero or one that cannot be read falls back to 1, since
            // decimalOf returns 0 for both.
            size = decimalOf(args.at(i));
            if (size == 0)
                size = 1;
        }
    }
    Log(QStringLiteral("DOCVARIABLE qrcode: text=%1 ").arg(args.first()));
    const QImage modules = docs::QrCodeImage(args.first().toLatin1(), level);
    // 150 pixels a side at size 1, so 1.5 gives 225. At 9525 EMU a pixel, size 1 measures 1428750
    // EMU.
    const int side = int(std::trunc(size * 150));
    // The fast transformation copies the nearest pixel without blending, so white stays exactly
    // white for the test below. The format needs an alpha channel for the transparency set there.
    QImage picture = modules.scaled(side, side, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    // White becomes transparent, so that the background of the page shows between the modules.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (picture.pixel(x, y) == qRgb(255, 255, 255))
                picture.setPixel(x, y, qRgba(255, 255, 255, 0));
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    picture.save(&out, "PNG");
    return docs::FieldValue::ofBlocks(
        {m_doc.makePictureParagraph(png, QStringLiteral("png"), side * kEmuPerPixel, side * kEmuPerPixel)});
}

// Joins its arguments with nothing between them, so an expression split over several arguments is
// read as one: "2*1,5" and "+1" become 2*1.5+1, which is 4.
docs::FieldValue TGenDocs::eval(const QStringList& args)
{
    if (args.isEmpty()) {
        LogError(QStringLiteral("DOCVARIABLE eval: pas assez d'arguments"));
        return {};
    }
    static const QRegularExpression decimalComma(QStringLiteral("\\d,\\d"));
    QString expression;
    for (QString a : args) {
        // A comma is taken as a decimal mark only in an argument where one stands between two
        // digits; all commas of that argument are then replaced.
        if (decimalComma.match(a).hasMatch())
            a.replace(u',', u'.');
        expression += a;
    }
    Log(QStringLiteral("DOCVARIABLE eval: %1 ").arg(expression));
    double v = 0;
    try {
        v = EvalExpression(expression);
    } catch (const Failure& e) {
        // Thrown again with the whole expression, since the reader's own message gives only a
        // position in it.
        throw Failure(QStringLiteral("Eval error: %1 : %2").arg(expression, e.message()));
    }
    // Rounding to ten decimals before printing removes binary residue: 0.1+0.2 is held as
    // 0.30000000000000004 and prints as "0,3" in French.
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    // the shortest text of the double, cents kept from drifting
    return docs::FieldValue::ofText(l.toString(std::round(v * 1e10) / 1e10, 'f', QLocale::FloatingPointShortest));
}

// The amount is read by decimalOf, so a text that is not a number is written out as zero.
docs::FieldValue TGenDocs::floatenlettres(const QStringList& args)
{
    if (args.isEmpty()) {
        LogError(QStringLiteral("DOCVARIABLE floatenlettres: pas assez d'arguments"));
        return {};
    }
    QString separator;
    // The separator is not trimmed, so spaces around it reach MontantEnLettres.
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args.at(i).startsWith(QStringLiteral("separateur=")))
            separator = args.at(i).section(u'=', 1);
    const QString words = MontantEnLettres(decimalOf(args.first()), true, {}, separator, {});
    Log(QStringLiteral("DOCVARIABLE floatenlettres: %1 : %2 ").arg(args.first(), words));
    return docs::FieldValue::ofText(words);
}

// Writes its arguments to the log as one line and prints nothing in the document. The words adsl
// and dirstack are not logged: they ask for the open contexts and for the stack of template paths,
// which helps to see where a nested field is evaluated.
docs::FieldValue TGenDocs::logFunction(const QStringList& args)
{
    QStringList words;
    bool withContexts = false, withStack = false;
    for (const QString& a : args) {
        if (a == u"adsl")
            withContexts = true;
        else if (a == u"dirstack")
            withStack = true;
        else
            words << a;
    }
    Log(words.join(u' '));
    // Each level is indented by four more spaces, outermost first, so the third context starts at
    // column 8.
    if (withContexts)
        for (int i = 0; i < adsl.Count(); ++i)
            Log(QString(4 * i, u' ') + adsl.GetItem(i)->name);
    if (withStack)
        for (qsizetype i = 0; i < DirStack.size(); ++i)
            Log(QString(4 * int(i), u' ') + DirStack.at(i));
    return docs::FieldValue::ofText({});
}

} // namespace vesk

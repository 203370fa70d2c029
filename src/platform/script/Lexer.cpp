#include "platform/script/Lexer.h"

#include <QSet>

namespace vesk::script::detail {

static const QSet<QString>& keywords()
{
    static const QSet<QString> k = {
        "and",    "array",   "begin",     "case",    "const",    "div",    "do",  "downto", "else", "end",
        "except", "finally", "for",       "forward", "function", "if",     "in",  "mod",    "not",  "of",
        "on",     "or",      "procedure", "program", "raise",    "repeat", "shl", "shr",    "then", "to",
        "try",    "type",    "until",     "uses",    "var",      "while",  "xor", "out",
    };
    return k;
}

static bool identStart(QChar c)
{
    return c.isLetter() || c == u'_';
}
static bool identPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

std::vector<Token> tokenize(const QString& src)
{
    std::vector<Token> out;
    const int n = int(src.size());
    int p = 0;
    auto at = [&](int i) { return i < n ? src.at(i) : QChar(u'\0'); };
    while (true) {
        // blanks and comments
        while (p < n) {
            const QChar c = src.at(p);
            if (c.isSpace()) {
                ++p;
            } else if (c == u'/' && at(p + 1) == u'/') {
                while (p < n && src.at(p) != u'\n')
                    ++p;
            } else if (c == u'{') {
                const int start = p;
                const int e = src.indexOf(u'}', p + 1);
                if (e < 0)
                    throw LexError{start, QStringLiteral("Unterminated comment")};
                p = e + 1;
            } else if (c == u'(' && at(p + 1) == u'*') {
                const int start = p;
                const int e = src.indexOf(QLatin1String("*)"), p + 2);
                if (e < 0)
                    throw LexError{start, QStringLiteral("Unterminated comment")};
                p = e + 2;
            } else {
                break;
            }
        }
        Token t;
        t.pos = p;
        if (p >= n) {
            out.push_back(t);
            return out;
        }
        const QChar c = src.at(p);
        if (identStart(c)) {
            int s = p;
            while (p < n && identPart(src.at(p)))
                ++p;
            t.text = src.mid(s, p - s);
            t.lower = t.text.toLower();
            t.kind = keywords().contains(t.lower) ? Tok::Keyword : Tok::Ident;
        } else if (c.isDigit() || (c == u'$' && at(p + 1).isLetterOrNumber())) {
            int s = p;
            if (c == u'$') {
                ++p;
                while (p < n && (src.at(p).isDigit() || (src.at(p).toLower() >= u'a' && src.at(p).toLower() <= u'f')))
                    ++p;
                bool ok = false;
                t.i = src.mid(s + 1, p - s - 1).toLongLong(&ok, 16);
                if (!ok)
                    throw LexError{s, QStringLiteral("Invalid number")};
                t.kind = Tok::Integer;
            } else {
                while (p < n && src.at(p).isDigit())
                    ++p;
                bool isFloat = false;
                if (at(p) == u'.' && at(p + 1).isDigit()) {
                    isFloat = true;
                    ++p;
                    while (p < n && src.at(p).isDigit())
                        ++p;
                }
                if ((at(p) == u'e' || at(p) == u'E')
                    && (at(p + 1).isDigit() || ((at(p + 1) == u'+' || at(p + 1) == u'-') && at(p + 2).isDigit()))) {
                    isFloat = true;
                    p += 2;
                    while (p < n && src.at(p).isDigit())
                        ++p;
                }
                bool ok = false;
                const QString num = src.mid(s, p - s);
                if (isFloat) {
                    t.d = num.toDouble(&ok);
                    t.kind = Tok::Float;
                } else {
                    t.i = num.toLongLong(&ok);
                    t.kind = Tok::Integer;
                }
                if (!ok)
                    throw LexError{s, QStringLiteral("Invalid number")};
            }
            t.text = src.mid(s, p - s);
        } else if (c == u'\'' || c == u'#') {
            QString v;
            while (p < n && (src.at(p) == u'\'' || src.at(p) == u'#')) {
                if (src.at(p) == u'\'') {
                    const int s = p;
                    ++p;
                    while (true) {
                        if (p >= n || src.at(p) == u'\n')
                            throw LexError{s, QStringLiteral("Unterminated string")};
                        if (src.at(p) == u'\'') {
                            if (at(p + 1) == u'\'') {
                                v += u'\'';
                                p += 2;
                                continue;
                            }
                            ++p;
                            break;
                        }
                        v += src.at(p++);
                    }
                } else {
                    const int s = p;
                    ++p;
                    qint64 code = 0;
                    bool ok = false;
                    int d0 = p;
                    if (at(p) == u'$') {
                        ++p;
                        d0 = p;
                        while (p < n && src.at(p).isLetterOrNumber())
                            ++p;
                        code = src.mid(d0, p - d0).toLongLong(&ok, 16);
                    } else {
                        while (p < n && src.at(p).isDigit())
                            ++p;
                        code = src.mid(d0, p - d0).toLongLong(&ok);
                    }
                    if (!ok || code < 0 || code > 0xFFFF)
                        throw LexError{s, QStringLiteral("Invalid character code")};
                    v += QChar(char16_t(code));
                }
            }
            t.kind = Tok::String;
            t.text = v;
        } else {
            static const char* const two[] = {":=", "<>", "<=", ">=", ".."};
            t.kind = Tok::Symbol;
            for (const char* s : two) {
                if (c == QLatin1Char(s[0]) && at(p + 1) == QLatin1Char(s[1])) {
                    t.text = QString::fromLatin1(s);
                    p += 2;
                    break;
                }
            }
            if (t.text.isEmpty()) {
                if (!QStringLiteral("+-*/=<>()[],;:.^@").contains(c))
                    throw LexError{p, QStringLiteral("Invalid character '%1'").arg(c)};
                t.text = c;
                ++p;
            }
            t.lower = t.text;
        }
        out.push_back(std::move(t));
    }
}

} // namespace vesk::script::detail

/*
 * Colours SQL text line by line as Qt asks for it. Each line is matched against the patterns on
 * its own, with no state carried over from the line before, and the formats are laid in a fixed
 * order in which a later one replaces an earlier one on the same characters.
 */
#pragma once
// The SQL editors' colouring: keywords, literals, parameters and comments.

#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextDocument>

namespace vesk {

// Keywords, literals and comments of SQL, coloured.
class SqlHighlighter : public QSyntaxHighlighter {
public:
    explicit SqlHighlighter(QTextDocument* doc) : QSyntaxHighlighter(doc)
    {
        m_keyword.setForeground(QColor(0, 0, 160));
        m_keyword.setFontWeight(QFont::Bold);
        m_literal.setForeground(QColor(160, 0, 0));
        m_comment.setForeground(QColor(0, 128, 0));
        m_comment.setFontItalic(true);
        m_param.setForeground(QColor(128, 0, 128));
    }

protected:
    void highlightBlock(const QString& text) override
    {
        // Static, so the patterns are compiled once for all editors. The word boundaries keep
        // "order" from being coloured inside "ordering".
        static const QRegularExpression keywords(
            QStringLiteral(
                "\\b(select|from|where|and|or|not|in|is|null|as|join|left|right|inner|outer|full|cross|on|group|"
                "by|order|having|limit|offset|union|all|distinct|case|when|then|else|end|insert|into|values|"
                "update|set|delete|create|alter|drop|table|view|index|with|exists|between|like|ilike|asc|desc|"
                "begin|commit|rollback|returning|true|false)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        // A doubled quote stays inside the literal, so 'it''s' is one match. The closing quote is
        // optional: a literal still being typed is coloured to the end of the line.
        static const QRegularExpression literal(QStringLiteral("'(?:[^']|'')*'?"));
        // The lookbehind leaves PostgreSQL casts alone: ":idclient" matches, but neither colon of
        // "x::int" does.
        static const QRegularExpression param(QStringLiteral("(?<!:):[A-Za-z_][A-Za-z0-9_]*"));
        for (auto it = keywords.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_keyword);
        }
        for (auto it = param.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_param);
        }
        // Literals come after keywords and parameters, so that 'select' or ':name' in quotes takes
        // the literal's colour.
        for (auto it = literal.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_literal);
        }
        const int comment = int(text.indexOf(QStringLiteral("--")));
        if (comment >= 0)
            setFormat(comment, int(text.size()) - comment, m_comment);
    }

private:
    QTextCharFormat m_keyword, m_literal, m_comment, m_param;
};

} // namespace vesk

#pragma once
// Tokens of the script language. Identifiers and keywords ignore letter
// case; comments are //, { } and (* *).

#include <QString>
#include <cstdint>
#include <vector>

namespace vesk::script::detail {

enum class Tok : std::uint8_t {
    End,
    Ident,   // text lower-cased in `lower`, original in `text`
    Integer, // value in `i`
    Float,   // value in `d`
    String,  // a quoted string and/or #nn characters, value in `text`
    Symbol,  // operator or punctuation in `text`: := + - * / = <> < > <= >= ( ) [ ] , ; : . .. ^ @
    Keyword, // reserved word, lower-cased in `lower`
};

struct Token {
    Tok kind = Tok::End;
    int pos = 0;
    QString text;
    QString lower;
    std::int64_t i = 0;
    double d = 0;
    bool is(const char* sym) const
    {
        return (kind == Tok::Symbol || kind == Tok::Keyword) && lower == QLatin1String(sym);
    }
};

struct LexError {
    int pos;
    QString text;
};

// Splits the whole source; throws LexError for an unterminated string or
// comment, a bad number or a stray character.
std::vector<Token> tokenize(const QString& source);

} // namespace vesk::script::detail

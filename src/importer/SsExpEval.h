#pragma once
// A small evaluator of arithmetic expressions written as text: numbers,
// + - * / ^ (the last three of equal precedence, left to right), brackets,
// forty built-in functions, named values and two hooks for the identifiers
// and functions its owner knows.

#include "platform/core/Failure.h"

#include <QString>

#include <functional>
#include <vector>

namespace vesk {

class EssExpressionError : public Failure {
public:
    using Failure::Failure;
};
class EssBadName : public EssExpressionError {
    using EssExpressionError::EssExpressionError;
};
class EssNoSuchName : public EssExpressionError {
    using EssExpressionError::EssExpressionError;
};
class EssNoSuchIndex : public EssExpressionError {
    using EssExpressionError::EssExpressionError;
};

struct TssNamedValue {
    QString Name;
    double Value = 0;
};

class TssNamedValues {
public:
    bool CaseSensitive = false;
    std::function<void()> OnChange;

    int Count() const { return int(m_items.size()); }
    void Add(const QString& aName, double aValue);
    void Delete(const QString& aName);
    void Clear();
    int IndexOf(const QString& aName) const;
    double GetValueByName(const QString& aName) const;
    const TssNamedValue& GetValues(int index) const;
    double GetValueByIndex(int index) const { return GetValues(index).Value; }
    static bool IsValidName(const QString& aName);
    void BeginUpdate() { ++m_updates; }
    void EndUpdate();
    void Assign(const TssNamedValues& Source);

private:
    void changed();
    std::vector<TssNamedValue> m_items;
    int m_updates = 0;
};

// (Sender, Identifier, Value, Undefined)
class TssExpressionEvaluator;
using TssGetValueEvent = std::function<void(TssExpressionEvaluator*, const QString&, double&, bool&)>;

class TssExpressionEvaluator {
public:
    TssExpressionEvaluator();

    const QString& Expression() const { return m_expression; }
    void SetExpression(const QString& e);
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool v);
    TssNamedValues& NamedValues() { return m_named; }
    void SetNamedValues(const TssNamedValues& v);
    // Evaluates the expression afresh; raises EssExpressionError.
    double Value();
    static bool IsBuiltIn(const QString& FuncName);

    std::function<void()> OnChange;
    TssGetValueEvent OnGetValue;
    TssGetValueEvent OnUserFunction;

private:
    double expression();
    double term();
    double factor();
    double number();
    double name();
    void next();
    void skipBlanks();
    void match(QChar c);
    void changed();

    QString m_expression;
    bool m_caseSensitive = false;
    TssNamedValues m_named;
    TssNamedValues m_found; // identifiers answered by OnGetValue during one evaluation
    qsizetype m_pos = 0;
    QChar m_ch;
};

} // namespace vesk

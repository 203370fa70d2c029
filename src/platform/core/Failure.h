#pragma once
// The program's failures: one base that carries the text users see, and
// derived classes only where a catcher has to tell a kind apart (the
// database error with its SQLSTATE, the filter errors of the importer).
// FailureText is the one way from a caught failure to that text.

#include <QString>

#include <exception>
#include <stdexcept>

namespace vesk {

class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message);

    // The text users see.
    const QString& message() const { return m_message; }

protected:
    // For a failure whose what() adds a code to the message.
    Failure(const QString& message, const QString& what);

private:
    QString m_message;
};

// The text users see for a failure: the message of a Failure (a database
// error's is the server's text without its SQLSTATE), what() of any other
// exception, and "Erreur inconnue" for anything else thrown.
QString FailureText(const std::exception& failure);
// The same for a failure caught by `catch (...)`; empty without one.
QString FailureText(std::exception_ptr failure = std::current_exception());

} // namespace vesk

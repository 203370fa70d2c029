#pragma once
// From a caught failure to the message users see: a plain sentence, with
// what the database reported (SQLSTATE, the server's text, the statement)
// kept behind the message's details for whoever supports the user.

#include "Prompter.h"

#include <QString>

#include <exception>

namespace vesk {

namespace db {
class Error;
}

// The plain sentence for a database error: one per kind of constraint
// broken, per connection or concurrency failure; the program's own server
// functions raise texts meant for users, which stand as they are.
QString DatabaseFailureSentence(const db::Error& e);
// What stays behind the details: SQLSTATE, the server's message, detail and
// hint, then the statement (`statement`, else the error's own).
QString DatabaseFailureDetails(const db::Error& e, const QString& statement = {});

// The error message for a failure; a database error gets its sentence and
// details, any other failure its text (FailureText). `statement`, when
// given, is the statement that failed.
Message FailureMessage(const std::exception& failure, const QString& statement = {});
Message FailureMessage(std::exception_ptr failure = std::current_exception(), const QString& statement = {});

} // namespace vesk

/*
 * Turns failures into the text users see; the exception_ptr overload sorts what it holds and hands
 * standard exceptions to the other.
 */
#include "Failure.h"

namespace vesk {

Failure::Failure(const QString& message) : std::runtime_error(message.toStdString()), m_message(message)
{}

Failure::Failure(const QString& message, const QString& what)
    : std::runtime_error(what.toStdString()), m_message(message)
{}

QString FailureText(const std::exception& failure)
{
    if (const auto* f = dynamic_cast<const Failure*>(&failure))
        return f->message();
    return QString::fromUtf8(failure.what());
}

QString FailureText(std::exception_ptr failure)
{
    if (!failure)
        return {};
    // An exception_ptr gives no access to its object, so rethrowing is the way to its type.
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return FailureText(e);
    } catch (...) {
        return QStringLiteral("Erreur inconnue");
    }
}

} // namespace vesk

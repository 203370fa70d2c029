#pragma once
// The failure of the document layer: a file that cannot be read or written,
// a converter that did not convert, a PDF that cannot be joined.

#include <QString>

#include <stdexcept>

namespace vesk::docs {

class DocsError : public std::runtime_error {
public:
    explicit DocsError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vesk::docs

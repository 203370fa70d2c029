#pragma once
// A DOCX file as its parts: every member of the zip archive held in memory,
// read and written whole with libzip. Parts keep their order; a part that
// is replaced keeps its place, a new one goes at the end.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace vesk::docs {

class DocxPackage {
public:
    DocxPackage() = default;
    // Raises Failure when the file is not a readable zip archive.
    static DocxPackage load(const QString& fileName);
    // Writes every part; raises Failure when the file cannot be written.
    void save(const QString& fileName) const;

    bool contains(const QString& part) const;
    QByteArray part(const QString& part) const; // empty when missing
    void setPart(const QString& part, const QByteArray& data);
    QStringList partNames() const;

    // Adds a picture under word/media with a relationship of the main
    // document (and its content type): the relationship's id.
    QString addImage(const QByteArray& data, const QString& extension);
    // The target of a relationship of the main document ("" when none).
    QString relationshipTarget(const QString& id) const;

private:
    QList<std::pair<QString, QByteArray>> m_parts;
};

} // namespace vesk::docs

#pragma once
// A reader of the RTF texts kept in the database (notes and texts written
// in a rich-text editor): paragraphs of runs with their bold, italics and
// underline, turned into WordprocessingML paragraphs. Font, colour and
// style tables, pictures, headers and other destinations are skipped.

#include <QDomDocument>
#include <QList>
#include <QString>

namespace vesk::docs {

struct RtfRun {
    QString text; // \n for a line break, \t for a tab
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool operator==(const RtfRun&) const = default;
};
using RtfParagraph = QList<RtfRun>;

// True when the text begins with "{\rtf".
bool isRtf(const QString& text);
// The paragraphs of an RTF text; neighbouring runs of the same formatting
// are joined, empty paragraphs at the end are dropped. \'hh characters are
// read in the Windows-1252 code page.
QList<RtfParagraph> readRtf(const QString& rtf);
// The same for the bytes of a blob (characters outside ASCII read in the
// Windows-1252 code page).
QList<RtfParagraph> readRtf(const QByteArray& rtf);
// The text alone: paragraphs joined by line feeds.
QString rtfPlainText(const QList<RtfParagraph>& paragraphs);
// One w:p per paragraph, its runs with w:b, w:i and w:u properties, made in
// doc.
QList<QDomElement> rtfToParagraphs(QDomDocument& doc, const QList<RtfParagraph>& paragraphs);

} // namespace vesk::docs

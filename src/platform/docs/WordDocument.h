#pragma once
// A Word document (DOCX) opened for its main part: the body of
// word/document.xml as a DOM whose element names keep their "w:" prefixes,
// the package around it, and what the mail merge does on it: plain text
// read back, pictures and page breaks made, markers removed.

#include "DocxPackage.h"

#include <QDomDocument>
#include <QImage>
#include <QList>
#include <QString>

namespace vesk::docs {

class WordDocument {
public:
    WordDocument() = default;
    // Raises Failure when the file is not a DOCX with a main document.
    static WordDocument load(const QString& fileName);
    // An empty document (one empty paragraph).
    static WordDocument empty();
    // The main part written back into the package, the package saved.
    void save(const QString& fileName);

    QDomDocument& xml() { return m_xml; }
    const QDomDocument& xml() const { return m_xml; }
    QDomElement body() const;
    DocxPackage& package() { return m_package; }
    const DocxPackage& package() const { return m_package; }

    // The body's blocks (paragraphs, tables ...) without its closing
    // section properties.
    QList<QDomElement> blocks() const;
    // The page's text width in EMU (page width less its margins).
    qint64 textWidthEmu() const;

    // The text of the body, its tables and text boxes: one line per
    // paragraph, table cells separated by a tab; field codes left out.
    QString plainText() const;
    // The same, of the headers and footers.
    QString headerFooterText() const;
    // Names given in MERGEFIELD and DOCVARIABLE fields, in order.
    QStringList fieldInstructions() const;

    // A paragraph holding one picture of the given size.
    QDomElement makePictureParagraph(const QByteArray& data, const QString& extension, qint64 widthEmu,
                                     qint64 heightEmu);
    // A paragraph holding a page break.
    QDomElement makePageBreakParagraph();
    // A paragraph holding one run of text.
    QDomElement makeTextParagraph(const QString& text);

    // Removes every occurrence of the marker with the character after it
    // (the paragraph's mark when the marker ends its paragraph), last
    // first; in the body and, when asked, in the text boxes.
    int removeMarkers(const QString& marker, bool inTextBoxes);

private:
    DocxPackage m_package;
    QDomDocument m_xml;
};

// Helpers of the WordprocessingML element tree.
namespace wml {
// Parses a part: Qt's DOM drops text nodes made only of blanks, which in
// WordprocessingML are real spaces (a run of one space): they are kept.
bool parse(QDomDocument& doc, const QByteArray& xml, QString* error = nullptr);
QString textOf(const QDomElement& e); // runs' text, tabs and breaks included
QDomElement makeRun(QDomDocument& doc, const QDomElement& runProperties, const QString& text);
QDomElement makePageBreakParagraph(QDomDocument& doc);
bool isParagraph(const QDomNode& n);
bool isTable(const QDomNode& n);
} // namespace wml

} // namespace vesk::docs

#pragma once
// Reports described in code. A report is a list of sections (the pages of a
// report designer: each with its own paper, orientation, title, page header
// and footer, summary and body); a body is a list of nodes, each either a
// band printed once or a data list that prints its band once per row of a
// data set, with a header and footer, nested groups (header and footer per
// run of equal keys) and, under each row, further lists (sub-reports).
// Geometry is in millimetres, relative to the band; bands span the printable
// width of their section.
//
// prepare() lays the report out into pages (Prepared.h) in one pass, or two
// when a text needs the number of pages ("[TotalPages#]") or the report asks
// for it: the first pass counts the pages and lets the handlers accumulate
// what earlier pages print; report variables keep their values from the
// first pass into the second unless a handler resets them.
//
// Handlers run in print order. A band's beforePrint runs before its
// visibility is decided, whether or not it then prints; handlers keep their
// state in report variables, since keeping a group on one page may lay a
// group out twice (the variables are restored between the tries).
//
// Fonts need a QGuiApplication.

#include "platform/core/Failure.h"

#include "Prepared.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vesk::db {
class DataSet;
}

namespace vesk::report {

class Context;
class Engine;

// A report that cannot be laid out or written, with the reason.
class ReportError : public Failure {
public:
    using Failure::Failure;
};

using TextFn = std::function<QString(Context&)>;
using Predicate = std::function<bool(Context&)>;
using Handler = std::function<void(Context&)>;

// How a number is written: "### ##0.00 €" is {2, true, " €"}.
struct NumberFormat {
    int decimals = 2;
    bool grouping = true;   // thousands separated by a space
    QString suffix;         // " €", " %"
    bool blankZero = false; // zero prints as nothing
    QChar decimalPoint = QLatin1Char(',');

    static NumberFormat money() { return {2, true, QStringLiteral(" €")}; }
    static NumberFormat plain(int decimals = 2) { return {decimals, false, {}}; }
    static NumberFormat grouped(int decimals = 2) { return {decimals, true, {}}; }
    static NumberFormat percent(int decimals = 2) { return {decimals, true, QStringLiteral(" %")}; }
    NumberFormat blankingZero() const
    {
        NumberFormat f = *this;
        f.blankZero = true;
        return f;
    }
};
QString formatNumber(double value, const NumberFormat& format);
// A value as a report prints it: nothing for Null, dates as dd/MM/yyyy,
// numbers through the format (integers without decimals when none is given).
QString formatValue(const QVariant& value, const NumberFormat* format = nullptr);

// An element of a band.
class Element {
public:
    enum class Kind { Text, Line, Box, Picture };
    virtual ~Element() = default;
    virtual Kind kind() const = 0;

    QString name;
    QRectF rect;           // mm, relative to the band
    Predicate visibleWhen; // unset: always
};

// A text: a template whose "[...]" parts are filled at print time (see
// Context::expand), or a function giving the text. Named texts are what a
// translation replaces (their template).
class TextElement : public Element {
public:
    Kind kind() const override { return Kind::Text; }

    QString text; // the template
    TextFn value; // when set, gives the text instead
    std::shared_ptr<const Style> style;
    std::function<void(Context&, Style&)> onFormat; // adjusts the style at each print
    bool canGrow = false;                           // taller to fit its wrapped text
    bool html = false;                              // rich text
};

class LineElement : public Element {
public:
    Kind kind() const override { return Kind::Line; }
    // The line runs from the rectangle's top-left to its bottom-right corner
    // (a rectangle of no height is a horizontal rule).
    double width = 0.3; // mm
    QColor color = Qt::black;
};

class BoxElement : public Element {
public:
    Kind kind() const override { return Kind::Box; }
    std::shared_ptr<const Style> style; // background and frame
};

class PictureElement : public Element {
public:
    Kind kind() const override { return Kind::Picture; }
    std::function<QImage(Context&)> image;
    bool keepAspect = true;
};

class Node;

// A horizontal strip of elements.
class Band {
public:
    enum class Kind { Title, PageHeader, PageFooter, Header, GroupHeader, Data, GroupFooter, Footer, Summary, Static };

    explicit Band(Kind kind, double height = 5) : height(height), m_kind(kind) {}
    Kind kind() const { return m_kind; }

    // Elements; a null style takes the report's default style.
    TextElement& addText(const QString& name, const QRectF& rect, const QString& templ, const Style& style);
    TextElement& addValue(const QString& name, const QRectF& rect, TextFn value, const Style& style);
    // A field of the current row of the innermost list (or "dataset.field"),
    // through an optional number format.
    TextElement& addField(const QString& name, const QRectF& rect, const QString& field, const Style& style,
                          std::optional<NumberFormat> format = std::nullopt);
    LineElement& addLine(const QRectF& rect, double width = 0.3, const QColor& color = Qt::black);
    BoxElement& addBox(const QRectF& rect, const Style& style);
    PictureElement& addPicture(const QString& name, const QRectF& rect, std::function<QImage(Context&)> image);

    const std::vector<std::unique_ptr<Element>>& elements() const { return m_elements; }
    TextElement* findText(const QString& name);

    // Lists printed under the band each time it prints (sub-reports).
    std::vector<std::unique_ptr<Node>>& children() { return m_children; }
    const std::vector<std::unique_ptr<Node>>& children() const { return m_children; }

    QString name;
    double height;         // mm; texts that can grow make it taller
    QColor background;     // invalid: none
    Predicate visibleWhen; // decided after beforePrint
    Handler beforePrint;
    bool keepTogether = false;    // the band and its sub-reports on one page when they fit
    bool startNewPage = false;    // begins a new page unless already at the top of one
    bool repeatOnNewPage = false; // headers and group headers: printed again after a page break

private:
    Kind m_kind;
    std::vector<std::unique_ptr<Element>> m_elements;
    std::vector<std::unique_ptr<Node>> m_children;
};

class DataList;

// A node of a section's body: a band printed once, or a data list.
class Node {
public:
    explicit Node(std::unique_ptr<Band> band) : m_band(std::move(band)) {}
    explicit Node(std::unique_ptr<DataList> list);
    ~Node();

    Band* band() const { return m_band.get(); }
    DataList* list() const { return m_list.get(); }

private:
    std::unique_ptr<Band> m_band;
    std::unique_ptr<DataList> m_list;
};

// A run of rows of equal key, with its header and footer.
struct Group {
    QString field; // the key; may be changed by the report's onStart
    std::unique_ptr<Band> header;
    std::unique_ptr<Band> footer;
    bool keepTogether = false; // the whole group on one page when it fits
    bool startNewPage = false; // each group on a new page
};

// Rows of a data set: a header, groups, one band per row, a footer. The rows
// are read in the set's order; the set's current row follows the printing,
// so that a detail query linked to it (Query::setMaster) follows too.
class DataList {
public:
    DataList(QString name, db::DataSet* data) : name(std::move(name)), data(data) {}

    Band& header(double height);
    Band& row(double height);
    Band& footer(double height);
    Group& addGroup(const QString& field);

    Band* headerBand() const { return m_header.get(); }
    Band* rowBand() const { return m_row.get(); }
    Band* footerBand() const { return m_footer.get(); }
    std::vector<Group>& groups() { return m_groups; }
    const std::vector<Group>& groups() const { return m_groups; }

    QString name;
    db::DataSet* data;
    Handler onOpen; // before the rows are read (re-open a detail set here)
    Predicate visibleWhen;
    bool printWhenEmpty = false; // header and footer of an empty list (sums of zero)

private:
    std::unique_ptr<Band> m_header, m_row, m_footer;
    std::vector<Group> m_groups;
};

// A sequence of pages on one paper and orientation.
class Section {
public:
    explicit Section(QString name = {}) : name(std::move(name)) {}

    Band& title(double height);
    Band& pageHeader(double height);
    Band& pageFooter(double height);
    Band& summary(double height);
    Band& addBand(double height); // a static band of the body
    DataList& addList(const QString& name, db::DataSet* data);

    Band* titleBand() const { return m_title.get(); }
    Band* pageHeaderBand() const { return m_pageHeader.get(); }
    Band* pageFooterBand() const { return m_pageFooter.get(); }
    Band* summaryBand() const { return m_summary.get(); }
    std::vector<std::unique_ptr<Node>>& body() { return m_body; }
    const std::vector<std::unique_ptr<Node>>& body() const { return m_body; }

    // Printable width in mm.
    double bodyWidth() const;

    QString name;
    QSizeF paper{210, 297}; // mm, portrait
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10}; // mm
    Predicate visibleWhen;
    bool printWhenEmpty = true; // false: dropped when none of its lists printed a row
    bool titleBeforeHeader = true;

private:
    std::unique_ptr<Band> m_title, m_pageHeader, m_pageFooter, m_summary;
    std::vector<std::unique_ptr<Node>> m_body;
};

class Report {
public:
    Report();
    virtual ~Report(); // reports that own more than their sections derive from it
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    Section& addSection(const QString& name = {});
    std::vector<std::unique_ptr<Section>>& sections() { return m_sections; }
    Section* section(const QString& name) const;

    // Report variables, with their defaults; read in templates as "[name]".
    void setVariable(const QString& name, const QVariant& value) { m_variables[name] = value; }
    QVariant variable(const QString& name) const { return m_variables.value(name); }
    const QVariantMap& variables() const { return m_variables; }

    // A data set the report reads without listing it ("[name.field]" reads
    // its current row).
    void addDataSet(const QString& name, db::DataSet* data) { m_dataSets[name] = data; }
    db::DataSet* dataSet(const QString& name) const;

    // Every text element, for translations.
    void forEachText(const std::function<void(TextElement&)>& f);

    // Lays the report out. Throws ReportError, or what a handler throws.
    PreparedReport prepare();

    QString title; // of the document (PDF title)
    Style defaultStyle;
    bool doublePass = false; // forced; also on when a template asks for the page count
    QDateTime printTime;     // "[Date]" and "[Time]"; unset: the time prepare() starts
    Handler onStart;         // at the start of each pass
    Handler onEnd;           // at the end of the last pass

private:
    friend class Engine;
    std::vector<std::unique_ptr<Section>> m_sections;
    QVariantMap m_variables;
    std::map<QString, db::DataSet*> m_dataSets;
};

// What handlers and value functions see while the report is laid out.
class Context {
public:
    explicit Context(Engine& engine) : m_engine(engine) {}

    // The value of a field of the current row: of the innermost list that
    // has it, or "name.field" of a named list or data set. Invalid when none.
    QVariant value(const QString& field) const;
    double number(const QString& field) const { return value(field).toDouble(); }
    QString text(const QString& field) const { return value(field).toString(); }
    bool boolean(const QString& field) const { return value(field).toBool(); }
    bool isNull(const QString& field) const { return value(field).isNull(); }
    // The row read by a function over a range (sums below).
    class Row {
    public:
        Row(const db::DataSet* data, int row) : m_data(data), m_row(row) {}
        QVariant value(const QString& field) const;
        double number(const QString& field) const { return value(field).toDouble(); }
        int index() const { return m_row; }

    private:
        const db::DataSet* m_data;
        int m_row;
    };

    // Sums over the rows in scope: in a group's header or footer the
    // group's rows (the header sees them before they print), in a list's
    // header or footer all its rows, on a row that row's group, elsewhere
    // the innermost list's rows. Nulls count as nothing.
    double sum(const QString& field) const;
    double sum(const std::function<double(const Row&)>& f) const;
    int count() const;
    // The sum from the list's first row to the current one.
    double runningSum(const QString& field) const;
    // The current row's number in its list, from 1; the group's number in
    // its list (the n-th run of that key), from 1; whether the row is the
    // first of its innermost group.
    int line() const;
    int groupNumber() const;
    bool firstInGroup() const;
    // Whether the band prints again at the top of a new page.
    bool reprinting() const;

    int page() const;       // from 1, across the whole report
    int totalPages() const; // 0 in the first of two passes
    bool finalPass() const;
    QDateTime printTime() const;

    QVariant var(const QString& name) const;
    void setVar(const QString& name, const QVariant& value);

    // Fills a template: "[Page#]", "[TotalPages#]", "[Date]", "[Time]",
    // "[Line#]", a report variable, or a field (as value()); "[[" is "[".
    // Unknown names are left as written.
    QString expand(const QString& templ) const;

    Report& report() const;

private:
    Engine& m_engine;
};

} // namespace vesk::report

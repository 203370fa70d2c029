/*
 * Builds the definition of a report and turns its values into text. A section holds a title, page
 * header, page footer and summary beside an ordered body of nodes, where a node carries a band or
 * a data list, and bands own their elements and may nest further nodes. The add methods store the
 * new object first and return a reference for the caller to fill in. forEachText later walks that
 * tree, while the text and font helpers serve prepared pages.
 */
#include "Report.h"

#include "platform/db/DataSet.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace vesk::report {

// Works on the absolute value and puts the sign back at the end. Infinite and NaN values give an
// empty string, without the suffix.
QString formatNumber(double value, const NumberFormat& format)
{
    if (!std::isfinite(value))
        return {};
    const int decimals = std::clamp(format.decimals, 0, 10);
    // Rounded half away from zero, as the server's rounding does, before the
    // zero test: 0.004 at two decimals is a zero.
    const double scale = std::pow(10.0, decimals);
    // The small addition lifts values that binary storage leaves just under a half: 1.005 times
    // 100 is 100.49999999999999, which would round to 100 but now gives 101, hence 1.01.
    double rounded = std::round(std::abs(value) * scale + 1e-9) / scale;
    if (rounded == 0 && format.blankZero)
        return {};
    // A negative value that rounds to zero loses its sign, so -0.004 at two decimals does not show
    // as minus zero.
    const bool negative = value < 0 && rounded != 0;
    QString digits = QString::number(rounded, 'f', decimals);
    QString whole = digits, fraction;
    if (const qsizetype dot = digits.indexOf(QLatin1Char('.')); dot >= 0) {
        whole = digits.left(dot);
        fraction = digits.mid(dot + 1);
    }
    if (format.grouping) {
        // Inserting from the right keeps the remaining positions valid: 1234567 is split at 4,
        // then at 1. The sign is added afterwards, as it would count as a digit and -123 would get
        // a separator after the minus.
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, QLatin1Char(' '));
    }
    QString out = negative ? QStringLiteral("-") + whole : whole;
    if (decimals > 0)
        out += format.decimalPoint + fraction;
    return out + format.suffix;
}

// Null and invalid values give an empty string. Dates, times and booleans have fixed forms and
// ignore the format.
QString formatValue(const QVariant& value, const NumberFormat* format)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: return value.toDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    case QMetaType::QTime: return value.toTime().toString(QStringLiteral("hh:mm:ss"));
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("Oui") : QStringLiteral("Non");
    case QMetaType::Double:
    case QMetaType::Float:
        if (format)
            return formatNumber(value.toDouble(), *format);
        {
            // Fifteen significant digits hide binary noise, so 0.1 + 0.2 shows as 0,3. From 1e15
            // upwards this notation switches to an exponent.
            QString s = QString::number(value.toDouble(), 'g', 15);
            s.replace(QLatin1Char('.'), QLatin1Char(','));
            return s;
        }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        if (format)
            return formatNumber(value.toDouble(), *format);
        return value.toString();
    default:
        // Other types, text included, are formatted as numbers when they convert to one; the rest
        // keep their own text.
        if (format) {
            bool ok = false;
            const double d = value.toDouble(&ok);
            if (ok)
                return formatNumber(d, *format);
        }
        return value.toString();
    }
}

QFont Style::qfont() const
{
    QFont f(family);
    f.setPointSizeF(pointSize);
    f.setBold(isBold);
    f.setItalic(isItalic);
    f.setUnderline(isUnderline);
    if (narrow)
        f.setStretch(QFont::Condensed);
    return f;
}

QStringList PreparedPage::texts() const
{
    // Sorting pointers leaves the page's items, and so their painting order, untouched.
    std::vector<const PreparedItem*> t;
    for (const PreparedItem& i : items)
        if (i.kind == PreparedItem::Kind::Text && !i.text.isEmpty())
            t.push_back(&i);
    std::stable_sort(t.begin(), t.end(), [](const PreparedItem* a, const PreparedItem* b) {
        // Tops within 0.01 mm count as the same row, so texts at 10 and 10.004 are ordered by
        // their left edges.
        if (std::abs(a->rect.top() - b->rect.top()) > 0.01)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList out;
    for (const PreparedItem* i : t)
        out << i->text;
    return out;
}

// Bands

namespace {
// The element gets its own constant copy, so changing the caller's style afterwards has no effect
// on it.
std::shared_ptr<const Style> share(const Style& s)
{
    return std::make_shared<const Style>(s);
}
} // namespace

TextElement& Band::addText(const QString& name, const QRectF& rect, const QString& templ, const Style& style)
{
    auto e = std::make_unique<TextElement>();
    e->name = name;
    e->rect = rect;
    e->text = templ;
    e->style = share(style);
    // Taken before the move, which empties e. The element lives on the heap, so the reference
    // holds while the band keeps the element, even as others are added.
    TextElement& ref = *e;
    m_elements.push_back(std::move(e));
    return ref;
}

TextElement& Band::addValue(const QString& name, const QRectF& rect, TextFn value, const Style& style)
{
    TextElement& e = addText(name, rect, {}, style);
    e.value = std::move(value);
    return e;
}

TextElement& Band::addField(const QString& name, const QRectF& rect, const QString& field, const Style& style,
                            std::optional<NumberFormat> format)
{
    // The function runs after this call has returned, so it captures the field name and the format
    // by value; the pointer given to formatValue refers to that captured copy.
    return addValue(
        name, rect, [field, format](Context& c) { return formatValue(c.value(field), format ? &*format : nullptr); },
        style);
}

LineElement& Band::addLine(const QRectF& rect, double width, const QColor& color)
{
    auto e = std::make_unique<LineElement>();
    e->rect = rect;
    e->width = width;
    e->color = color;
    LineElement& ref = *e;
    m_elements.push_back(std::move(e));
    return ref;
}

BoxElement& Band::addBox(const QRectF& rect, const Style& style)
{
    auto e = std::make_unique<BoxElement>();
    e->rect = rect;
    e->style = share(style);
    BoxElement& ref = *e;
    m_elements.push_back(std::move(e));
    return ref;
}

PictureElement& Band::addPicture(const QString& name, const QRectF& rect, std::function<QImage(Context&)> image)
{
    auto e = std::make_unique<PictureElement>();
    e->name = name;
    e->rect = rect;
    e->image = std::move(image);
    PictureElement& ref = *e;
    m_elements.push_back(std::move(e));
    return ref;
}

// Looks only at this band's own elements, not at nested bands, and returns the first match, or
// null if there is none.
TextElement* Band::findText(const QString& name)
{
    for (auto& e : m_elements)
        if (e->kind() == Element::Kind::Text && e->name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<TextElement*>(e.get());
    return nullptr;
}

Node::Node(std::unique_ptr<DataList> list) : m_list(std::move(list))
{}
Node::~Node() = default;

// Lists and sections

Band& DataList::header(double height)
{
    // A second call destroys the earlier band with its elements, so references from the first call
    // become invalid. The other methods that set a single band of a list or section behave the
    // same way.
    m_header = std::make_unique<Band>(Band::Kind::Header, height);
    return *m_header;
}

Band& DataList::row(double height)
{
    m_row = std::make_unique<Band>(Band::Kind::Data, height);
    return *m_row;
}

Band& DataList::footer(double height)
{
    m_footer = std::make_unique<Band>(Band::Kind::Footer, height);
    return *m_footer;
}

Group& DataList::addGroup(const QString& field)
{
    Group& g = m_groups.emplace_back();
    g.field = field;
    return g;
}

Band& Section::title(double height)
{
    m_title = std::make_unique<Band>(Band::Kind::Title, height);
    return *m_title;
}

Band& Section::pageHeader(double height)
{
    m_pageHeader = std::make_unique<Band>(Band::Kind::PageHeader, height);
    return *m_pageHeader;
}

Band& Section::pageFooter(double height)
{
    m_pageFooter = std::make_unique<Band>(Band::Kind::PageFooter, height);
    return *m_pageFooter;
}

Band& Section::summary(double height)
{
    m_summary = std::make_unique<Band>(Band::Kind::Summary, height);
    return *m_summary;
}

Band& Section::addBand(double height)
{
    auto b = std::make_unique<Band>(Band::Kind::Static, height);
    Band& ref = *b;
    // Bands and lists share one body, in the order of the calls that added them.
    m_body.push_back(std::make_unique<Node>(std::move(b)));
    return ref;
}

DataList& Section::addList(const QString& name, db::DataSet* data)
{
    auto l = std::make_unique<DataList>(name, data);
    DataList& ref = *l;
    m_body.push_back(std::make_unique<Node>(std::move(l)));
    return ref;
}

// Margins apply after the paper is turned: 210 by 297 mm in landscape with 10 mm on each side
// leaves 277.
double Section::bodyWidth() const
{
    const QSizeF s = landscape ? paper.transposed() : paper;
    return s.width() - margins.left() - margins.right();
}

// The report

Report::Report() = default;
Report::~Report() = default;

Section& Report::addSection(const QString& name)
{
    m_sections.push_back(std::make_unique<Section>(name));
    return *m_sections.back();
}

// Names are not checked for duplicates when sections are added, so this finds the first; a later
// namesake is reached through the reference addSection returned.
Section* Report::section(const QString& name) const
{
    for (const auto& s : m_sections)
        if (s->name.compare(name, Qt::CaseInsensitive) == 0)
            return s.get();
    return nullptr;
}

db::DataSet* Report::dataSet(const QString& name) const
{
    for (const auto& [n, d] : m_dataSets)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    return nullptr;
}

namespace {

// Declared ahead because the two visitors call each other: a band has child nodes, and nodes hold
// bands.
void visitBand(Band* b, const std::function<void(TextElement&)>& f);

void visitNodes(std::vector<std::unique_ptr<Node>>& nodes, const std::function<void(TextElement&)>& f)
{
    for (auto& n : nodes) {
        visitBand(n->band(), f);
        if (DataList* l = n->list()) {
            visitBand(l->headerBand(), f);
            // All group headers and footers are visited before the row band, so the order of the
            // walk is not the order on paper.
            for (Group& g : l->groups()) {
                visitBand(g.header.get(), f);
                visitBand(g.footer.get(), f);
            }
            visitBand(l->rowBand(), f);
            visitBand(l->footerBand(), f);
        }
    }
}

void visitBand(Band* b, const std::function<void(TextElement&)>& f)
{
    // Optional bands arrive as null, as does the band of a node holding a list, so callers need no
    // check of their own.
    if (!b)
        return;
    for (const auto& e : b->elements())
        if (e->kind() == Element::Kind::Text)
            f(static_cast<TextElement&>(*e));
    visitNodes(b->children(), f);
}

} // namespace

// Passes each text element by mutable reference, so f can change the definition in place. Nested
// bands are reached too, after the texts of the band that holds them.
void Report::forEachText(const std::function<void(TextElement&)>& f)
{
    for (auto& s : m_sections) {
        visitBand(s->titleBand(), f);
        visitBand(s->pageHeaderBand(), f);
        visitBand(s->pageFooterBand(), f);
        visitNodes(s->body(), f);
        visitBand(s->summaryBand(), f);
    }
}

} // namespace vesk::report

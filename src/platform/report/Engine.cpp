// The layout of a report into pages: sections, bands, lists with their
// groups and sub-reports, page breaks with the headers printed again, groups
// kept on one page, and the two passes that the page count needs.
#include "Report.h"

#include "platform/db/DataSet.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextDocument>

#include <cmath>
#include <map>

namespace vesk::report {

namespace {

// Slack for the test whether a band still fits. Positions are sums of many fractions, and without
// it a band that fills the page exactly could be pushed to the next one by rounding.
constexpr double kEpsilon = 0.001; // mm

// Texts are measured on an image of this resolution, fine enough that the
// measure does not depend on hinting at screen sizes.
constexpr double kMeasureDpi = 720;
constexpr double kPxPerMm = kMeasureDpi / 25.4;

const QImage& measureDevice()
{
    static const QImage device = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        i.setDotsPerMeterX(int(std::lround(kMeasureDpi / 0.0254)));
        i.setDotsPerMeterY(int(std::lround(kMeasureDpi / 0.0254)));
        return i;
    }();
    return device;
}

int textFlags(const Style& s)
{
    return int(s.alignment) | (s.wordWrap ? int(Qt::TextWordWrap) : 0);
}

double textHeight(const QString& text, const Style& s, double width, bool html)
{
    // Works in device pixels and converts back to millimetres on return. The floor of one pixel
    // keeps the width positive when the padding takes up the whole box.
    const double w = std::max(1.0, (width - 2 * s.padding) * kPxPerMm);
    if (html) {
        QTextDocument doc;
        // The layout must know the measuring device before it is sized, or its height would come
        // out in another resolution than the width given to it.
        doc.documentLayout()->setPaintDevice(const_cast<QImage*>(&measureDevice()));
        doc.setDefaultFont(s.qfont());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        doc.setTextWidth(w);
        return doc.size().height() / kPxPerMm;
    }
    QFontMetricsF fm(s.qfont(), &measureDevice());
    // The rectangle is made far taller than a text needs, so that only the width limits it.
    // Vertical alignment is masked out because it has no meaning within that artificial height.
    const QRectF r = fm.boundingRect(QRectF(0, 0, w, 1e7), textFlags(s) & ~int(Qt::AlignVertical_Mask), text);
    return r.height() / kPxPerMm;
}

bool templateNeedsPageCount(const QString& t)
{
    // A plain search for the word, so a template that merely mentions it costs an extra pass.
    // Texts computed by a callback are not seen here; a report that reads the total there has to
    // set doublePass.
    return t.contains(QLatin1String("TotalPages"), Qt::CaseInsensitive);
}

} // namespace

// Lays out one report. Open lists form the stack m_frames, outermost first, and m_scope tells
// which frame and which part of it the band being printed belongs to; the Context methods read
// both to resolve fields and sums. printBand is the gate through which body bands pass: it breaks
// the page where needed, and emitBand turns the elements into items of the last page of m_out.
class Engine {
public:
    explicit Engine(Report& report) : m_report(report), m_context(*this) {}

    PreparedReport run();

    // What the context reads.
    enum class ScopeKind { None, ListHeader, ListFooter, GroupHeader, GroupFooter, Row, Summary };
    // Numbers restart at 1 within each enclosing group.
    struct GroupState {
        int start = 0, end = 0; // rows [start, end)
        int number = 0;         // from 1
    };
    // One open list and its position. The frame made for a section's summary has data but no list,
    // and line() and firstInGroup() pass over it for that reason.
    struct Frame {
        DataList* list = nullptr;
        db::DataSet* data = nullptr;
        int rows = 0;
        int row = -1;
        std::vector<GroupState> groups;                    // the active groups, outermost first
        std::map<QString, std::pair<int, double>> running; // field -> (row, sum to it)
    };
    // Holds an index and not a pointer, because m_frames may reallocate when a nested list opens
    // and is replaced as a whole by rollback().
    struct Scope {
        int frame = -1; // index in m_frames
        ScopeKind kind = ScopeKind::None;
        int level = -1; // group level
    };

    QVariant value(const QString& field) const;
    std::pair<const Frame*, std::pair<int, int>> scopeRange() const;
    double sum(const std::function<double(const Context::Row&)>& f) const;
    double runningSum(const QString& field);
    int line() const;
    int groupNumber() const;
    bool firstInGroup() const;
    QString expand(const QString& templ) const;

    Report& m_report;
    Context m_context;
    std::vector<Frame> m_frames;
    Scope m_scope;
    bool m_reprinting = false;
    int m_totalPages = 0;
    bool m_finalPass = true;
    QDateTime m_printTime;

    int currentPage() const { return m_out.pageCount(); }

private:
    // A header that prints again at the top of every new page while its list
    // or group is being printed.
    struct Repeat {
        Band* band;
        Scope scope;
    };
    // Where the layout stood, to try a group again on a new page.
    struct Mark {
        size_t pages;
        size_t items;
        double y;
        bool atTop;
        QVariantMap variables;
        std::vector<Frame> frames;
        std::vector<Repeat> repeats;
        int rowsPrinted;
    };

    void runPass();
    void layoutSection(Section& s);
    void openPage(bool first);
    void closePage();
    void newPage();
    void layoutNodes(std::vector<std::unique_ptr<Node>>& nodes);
    void layoutList(DataList& list);
    void layoutGroups(DataList& list, size_t level, int start, int end);
    void layoutRow(DataList& list);
    bool printBand(Band* band, const Scope& scope, bool withChildren = true);
    bool printKeptTogether(const std::function<void()>& print);
    void emitBand(Band& band, double top, double height);
    double bandHeight(Band& band);
    void setRow(Frame& f, int row);
    int frameIndex(const Frame& f) const { return int(&f - m_frames.data()); }
    Mark mark() const;
    void rollback(const Mark& m);

    PreparedReport m_out;
    Section* m_section = nullptr;
    // In millimetres from the top of the page: where the next band goes, and the limit that body
    // bands must not cross.
    double m_y = 0, m_bottom = 0;
    // True while the page holds nothing but its headers. Page breaks are asked for only when it is
    // false, which prevents empty pages and endless breaking.
    bool m_atTop = true;
    bool m_pageOpen = false;
    std::vector<Repeat> m_repeats;
    int m_rowsPrinted = 0;
    // Data of the section's last outermost list, kept for the summary because the list's own frame
    // is gone by then.
    db::DataSet* m_lastList = nullptr;
};

// Runs

PreparedReport Report::prepare()
{
    Engine e(*this);
    return e.run();
}

PreparedReport Engine::run()
{
    // Fixed once, so that both passes and every page show the same time.
    m_printTime = m_report.printTime.isValid() ? m_report.printTime : QDateTime::currentDateTime();
    bool twoPasses = m_report.doublePass;
    if (!twoPasses)
        m_report.forEachText([&](TextElement& t) { twoPasses = twoPasses || templateNeedsPageCount(t.text); });
    // onStart and onEnd run once around the whole run, whereas the callbacks of bands and elements
    // run again in each pass.
    if (m_report.onStart)
        m_report.onStart(m_context);
    if (twoPasses) {
        m_finalPass = false;
        runPass();
        // The first pass serves to count the pages. If it makes 3, the second prints "1 / 3" from
        // its first page on, where a single pass would still have 0 as the total.
        m_totalPages = m_out.pageCount();
    }
    m_finalPass = true;
    runPass();
    if (!twoPasses)
        m_totalPages = m_out.pageCount();
    if (m_report.onEnd)
        m_report.onEnd(m_context);
    m_out.title = m_report.title;
    // m_out is a member, so a plain return would copy every page.
    return std::move(m_out);
}

void Engine::runPass()
{
    m_out = PreparedReport{};
    m_frames.clear();
    m_repeats.clear();
    for (auto& s : m_report.m_sections) {
        m_section = s.get();
        m_scope = {};
        if (s->visibleWhen && !s->visibleWhen(m_context))
            continue;
        layoutSection(*s);
    }
    m_section = nullptr;
}

void Engine::layoutSection(Section& s)
{
    // Remembered so that a section which printed no row can be taken out again, pages and all.
    // Later page numbers then run on as if it had never been laid out.
    const size_t firstPage = m_out.pages.size();
    m_rowsPrinted = 0;
    m_lastList = nullptr;
    openPage(true);
    // In the other case openPage has already printed the title, above the page header.
    if (!s.titleBeforeHeader)
        printBand(s.titleBand(), {});
    layoutNodes(s.body());
    if (Band* summary = s.summaryBand()) {
        // The summary's sums run over the last list of the section.
        if (m_lastList) {
            // The list has closed its frame, so a temporary one stands in. It is placed on the
            // last row, and its sums run over the whole list. An empty list gives row -1, for
            // which value() returns an invalid value.
            Frame f;
            f.data = m_lastList;
            f.rows = m_lastList->rowCount();
            f.row = f.rows - 1;
            m_frames.push_back(f);
            printBand(summary, {int(m_frames.size()) - 1, ScopeKind::Summary, -1});
            m_frames.pop_back();
        } else {
            printBand(summary, {});
        }
    }
    // Must come before the test below: the last page needs its footer if the section stays.
    closePage();
    if (!s.printWhenEmpty && m_rowsPrinted == 0)
        m_out.pages.resize(firstPage);
}

// Pages

void Engine::openPage(bool first)
{
    PreparedPage p;
    p.paper = m_section->paper;
    p.landscape = m_section->landscape;
    p.section = m_section->name;
    m_out.pages.push_back(std::move(p));
    m_pageOpen = true;
    const QSizeF size = m_out.pages.back().size();
    m_y = m_section->margins.top();
    m_bottom = size.height() - m_section->margins.bottom();
    // The footer's room is set aside in advance with its fixed height. On a 297 mm page, a 10 mm
    // margin and a 12 mm footer leave the body down to 275 mm.
    if (Band* f = m_section->pageFooterBand())
        m_bottom -= f->height;
    m_atTop = true;

    // printBand overwrites the scope, and a page can open while another band is about to print;
    // that band must find its own scope again.
    const Scope saved = m_scope;
    if (first && m_section->titleBeforeHeader)
        printBand(m_section->titleBand(), {});
    printBand(m_section->pageHeaderBand(), {});
    m_reprinting = true;
    const std::vector<Repeat> repeats = m_repeats;
    // Prints the bands alone, without their children, each in the scope it had at first, so that a
    // repeated group header still shows its own group.
    for (const Repeat& r : repeats)
        printBand(r.band, r.scope, false);
    m_reprinting = false;
    m_scope = saved;
    // The headers just printed have cleared the flag. Setting it again makes the next band count
    // as the first on the page, so one taller than the page is printed here and does not cause
    // another break.
    m_atTop = true;
}

void Engine::closePage()
{
    // Keeps the footer from being printed twice on the same page.
    if (!m_pageOpen)
        return;
    // The footer does not go through printBand: it has a fixed place in the room that openPage set
    // aside, must not cause a page break, and leaves m_y alone.
    if (Band* f = m_section->pageFooterBand()) {
        const Scope saved = m_scope;
        m_scope = {};
        if (f->beforePrint)
            f->beforePrint(m_context);
        if (!f->visibleWhen || f->visibleWhen(m_context)) {
            const double top = m_out.pages.back().size().height() - m_section->margins.bottom() - f->height;
            emitBand(*f, top, f->height);
        }
        m_scope = saved;
    }
    m_pageOpen = false;
}

void Engine::newPage()
{
    closePage();
    openPage(false);
}

// Nodes

void Engine::layoutNodes(std::vector<std::unique_ptr<Node>>& nodes)
{
    for (auto& n : nodes) {
        if (Band* b = n->band()) {
            // Such bands belong to the innermost open list, if there is one. With kind None their
            // sums cover all its rows, even when they are children of a row band.
            const Scope scope{m_frames.empty() ? -1 : int(m_frames.size()) - 1, ScopeKind::None, -1};
            // A band by itself is never split, so keeping together matters just where children
            // follow.
            if (b->keepTogether && !b->children().empty())
                printKeptTogether([&] { printBand(b, scope); });
            else
                printBand(b, scope);
        } else if (DataList* l = n->list()) {
            layoutList(*l);
        }
    }
}

void Engine::setRow(Frame& f, int row)
{
    f.row = row;
    // The data set's own cursor follows the frame, for code that reads the current record and not
    // a given row. A row out of range is recorded without moving the cursor.
    if (f.data && row >= 0 && row < f.rows && f.data->recNo() != row)
        f.data->moveTo(row);
}

void Engine::layoutList(DataList& list)
{
    if (list.visibleWhen && !list.visibleWhen(m_context))
        return;
    // Runs before the data is looked at, so it may still open the data set or assign one. For a
    // nested list this is the moment to select the details of the current outer row.
    if (list.onOpen)
        list.onOpen(m_context);
    if (!list.data || !list.data->isActive())
        throw ReportError(QStringLiteral("La liste %1 du rapport n'a pas de données ouvertes").arg(list.name));
    Frame f;
    f.list = &list;
    f.data = list.data;
    f.rows = list.data->rowCount();
    // Nothing has been pushed yet, so leaving here needs no undoing.
    if (f.rows == 0 && !list.printWhenEmpty)
        return;
    m_frames.push_back(std::move(f));
    // An index, looked up anew after each print: nested lists and rollback() can both move the
    // frames, and a reference kept across a print would dangle.
    const int fi = int(m_frames.size()) - 1;
    const size_t repeatsBefore = m_repeats.size();
    if (m_frames.size() == 1)
        m_lastList = list.data;

    if (m_frames[size_t(fi)].rows > 0)
        setRow(m_frames[size_t(fi)], 0);
    if (Band* h = list.headerBand()) {
        const Scope scope{fi, ScopeKind::ListHeader, -1};
        printBand(h, scope);
        // Registered only after it has printed. Otherwise a page break caused by the header itself
        // would print it twice on the new page.
        if (h->repeatOnNewPage)
            m_repeats.push_back({h, scope});
    }
    if (m_frames[size_t(fi)].rows > 0)
        layoutGroups(list, 0, 0, m_frames[size_t(fi)].rows);
    // The footer reads the last row. The headers are still registered at this point, so a footer
    // that moves to a new page gets them above it.
    if (Band* ft = list.footerBand()) {
        Frame& fr = m_frames[size_t(fi)];
        if (fr.rows > 0)
            setRow(fr, fr.rows - 1);
        printBand(ft, {fi, ScopeKind::ListFooter, -1});
    }
    m_repeats.resize(repeatsBefore);
    m_frames.pop_back();
}

void Engine::layoutGroups(DataList& list, size_t level, int start, int end)
{
    const int fi = int(m_frames.size()) - 1;
    // Past the innermost group, what remains is a plain run of rows.
    if (level == list.groups().size()) {
        for (int r = start; r < end; ++r) {
            setRow(m_frames[size_t(fi)], r);
            layoutRow(list);
        }
        return;
    }
    Group& g = list.groups()[level];
    const int col = m_frames[size_t(fi)].data->fieldIndex(g.field);
    if (col < 0)
        throw ReportError(QStringLiteral("Le groupe du rapport porte sur un champ absent : %1").arg(g.field));
    int number = 0;
    // Cuts the range into runs of equal neighbouring values, so the data must come sorted by the
    // group fields. Values A, A, B, A give [0,2), [2,3) and [3,4), numbered 1 to 3, and not two
    // groups.
    for (int a = start; a < end;) {
        const db::DataSet* d = m_frames[size_t(fi)].data;
        const QVariant key = d->valueAt(a, col);
        int b = a + 1;
        while (b < end && d->valueAt(b, col) == key)
            ++b;
        ++number;
        // May run twice when the group is kept together, so it sets its own group state and row at
        // the start and takes away what it added at the end.
        auto printGroup = [&, a, b, number] {
            Frame& fr = m_frames[size_t(fi)];
            fr.groups.resize(level);
            fr.groups.push_back({a, b, number});
            setRow(fr, a);
            if (g.startNewPage && !m_atTop)
                newPage();
            const size_t repeatsBefore = m_repeats.size();
            if (Band* h = g.header.get()) {
                const Scope scope{fi, ScopeKind::GroupHeader, int(level)};
                printBand(h, scope);
                if (h->repeatOnNewPage)
                    m_repeats.push_back({h, scope});
            }
            layoutGroups(list, level + 1, a, b);
            // The recursion may have left the frame on another row or in another inner group
            // state; the footer reads the last row of its own group.
            setRow(m_frames[size_t(fi)], b - 1);
            printBand(g.footer.get(), {fi, ScopeKind::GroupFooter, int(level)});
            m_repeats.resize(repeatsBefore);
            m_frames[size_t(fi)].groups.resize(level);
        };
        if (g.keepTogether)
            printKeptTogether(printGroup);
        else
            printGroup();
        a = b;
    }
}

void Engine::layoutRow(DataList& list)
{
    Band* row = list.rowBand();
    if (!row)
        return;
    const Scope scope{int(m_frames.size()) - 1, ScopeKind::Row, -1};
    bool printed = false;
    if (row->keepTogether && !row->children().empty())
        printKeptTogether([&] { printed = printBand(row, scope); });
    else
        printed = printBand(row, scope);
    // Counted after any retry, since rollback() puts the counter back. A row hidden by its
    // condition does not count, so a section of hidden rows can still be dropped as empty.
    if (printed)
        ++m_rowsPrinted;
}

bool Engine::printKeptTogether(const std::function<void()>& print)
{
    const Mark m = mark();
    print();
    // Prints first and looks afterwards whether a page was added. A block of 60 mm with 40 mm left
    // is undone and printed whole on a new page. If it began at the top, a retry would gain
    // nothing, so a block longer than a page simply runs on. The callback must therefore bear
    // being run twice.
    if (m_out.pages.size() > m.pages && !m.atTop) {
        rollback(m);
        newPage();
        print();
        return true;
    }
    return false;
}

Engine::Mark Engine::mark() const
{
    // Copies the frames whole, with group states and running sums, and needs at least one page to
    // exist.
    return {
        m_out.pages.size(), m_out.pages.back().items.size(), m_y, m_atTop, m_report.m_variables, m_frames, m_repeats,
        m_rowsPrinted};
}

void Engine::rollback(const Mark& m)
{
    m_out.pages.resize(m.pages);
    // Items are only ever appended, so cutting the list back removes the bands tried and also the
    // footer that closing the page had added. That is why the page counts as open again below.
    m_out.pages.back().items.resize(m.items);
    m_pageOpen = true;
    m_y = m.y;
    m_atTop = m.atTop;
    const QSizeF size = m_out.pages.back().size();
    m_bottom = size.height() - m_section->margins.bottom();
    if (Band* f = m_section->pageFooterBand())
        m_bottom -= f->height;
    // Report variables return to their marked values, so sums kept in them by callbacks are not
    // counted twice. Other state that a callback changes is not restored.
    m_report.m_variables = m.variables;
    m_frames = m.frames;
    // The frames are copies, but the data sets are shared, so their cursors have to be moved back
    // separately.
    for (Frame& f : m_frames)
        if (f.data && f.row >= 0 && f.row < f.rows && f.data->recNo() != f.row)
            f.data->moveTo(f.row);
    m_repeats = m.repeats;
    m_rowsPrinted = m.rowsPrinted;
}

// Bands

double Engine::bandHeight(Band& band)
{
    double h = band.height;
    for (const auto& e : band.elements()) {
        if (e->kind() != Element::Kind::Text)
            continue;
        auto& t = static_cast<TextElement&>(*e);
        if (!t.canGrow || (t.visibleWhen && !t.visibleWhen(m_context)))
            continue;
        // The same text is computed again in emitBand, so a value callback runs more than once for
        // one print and should give the same answer each time.
        const QString text = t.value ? t.value(m_context) : m_context.expand(t.text);
        const Style& s = t.style ? *t.style : m_report.defaultStyle;
        // Half a millimetre is added to the measure. In a band of 10 mm, a text 2 mm from the top
        // that measures 12 mm needs 12.5 and makes the band 14.5 mm high. The band never shrinks
        // below its designed height.
        const double needed = textHeight(text, s, t.rect.width(), t.html) + 0.5;
        h = std::max(h, t.rect.top() + std::max(t.rect.height(), needed));
    }
    return h;
}

bool Engine::printBand(Band* band, const Scope& scope, bool withChildren)
{
    // Headers, footers and titles are optional, so callers pass a null band without checking.
    if (!band)
        return false;
    m_scope = scope;
    // Runs before the visibility test, so it can prepare what the condition reads; it therefore
    // runs for a band that then stays hidden too.
    if (band->beforePrint)
        band->beforePrint(m_context);
    if (band->visibleWhen && !band->visibleWhen(m_context))
        return false;
    if (band->startNewPage && !m_atTop) {
        newPage();
        m_scope = scope;
    }
    double h = bandHeight(*band);
    // At the top of a page the band prints even if it is too tall, since a further page would
    // offer no more room.
    if (m_y + h > m_bottom + kEpsilon && !m_atTop) {
        newPage();
        m_scope = scope;
        // Measured again because a text can depend on the page number, or on variables that the
        // footer and header callbacks have just changed.
        h = bandHeight(*band);
    }
    emitBand(*band, m_y, h);
    m_y += h;
    m_atTop = false;
    if (withChildren && !band->children().empty()) {
        layoutNodes(band->children());
        // The children have set scopes of their own; the caller gets back the one it asked for.
        m_scope = scope;
    }
    return true;
}

void Engine::emitBand(Band& band, double top, double height)
{
    PreparedPage& page = m_out.pages.back();
    const double left = m_section->margins.left();
    const double width = m_section->bodyWidth();
    if (band.background.isValid()) {
        PreparedItem box;
        box.kind = PreparedItem::Kind::Box;
        box.rect = QRectF(left, top, width, height);
        box.style = std::make_shared<const Style>(Style().fill(band.background));
        page.items.push_back(std::move(box));
    }
    for (const auto& e : band.elements()) {
        if (e->visibleWhen && !e->visibleWhen(m_context))
            continue;
        PreparedItem item;
        item.rect = e->rect.translated(left, top);
        switch (e->kind()) {
        case Element::Kind::Text: {
            auto& t = static_cast<TextElement&>(*e);
            item.kind = PreparedItem::Kind::Text;
            item.text = t.value ? t.value(m_context) : m_context.expand(t.text);
            item.html = t.html;
            std::shared_ptr<const Style> style =
                t.style ? t.style : std::make_shared<const Style>(m_report.defaultStyle);
            // Formats a copy, so a change made for one print does not carry over to the next or to
            // other elements sharing the style.
            if (t.onFormat) {
                Style s = *style;
                t.onFormat(m_context, s);
                style = std::make_shared<const Style>(s);
            }
            item.style = std::move(style);
            // A growing text reaches down to the bottom of the band: 2 mm from the top of a 14.5
            // mm band it becomes 12.5 mm high, and neighbours that grow end level with it.
            if (t.canGrow)
                item.rect.setHeight(std::max(item.rect.height(), height - t.rect.top()));
            // Leaves this switch and goes on to the next element, so a text with nothing to show
            // adds no item.
            if (item.text.isEmpty() && !item.style->background.isValid() && !item.style->frame.any())
                continue;
            break;
        }
        case Element::Kind::Line: {
            auto& l = static_cast<LineElement&>(*e);
            item.kind = PreparedItem::Kind::Line;
            item.lineWidth = l.width;
            item.lineColor = l.color;
            break;
        }
        case Element::Kind::Box:
            item.kind = PreparedItem::Kind::Box;
            item.style = static_cast<BoxElement&>(*e).style;
            break;
        case Element::Kind::Picture: {
            auto& p = static_cast<PictureElement&>(*e);
            item.kind = PreparedItem::Kind::Picture;
            item.image = p.image ? p.image(m_context) : QImage();
            item.keepAspect = p.keepAspect;
            if (item.image.isNull())
                continue;
            break;
        }
        }
        page.items.push_back(std::move(item));
    }
}

// What the context reads

QVariant Engine::value(const QString& field) const
{
    // "list.field" looks for an open list of that name, innermost first, then for a data set of
    // the report, read at its current record. If neither name fits, the whole text, dot included,
    // is tried as a field below.
    if (const qsizetype dot = field.indexOf(QLatin1Char('.')); dot > 0) {
        const QString name = field.left(dot), column = field.mid(dot + 1);
        for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f) {
            if (f->list && f->list->name.compare(name, Qt::CaseInsensitive) == 0) {
                const int c = f->data->fieldIndex(column);
                return c >= 0 && f->row >= 0 && f->row < f->rows ? f->data->valueAt(f->row, c) : QVariant();
            }
        }
        if (db::DataSet* d = m_report.dataSet(name)) {
            const int c = d->fieldIndex(column);
            return c >= 0 && d->recNo() >= 0 ? d->value(c) : QVariant();
        }
    }
    // The innermost list that has the column decides, hiding a column of the same name further
    // out. If its row is out of range the answer is an invalid value, and the search does not go
    // on outwards.
    for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f) {
        const int c = f->data->fieldIndex(field);
        if (c >= 0)
            return f->row >= 0 && f->row < f->rows ? f->data->valueAt(f->row, c) : QVariant();
    }
    return {};
}

std::pair<const Engine::Frame*, std::pair<int, int>> Engine::scopeRange() const
{
    int fi = m_scope.frame;
    // A page footer has no frame of its own and falls back to the innermost open list.
    if (fi < 0 || fi >= int(m_frames.size()))
        fi = int(m_frames.size()) - 1;
    if (fi < 0)
        return {nullptr, {0, 0}};
    const Frame& f = m_frames[size_t(fi)];
    // The kind applies only to the frame it was set for; after the fallback above the whole list
    // counts. With ten rows and a group [4,7), the group footer sums rows 4 to 6 and the list
    // footer rows 0 to 9. A row takes its innermost group.
    switch (fi == m_scope.frame ? m_scope.kind : ScopeKind::None) {
    case ScopeKind::GroupHeader:
    case ScopeKind::GroupFooter:
        if (m_scope.level >= 0 && m_scope.level < int(f.groups.size()))
            return {&f, {f.groups[size_t(m_scope.level)].start, f.groups[size_t(m_scope.level)].end}};
        break;
    case ScopeKind::Row:
        if (!f.groups.empty())
            return {&f, {f.groups.back().start, f.groups.back().end}};
        break;
    default: break;
    }
    return {&f, {0, f.rows}};
}

double Engine::sum(const std::function<double(const Context::Row&)>& fn) const
{
    const auto [f, range] = scopeRange();
    if (!f)
        return 0;
    double s = 0;
    for (int r = range.first; r < range.second; ++r)
        s += fn(Context::Row(f->data, r));
    return s;
}

double Engine::runningSum(const QString& field)
{
    if (m_frames.empty())
        return 0;
    int fi = m_scope.frame >= 0 && m_scope.frame < int(m_frames.size()) ? m_scope.frame : int(m_frames.size()) - 1;
    Frame& f = m_frames[size_t(fi)];
    const int c = f.data->fieldIndex(field);
    if (c < 0 || f.row < 0)
        return 0;
    // Remembers the sum and the row it reaches, so each call adds only what is new. For 5, 7, 3 it
    // gives 12 on row 1 and then adds 3 on row 2. Asking twice on one row adds nothing, which
    // matters because measuring and printing both ask.
    auto& [upTo, total] = f.running.try_emplace(field, -1, 0.0).first->second;
    // The row has moved back, so the sum starts again from the first row of the list.
    if (upTo > f.row) {
        upTo = -1;
        total = 0;
    }
    for (int r = upTo + 1; r <= f.row && r < f.rows; ++r)
        total += f.data->valueAt(r, c).toDouble();
    upTo = std::min(f.row, f.rows - 1);
    return total;
}

int Engine::line() const
{
    // Counts rows from 1 over the whole list, without restarting at a group.
    for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f)
        if (f->list)
            return f->row + 1;
    return 0;
}

int Engine::groupNumber() const
{
    const auto [f, range] = scopeRange();
    if (!f || f->groups.empty())
        return 0;
    // A repeated outer header prints while inner groups are open, so a header or footer takes its
    // own level; everything else takes the innermost.
    const int level = (m_scope.kind == ScopeKind::GroupHeader || m_scope.kind == ScopeKind::GroupFooter)
                              && m_scope.level >= 0 && m_scope.level < int(f->groups.size())
                          ? m_scope.level
                          : int(f->groups.size()) - 1;
    return f->groups[size_t(level)].number;
}

bool Engine::firstInGroup() const
{
    for (auto f = m_frames.rbegin(); f != m_frames.rend(); ++f)
        if (f->list)
            return f->groups.empty() ? f->row == 0 : f->row == f->groups.back().start;
    return false;
}

QString Engine::expand(const QString& templ) const
{
    if (!templ.contains(QLatin1Char('[')))
        return templ;
    QString out;
    out.reserve(templ.size() + 16);
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar ch = templ[i];
        if (ch != QLatin1Char('[')) {
            out += ch;
            continue;
        }
        // "[[" stands for a literal bracket.
        if (i + 1 < templ.size() && templ[i + 1] == QLatin1Char('[')) {
            out += ch;
            ++i;
            continue;
        }
        const qsizetype close = templ.indexOf(QLatin1Char(']'), i + 1);
        // Without a closing bracket the rest is plain text.
        if (close < 0) {
            out += templ.mid(i);
            break;
        }
        QString name = templ.mid(i + 1, close - i - 1).trimmed();
        if (name.startsWith(QLatin1Char('<')) && name.endsWith(QLatin1Char('>')))
            name = name.mid(1, name.size() - 2);
        auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
        // The built-in names come first, so a variable or field called "Page" or "Date" cannot be
        // reached from a template. After them come the variables, then the fields.
        if (is("Page#") || is("Page"))
            out += QString::number(m_out.pageCount());
        else if (is("TotalPages#") || is("TotalPages"))
            out += QString::number(m_totalPages);
        else if (is("Date"))
            out += m_printTime.date().toString(QStringLiteral("dd/MM/yyyy"));
        else if (is("Time"))
            out += m_printTime.time().toString(QStringLiteral("hh:mm:ss"));
        else if (is("Line#"))
            out += QString::number(line());
        else {
            const QVariantMap& vars = m_report.m_variables;
            auto v = vars.constFind(name);
            // An exact match is preferred; the slower search without regard to case runs only when
            // there is none.
            if (v == vars.constEnd())
                for (auto it = vars.constBegin(); it != vars.constEnd(); ++it)
                    if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                        v = it;
                        break;
                    }
            if (v != vars.constEnd()) {
                out += formatValue(*v);
            } else {
                const QVariant f = value(name);
                if (f.isValid())
                    out += formatValue(f);
                else
                    out += templ.mid(i, close - i + 1);
            }
        }
        // Continues after the closing bracket. The inserted value is not expanded in turn, so
        // brackets in the data stay as they are.
        i = close;
    }
    return out;
}

// Context

QVariant Context::value(const QString& field) const
{
    return m_engine.value(field);
}

QVariant Context::Row::value(const QString& field) const
{
    // Reads by row number and leaves the data set's cursor where it is.
    const int c = m_data->fieldIndex(field);
    return c >= 0 ? m_data->valueAt(m_row, c) : QVariant();
}

double Context::sum(const QString& field) const
{
    const auto [f, range] = m_engine.scopeRange();
    if (!f)
        return 0;
    const int c = f->data->fieldIndex(field);
    if (c < 0)
        return 0;
    double s = 0;
    // A value that does not convert to a number adds 0, as does an unknown column above.
    for (int r = range.first; r < range.second; ++r)
        s += f->data->valueAt(r, c).toDouble();
    return s;
}

double Context::sum(const std::function<double(const Row&)>& f) const
{
    return m_engine.sum(f);
}

int Context::count() const
{
    const auto [f, range] = m_engine.scopeRange();
    return f ? range.second - range.first : 0;
}

double Context::runningSum(const QString& field) const
{
    // Callable on a const context although it updates the sum kept in the engine's frame.
    return m_engine.runningSum(field);
}
int Context::line() const
{
    return m_engine.line();
}
int Context::groupNumber() const
{
    return m_engine.groupNumber();
}
bool Context::firstInGroup() const
{
    return m_engine.firstInGroup();
}
bool Context::reprinting() const
{
    return m_engine.m_reprinting;
}
int Context::page() const
{
    return m_engine.currentPage();
}
int Context::totalPages() const
{
    // Is 0 while the pages are first being counted, and in a single pass until the layout is done.
    return m_engine.m_totalPages;
}
bool Context::finalPass() const
{
    return m_engine.m_finalPass;
}
QDateTime Context::printTime() const
{
    return m_engine.m_printTime;
}
QString Context::expand(const QString& templ) const
{
    return m_engine.expand(templ);
}
Report& Context::report() const
{
    return m_engine.m_report;
}

QVariant Context::var(const QString& name) const
{
    return m_engine.m_report.variable(name);
}
void Context::setVar(const QString& name, const QVariant& value)
{
    // The change is undone if the block being printed is rolled back and tried again.
    m_engine.m_report.setVariable(name, value);
}

} // namespace vesk::report

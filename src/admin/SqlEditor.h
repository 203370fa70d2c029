/*
 * Shows SQL text in a fixed-width font with a strip of line numbers at its left. The editor
 * reserves the room through its viewport margins, and a child widget laid over that room paints
 * the numbers, asking the editor which blocks are visible. Scrolling and repainting of the text
 * are passed on to the strip, so both stay aligned.
 */
#pragma once
// The SQL text editor: monospace, coloured, its line numbers in a margin.

#include "SqlHighlighter.h"

#include <QPainter>
#include <QPlainTextEdit>
#include <QTextBlock>

namespace vesk {

class SqlEditor : public QPlainTextEdit {
public:
    explicit SqlEditor(QWidget* parent = nullptr) : QPlainTextEdit(parent), m_margin(new Margin(this))
    {
        QFont mono(QStringLiteral("Courier New"));
        mono.setStyleHint(QFont::Monospace);
        // The font comes before the first marginWidth call, which measures it.
        setFont(mono);
        // The document becomes the highlighter's parent and deletes it.
        new SqlHighlighter(document());
        connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(marginWidth(), 0, 0, 0); });
        connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
            // A non-zero dy is a vertical scroll, for which the painted pixels are moved;
            // otherwise just the changed band is repainted.
            if (dy)
                m_margin->scroll(0, dy);
            else
                m_margin->update(0, rect.y(), m_margin->width(), rect.height());
        });
        // blockCountChanged has not fired yet for the empty document.
        setViewportMargins(marginWidth(), 0, 0, 0);
    }

    int marginWidth() const
    {
        // 99 lines have 2 digits but get room for 3, so short texts keep a steady margin; 1000
        // lines get 4.
        int digits = 1;
        for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
            ++digits;
        return 8 + fontMetrics().horizontalAdvance(u'9') * std::max(3, digits);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QPlainTextEdit::resizeEvent(e);
        const QRect cr = contentsRect();
        m_margin->setGeometry(QRect(cr.left(), cr.top(), marginWidth(), cr.height()));
    }

private:
    class Margin : public QWidget {
    public:
        explicit Margin(SqlEditor* editor) : QWidget(editor), m_editor(editor) {}

    protected:
        void paintEvent(QPaintEvent* e) override
        {
            QPainter p(this);
            p.fillRect(e->rect(), QColor(240, 240, 240));
            p.setPen(QColor(120, 120, 120));
            p.setFont(m_editor->font());
            QTextBlock block = m_editor->firstVisibleBlock();
            // Adding the content offset turns document coordinates into viewport ones, which are
            // also the strip's, since the top margin is 0.
            int top = qRound(m_editor->blockBoundingGeometry(block).translated(m_editor->contentOffset()).top());
            while (block.isValid() && top <= e->rect().bottom()) {
                // A wrapped line is one block of several rows, numbered at its first row.
                const int height = qRound(m_editor->blockBoundingRect(block).height());
                if (block.isVisible() && top + height >= e->rect().top())
                    p.drawText(0, top, width() - 4, m_editor->fontMetrics().height(), Qt::AlignRight,
                               QString::number(block.blockNumber() + 1));
                block = block.next();
                top += height;
            }
        }

    private:
        SqlEditor* m_editor;
    };
    friend class Margin;
    Margin* m_margin;
};

} // namespace vesk

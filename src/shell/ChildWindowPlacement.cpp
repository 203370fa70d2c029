/*
 * Places a child window's frame in the work area and remembers its place under a name taken from
 * the window. PlaceChildWindow reads the saved placement, fits it with PlaceInWorkArea, steps
 * aside from frames already there and then attaches a PlacementKeeper. The keeper's event filter
 * later writes the placement through the same placementKey that reading uses. The frame must
 * already be in the area when PlaceChildWindow runs.
 */
#include "ChildWindowPlacement.h"

#include "shell/Utils_Registry.h"

#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSettings>

namespace vesk {

namespace {

const QString Left = QStringLiteral("Left"), Top = QStringLiteral("Top"), Width = QStringLiteral("Width"),
              Height = QStringLiteral("Height"), Maximized = QStringLiteral("Maximized");

// Null when RegistryPrefix or the name is empty; reading then finds nothing and writing does
// nothing.
std::unique_ptr<QSettings> placementKey(const QString& name)
{
    if (RegistryPrefix.isEmpty() || name.isEmpty())
        return nullptr;
    return OpenRegistryKey(FormPlacementKey(RegistryPrefix, name));
}

// Saves the frame's placement when it hides (closing included), while its
// geometry still holds.
class PlacementKeeper final : public QObject {
public:
    // The frame is the keeper's QObject parent and deletes it, so the keeper needs no other owner.
    PlacementKeeper(QMdiSubWindow* sub, QString name) : QObject(sub), m_sub(sub), m_name(std::move(name))
    {
        sub->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Tabbed view and the minimized state give the frame a geometry that is not the user's own
        // choice, so a hide in either leaves the saved placement as it was.
        if (watched == m_sub && event->type() == QEvent::Hide && m_sub->mdiArea()
            && m_sub->mdiArea()->viewMode() == QMdiArea::SubWindowView && !m_sub->isMinimized()) {
            FormPlacement p;
            p.maximized = m_sub->isMaximized();
            if (p.maximized) {
                // the size it had before keeps for when it is restored
                if (const auto saved = ReadFormPlacement(m_name))
                    p.rect = saved->rect;
            } else {
                p.rect = m_sub->geometry();
            }
            WriteFormPlacement(m_name, p);
        }
        // The event is only watched: false lets the frame handle it as usual.
        return false;
    }

private:
    QMdiSubWindow* m_sub;
    QString m_name;
};

} // namespace

QString FormPlacementName(const QWidget* form)
{
    if (!form)
        return {};
    if (!form->objectName().isEmpty())
        return form->objectName();
    // The part after the last "::" is kept: vesk::TFAbout gives TFAbout.
    const QString cls = QString::fromLatin1(form->metaObject()->className());
    return cls.section(QStringLiteral("::"), -1);
}

std::optional<FormPlacement> ReadFormPlacement(const QString& name)
{
    const auto s = placementKey(name);
    // A size is required for a placement to count as saved; a missing Left or Top just reads as 0.
    if (!s || !s->contains(Width) || !s->contains(Height))
        return std::nullopt;
    FormPlacement p;
    p.rect = QRect(s->value(Left).toInt(), s->value(Top).toInt(), s->value(Width).toInt(), s->value(Height).toInt());
    p.maximized = s->value(Maximized).toBool();
    return p;
}

void WriteFormPlacement(const QString& name, const FormPlacement& placement)
{
    const auto s = placementKey(name);
    if (!s)
        return;
    // An invalid rectangle leaves the stored position and size alone, and only Maximized is
    // updated.
    if (placement.rect.isValid()) {
        s->setValue(Left, placement.rect.x());
        s->setValue(Top, placement.rect.y());
        s->setValue(Width, placement.rect.width());
        s->setValue(Height, placement.rect.height());
    }
    s->setValue(Maximized, placement.maximized);
}

void PlaceChildWindow(QMdiArea& area, QMdiSubWindow& sub, const QSize& wanted)
{
    QWidget* form = sub.widget();
    const QString name = FormPlacementName(form);
    const std::optional<FormPlacement> saved = ReadFormPlacement(name);
    // the frame's own border and title around the window
    const QSize frame = form ? sub.size() - form->size() : QSize(0, 0);
    // The wanted size is that of the inner window, so the border is added: a frame of 410x330
    // around a form of 400x300 adds 10x30, and a wanted 600x400 becomes 610x430. Without a usable
    // wanted size this stays invalid.
    const QSize wantedFrame = wanted.isValid() && !wanted.isEmpty() ? wanted + frame : QSize();
    // The frame being placed is already in the list, hence the minus one.
    const int others = int(area.subWindowList().size()) - 1;
    const QRect workArea = area.viewport()->rect();
    if (area.viewMode() == QMdiArea::SubWindowView) {
        QRect r =
            PlaceInWorkArea(saved ? std::optional<QRect>(saved->rect) : std::nullopt, wantedFrame, workArea, others);
        // a second window of the same kind does not hide the first one
        auto taken = [&](const QPoint& p) {
            for (QMdiSubWindow* other : area.subWindowList())
                if (other != &sub && other->isVisible() && other->geometry().topLeft() == p)
                    return true;
            return false;
        };
        // Moves on by CascadeStep while another visible frame has the same top left corner. It
        // stops at a free corner, when fitting to the work area gives the same corner again, or
        // after 32 steps, so a crowded area cannot hold it up.
        for (int i = 0; i < 32 && taken(r.topLeft()); ++i) {
            const QRect next = PlaceInWorkArea(r.translated(CascadeStep, CascadeStep), wantedFrame, workArea, others);
            if (next.topLeft() == r.topLeft())
                break; // no more room
            r = next;
        }
        // The normal geometry is set before maximizing, so the frame has a size to return to when
        // restored.
        sub.setGeometry(r);
        if (saved && saved->maximized)
            sub.showMaximized();
    }
    // Attached in tabbed view too, since the view mode is checked when the frame hides, not now.
    new PlacementKeeper(&sub, name);
}

} // namespace vesk

/*
 * Draws one view of a trend and turns pointer and key input into changes of it. The view shown is
 * Navigation's view of the followed span; each zoom, pan, Home and Back goes through Navigation
 * and then Changed, which repaints and emits ViewChanged. The cursor holds a run's number, Dropped
 * plus its index, so it keeps naming the same run as earlier runs are let go. Marks hold runs'
 * monotonic times and are drawn as lines only while inside the view.
 */
#include "window/trendplot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// A wheel notch zooms by this; + and - by its square.
constexpr double NotchZoom = 0.8;

} // namespace

TrendPlot::TrendPlot(const TrendHistory &trend, QWidget *parent)
    : QWidget(parent)
    , Trend(trend)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setToolTip(tr("Wheel: zoom; drag: move; double-click or Home: everything; Backspace: back; "
                  "Left and Right: run by run; M or Ctrl+click: mark the run, two marks a span; "
                  "Shift+M: no marks"));
}

void TrendPlot::SetFollowed(const TrendSpan &followed)
{
    Followed = followed;
    update();
}

TimeRange TrendPlot::ShownRange() const
{
    return Navigation.View({Followed.from, Followed.to});
}

TrendSpan TrendPlot::Shown() const
{
    const TimeRange range = ShownRange();
    return {Followed.upTo, range.from, range.to};
}

double TrendPlot::Across(double x) const
{
    const QRect plot = TrendPlotArea(rect(), fontMetrics());
    // A plot with no width counts any x as its middle, which avoids dividing by zero.
    return plot.width() > 0 ? (x - plot.left()) / plot.width() : 0.5;
}

void TrendPlot::Changed()
{
    update();
    emit ViewChanged();
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TrendSpan shown = Shown();
    DrawTrend(painter, rect(), Trend, shown);
    const QRect plot = TrendPlotArea(rect(), fontMetrics());
    auto line = [&](qint64 at, const QPen &pen) {
        if (at < shown.from || at >= shown.to)
            return;
        // With shown 1000..3000 over a plot 200 wide starting at 40, a run at 2500 is three
        // quarters across, so x = 190.
        const double x
            = plot.left() + double(at - shown.from) / double(shown.to - shown.from) * plot.width();
        painter.setPen(pen);
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
    };
    for (const qint64 mark : Marks)
        line(mark, QPen(palette().color(QPalette::Link), 2));
    // The cursor's line is drawn only while its run is still kept and below the shown upTo; its
    // index is its number less the dropped runs.
    if (Reading && *Reading >= Trend.Dropped() && *Reading < shown.upTo)
        line(Trend.At(std::size_t(*Reading - Trend.Dropped())).at,
             QPen(palette().color(QPalette::Highlight), 1, Qt::DashLine));
}

std::optional<TimeRange> TrendPlot::Marked() const
{
    if (Marks.size() < 2)
        return std::nullopt;
    // The later mark's run is in the span.
    return TimeRange{std::min(Marks[0], Marks[1]), std::max(Marks[0], Marks[1]) + 1};
}

void TrendPlot::Mark()
{
    // Only a run still held can be marked: its number must be at or past Dropped and below Added.
    if (!Reading || *Reading < Trend.Dropped() || *Reading >= Trend.Added())
        return;
    if (Marks.size() == 2)
        Marks.clear();
    // A mark keeps the run's monotonic time, not its number.
    Marks.push_back(Trend.At(std::size_t(*Reading - Trend.Dropped())).at);
    update();
    emit MarksChanged();
}

void TrendPlot::Reset()
{
    Reading.reset();
    Marks.clear();
    emit MarksChanged();
    DragFrom.reset();
    Navigation = TrendNavigation();
    // Changed comes last, so the repaint and ViewChanged see the cleared state.
    Changed();
}

void TrendPlot::wheelEvent(QWheelEvent *event)
{
    // A usual notch is 120, so one notch away gives a factor of 0.8 and two give 0.64, while a
    // notch the other way gives 1.25; purely horizontal scrolling has no y and is ignored.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0)
        return;
    // The keys go on from where the wheel left the view, as after a click.
    setFocus(Qt::MouseFocusReason);
    Navigation.Zoom(ShownRange(), Across(event->position().x()), std::pow(NotchZoom, notches));
    Changed();
    event->accept();
}

void TrendPlot::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // Ctrl+click moves the cursor to the clicked run and marks it, and starts no drag.
    if (event->modifiers() & Qt::ControlModifier) {
        ReadAt(event->position().x());
        Mark();
        return;
    }
    // A plain press only arms a drag, and each later move pans from the view held here by the
    // whole distance moved.
    DragFrom = event->position().x();
    DragView = ShownRange();
    Dragged = false;
}

void TrendPlot::mouseMoveEvent(QMouseEvent *event)
{
    // With no drag under way, moving the pointer reads out the run under it, since mouse tracking
    // is on.
    if (!DragFrom) {
        ReadAt(event->position().x());
        return;
    }
    const QRect plot = TrendPlotArea(rect(), fontMetrics());
    // Measured in plot widths, positive when the pointer went left: dragging 50 pixels left over a
    // plot 200 wide gives 0.25. A width of zero is taken as one.
    const double moved = (*DragFrom - event->position().x()) / std::max(1, plot.width());
    if (moved == 0)
        return;
    // Remembered once, at the drag's start, so that Back undoes it whole.
    Navigation.Move(DragView, moved, !Dragged);
    Dragged = true;
    Changed();
}

void TrendPlot::mouseReleaseEvent(QMouseEvent *event)
{
    DragFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

void TrendPlot::mouseDoubleClickEvent(QMouseEvent *)
{
    Navigation.Home();
    Changed();
}

void TrendPlot::keyPressEvent(QKeyEvent *event)
{
    const TimeRange shown = ShownRange();
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Home: Navigation.Home(); break;
        case Qt::Key_Backspace:
            // With nothing to go back to, the view is unchanged and no signal is sent.
            if (!Navigation.Back())
                return;
            break;
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        // Keys zoom about the middle of the view by two wheel notches: 0.64 in, 1.5625 out.
        case Qt::Key_Up: Navigation.Zoom(shown, 0.5, NotchZoom * NotchZoom); break;
        case Qt::Key_Minus:
        case Qt::Key_Down: Navigation.Zoom(shown, 0.5, 1 / (NotchZoom * NotchZoom)); break;
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (shift) {
                // Shift pans by a tenth of the view's width.
                Navigation.Move(shown, event->key() == Qt::Key_Left ? -0.1 : 0.1);
                break;
            }
            // MoveCursor repaints and signals by itself, so Changed is skipped.
            MoveCursor(event->key() == Qt::Key_Left ? -1 : 1);
            return;
        case Qt::Key_M:
            if (shift) {
                Marks.clear();
                update();
                emit MarksChanged();
            } else {
                // With no run read out yet, the cursor is placed first, as MoveCursor does with no
                // step, and then that run is marked.
                if (!Reading)
                    MoveCursor(0);
                Mark();
            }
            return;
        default: QWidget::keyPressEvent(event); return;
    }
    Changed();
}

void TrendPlot::ReadAt(double x)
{
    const TrendSpan shown = Shown();
    const std::size_t count = Trend.KeptBelow(shown.upTo);
    const std::size_t first = Trend.FirstFrom(shown.from, count);
    const std::size_t end = Trend.FirstFrom(shown.to, count);
    // first and end bound the runs FirstFrom finds for the shown range's two ends; with none
    // between them, nothing is read out.
    if (first >= end)
        return;
    // The pointer's x, clamped to the plot, becomes a time: a quarter across 1000..3000 gives
    // 1500.
    const double at
        = double(shown.from) + std::clamp(Across(x), 0.0, 1.0) * double(shown.to - shown.from);
    std::size_t nearest = std::clamp(Trend.FirstFrom(qint64(at), count), first, end - 1);
    // The run before the one found is taken when it lies nearer: with runs at 1400 and 1700, a
    // time of 1500 picks 1400.
    if (nearest > first && at - double(Trend.At(nearest - 1).at) < double(Trend.At(nearest).at) - at)
        --nearest;
    const std::uint64_t number = Trend.Dropped() + nearest;
    // Moves that stay on the same run emit nothing.
    if (Reading == number)
        return;
    Reading = number;
    update();
    emit CursorMoved();
}

void TrendPlot::MoveCursor(int runs)
{
    const TrendSpan shown = Shown();
    const std::size_t count = Trend.KeptBelow(shown.upTo);
    // With no runs kept below upTo, there is nothing to put the cursor on.
    if (count == 0)
        return;
    const std::uint64_t first = Trend.Dropped(), last = first + count - 1;
    if (!Reading || *Reading < first || *Reading > last) {
        // A run no longer kept (let go at the front, a file read again)
        // is forgotten: the cursor starts again in the middle of the view.
        Reading.reset();
        const QRect plot = TrendPlotArea(rect(), fontMetrics());
        ReadAt(plot.center().x());
        // If nothing lies under the middle, the newest kept run is taken.
        if (!Reading || *Reading < first || *Reading > last)
            Reading = last;
    } else {
        // Steps stop at the first and last kept runs.
        Reading = runs < 0 ? (*Reading > first ? *Reading - 1 : first)
                           : std::min(*Reading + 1, last);
    }
    // The view follows a cursor that leaves it, keeping its width.
    const qint64 at = Trend.At(std::size_t(*Reading - first)).at;
    if (at < shown.from || at >= shown.to) {
        const double span = double(shown.to - shown.from);
        // The offset is the run's distance from the view's centre in view widths: a run at 3500
        // with the view at 1000..3000 gives (3500 - 2000) / 2000 = 0.75.
        Navigation.Move({shown.from, shown.to}, (double(at) - (double(shown.from) + span / 2)) / span);
        // Emitted here because Changed is not used; the update below covers the repaint.
        emit ViewChanged();
    }
    update();
    emit CursorMoved();
}

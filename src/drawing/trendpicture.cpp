#include "drawing/trendpicture.h"

#include <QDateTime>
#include <QTimeZone>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// A view of runs that span less (a single run) still spans this much, so
// that its time axis has labels; the zoom may narrow it further.
constexpr qint64 LeastSpanShown = 10'000;
// Runs further apart than this (Auto stopped, the device away) are not
// joined by the line.
constexpr qint64 JoinMilliseconds = 10'000;
// Less than this in view (in volts), and the axis shows this much around it.
constexpr double NarrowestVolts = 0.1;

const QColor BandColour(200, 230, 201);
const QColor MeanColour(27, 94, 32);
const QColor GridColour(224, 224, 224);

// Wall-clock offsets within this of each other are the same clock: the two
// clocks are read a moment apart, and NTP slews the wall clock slowly.
constexpr qint64 SameOffsetMilliseconds = 1'000;

} // namespace

std::vector<TimeAxisTick> TimeAxisTicks(const std::vector<TrendColumn> &columns,
                                        const TrendSpan &view, int width, int labelWidth)
{
    struct Stretch
    {
        qint64 from, offset;
    };
    std::vector<Stretch> stretches;
    for (const TrendColumn &column : columns) {
        if (column.runs == 0)
            continue;
        if (stretches.empty())
            stretches.push_back({view.from, column.firstOffset});
        else if (std::abs(column.firstOffset - stretches.back().offset) > SameOffsetMilliseconds)
            stretches.push_back({column.firstAt, column.firstOffset});
        if (std::abs(column.lastOffset - stretches.back().offset) > SameOffsetMilliseconds)
            stretches.push_back({column.lastAt, column.lastOffset});
    }
    std::vector<TimeAxisTick> ticks;
    const double span = double(view.to - view.from);
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        const qint64 from = stretches[i].from;
        const qint64 to = i + 1 < stretches.size() ? stretches[i + 1].from : view.to;
        const int most = int(double(to - from) / span * width / labelWidth);
        const qint64 offset = stretches[i].offset;
        const TimeTicks clock = ClockTicks(from + offset, to + offset, std::max(1, most));
        for (qint64 wall : clock.values) {
            const qint64 at = wall - offset;
            // Where stretches meet, their labels must not overlap.
            if (!ticks.empty() && double(at - ticks.back().at) / span * width < labelWidth)
                continue;
            ticks.push_back({at, wall, clock.pattern});
        }
    }
    return ticks;
}

TrendSpan TrendSpanOf(const TrendHistory &trend, std::uint64_t upTo, qint64 span,
                      std::optional<qint64> present)
{
    const std::size_t count = trend.KeptBelow(upTo);
    if (span > 0 && present)
        return {upTo, *present - span, *present};
    if (count == 0)
        return {upTo, 0, LeastSpanShown};
    const qint64 last = trend.At(count - 1).at + 1;
    if (span > 0)
        return {upTo, last - span, last};
    return {upTo, std::min(trend.At(0).at, last - LeastSpanShown), last};
}

AxisTicks VoltTicks(double low, double high, int most)
{
    AxisTicks ticks;
    if (!(high > low) || most < 2 || !std::isfinite(low) || !std::isfinite(high))
        return ticks;
    const double rough = (high - low) / (most - 1);
    if (!(rough > 0) || !std::isfinite(rough))
        return ticks;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power * 10;
    for (double factor : {1.0, 2.0, 5.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    // Counted in steps, so that no rounding error adds up along the axis.
    // Far from zero a step can be finer than a double tells apart: then
    // there are more steps than fit, and no ticks.
    const double first = std::ceil(low / step - 1e-9), last = std::floor(high / step + 1e-9);
    if (!(last - first <= 2.0 * most))
        return ticks;
    ticks.decimals = std::clamp(-int(std::floor(std::log10(step) + 1e-9)), 0, 9);
    for (int k = 0; k <= int(last - first); ++k) {
        const double n = first + k;
        ticks.values.push_back(n == 0 ? 0 : n * step);
    }
    return ticks;
}

TimeTicks ClockTicks(qint64 from, qint64 to, int most, const QTimeZone &zone)
{
    constexpr qint64 Second = 1'000, Minute = 60 * Second, Hour = 60 * Minute, Day = 24 * Hour;
    // Steps of the clock, then of the calendar: days, weeks (from Monday),
    // months and years, counted from the year's start.
    enum class Unit { Clock, Days, Weeks, Months, Years };
    struct Step
    {
        Unit unit;
        qint64 length; // milliseconds, or days, weeks, months, years
        qint64 roughly; // in milliseconds
    };
    static constexpr std::array Steps{
        Step{Unit::Clock, Second, Second},         Step{Unit::Clock, 2 * Second, 2 * Second},
        Step{Unit::Clock, 5 * Second, 5 * Second}, Step{Unit::Clock, 10 * Second, 10 * Second},
        Step{Unit::Clock, 15 * Second, 15 * Second}, Step{Unit::Clock, 30 * Second, 30 * Second},
        Step{Unit::Clock, Minute, Minute},         Step{Unit::Clock, 2 * Minute, 2 * Minute},
        Step{Unit::Clock, 5 * Minute, 5 * Minute}, Step{Unit::Clock, 10 * Minute, 10 * Minute},
        Step{Unit::Clock, 15 * Minute, 15 * Minute}, Step{Unit::Clock, 30 * Minute, 30 * Minute},
        Step{Unit::Clock, Hour, Hour},             Step{Unit::Clock, 2 * Hour, 2 * Hour},
        Step{Unit::Clock, 3 * Hour, 3 * Hour},     Step{Unit::Clock, 6 * Hour, 6 * Hour},
        Step{Unit::Clock, 12 * Hour, 12 * Hour},   Step{Unit::Days, 1, Day},
        Step{Unit::Days, 2, 2 * Day},              Step{Unit::Weeks, 1, 7 * Day},
        Step{Unit::Months, 1, 30 * Day},           Step{Unit::Months, 3, 91 * Day},
        Step{Unit::Months, 6, 182 * Day},          Step{Unit::Years, 1, 365 * Day},
        Step{Unit::Years, 10, 3652 * Day},         Step{Unit::Years, 100, 36524 * Day}};
    TimeTicks ticks;
    if (to <= from || most < 1)
        return ticks;
    Step step = Steps.back();
    for (const Step &candidate : Steps)
        if ((to - from) / candidate.roughly <= most) {
            step = candidate;
            break;
        }
    const bool days = to - from > Day;
    switch (step.unit) {
        case Unit::Clock:
            ticks.pattern = step.length < Minute ? QStringLiteral("HH:mm:ss")
                            : days              ? QStringLiteral("d MMM HH:mm")
                                                : QStringLiteral("HH:mm");
            break;
        case Unit::Days:
        case Unit::Weeks: ticks.pattern = QStringLiteral("d MMM"); break;
        case Unit::Months: ticks.pattern = QStringLiteral("MMM yyyy"); break;
        case Unit::Years: ticks.pattern = QStringLiteral("yyyy"); break;
    }

    if (step.unit == Unit::Clock) {
        // On whole steps of the local clock, not of UTC (10:00, not 10:30 in
        // a zone half an hour off), in the offset each stretch between the
        // zone's transitions has, so that ticks stay on whole local times
        // when daylight saving begins or ends.
        const QDateTime start = QDateTime::fromMSecsSinceEpoch(from, zone);
        const QDateTime stop = QDateTime::fromMSecsSinceEpoch(to, zone);
        std::vector<std::pair<qint64, qint64>> stretches{{from, zone.offsetFromUtc(start) * Second}};
        if (zone.hasTransitions())
            for (const QTimeZone::OffsetData &change : zone.transitions(start, stop))
                stretches.emplace_back(change.atUtc.toMSecsSinceEpoch(),
                                       qint64(change.offsetFromUtc) * Second);
        for (std::size_t i = 0; i < stretches.size(); ++i) {
            const auto [begin, offset] = stretches[i];
            const qint64 end = i + 1 < stretches.size() ? stretches[i + 1].first : to;
            const qint64 local = std::max(begin, from) + offset;
            const qint64 floor = local / step.length * step.length
                                 - (local % step.length < 0 ? step.length : 0);
            for (qint64 tick = (floor < local ? floor + step.length : floor) - offset;
                 tick < end && tick < to; tick += step.length)
                if (ticks.values.empty() || tick > ticks.values.back())
                    ticks.values.push_back(tick);
        }
        return ticks;
    }

    // Calendar steps: local midnights, found by the zone from local dates.
    QDate date = QDateTime::fromMSecsSinceEpoch(from, zone).date();
    switch (step.unit) {
        case Unit::Days: break;
        case Unit::Weeks: date = date.addDays(1 - date.dayOfWeek()); break;
        case Unit::Months:
            date = QDate(date.year(), int((date.month() - 1) / step.length * step.length) + 1, 1);
            break;
        case Unit::Years:
            date = QDate(int(date.year() / step.length * step.length), 1, 1);
            break;
        case Unit::Clock: break;
    }
    for (int guard = 0; guard < most + 3 && date.isValid(); ++guard) {
        const qint64 tick = QDateTime(date, QTime(0, 0), zone).toMSecsSinceEpoch();
        if (tick >= to)
            break;
        const bool onStep = step.unit != Unit::Days || date.toJulianDay() % step.length == 0;
        if (tick >= from && onStep)
            ticks.values.push_back(tick);
        switch (step.unit) {
            case Unit::Days: date = date.addDays(onStep ? step.length : 1); break;
            case Unit::Weeks: date = date.addDays(7); break;
            case Unit::Months: date = date.addMonths(int(step.length)); break;
            case Unit::Years: date = date.addYears(int(step.length)); break;
            case Unit::Clock: break;
        }
    }
    return ticks;
}

QRect TrendPlotArea(const QRect &area, const QFontMetrics &metrics)
{
    const int textHeight = metrics.height();
    return area.adjusted(metrics.horizontalAdvance(QStringLiteral("0000.000")) + 8, textHeight / 2,
                         -metrics.horizontalAdvance(QLatin1Char('0')) * 4, -textHeight - 6);
}

void DrawTrend(QPainter &painter, const QRect &area, const TrendHistory &trend, const TrendSpan &view)
{
    painter.save();
    painter.fillRect(area, Qt::white);
    const QFontMetrics metrics = painter.fontMetrics();
    const int textHeight = metrics.height();
    const QRect plot = TrendPlotArea(area, metrics);
    if (plot.width() < 2 || plot.height() < 2) {
        painter.restore();
        return;
    }
    const std::vector<TrendColumn> columns
        = TrendColumns(trend, trend.KeptBelow(view.upTo), view.from, view.to, plot.width());

    // The volts axis follows what is in view.
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (const TrendColumn &column : columns)
        if (column.runs > 0) {
            low = std::min({low, double(column.low), double(column.meanLow)});
            high = std::max({high, double(column.high), double(column.meanHigh)});
        }
    if (!(low <= high) || !std::isfinite(low) || !std::isfinite(high))
        low = high = 0;
    // At least NarrowestVolts, and wide enough to tell its top from its
    // bottom however far from zero it is.
    const double narrowest = std::max(NarrowestVolts, std::max(std::fabs(low), std::fabs(high)) * 1e-6);
    const double margin = std::max((high - low) * 0.05, (narrowest - (high - low)) / 2);
    low -= std::max(margin, 0.0);
    high += std::max(margin, 0.0);
    auto yOf = [&](double volts) {
        return plot.bottom() - (volts - low) / (high - low) * plot.height();
    };
    auto xOfTime = [&](qint64 at) {
        return plot.left() + double(at - view.from) / double(view.to - view.from) * plot.width();
    };

    // Grid and axes.
    painter.setPen(GridColour);
    const AxisTicks volts = VoltTicks(low, high, std::max(2, plot.height() / (textHeight * 2)));
    for (double value : volts.values)
        painter.drawLine(QPointF(plot.left(), yOf(value)),
                         QPointF(plot.right(), yOf(value)));
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("00:00:00")) * 2;
    const std::vector<TimeAxisTick> clock = TimeAxisTicks(columns, view, plot.width(), labelWidth);
    for (const TimeAxisTick &tick : clock)
        painter.drawLine(QPointF(xOfTime(tick.at), plot.top()),
                         QPointF(xOfTime(tick.at), plot.bottom()));
    painter.setPen(Qt::black);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    const QLocale locale;
    for (double value : volts.values)
        painter.drawText(QRectF(area.left(), yOf(value) - textHeight / 2.0,
                                plot.left() - area.left() - 4, textHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         locale.toString(value, 'f', volts.decimals) + QStringLiteral(" V"));
    for (const TimeAxisTick &tick : clock)
        painter.drawText(
            QRectF(xOfTime(tick.at) - labelWidth / 2.0, plot.bottom() + 3, labelWidth, textHeight),
            Qt::AlignHCenter | Qt::AlignTop,
            locale.toString(QDateTime::fromMSecsSinceEpoch(tick.wall), tick.pattern));

    // Each pixel column is filled from its lowest to its highest reading
    // (the band) and from its lowest to its highest mean (the line), as an
    // oscilloscope draws: what it costs is bounded by the plot's pixels, not
    // by the runs. A column's line reaches the previous column's last mean,
    // so the line stays whole; runs further apart than JoinMilliseconds are
    // not joined, and empty columns between joined runs are bridged. A run
    // joined to neither neighbour is a dot, so that it shows.
    painter.setClipRect(plot);
    painter.setPen(Qt::NoPen);
    auto withRuns = [&](std::size_t i) {
        while (i < columns.size() && columns[i].runs == 0)
            ++i;
        return i;
    };
    const TrendColumn *previous = nullptr;
    double previousX = 0;
    for (std::size_t i = withRuns(0), next; i < columns.size(); i = next) {
        const TrendColumn &column = columns[i];
        next = withRuns(i + 1);
        const double x = plot.left() + double(i);
        const bool joined = previous && column.firstAt - previous->lastAt <= JoinMilliseconds;
        const bool joinsNext
            = next < columns.size() && columns[next].firstAt - column.lastAt <= JoinMilliseconds;
        const bool adjacent = joined && x - previousX == 1;
        if (joined && !adjacent) {
            painter.setBrush(BandColour);
            painter.drawPolygon(QPolygonF{{previousX + 1, yOf(previous->high)},
                                          {x, yOf(column.high)},
                                          {x, yOf(column.low)},
                                          {previousX + 1, yOf(previous->low)}});
            painter.setPen(MeanColour);
            painter.drawLine(QPointF(previousX + 0.5, yOf(previous->meanLast)),
                             QPointF(x + 0.5, yOf(column.meanFirst)));
            painter.setPen(Qt::NoPen);
        }
        painter.fillRect(QRectF(QPointF(x, yOf(column.high)), QPointF(x + 1, yOf(column.low))),
                         BandColour);
        float meanLow = column.meanLow, meanHigh = column.meanHigh;
        if (adjacent) {
            meanLow = std::min(meanLow, previous->meanLast);
            meanHigh = std::max(meanHigh, previous->meanLast);
        }
        const double top = yOf(meanHigh), bottom = yOf(meanLow);
        if (joined || joinsNext || column.runs > 1)
            painter.fillRect(QRectF(x, std::floor(top), 1, std::max(1.0, bottom - std::floor(top))),
                             MeanColour);
        else // a run on its own: a dot
            painter.fillRect(QRectF(x - 1, std::floor(top) - 1, 3, 3), MeanColour);
        previous = &column;
        previousX = x;
    }
    painter.restore();
}

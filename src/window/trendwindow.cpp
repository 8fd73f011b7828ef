#include "window/trendwindow.h"

#include "measure/volts.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

struct SpanChoice
{
    const char *name;
    qint64 milliseconds; // 0: everything
};
constexpr SpanChoice Spans[] = {{QT_TRANSLATE_NOOP("TrendWindow", "Everything"), 0},
                                {QT_TRANSLATE_NOOP("TrendWindow", "Last hour"), 3'600'000},
                                {QT_TRANSLATE_NOOP("TrendWindow", "Last 10 minutes"), 600'000},
                                {QT_TRANSLATE_NOOP("TrendWindow", "Last minute"), 60'000}};

QString Volts(double volts)
{
    return QStringLiteral("%1 V").arg(FormatVolts(volts));
}

QString Runs(std::uint64_t count)
{
    return count == 1 ? QStringLiteral("1 run")
                      : QStringLiteral("%1 runs").arg(QLocale().toString(qulonglong(count)));
}

} // namespace

TrendPlot::TrendPlot(const TrendHistory &trend, QWidget *parent)
    : QWidget(parent)
    , Trend(trend)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(240, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    DrawTrend(painter, rect(), Trend, View);
}

TrendWindow::TrendWindow(const TrendHistory &trend, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , Span(new QComboBox(this))
    , Pause(new QPushButton(tr("Pause"), this))
    , Latest(new QLabel(this))
    , Plot(new TrendPlot(trend, this))
    , Trend(trend)
{
    setWindowTitle(tr("ADR7-250 trend"));
    // The program ends with its main window, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(760, 420);

    for (const SpanChoice &span : Spans)
        Span->addItem(tr(span.name), span.milliseconds);
    Span->setAccessibleName(tr("Time shown"));
    Pause->setCheckable(true);
    Pause->setAccessibleDescription(tr("Freezes the trend while runs go on"));
    Latest->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Wrapped in room for two lines, so that neither a longer text nor a
    // narrower window moves the plot or widens the window.
    Latest->setWordWrap(true);
    Latest->setMinimumHeight(Latest->fontMetrics().lineSpacing() * 2);
    Latest->setFocusPolicy(Qt::StrongFocus);

    auto *controls = new QHBoxLayout;
    controls->addWidget(Span);
    controls->addWidget(Pause);
    controls->addWidget(Latest, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(Plot, 1);

    connect(Span, &QComboBox::currentIndexChanged, this, &TrendWindow::UpdateView);
    connect(Pause, &QPushButton::toggled, this, &TrendWindow::SetPaused);
    auto *escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    Span->setFocus();
    Plot->View.upTo = Trend.Added();
    UpdateView();
}

void TrendWindow::RunAdded()
{
    if (Pause->isChecked()) {
        ShowLatest(); // the view stays as it is; only the runs since change
        return;
    }
    Plot->View.upTo = Trend.Added();
    UpdateView();
}

void TrendWindow::SetPaused(bool paused)
{
    if (Pause->isChecked() != paused) {
        Pause->setChecked(paused); // comes back here through toggled
        return;
    }
    Pause->setText(paused ? tr("Resume") : tr("Pause"));
    Plot->View.upTo = Trend.Added();
    UpdateView();
}

void TrendWindow::UpdateView()
{
    Plot->View = TrendSpanOf(Trend, Plot->View.upTo, Span->currentData().toLongLong());
    ShowLatest();
    Plot->update();
}

void TrendWindow::ShowLatest()
{
    // The view's runs are those numbered below upTo; of them, the latest may
    // have been let go while the view was paused.
    const std::uint64_t inView = Plot->View.upTo;
    const std::size_t kept = Trend.KeptBelow(inView);
    QString text;
    if (inView == 0) {
        text = tr("No runs yet");
    } else if (kept == 0) {
        text = Runs(inView);
    } else {
        const TrendPoint &last = Trend.At(kept - 1);
        text = tr("%1; latest at %2: mean %3, min %4, max %5, SD %6")
                   .arg(Runs(inView),
                        QDateTime::fromMSecsSinceEpoch(last.wall).toString(
                            QStringLiteral("HH:mm:ss")),
                        Volts(last.mean), Volts(last.min), Volts(last.max), Volts(last.sd));
    }
    if (Pause->isChecked() && Trend.Added() > inView)
        text += tr(" (paused; %1 since)").arg(Runs(Trend.Added() - inView));
    Latest->setText(text);
    Plot->setAccessibleName(tr("Trend of the run means: %1").arg(text));
}

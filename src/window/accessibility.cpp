#include "window/accessibility.h"

#include "window/plotsurface.h"
#include "window/readoutlabel.h"

#include <QAccessibleWidget>
#include <QLocale>

namespace {

// A table cell or the readout: named by what it holds, valued in volts.
class ReadoutAccessible : public QAccessibleWidget
{
public:
    explicit ReadoutAccessible(ReadoutLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
        , Number(label->Number())
    {}

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
            case QAccessible::Name:
                return QStringLiteral("%1: %2").arg(Number == ReadoutLabelNumber
                                                        ? QStringLiteral("Mean")
                                                        : QStringLiteral("Reading %1").arg(Number),
                                                    Value());
            case QAccessible::Value: return Value();
            case QAccessible::Description:
                return Number == ReadoutLabelNumber
                    ? QStringLiteral("The mean of the 24 readings in the table, in volts")
                    : QStringLiteral("Reading %1 of the last run, in volts").arg(Number);
            default: return QAccessibleWidget::text(t);
        }
    }

private:
    // What the label shows, in words: "2.990 V", or "no reading yet".
    QString Value() const
    {
        const QString shown = static_cast<ReadoutLabel *>(widget())->text();
        bool isNumber = false;
        QLocale().toDouble(shown, &isNumber);
        return isNumber ? shown + QStringLiteral(" V") : QStringLiteral("no reading yet");
    }

    int Number;
};

// The readout whose changes are held back, or none.
QObject *Held = nullptr;

// Passes every accessibility event on to the platform's bridge but the held
// readout's. Qt has no call to hand an event to the bridge but
// updateAccessibility(), which comes back here: step aside for it.
void FilterUpdates(QAccessibleEvent *event)
{
    if (Held && event->object() == Held)
        return;
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(FilterUpdates);
}

QAccessibleInterface *Factory(const QString &, QObject *object)
{
    if (auto *plot = qobject_cast<PlotSurface *>(object))
        return new QAccessibleWidget(plot, QAccessible::Graphic);
    if (auto *label = qobject_cast<ReadoutLabel *>(object))
        return new ReadoutAccessible(label);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        QAccessible::installUpdateHandler(FilterUpdates);
        return true;
    }();
    Q_UNUSED(installed);
}

void HoldReadoutChanges(QWidget *readout)
{
    Held = readout;
}

void AnnounceReadout(QWidget *readout)
{
    if (Held == readout)
        Held = nullptr;
    QAccessibleEvent changed(readout, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

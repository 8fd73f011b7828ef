/*
 * Gives screen readers an accessible interface for two kinds of widget: a PlotSurface becomes a
 * plain graphic, and a ReadoutLabel gets a ReadoutAccessible. That interface builds its name,
 * value and description from the label's number and its shown text. InstallAccessibility registers
 * Factory with Qt once per process. Qt then asks Factory about each object, and a null answer
 * leaves that object to Qt's default handling.
 */
#include "app/accessibility.h"

#include "app/readoutlabel.h"
#include "app/plotsurface.h"

#include <QAccessibleWidget>
#include <QLocale>

namespace {

// A table cell or the readout: named by what it holds, valued in volts.
class ReadoutAccessible : public QAccessibleWidget
{
public:
    // The label's number is copied once, here; the name and description always use this copy.
    explicit ReadoutAccessible(ReadoutLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
        , Number(label->Number())
    {}

    QString text(QAccessible::Text t) const override
    {
        const QString shown = static_cast<ReadoutLabel *>(widget())->text();
        switch (t) {
            case QAccessible::Name:
                return Number == ReadoutLabelNumber ? QStringLiteral("Mean of the readings")
                                                    : QStringLiteral("Reading %1").arg(Number);
            case QAccessible::Value: {
                bool isNumber = false;
                // The shown text counts as a reading only if the default locale parses it as a
                // number. For example, "1.25" is read out as "1.25 V", while empty text gives "no
                // reading yet".
                QLocale().toDouble(shown, &isNumber);
                return isNumber ? shown + QStringLiteral(" V") : QStringLiteral("no reading yet");
            }
            case QAccessible::Description:
                return Number == ReadoutLabelNumber
                    ? QStringLiteral("The mean of the 24 readings in the table, in volts")
                    : QStringLiteral("Reading %1 of the last run, in volts").arg(Number);
            // Other roles, such as help, keep the widget's default text.
            default: return QAccessibleWidget::text(t);
        }
    }

private:
    int Number;
};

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
    // A function-local static runs this lambda only on the first call, so later windows never
    // register the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

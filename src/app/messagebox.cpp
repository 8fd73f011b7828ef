#include "app/messagebox.h"

#include <QLabel>
#include <QMessageBox>

void ShowModalMessage(QWidget *parent, const QString &prompt, const QString &details)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), prompt,
                    QMessageBox::Ok, parent && parent->isVisible() ? parent : nullptr);
    // A device path or a process name is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(details);
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

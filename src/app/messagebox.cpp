#include "app/messagebox.h"

#include <QMessageBox>

void ShowModalMessage(QWidget *parent, const QString &prompt, const QString &details)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), prompt,
                    QMessageBox::Ok, parent && parent->isVisible() ? parent : nullptr);
    box.setInformativeText(details);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

#include "app/messagebox.h"

#include <QMessageBox>

void ShowModalMessage(QWidget *parent, const QString &prompt)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(ApplicationTitle), prompt,
                    QMessageBox::Ok, parent && parent->isVisible() ? parent : nullptr);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

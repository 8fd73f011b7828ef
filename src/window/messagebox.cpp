/*
 * Builds the message boxes: Fill gives each the same title, a lone OK button and plain text.
 * ShowModalMessage blocks in exec, while ShowNotice returns at once and its box deletes itself
 * when closed.
 */
#include "window/messagebox.h"

#include "messages/messages.h"

#include <QLabel>
#include <QMessageBox>

namespace {

void Fill(QMessageBox &box, const QString &prompt, const QString &details)
{
    box.setWindowTitle(QString::fromLatin1(ApplicationTitle));
    box.setStandardButtons(QMessageBox::Ok);
    // A device path or a process name is shown as it is, never as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(prompt);
    box.setInformativeText(details);
    // The details label is reached by its object name so it is made plain text too; if it is not
    // found, the details keep Qt's automatic format.
    if (auto *informative = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
}

} // namespace

void ShowModalMessage(QWidget *parent, const QString &prompt, const QString &details)
{
    QMessageBox box(parent && parent->isVisible() ? parent : nullptr);
    Fill(box, prompt, details);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

void ShowNotice(QWidget *parent, const QString &prompt, const QString &details)
{
    auto *box = new QMessageBox(parent && parent->isVisible() ? parent : nullptr);
    Fill(*box, prompt, details);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

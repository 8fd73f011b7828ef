#pragma once

#include <QString>

#include <functional>

class QWidget;

// Shows `prompt` in a modal box with an OK button alone, and `details` (what
// happened and what to do, when there is more to say) below it; returns when
// the user has closed it. The window takes its message boxes through this
// type so that tests can record them instead of blocking.
using MessageBoxFunction
    = std::function<void(QWidget *parent, const QString &prompt, const QString &details)>;

// The real one: a QMessageBox over `parent`, or centred on the screen when
// `parent` is null or not yet shown.
void ShowModalMessage(QWidget *parent, const QString &prompt, const QString &details);

// Shows `prompt` and `details` as ShowModalMessage does, but without waiting
// and without holding the window: for what the user should know while the
// measurement goes on. The box deletes itself when closed.
void ShowNotice(QWidget *parent, const QString &prompt, const QString &details);

#pragma once

#include "window/messagebox.h"

#include <QStringList>

#include <functional>

// Stands in for the modal message box: records each prompt and the details
// under it and, when set, runs OnShow as if the box were open.
struct MessageLog
{
    QStringList Prompts;
    QStringList Details;
    std::function<void(const QString &prompt)> OnShow;

    MessageBoxFunction Function()
    {
        return [this](QWidget *, const QString &prompt, const QString &details) {
            Prompts << prompt;
            Details << details;
            if (OnShow)
                OnShow(prompt);
        };
    }
};

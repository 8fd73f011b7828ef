#pragma once

#include "app/messagebox.h"

#include <QStringList>

#include <functional>

// Stands in for the modal message box: records each prompt and, when set,
// runs OnShow as if the box were open.
struct MessageLog
{
    QStringList Prompts;
    std::function<void(const QString &prompt)> OnShow;

    MessageBoxFunction Function()
    {
        return [this](QWidget *, const QString &prompt) {
            Prompts << prompt;
            if (OnShow)
                OnShow(prompt);
        };
    }
};
